/*
 * Derives a worker's path from the running program's own file name and, for the other bitness,
 * checks that file's presence and version before handing the path out.
 */
#include "batch/run/WorkerProgram.h"

#include <windows.h>

#include "engine/DllEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace batch {

unsigned OwnBitness() { return sizeof(void*) * 8; }

std::wstring WorkerProgram(unsigned bits) {
    const std::wstring self = platform::ProgramFileName();
    if (bits == OwnBitness()) return self;
    // The + 1 keeps the separator: from a 64-bit C:\R\RekenBatch.exe, 32 bits gives
    // C:\R\x86\RekenBatch.exe. Without a separator npos + 1 wraps to 0, so the folder is empty and
    // the path relative.
    const std::wstring folder = self.substr(0, self.find_last_of(L"\\/") + 1);
    return folder + (bits == 32 ? L"x86" : L"x64") + L"\\RekenBatch.exe";
}

std::wstring CheckedWorkerProgram(unsigned bits) {
    const std::wstring program = WorkerProgram(bits);
    // This very program is running, so it needs no check.
    if (bits == OwnBitness()) return program;
    const std::wstring kind = std::to_wstring(bits) + L"-bit";
    const DWORD attributes = GetFileAttributesW(program.c_str());
    // A folder of that name counts as missing too.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw platform::Exception(L"A " + kind + L" engine runs in " + kind + L" workers, and their program \"" +
                                  program + L"\" is missing: it comes with RekenBatch in the release zip");
    const std::wstring own = engine::FileVersion(platform::ProgramFileName()), other = engine::FileVersion(program);
    if (own != other)
        throw platform::Exception(L"The " + kind + L" workers' program \"" + program + L"\" is version " +
                                  (other.empty() ? L"unknown" : other) + L", this RekenBatch " +
                                  (own.empty() ? L"unknown" : own) + L": take both from one release zip");
    return program;
}

}  // namespace batch
