#pragma once
// Which program an engine's workers run. An in-process engine loads only into
// a process of its own bitness: a worker of this RekenBatch's bitness is this
// program; one of the other bitness is the other build of RekenBatch, shipped
// beside it in a folder of its own (x86\ beside the 64-bit one, x64\ beside
// the 32-bit one).
#include <string>

namespace batch {

// 32 or 64: this process's bitness.
unsigned OwnBitness();

// The program a worker of `bits` runs, whether it exists or not.
std::wstring WorkerProgram(unsigned bits);

// WorkerProgram, checked before any case runs: throws platform::Exception
// saying what is missing when the other build is not there, or is not this
// RekenBatch's version (their workers would not understand each other).
std::wstring CheckedWorkerProgram(unsigned bits);

}  // namespace batch
