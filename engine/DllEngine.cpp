/*
 * Makes an engine object from a DLL file without registration, and reports a DLL's bitness and
 * file version. CreateFromDll first checks the headers, then finds the CLSID in the type library,
 * and after that loads the DLL and asks its class factory for an IDispatch. Each step relies on
 * the one before, and a step that fails ends in Fail with a text naming the file. FileVersion
 * differs: it answers a failure with an empty string. CheckDll and InspectDll share ReadHeaders,
 * but of the two only CheckDll compares the bitness.
 */
#include "engine/DllEngine.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"

namespace engine {
namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The unsigned cast prints E_POINTER as 0x80004003; ten characters and the terminator fit in 16.
std::wstring Hresult(HRESULT hr) {
    wchar_t hex[16];
    std::swprintf(hex, 16, L"0x%08X", static_cast<unsigned>(hr));
    return std::wstring(hex) + L": " + platform::OleErrorMessage(hr);
}

[[noreturn]] void Fail(const std::wstring& text) { throw platform::Exception(text); }

// The file's first bytes: enough for the DOS header, the PE signature and the
// file header behind it.
std::string Head(const std::wstring& path) {
    const platform::UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) Fail(L"The engine DLL \"" + path + L"\" cannot be opened: " + platform::SysErrorMessage(GetLastError()));
    std::string bytes(4096, '\0');
    DWORD got = 0;
    if (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr))
        Fail(L"The engine DLL \"" + path + L"\" cannot be read: " + platform::SysErrorMessage(GetLastError()));
    // A short file gives a short string, so ReadHeaders looks at the size before it reads fields.
    bytes.resize(got);
    return bytes;
}

// Reads a little-endian 16-bit value: bytes 0x64 0x86 give 0x8664. The unsigned char casts keep
// bytes from 0x80 up from being sign-extended. The caller must make sure that at + 1 is within the
// string.
unsigned Word(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The coclass named `name` in the DLL's type library.
CLSID FindClass(const std::wstring& path, const std::wstring& name, const std::wstring& progId) {
    platform::ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it.
    const HRESULT loaded = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Put());
    if (FAILED(loaded))
        Fail(FileNameOf(path) + L" carries no type library to find " + progId + L" in (" + Hresult(loaded) + L")");
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
        platform::Bstr found;
        if (FAILED(library->GetDocumentation(static_cast<INT>(i), found.Put(), nullptr, nullptr, nullptr))) continue;
        // Case is ignored. The first coclass that matches wins, and entries that cannot be read
        // are skipped.
        if (CompareStringOrdinal(found.Text().c_str(), -1, name.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        platform::ComPtr<ITypeInfo> info;
        TYPEATTR* attributes = nullptr;
        if (FAILED(library->GetTypeInfo(i, info.Put())) || FAILED(info->GetTypeAttr(&attributes))) continue;
        // The type info owns the attributes, so the CLSID is copied out before they are released.
        const CLSID clsid = attributes->guid;
        info->ReleaseTypeAttr(attributes);
        return clsid;
    }
    Fail(FileNameOf(path) + L" has no class " + name + L" for " + progId + L" in its type library");
}

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

}  // namespace

std::wstring FileVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::wstring();
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(path.c_str(), 0, size, &block[0])) return std::wstring();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root block holds the fixed version data. info points into block, so it is valid only
    // while block lives.
    if (!VerQueryValueW(&block[0], L"\\", reinterpret_cast<void**>(&info), &length) || !info) return std::wstring();
    wchar_t text[64];
    std::swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                  HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return text;
}

namespace {

// The headers' facts; an engine of either bitness.
DllFacts ReadHeaders(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(L"The engine DLL \"" + path + L"\" does not exist");
    const std::string head = Head(path);
    // The offset of the PE signature is a 32-bit value at 0x3C, read as two words: 0x0080 and
    // 0x0000 give 0x80. npos marks a file without a DOS header.
    const size_t pe = head.size() >= 0x40 && head.compare(0, 2, "MZ") == 0
                          ? (Word(head, 0x3C) | static_cast<size_t>(Word(head, 0x3E)) << 16)
                          : std::string::npos;
    // The 4 signature bytes and the 20-byte file header must fit: with pe at 0x80 the file needs
    // at least 152 bytes.
    if (pe == std::string::npos || pe + 24 > head.size() || head.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        Fail(L"\"" + path + L"\" is not a DLL");
    // Counted from behind the signature, machine is the file header's first field and
    // characteristics its last, 18 bytes in.
    const unsigned machine = Word(head, pe + 4), characteristics = Word(head, pe + 22);
    if (!(characteristics & IMAGE_FILE_DLL))
        Fail(L"\"" + path +
             L"\" is a program, not a DLL: an engine that exists only as a local server must be "
             L"registered, and RekenBatch then runs it without --dll");
    DllFacts facts;
    if (machine == IMAGE_FILE_MACHINE_I386)
        facts.bits = 32;
    else if (machine == IMAGE_FILE_MACHINE_AMD64)
        facts.bits = 64;
    else
        Fail(L"\"" + path + L"\" is a DLL for another processor");
    return facts;
}

}  // namespace

DllFacts CheckDll(const std::wstring& path) {
    const DllFacts facts = ReadHeaders(path);
    // The pointer size gives the process's own bitness: 4 bytes make 32, 8 bytes make 64.
    const unsigned own = sizeof(void*) * 8;
    if (facts.bits != own)
        Fail(FileNameOf(path) + L" is a " + std::to_wstring(facts.bits) + L"-bit DLL; this process is " +
             std::to_wstring(own) + L"-bit: it loads only " + std::to_wstring(own) + L"-bit DLLs");
    return facts;
}

DllFacts InspectDll(const std::wstring& path) {
    DllFacts facts = ReadHeaders(path);
    facts.fileVersion = FileVersion(path);
    return facts;
}

AutoObject CreateFromDll(const std::wstring& path, const std::wstring& progId) {
    CheckDll(path);
    const std::wstring name = FileNameOf(path);
    const size_t dot = progId.find(L'.');
    // A ProgID without a dot is itself taken as the class name.
    const std::wstring className = dot == std::wstring::npos ? progId : progId.substr(dot + 1);
    // Looked up first, so a missing class is reported before LoadLibraryExW runs the DLL's
    // start-up code.
    const CLSID clsid = FindClass(path, className, progId);
    // Never freed: the engine's objects live in it until the process ends.
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) Fail(L"Cannot load " + name + L": " + platform::SysErrorMessage(GetLastError()));
    const auto get =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) Fail(name + L" has no DllGetClassObject: it is no COM server");
    platform::ComPtr<IClassFactory> factory;
    HRESULT hr = get(clsid, IID_IClassFactory, factory.PutVoid());
    // A call that succeeds but hands out no pointer is reported as E_POINTER, since its own code
    // would read as success.
    if (FAILED(hr) || !factory)
        Fail(L"The class factory of " + name + L" failed: " + Hresult(FAILED(hr) ? hr : E_POINTER));
    platform::ComPtr<IDispatch> dispatch;
    hr = factory->CreateInstance(nullptr, IID_IDispatch, dispatch.PutVoid());
    if (FAILED(hr) || !dispatch)
        Fail(L"The class factory of " + name + L" made no engine: " + Hresult(FAILED(hr) ? hr : E_POINTER));
    return AutoObject::FromDispatch(std::move(dispatch));
}

}  // namespace engine
