/*
 * Loads, serialises and saves XML through one MSXML document that lives as long as the object.
 * Files reach the parser as a stream and texts as a string from which a misleading encoding
 * declaration has been cut. Both ways of loading end in CheckLoaded, which turns the parser's
 * outcome into a normal return or an exception. EXmlParseError keeps the bare reason beside the
 * full message, so that Located can tell whether the reason is worth showing.
 */
#include "platform/xml/XmlDocument.h"

#include <shlwapi.h>

#include <cwchar>

#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/LetterCase.h"
#include "platform/xml/Msxml.h"
#include "platform/com/Variant.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Only `a` is counted by length, so it may point into the middle of a longer text; `b` must end in
// a zero. Case is folded for ASCII letters only.
bool EqualsNoCase(const wchar_t* a, size_t length, const wchar_t* b) {
    if (std::wcslen(b) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool StartsWith(const wchar_t* text, size_t length, size_t at, const wchar_t* prefix) {
    const size_t n = std::wcslen(prefix);
    return at + n <= length && std::wmemcmp(text + at, prefix, n) == 0;
}

// The part [begin, end) of the text that is the encoding attribute of the XML
// declaration with the blank before it, when it must go; begin == end if not.
struct Span {
    size_t begin = 0, end = 0;
};

// For <?xml version="1.0" encoding="utf-8"?> the blank is at 19, the name starts at 20 and the
// closing quote is at 35, so the span is [19, 36) and <?xml version="1.0"?> remains. A malformed
// attribute gives an empty span, which leaves the complaint to the parser.
Span ForeignEncoding(const wchar_t* text, size_t length) {
    constexpr size_t kWindow = 50;
    const Span none;
    // The length is tested before text[5] is read. The blank there also rules out other targets
    // that begin alike, such as <?xml-stylesheet.
    if (!StartsWith(text, length, 0, L"<?xml") || length < 6 || !IsBlank(text[5])) return none;
    for (size_t i = 6; i < length && i < kWindow; ++i) {
        if (text[i] == L'?' || text[i] == L'<') return none;  // end of the declaration
        // The blank before the name keeps a longer name that merely ends in "encoding" from
        // matching; i starts at 6, so i - 1 is always a valid index.
        if (!IsBlank(text[i - 1]) || !StartsWith(text, length, i, L"encoding")) continue;
        size_t p = i + 8;
        while (p < length && IsBlank(text[p])) ++p;
        if (p >= length || text[p] != L'=') return none;
        ++p;
        while (p < length && IsBlank(text[p])) ++p;
        if (p >= length || (text[p] != L'"' && text[p] != L'\'')) return none;
        const wchar_t quote = text[p];
        // From here p runs to the closing quote, which must be the same character as the opening
        // one.
        const size_t valueBegin = ++p;
        while (p < length && text[p] != quote) ++p;
        if (p >= length) return none;
        const wchar_t* value = text + valueBegin;
        const size_t valueLength = p - valueBegin;
        if (EqualsNoCase(value, valueLength, L"UTF-16") || EqualsNoCase(value, valueLength, L"UCS-2") ||
            EqualsNoCase(value, valueLength, L"UNICODE"))
            return none;
        // Taking the blank before the name and the closing quote leaves the rest of the
        // declaration well formed.
        return Span{i - 1, p + 1};
    }
    return none;
}

// Takes over the caller's reference without adding one, so the caller must give its own up, as
// LoadFromFile does with Detach.
Variant UnknownVariant(IUnknown* unknown) {
    Variant v;
    V_VT(v.Get()) = VT_UNKNOWN;
    V_UNKNOWN(v.Get()) = unknown;  // the variant now owns this reference
    return v;
}

}  // namespace

EXmlParseError::EXmlParseError(std::wstring message, std::wstring reason, long errorCode, long line, long column,
                               long filePosition)
    : EXmlError(std::move(message)),
      reason_(std::move(reason)),
      errorCode_(errorCode),
      line_(line),
      column_(column),
      filePosition_(filePosition) {}

std::wstring EXmlParseError::Located() const {
    // A reason that is neither empty nor just "error" is good enough, and Message() already holds
    // its position.
    if (!reason_.empty() && !EqualsNoCase(reason_.data(), reason_.size(), L"error")) return Message();
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(errorCode_));
    std::wstring text = L"XML parse error " + std::wstring(code);
    // Lines count from 1, so 0 means that the parser gave no line; the file position is the next
    // best thing.
    if (line_ > 0) return text + L" at line " + std::to_wstring(line_) + L", column " + std::to_wstring(column_);
    if (filePosition_ > 0) return text + L" at character " + std::to_wstring(filePosition_);
    return text + L"; the parser gives neither a reason nor a position";
}

std::wstring XmlFailureText(const Exception& e) {
    const auto* parse = dynamic_cast<const EXmlParseError*>(&e);
    return parse ? parse->Located() : e.Message();
}

XmlDocument::XmlDocument() : doc_(CreateDomDocument()) {}

void XmlDocument::PreserveWhiteSpace() { OleCheck(doc_->put_preserveWhiteSpace(VARIANT_TRUE)); }

void XmlDocument::LoadFromFile(const std::wstring& path) {
    // A stream keeps MSXML from reading the name as a URL ("#", "%" or a
    // scheme in a path) and from resolving anything relative to it.
    ComPtr<IStream> stream;
    // Opens an existing file only, and keeps others from writing to it while the stream is open.
    const HRESULT opened = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                                  FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.Put());
    // The system's error goes along as a nested exception, so its code is not lost behind the file
    // message.
    if (FAILED(opened))
        throw EInOutError(L"Cannot open file \"" + path + L"\". " + OleErrorMessage(opened),
                          std::make_exception_ptr(EOleSysError(OleErrorMessage(opened), opened)));
    Variant source = UnknownVariant(stream.Detach());
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc_->load(*source.Get(), &ok);
    CheckLoaded(hr, ok);
}

void XmlDocument::LoadFromText(const std::wstring& text) {
    const wchar_t* begin = text.data();
    size_t length = text.size();
    if (length > 0 && begin[0] == 0xFEFF) {
        ++begin;
        --length;
    }
    // Must follow the removal of the byte-order mark, since the declaration is looked for at index
    // 0.
    const Span drop = ForeignEncoding(begin, length);
    // One copy into the string that MSXML parses, without the dropped part.
    const size_t dropped = drop.end - drop.begin;
    Bstr xml = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(length - dropped)));
    if (xml.Get() == nullptr) throw std::bad_alloc();
    // With nothing to drop both ends of the span are 0: this copies nothing and the next line
    // copies the whole text. In the example at ForeignEncoding it copies 19 characters and the
    // next line the last 2.
    std::wmemcpy(xml.Get(), begin, drop.begin);
    std::wmemcpy(xml.Get() + drop.begin, begin + drop.end, length - drop.end);

    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc_->loadXML(xml.Get(), &ok);
    CheckLoaded(hr, ok);
}

std::wstring XmlDocument::Text() const {
    Bstr xml;
    OleCheck(doc_->get_xml(xml.Put()));
    return xml.Text();
}

void XmlDocument::SaveToFile(const std::wstring& path) {
    // The document is written to the path handed in, while the error names the final path, which
    // is the one the caller knows.
    SaveReplacing(path, [this, &path](const std::wstring& tempPath) {
        Variant target;
        V_VT(target.Get()) = VT_BSTR;
        V_BSTR(target.Get()) = Bstr(tempPath).Detach();
        const HRESULT hr = doc_->save(*target.Get());
        if (FAILED(hr))
            throw EInOutError(L"Cannot create file \"" + path + L"\". " + OleErrorMessage(hr),
                              std::make_exception_ptr(EOleSysError(OleErrorMessage(hr), hr)));
    });
}

ComPtr<IXMLDOMElement> XmlDocument::DocumentElement() const {
    ComPtr<IXMLDOMElement> root;
    OleCheck(doc_->get_documentElement(root.Put()));
    return root;
}

// Both values count, because a text that does not parse can give a success code such as S_FALSE
// with `ok` false.
void XmlDocument::CheckLoaded(HRESULT hr, VARIANT_BOOL ok) const {
    if (SUCCEEDED(hr) && ok == VARIANT_TRUE) return;
    ComPtr<IXMLDOMParseError> error;
    long code = 0;
    if (SUCCEEDED(doc_->get_parseError(error.Put())) && error) error->get_errorCode(&code);
    // Without a parse error the load failed for some other reason, and the HRESULT is all there is
    // to report; E_FAIL stands in when even that claims success. Past this point `error` is not
    // null, since `code` can only have come from it.
    if (code == 0) {
        const HRESULT failure = FAILED(hr) ? hr : E_FAIL;
        throw EOleSysError(OleErrorMessage(failure), failure);
    }
    Bstr reason;
    error->get_reason(reason.Put());
    // Blanks, line breaks and zeros at the end of the reason are trimmed, so that the position
    // follows directly and Located can compare the bare word.
    std::wstring said = reason.Text();
    while (!said.empty() && (IsBlank(said.back()) || said.back() == L'\0')) said.pop_back();
    std::wstring message = said.empty() ? OleErrorMessage(code) : said;
    long line = 0, position = 0, filePosition = 0;
    error->get_line(&line);
    error->get_linepos(&position);
    error->get_filepos(&filePosition);
    if (line > 0) message += L"\r\nLine: " + std::to_wstring(line) + L"\r\nPosition: " + std::to_wstring(position);
    throw EXmlParseError(message, said, code, line, position, filePosition);
}

}  // namespace platform
