#pragma once
// Registration of the test engine (tests/testengine) for the test programs.
// The engine binaries sit beside the test program: RekenTest.dll answers
// "QelReken.QelData", "DovReken.DovData" and "ZepReken.ZepData";
// RekenTestServer.exe answers "RekenTest.Lokaal".
#include <windows.h>

#include <string>

namespace testsupport {

// Registers both engines in this bitness's registry view. Cheap after the
// first call in a process; throws platform::Exception when it fails.
void RegisterTestEngines();

// Removes every key of both engines. The registry is shared by all test
// processes in the Wine prefix, so a test that runs in parallel with others
// should rather use NoEngineScope. RegisterTestEngines() puts them back.
void UnregisterTestEngines();

// For the scope, RekenTest.dll refuses to make its classes in this process and
// in every process it starts (REKENTEST_AFWEZIG): CLSIDFromProgID still
// succeeds, CoCreateInstance fails as for an engine whose class is not
// registered (IsClassNotRegistered). Other test processes are not affected.
class NoEngineScope {
public:
    NoEngineScope();
    ~NoEngineScope();
    NoEngineScope(const NoEngineScope&) = delete;
    NoEngineScope& operator=(const NoEngineScope&) = delete;

private:
    std::wstring old_;
    bool hadOld_;
};

// Whether hr is the failure of CoCreateInstance(INPROC|LOCAL) for a class
// whose server refuses with REGDB_E_CLASSNOTREG. Windows gives that code.
// Wine goes on to look for a local server and returns where that search
// ended: a 64-bit process also searches the 32-bit registry view, finds no
// class there and gives REGDB_E_CLASSNOTREG; a 32-bit process stops at the
// class's missing AppID value and gives REGDB_E_KEYMISSING.
bool IsClassNotRegistered(HRESULT hr);

// Folder of the running test program, ending in a backslash.
std::wstring ExeFolder();

}  // namespace testsupport
