#pragma once
// The engine of a row, as the window and the batch worker bind it.
#include <string>

#include "engine/AutoObject.h"
#include "harness/run/RunIdentity.h"
#include "platform/base/Exception.h"

namespace harness {

// Creates the engine by the row's ProgID. Throws platform::Exception with the
// row's load failure text ("Kan QelReken.dll niet laden"); COM's reason is its cause.
engine::AutoObject CreateEngine(const RunIdentity& identity);

// The engine's version text. Throws platform::Exception "Kan Versienummer
// niet uitlezen"; the call's failure is its cause.
std::wstring EngineVersion(const engine::AutoObject& engine);

// A failure's message with the reason behind it: "Kan DovReken.dll niet
// laden: Class not registered".
std::wstring WithReason(const platform::Exception& e);

}  // namespace harness
