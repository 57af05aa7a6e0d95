#pragma once
// Turns the engine's reply for a case into its result: checks the result code,
// compares the output with the expected one and, when accepting, says what
// becomes of the expected file and the code file. Writing them is a step of
// its own, after the decision.
#include <optional>

#include "batch/cases/Cases.h"
#include "batch/judge/EngineReply.h"
#include "batch/judge/Results.h"

namespace batch {

struct RulesInForce;

struct JudgeOptions {
    std::optional<long> expectedCode;  // --code: for cases that name none
    CompareOptions compare;
    const RulesInForce* rules = nullptr;  // the run's rules; each case's set by Case::rules
    bool accept = false;
};

// The code a case must give, and whether --accept may change it. What
// --accept maintains is the case's own code file: a code from the code file,
// or the default 0 of a case that states none, is taken as right, with or
// without --code; a list line's code and the --code of a case without a code
// file are not (no file holds them, and none is written for them).
struct ExpectedCode {
    long value = 0;
    bool acceptable = false;
    bool stated = false;   // by the list, the code file or --code, not by default
    long withoutFile = 0;  // what a case without a list code or code file must give: --code, else 0
};
ExpectedCode ExpectedCodeOf(const Case& c, const JudgeOptions& options);

// What is known of an answered case before it is judged.
struct JudgeFacts {
    enum class Expected { None, Unreadable, Equal, Different } expected = Expected::None;
    bool output = false;          // the engine gave an output
    bool codeWrong = false;       // the code is not the expected one
    bool codeStated = false;      // the expected code is stated, not the default 0
    bool codeAcceptable = false;  // --accept may take the code as right (into the code file)
    bool codeZero = true;         // the engine gave 0
    bool accept = false;
};

// What becomes of it: the one table of the judgement.
struct Decision {
    Outcome outcome = Outcome::Passed;
    Accepted acceptOutput = Accepted::No;  // the output becomes the expected file
    bool acceptCode = false;               // the code file takes the code
    bool listDifferences = false;
    bool sayExpectedUnreadable = false;  // beside a wrong code
};
Decision Decide(const JudgeFacts& facts);

// Decides a case: reads the expected file and the output (needs COM on the
// calling thread: the documents are MSXML's) and writes nothing. With
// --accept the result says what is to become of the expected file and the
// code file; ApplyAccept does it.
CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options);

// Writes what the decision of --accept says: the output as the expected file
// (keeping the expected file's placeholders that the output still matches),
// the code into the code file or the code file removed. Throws
// platform::Exception when a file cannot be written.
void ApplyAccept(const Case& c, const EngineReply& reply, const CaseResult& r);

}  // namespace batch
