/*
 * Streams a file through the SHA-256 of Windows CNG and returns the digest as hex text. Each
 * handle gets an owner as soon as its opening has succeeded, so a throw at a later step still
 * closes it. Failed file calls and failed CNG calls both throw with the path.
 */
#include "batch/run/ContentHash.h"

#include <windows.h>

#include <bcrypt.h>

#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"

namespace batch {
namespace {

struct AlgorithmTraits : platform::NullIsEmpty<BCRYPT_ALG_HANDLE> {
    static void Close(BCRYPT_ALG_HANDLE h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits : platform::NullIsEmpty<BCRYPT_HASH_HANDLE> {
    static void Close(BCRYPT_HASH_HANDLE h) noexcept { BCryptDestroyHash(h); }
};

// An NTSTATUS is negative for errors; zero and positive values pass.
void Check(NTSTATUS status, const std::wstring& path, const wchar_t* call) {
    if (status < 0) throw platform::OSError(L"Cannot hash file \"" + path + L"\"", call, static_cast<DWORD>(status));
}

}  // namespace

std::wstring ContentHash(const std::wstring& path) {
    // Without FILE_SHARE_WRITE the open fails while another handle has write access, and no new
    // writer can open the file until the hashing is done.
    const platform::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) platform::RaiseFileError(L"open", path, L"CreateFileW", GetLastError());
    BCRYPT_ALG_HANDLE opened = nullptr;
    Check(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0), path,
          L"BCryptOpenAlgorithmProvider");
    const platform::UniqueHandle<AlgorithmTraits> algorithm(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    Check(BCryptCreateHash(algorithm.Get(), &created, nullptr, 0, nullptr, 0, 0), path, L"BCryptCreateHash");
    // Declared after `algorithm`, so it is destroyed before its provider is closed.
    const platform::UniqueHandle<HashTraits> hash(created);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            platform::RaiseFileError(L"read", path, L"ReadFile", GetLastError());
        // A successful read of zero bytes is the end of the file; an empty file gets the digest of
        // no data.
        if (got == 0) break;
        Check(BCryptHashData(hash.Get(), buffer.data(), got, 0), path, L"BCryptHashData");
    }
    unsigned char digest[32];
    Check(BCryptFinishHash(hash.Get(), digest, sizeof digest, 0), path, L"BCryptFinishHash");
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring text;
    // High half first: 0x3f becomes "3f", and 32 bytes give 64 digits.
    for (unsigned char b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

}  // namespace batch
