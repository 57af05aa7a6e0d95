// An in-process engine that faults inside a call: the call fails with the
// fault's description and the process goes on.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "platform/FaultGuard.h"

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
    platform::FaultInfo inner;
    int value = 0;
    *static_cast<int*>(result) = platform::RunGuarded(&DivideByZero, &value, inner) ? 1 : 2;
}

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

TEST(FaultGuard, OtherFaultsAndNesting) {
    platform::FaultInfo fault;
    int value = 0;
    EXPECT_TRUE(platform::RunGuarded(&Fine, &value, fault));
    EXPECT_EQ(value, 42);

    EXPECT_FALSE(platform::RunGuarded(&DivideByZero, &value, fault));
    EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));
    const std::wstring m = platform::FaultMessage(fault);
    EXPECT_EQ(m.rfind(L"Division by zero at address ", 0), 0u) << testing::PrintToString(m);
    EXPECT_NE(m.find(L"in module 'EngineFault_test.exe'"), std::wstring::npos) << testing::PrintToString(m);

    // Code outside any module: an illegal instruction (ud2) in fresh memory.
    void* code = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    ASSERT_NE(code, nullptr);
    static const unsigned char ud2[] = {0x0F, 0x0B};
    memcpy(code, ud2, sizeof ud2);
    FlushInstructionCache(GetCurrentProcess(), code, sizeof ud2);
    EXPECT_FALSE(platform::RunGuarded(reinterpret_cast<void (*)(void*)>(code), nullptr, fault));
    EXPECT_EQ(fault.code, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION));
    EXPECT_EQ(platform::FaultMessage(fault),
              L"Illegal instruction at address " + Hex(reinterpret_cast<ULONG_PTR>(code)));
    VirtualFree(code, 0, MEM_RELEASE);

    // A guard inside a guard: the inner one takes the fault, the outer call returns.
    int nested = 0;
    EXPECT_TRUE(platform::RunGuarded(&NestedFault, &nested, fault));
    EXPECT_EQ(nested, 2);
    // And no guard is left behind.
    EXPECT_TRUE(platform::RunGuarded(&Fine, &value, fault));
}
