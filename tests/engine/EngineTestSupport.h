#pragma once
// Common set-up of the engine tests: COM on the test thread as a
// single-threaded apartment, as in the programs, and the test engine registered.
#include <gtest/gtest.h>

#include <string>

#include "engine/AutoObject.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "tests/support/TestEngines.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.Succeeded());
        testsupport::RegisterTestEngines();
    }
    platform::ComInit com_;
};

// Runs `action` and returns the message of the platform::Exception it throws,
// checking its class; fails the test if nothing or something else is thrown.
template <class E, class F>
std::wstring MessageOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    } catch (const platform::Exception& e) {
        ADD_FAILURE() << "wrong exception class, message: " << testing::PrintToString(e.Message());
        return e.Message();
    }
    ADD_FAILURE() << "nothing thrown";
    return std::wstring();
}
