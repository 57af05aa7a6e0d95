#pragma once
// RekenBatch --merge: the results files of the N shards of one run made into
// one report, as if one run had taken every case.
#include "batch/Options.h"

namespace batch {

// Needs COM on the calling thread (the page reads the documents). Returns
// the exit code: that of the merged results, or kUsage, the reason written,
// when the files are no complete set of one run's shards.
int MergeShards(const Options& options);

}  // namespace batch
