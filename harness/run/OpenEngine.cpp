/*
 * Creates a row's engine and reads its version, replacing a failure with a fixed text for the user
 * and keeping the original exception as the cause. WithReason later joins the two texts into one
 * line.
 */
#include "harness/run/OpenEngine.h"

#include "platform/base/Exception.h"

namespace harness {

engine::AutoObject CreateEngine(const RunIdentity& identity) {
    try {
        return engine::AutoObject::Create(identity.progId);
    } catch (...) {
        throw platform::Exception(identity.loadFailure, std::current_exception());
    }
}

std::wstring EngineVersion(const engine::AutoObject& engine) {
    try {
        return engine::VariantToText(engine.Call(L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    } catch (...) {
        throw platform::Exception(L"Kan Versienummer niet uitlezen", std::current_exception());
    }
}

std::wstring WithReason(const platform::Exception& e) {
    if (!e.Cause()) return e.Message();
    try {
        // Rethrowing is how the type behind an exception_ptr can be examined; both outcomes are
        // caught below.
        std::rethrow_exception(e.Cause());
    } catch (const platform::Exception& cause) {
        // Goes one level deep: a cause of the cause is not added.
        return e.Message() + L": " + cause.Message();
    } catch (...) {
        return e.Message();
    }
}

}  // namespace harness
