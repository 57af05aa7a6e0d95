#pragma once
// In-process test scaffolding for the main window: a fresh application object
// per test (COM initialised, application window), Form1 built through it as
// the programs do, and a clean shutdown in the programs' order afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/window/Identity.h"
#include "harness/window/ProgramScope.h"
#include "harness/window/Utest.h"
#include "platform/window/Application.h"

// Reaches the private state of TForm1 (friend of TForm1).
class TForm1Probe {
public:
    static const std::wstring& InvoerPad(const TForm1& form) { return form.InvoerPad; }
    static const std::wstring& Hist1Pad(const TForm1& form) { return form.Hist1Pad; }
    static const std::wstring& Hist2Pad(const TForm1& form) { return form.Hist2Pad; }
    static const harness::Identity& Identity(const TForm1& form) { return form.identity_; }
    // Chooses files without the dialog (run tests).
    static void SetInvoerPad(TForm1& form, const std::wstring& path) { form.InvoerPad = path; }
    static void SetHist1Pad(TForm1& form, const std::wstring& path) { form.Hist1Pad = path; }
    static void SetHist2Pad(TForm1& form, const std::wstring& path) { form.Hist2Pad = path; }
};

namespace formtest {

// The three rows, for parameterised tests.
inline const harness::Identity* const kVariants[] = {&harness::kTestQelReken, &harness::kTestDovReken,
                                                     &harness::kTestZepReken};

inline std::string VariantName(const ::testing::TestParamInfo<const harness::Identity*>& info) {
    const std::wstring name = info.param->deliverable;
    return std::string(name.begin(), name.end());
}

// One application object with COM for the test's lifetime, Form1 built
// through it as the programs do, and the programs' shutdown order.
using AppScope = harness::ProgramScope;

}  // namespace formtest
