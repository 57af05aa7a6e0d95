#pragma once
// Registration of the test engine (tests/testengine) for the test programs.
// The engine binaries sit beside the test program: RekenTest.dll answers
// "QelReken.QelData", "DovReken.DovData" and "ZepReken.ZepData";
// RekenTestServer.exe answers "RekenTest.Lokaal".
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
// succeeds, CoCreateInstance fails with REGDB_E_CLASSNOTREG, as for an engine
// whose class is not registered. Other test processes are not affected.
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

// Folder of the running test program, ending in a backslash.
std::wstring ExeFolder();

}  // namespace testsupport
