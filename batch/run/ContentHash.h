#pragma once
// A file's content as a run's identity holds it: the SHA-256 of its bytes,
// so that an engine replaced at the same path (with the same file version,
// or none) is told from the one before.
#include <string>

namespace batch {

// 64 lower-case hex digits. Throws platform::Exception naming the file when
// it cannot be read.
std::wstring ContentHash(const std::wstring& path);

}  // namespace batch
