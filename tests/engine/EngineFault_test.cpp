// An in-process engine that faults inside a call: the call fails with the
// fault's description and the process goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <cwchar>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/FaultGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

using engine::AutoObject;
using engine::DispArg;

namespace {

platform::Variant Compute(const AutoObject& engine, const std::wstring& mode, std::wstring& output) {
    std::wstring input = L"<a rekentest=\"" + mode + L"\"/>";
    std::vector<DispArg> args{DispArg::Int(1), DispArg::Str(L"C:\\"), DispArg::StrRef(input), DispArg::StrRef(output)};
    return engine.Call(L"GetUitvoerDov", DISPATCH_METHOD, args);
}

std::wstring Hex(ULONG_PTR value) {
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%0*llX", static_cast<int>(sizeof(void*) * 2), static_cast<unsigned long long>(value));
    return buffer;
}

volatile int g_zero = 0;
void DivideByZero(void* result) { *static_cast<int*>(result) = 10 / g_zero; }
void Fine(void* result) { *static_cast<int*>(result) = 42; }
void NestedFault(void* result) {
    engine::FaultInfo inner;
    int value = 0;
    *static_cast<int*>(result) = engine::RunGuarded(&DivideByZero, &value, inner) ? 1 : 2;
}

// Reads its own frame after the inner call, so the frames stay and pile up.
unsigned Deeper(unsigned depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == ~0u) return 0;
    const unsigned below = Deeper(depth + 1);
    return below + static_cast<unsigned char>(frame[0]);
}
void Overflow(void* result) { *static_cast<unsigned*>(result) = Deeper(0); }

// The highest guard page of this thread's stack below the caller: the one
// the guard put above the room it keeps for an overflow.
char* ArmedGuardPage() {
    volatile char here = 0;
    char* const sp = const_cast<char*>(&here);
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(sp, &region, sizeof region) == 0) return nullptr;
    void* const stack = region.AllocationBase;
    char* found = nullptr;
    for (char* p = static_cast<char*>(stack); p < sp; p = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        if (VirtualQuery(p, &region, sizeof region) == 0 || region.AllocationBase != stack) break;
        if (region.State == MEM_COMMIT && (region.Protect & PAGE_GUARD)) found = static_cast<char*>(region.BaseAddress);
    }
    return found;
}

// Goes down the stack to just above `target`, then overflows through the
// guard from there.
unsigned OverflowFrom(char* target) {
    volatile char frame[256];
    frame[0] = 1;
    if (const_cast<char*>(frame) > target) return OverflowFrom(target) + static_cast<unsigned char>(frame[0]);
    engine::FaultInfo fault;
    unsigned result = 0;
    engine::RunGuarded(&Overflow, &result, fault);
    return result + static_cast<unsigned char>(frame[0]);
}

// An overflow that the guard cannot make safe again: the guarded call starts
// three pages above the guard page, too close to it for a new guard page to
// fit above the kept room once the overflow has used it up. Ends the process.
void OverflowBeyondRepair() {
    engine::FaultInfo fault;
    int value = 0;
    engine::RunGuarded(&Fine, &value, fault);  // arms this thread's stack
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    char* const guard = ArmedGuardPage();
    if (!guard) {
        std::fputs("no guard page on the stack\n", stderr);
        std::exit(99);
    }
    OverflowFrom(guard + 3 * system.dwPageSize);
    std::fputs("the guard went on after all\n", stderr);
    std::exit(98);
}

void ReportAndReturn(const std::wstring& text) {
    std::fprintf(stderr, "own report: %s\n",
                 text.find(L"cannot be made safe again") != std::wstring::npos ? "why" : "?");
}
void ReportAndExit(const std::wstring&) {
    std::fputs("worker says goodbye\n", stderr);
    std::fflush(stderr);
    ExitProcess(7);
}
void ReportAndThrow(const std::wstring&) { throw std::runtime_error("report failed"); }

}  // namespace

TEST_F(EngineTest, CrashingEngineIsReportedAndProcessGoesOn) {
    AutoObject engine = AutoObject::Create(L"DovReken.DovData");
    for (int round = 0; round < 2; ++round) {
        std::wstring output = L"vooraf";
        try {
            Compute(engine, L"crash", output);
            ADD_FAILURE() << "nothing thrown";
        } catch (const platform::EExternalException& e) {
            EXPECT_EQ(e.ExceptionCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
            const std::wstring& m = e.Message();
            EXPECT_EQ(m.rfind(L"Access violation at address ", 0), 0u) << testing::PrintToString(m);
            EXPECT_NE(m.find(L" in module 'RekenTest.dll'. Write of address " + Hex(0)), std::wstring::npos)
                << testing::PrintToString(m);
        } catch (const platform::Exception& e) {
            ADD_FAILURE() << testing::PrintToString(e.Message());
        }
        EXPECT_EQ(output, L"vooraf");
        // The same object and a new one still answer.
        std::wstring after;
        EXPECT_EQ(engine::VariantToInt(Compute(engine, L"echo", after)), 0);
        EXPECT_NE(after.find(L"GetUitvoerDov"), std::wstring::npos);
        AutoObject other = AutoObject::Create(L"QelReken.QelData");
        EXPECT_EQ(engine::VariantToText(other.Call(L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET)),
                  L"RekenTest 1.0");
    }
}

// What the engine meets inside a call: what it handles itself stays inside
// and the call answers as usual; the rest ends the call with a message and
// the process goes on. Each twice, with a normal call after each.
TEST_F(EngineTest, TheEngineHandlesWhatItCanAndTheGuardTakesTheRest) {
    const std::wstring inModule = L" in module 'RekenTest.dll'";
    const struct {
        const wchar_t* mode;
        DWORD code;              // 0: handled inside, the call answers
        const wchar_t* message;  // the start of the message; ends in `inModule` when `located`
        bool located;
    } cases[] = {
        {L"peilen", 0, nullptr, false},
        {L"cppvang", 0, nullptr, false},
#ifdef _WIN64  // the test engine has an own structured handler on x86_64 only
        {L"sehvang", 0, nullptr, false},
#endif
        {L"crash", EXCEPTION_ACCESS_VIOLATION, L"Access violation at address ", true},
        {L"nuldeling", EXCEPTION_INT_DIVIDE_BY_ZERO, L"Division by zero at address ", true},
        {L"ongeldig", EXCEPTION_ILLEGAL_INSTRUCTION, L"Illegal instruction at address ", true},
        {L"uitzondering", 0xE06D7363, L"External exception E06D7363", false},
#ifdef _WIN64  // 32-bit GCC code throws through its own unwind tables, not the system's exceptions
        {L"cppweg", 0x20474343, L"External exception 20474343", false},
#endif
        {L"stapel", EXCEPTION_STACK_OVERFLOW, L"Stack overflow at address ", true},
    };
    AutoObject engine = AutoObject::Create(L"DovReken.DovData");
    for (const auto& c : cases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(c.mode)) + " round " + std::to_string(round));
            std::wstring output = L"vooraf";
            if (c.code == 0) {
                try {
                    EXPECT_EQ(engine::VariantToInt(Compute(engine, c.mode, output)), 0);
                } catch (const platform::Exception& e) {
                    ADD_FAILURE() << testing::PrintToString(e.Message());
                }
                EXPECT_NE(output.find(L"<ontvangen methode=\"GetUitvoerDov\""), std::wstring::npos);
                EXPECT_NE(output.find(L"rekentest=&quot;" + std::wstring(c.mode)), std::wstring::npos)
                    << testing::PrintToString(output);
            } else {
                try {
                    Compute(engine, c.mode, output);
                    ADD_FAILURE() << "nothing thrown";
                } catch (const platform::EExternalException& e) {
                    EXPECT_EQ(e.ExceptionCode(), c.code);
                    const std::wstring& m = e.Message();
                    if (c.located) {
                        EXPECT_EQ(m.rfind(c.message, 0), 0u) << testing::PrintToString(m);
                        const size_t at = m.find(inModule);
                        EXPECT_NE(at, std::wstring::npos) << testing::PrintToString(m);
                        EXPECT_EQ(at, std::wcslen(c.message) + sizeof(void*) * 2) << testing::PrintToString(m);
                        if (c.code == EXCEPTION_ACCESS_VIOLATION)
                            EXPECT_EQ(m.substr(at + inModule.size()), L". Write of address " + Hex(0));
                        else
                            EXPECT_EQ(at + inModule.size(), m.size()) << testing::PrintToString(m);
                    } else {
                        EXPECT_EQ(m, c.message);
                    }
                } catch (const platform::Exception& e) {
                    ADD_FAILURE() << testing::PrintToString(e.Message());
                }
                EXPECT_EQ(output, L"vooraf");
            }
            std::wstring after;
            EXPECT_EQ(engine::VariantToInt(Compute(engine, L"echo", after)), 0);
            EXPECT_NE(after.find(L"GetUitvoerDov"), std::wstring::npos);
        }
    }
}

#ifdef _WIN64  // the test engine has a termination handler on x86_64 only
// The guard unwinds the engine's frames before the call fails: the engine's
// own termination handler runs.
TEST_F(EngineTest, UnhandledFaultUnwindsTheEnginesFrames) {
    testsupport::TempFolder dir(L"unwind");
    const std::wstring path = dir / L"rekentest.log";
    testsupport::ScopedEnv log(L"REKENTEST_LOG", path.c_str());
    AutoObject engine = AutoObject::Create(L"DovReken.DovData");
    for (int round = 0; round < 2; ++round) {
        std::wstring output;
        const std::wstring m = MessageOf<platform::EExternalException>([&] { Compute(engine, L"opruimen", output); });
        EXPECT_EQ(m.rfind(L"Access violation at address ", 0), 0u) << testing::PrintToString(m);
    }
    EXPECT_EQ(testsupport::ReadBytes(path), "create\r\nopgeruimd\r\nopgeruimd\r\n");
}
#endif

TEST(FaultGuard, OtherFaultsAndNesting) {
    engine::FaultInfo fault;
    int value = 0;
    EXPECT_TRUE(engine::RunGuarded(&Fine, &value, fault));
    EXPECT_EQ(value, 42);

    EXPECT_FALSE(engine::RunGuarded(&DivideByZero, &value, fault));
    EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));
    const std::wstring m = engine::FaultMessage(fault);
    EXPECT_EQ(m.rfind(L"Division by zero at address ", 0), 0u) << testing::PrintToString(m);
    EXPECT_NE(m.find(L"in module 'EngineFault_test.exe'"), std::wstring::npos) << testing::PrintToString(m);

    // Code outside any module: an illegal instruction (ud2) in fresh memory.
    void* code = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    ASSERT_NE(code, nullptr);
    static const unsigned char ud2[] = {0x0F, 0x0B};
    memcpy(code, ud2, sizeof ud2);
    FlushInstructionCache(GetCurrentProcess(), code, sizeof ud2);
    EXPECT_FALSE(engine::RunGuarded(reinterpret_cast<void (*)(void*)>(code), nullptr, fault));
    EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION));
    EXPECT_EQ(engine::FaultMessage(fault), L"Illegal instruction at address " + Hex(reinterpret_cast<ULONG_PTR>(code)));
    VirtualFree(code, 0, MEM_RELEASE);

    // A guard inside a guard: the inner one takes the fault, the outer call returns.
    int nested = 0;
    EXPECT_TRUE(engine::RunGuarded(&NestedFault, &nested, fault));
    EXPECT_EQ(nested, 2);
    // And no guard is left behind.
    EXPECT_TRUE(engine::RunGuarded(&Fine, &value, fault));
}

// Every thread that calls through the guard, a worker's as well as the
// window's, gets its stack back after an overflow.
TEST(FaultGuard, StackOverflowOnAnyThread) {
    auto twiceThenFine = [] {
        for (int round = 0; round < 2; ++round) {
            engine::FaultInfo fault;
            unsigned result = 0;
            EXPECT_FALSE(engine::RunGuarded(&Overflow, &result, fault));
            EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
            EXPECT_EQ(engine::FaultMessage(fault).rfind(L"Stack overflow at address ", 0), 0u);
        }
        engine::FaultInfo fault;
        int value = 0;
        EXPECT_TRUE(engine::RunGuarded(&Fine, &value, fault));
        EXPECT_EQ(value, 42);
    };
    twiceThenFine();
    std::thread worker(twiceThenFine);
    worker.join();
}

// After an overflow that leaves no room for a new guard page, the process
// ends at once with the fault's code, after its last-resort report: by
// default a line on stderr (no box that would wait for a user), else the
// report that the program set, which may end the process its own way.
TEST(FaultGuard, LastResortReportBeforeTheProcessEnds) {
    const int overflow = static_cast<int>(EXCEPTION_STACK_OVERFLOW);
    struct Case {
        engine::LastResortReport report;
        int exitCode;
        const char* output;
    };
    const Case cases[] = {
        {nullptr, overflow, "Stack overflow at address \\w+ in module 'EngineFault_test\\.exe'\\."},
        {nullptr, overflow, "The stack cannot be made safe again; the program ends now\\."},
        {&ReportAndReturn, overflow, "own report: why"},
        {&ReportAndExit, 7, "worker says goodbye"},
        {&ReportAndThrow, overflow, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EXIT(
            {
                engine::SetLastResortReport(c.report);
                OverflowBeyondRepair();
            },
            testing::ExitedWithCode(c.exitCode), c.output);
    }
    // Setting one gives back the one before; null is the default again.
    EXPECT_EQ(nullptr, engine::SetLastResortReport(&ReportAndReturn));
    EXPECT_EQ(&ReportAndReturn, engine::SetLastResortReport(nullptr));
    EXPECT_EQ(nullptr, engine::SetLastResortReport(nullptr));
}
