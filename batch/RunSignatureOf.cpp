#include "batch/RunSignatureOf.h"

#include <algorithm>

#include "batch/cases/Cases.h"
#include "batch/run/ContentHash.h"
#include "batch/run/EngineIdentity.h"
#include "engine/DllEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// A file's content, or why it cannot be read (which differs from any content).
std::wstring ContentOf(const std::wstring& path) {
    if (path.empty()) return std::wstring();
    try {
        return ContentHash(path);
    } catch (const platform::Exception& e) {
        return L"(unreadable: " + e.Message() + L")";
    }
}

// One engine's fields: `dll` empty for the registered engine.
void AddEngine(RunSignature& s, const std::wstring& side, const std::wstring& progId, const std::wstring& dll,
               const std::wstring& dllVersion, unsigned bits) {
    s.Add(side + L"ProgID", progId);
    s.Add(side + L"DLL", dll.empty() ? L"registered" : dll);
    std::wstring file = dll, version = dllVersion;
    if (dll.empty()) {
        file = RegisteredServer(progId, bits);
        version = file.empty() ? std::wstring() : engine::FileVersion(file);
        s.Add(side + L"server", file);
    }
    s.Add(side + L"file version", version);
    s.Add(side + L"content", ContentOf(file));
    s.AddUnknown(side + L"version");
    s.Add(side + L"bitness", std::to_wstring(bits));
}

// The run's arguments as full paths, sorted: the same folders named otherwise are the same.
std::wstring FoldersText(const Options& options) {
    std::vector<std::wstring> targets;
    for (const std::wstring& t : options.targets) targets.push_back(FullPath(t));
    std::sort(targets.begin(), targets.end());
    std::wstring text;
    for (const std::wstring& t : targets) text += (text.empty() ? L"" : L"|") + t;
    return text;
}

// The filters in any order, letter case aside, select the same cases.
std::wstring FiltersText(const Options& options) {
    std::vector<std::wstring> filters;
    for (const std::wstring& f : options.filters) filters.push_back(platform::LowerCase(f));
    std::sort(filters.begin(), filters.end());
    filters.erase(std::unique(filters.begin(), filters.end()), filters.end());
    std::wstring text;
    for (const std::wstring& f : filters) text += (text.empty() ? L"" : L"|") + f;
    return text;
}

}  // namespace

RunSignature RunSignatureOf(const Plan& plan) {
    const Options& o = plan.options;
    const std::wstring progId = plan.identity->progId;
    const bool two = !o.against.empty();
    RunSignature s;
    s.Add(L"engines", two ? L"2" : L"1");
    AddEngine(s, L"A: ", progId, o.dll, plan.dllVersion, plan.bits);
    if (two) AddEngine(s, L"B: ", progId, plan.dllB, plan.dllBVersion, plan.bitsB);
    s.Add(L"folders", FoldersText(o));
    s.Add(L"filter", FiltersText(o));
    s.Add(L"accept", o.accept ? L"yes" : L"");
    s.Add(L"tolerance", o.tolerance ? SignatureNumber(*o.tolerance) : L"");
    s.Add(L"code", o.expectedCode ? std::to_wstring(*o.expectedCode) : L"");
    s.Add(L"repeat", std::to_wstring(o.repeats));
    s.Add(L"max slowdown", o.maxSlowdown ? SignatureNumber(*o.maxSlowdown) : L"");
    s.Add(L"baseline content", o.baseline.empty() ? L"" : ContentOf(FullPath(o.baseline)));
    s.Add(L"decimal separator", std::wstring(1, platform::DecimalSeparator()));
    s.Add(L"rules", plan.rules ? plan.rules->identity : std::wstring());
    // An explored run (its seed chosen, where not given, as it starts); a
    // run of the stored cases has neither field, as before there was --explore.
    if (o.explore != 0) {
        s.Add(L"explore", std::to_wstring(o.explore));
        s.Add(L"seed", o.seed ? std::to_wstring(*o.seed) : std::wstring());
    }
    return s;
}

void SetEngineVersion(RunSignature& signature, wchar_t side, const std::wstring& version, const std::wstring& failure) {
    signature.Add(std::wstring(1, side) + L": version", failure.empty() ? version : L"(unreadable: " + failure + L")");
}

RunSignature SignatureAfterRun(const Plan& plan, const RunOutcome& a, const RunOutcome* b) {
    RunSignature signature = plan.signature;
    if (a.greeted) SetEngineVersion(signature, L'A', a.version, a.versionFailure);
    if (b && b->greeted) SetEngineVersion(signature, L'B', b->version, b->versionFailure);
    return signature;
}

}  // namespace batch
