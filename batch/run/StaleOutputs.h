#pragma once
// After a case has run, the files beside it say what this run gave: an
// output or a kept raw text that this run did not write is an earlier run's
// and is removed, so that nobody takes it for this run's. Only those two
// files of the case are ever removed.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/run/Protocol.h"

namespace batch {

// Empty, or what could not be removed and why, for the case's message.
// Nothing is touched for a case the run did not take to its end.
std::wstring RemoveStaleOutputs(const Case& c, const EngineReply& reply);

// Looks once into each output folder for raw texts, so that a case whose
// folder holds none need not look for its own: under Wine a look for a file
// that is not there reads the whole folder, which made every case cost time
// in proportion to the suite. A folder that cannot be read leaves its cases
// to look for themselves.
void NoteEarlierRawTexts(std::vector<Case>& cases);

}  // namespace batch
