#include "harness/Normalise.h"

#include <algorithm>
#include <cwchar>

#include "platform/base/FormatSettings.h"

namespace harness {
namespace {

constexpr wchar_t kDamaged[] = L"<?xml version=\"1,0\"";
constexpr size_t kDeclarationLength = 19;
constexpr size_t kVersionMark = 16;  // the ',' of "1,0"
static_assert(sizeof(kDamaged) / sizeof(kDamaged[0]) == kDeclarationLength + 1, "19 characters");

// Large enough to amortise the search for declarations, small enough to stay in cache.
constexpr size_t kBlock = 16 * 1024;

void Replace(wchar_t* begin, wchar_t* end, wchar_t from, wchar_t to) {
    // Written without a branch so that the compiler can vectorise it.
    for (wchar_t* p = begin; p != end; ++p) *p = (*p == from) ? to : *p;
}

}  // namespace

void NormaliseInPlace(std::wstring& text, wchar_t separator) {
    if (text.empty()) return;
    wchar_t* const data = &text[0];
    const size_t length = text.size();
    const wchar_t from = separator == L'.' ? L',' : L'.';
    const wchar_t to = separator;
    if (separator != L',') {
        Replace(data, data + length, from, to);
        return;
    }
    // Block by block: replace, then repair the declarations that start in the
    // block while it is still in cache. `replaced` runs ahead of `scanned` when
    // a declaration reaches into the next block.
    size_t replaced = 0;
    size_t scanned = 0;
    while (scanned < length) {
        const size_t end = std::min(length, scanned + kBlock);
        if (replaced < end) {
            Replace(data + replaced, data + end, from, to);
            replaced = end;
        }
        size_t p = scanned;
        while (p < end) {
            const wchar_t* hit = std::wmemchr(data + p, L'<', end - p);
            if (hit == nullptr) {
                p = end;
                break;
            }
            p = static_cast<size_t>(hit - data);
            if (p + kDeclarationLength > length) {
                p = end;
                break;
            }
            if (replaced < p + kDeclarationLength) {
                Replace(data + replaced, data + p + kDeclarationLength, from, to);
                replaced = p + kDeclarationLength;
            }
            if (std::wmemcmp(data + p, kDamaged, kDeclarationLength) == 0) {
                data[p + kVersionMark] = L'.';
                p += kDeclarationLength;
            } else {
                ++p;
            }
        }
        scanned = std::max(end, p);
    }
}

void Normalise(std::wstring& text) { NormaliseInPlace(text, platform::DecimalSeparator()); }

}  // namespace harness
