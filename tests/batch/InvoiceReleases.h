#pragma once
// Two releases of the test engine's "factuur" mode (tests/testengine: a copy
// named *-B.dll is release B, with planted differences) and two stored
// inputs that show none of them, for the tests of --explore.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngines.h"

class InvoiceReleases : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::RegisterTestEngines();
        const std::wstring registered = testsupport::ExeFolder() + L"RekenTest.dll";
        ASSERT_TRUE(CopyFileW(registered.c_str(), (engines_ / L"RekenTest.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(registered.c_str(), (engines_ / L"RekenTest-B.dll").c_str(), FALSE));
        cases_.MakeFile(L"klein.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a rekentest=\"factuur\">\n"
                        "  <regel bedrag=\"12.50\" aantal=\"2\"/>\n  <regel bedrag=\"7.25\" aantal=\"1\"/>\n</a>\n");
        cases_.MakeFile(
            L"groot.xml",
            "<?xml version=\"1.0\"?><a rekentest=\"factuur\"><regel bedrag=\"100.00\" aantal=\"3\"/><regel "
            "bedrag=\"5.00\"/><regel bedrag=\"0.99\" aantal=\"4\"/><regel bedrag=\"20.00\" aantal=\"1\"/></a>");
    }
    // Release A as --dll, release B as --against.
    std::wstring Against() const {
        return L" --dll " + testsupport::Quoted(engines_ / L"RekenTest.dll") + L" --against " +
               testsupport::Quoted(engines_ / L"RekenTest-B.dll");
    }
    testsupport::TempFolder engines_{L"batchexplore engines"};
    testsupport::TempFolder cases_{L"batchexplore cases"};
};
