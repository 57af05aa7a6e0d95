#include "engine/FaultGuard.h"

#include <atomic>
#include <cwchar>

#include "platform/base/Utf8.h"

namespace engine {
namespace {

bool IsHardwareFault(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_STACK_OVERFLOW: return true;
        default: return false;
    }
}

// What the guard keeps of an exception: the record lives below the guard's
// frame and is gone once those frames are unwound.
void Keep(const EXCEPTION_RECORD& record, FaultInfo& fault) noexcept {
    fault = FaultInfo{};
    fault.code = record.ExceptionCode;
    fault.address = record.ExceptionAddress;
    if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
        record.NumberParameters >= 2) {
        fault.accessKind = record.ExceptionInformation[0];
        fault.accessAddress = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    }
}

// Room kept below the stack's guard page to handle an overflow in: the
// dispatch, the unwind and the guard's handler run there.
constexpr ULONG kOverflowRoom = 64 * 1024;

// Makes sure a stack overflow on this thread can be handled: asks the system
// to keep room for it, and puts back the guard page that an earlier overflow
// used up. Windows commits the stack from the top down to a guard page that
// walks down as it grows, and raises the overflow when it reaches the kept
// room; the overflow leaves no guard page. Wine commits the whole stack and
// watches one guard page at its very bottom, which leaves too little room
// unless a guard page sits above the kept room. False when the stack cannot
// be made safe.
bool ArmStack() noexcept {
    ULONG previous = kOverflowRoom;
    const ULONG room = SetThreadStackGuarantee(&previous) ? (previous > kOverflowRoom ? previous : kOverflowRoom) : 0;
    if (room == 0) return false;
    static const SIZE_T page = [] {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        return static_cast<SIZE_T>(system.dwPageSize);
    }();
    volatile char marker = 0;
    char* const sp = const_cast<char*>(&marker);
    MEMORY_BASIC_INFORMATION here;
    if (VirtualQuery(sp, &here, sizeof here) == 0) return false;
    char* const bottom = static_cast<char*>(here.AllocationBase);
    char* const spot = bottom + page + (room + page - 1) / page * page;
    if (spot + 4 * page > sp) return false;
    MEMORY_BASIC_INFORMATION at;
    if (VirtualQuery(spot, &at, sizeof at) == 0) return false;
    char* guard = spot;
    if (at.State != MEM_COMMIT) {  // not committed that far down: the guard belongs on the lowest committed page
        guard = static_cast<char*>(at.BaseAddress) + at.RegionSize;
        if (VirtualQuery(guard, &at, sizeof at) == 0 || at.AllocationBase != here.AllocationBase ||
            at.State != MEM_COMMIT)
            return false;
    }
    if (at.Protect & PAGE_GUARD) return true;
    if (guard + 4 * page > sp) return false;
    DWORD old = 0;
    return VirtualProtect(guard, page, PAGE_READWRITE | PAGE_GUARD, &old) != FALSE;
}

// Whether this thread's stack is known to be ready for an overflow; only an
// overflow changes that, and the memory queries are slow under Wine.
thread_local bool t_stackArmed = false;

[[noreturn]] void EndAfterStackOverflow(const FaultInfo& fault) noexcept;

}  // namespace
}  // namespace engine

// The guard itself: an exception handler on a frame of its own around the
// call. The system asks it only after every handler of the called code has
// declined; it then keeps what happened, unwinds the called code's frames
// and resumes on its own frame with the result 0.
#if defined(_MSC_VER)

namespace engine {
namespace {
bool CallGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept {
    __try {
        function(context);
        return true;
    } __except (Keep(*GetExceptionInformation()->ExceptionRecord, fault), EXCEPTION_EXECUTE_HANDLER) {
        return false;
    }
}
}  // namespace
}  // namespace engine

#elif defined(__x86_64__)

// int engine_fault_guard_call(function, context, FaultInfo*): 1 when the
// function returned, 0 when the guard took an exception. The FaultInfo
// pointer waits at [frame + 32] for the handler.
extern "C" int engine_fault_guard_call(void (*)(void*), void*, engine::FaultInfo*);
extern "C" char engine_fault_guard_resume[];
extern "C" EXCEPTION_DISPOSITION engine_fault_guard_handler(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
asm(R"(
    .text
    .p2align 4
    .def engine_fault_guard_call; .scl 3; .type 32; .endef
    .seh_proc engine_fault_guard_call
engine_fault_guard_call:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler engine_fault_guard_handler, @except
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
engine_fault_guard_resume:
    nop
    addq $40, %rsp
    ret
    .seh_endproc
)");

extern "C" __attribute__((used)) EXCEPTION_DISPOSITION engine_fault_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                                                  CONTEXT* context, void* dispatch) {
    if (record->ExceptionFlags & EXCEPTION_UNWIND) return ExceptionContinueSearch;
    engine::FaultInfo* fault = *reinterpret_cast<engine::FaultInfo**>(static_cast<char*>(frame) + 32);
    engine::Keep(*record, *fault);
    // Unwound as the system's own unwind, not as the exception itself: a
    // GCC frame would otherwise run its cleanups and resume the exception
    // towards a handler that GCC itself never found.
    RtlUnwindEx(frame, engine_fault_guard_resume, nullptr, nullptr, context,
                static_cast<DISPATCHER_CONTEXT*>(dispatch)->HistoryTable);
    return ExceptionContinueSearch;  // not reached
}

#elif defined(__i386__)

// The same on the thread's chain of registration records: the record
// {next, handler, FaultInfo*} lives on the guard's frame, 24 bytes below
// its frame pointer. The handler unwinds the records above it and jumps back
// with engine_fault_guard_resume(record).
extern "C" int engine_fault_guard_call(void (*)(void*), void*, engine::FaultInfo*);
extern "C" [[noreturn]] void engine_fault_guard_resume(void*);
extern "C" EXCEPTION_DISPOSITION __cdecl engine_fault_guard_handler(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
asm(R"(
    .text
    .p2align 4
_engine_fault_guard_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 16(%ebp)
    pushl $_engine_fault_guard_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
    movl $1, %eax
L_engine_fault_guard_back:
    movl (%esp), %ecx
    movl %ecx, %fs:0
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
_engine_fault_guard_resume:
    movl 4(%esp), %eax
    movl %eax, %esp
    leal 24(%eax), %ebp
    xorl %eax, %eax
    jmp L_engine_fault_guard_back
)");

extern "C" __attribute__((used))
EXCEPTION_DISPOSITION __cdecl engine_fault_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & EXCEPTION_UNWIND) return ExceptionContinueSearch;
    engine::FaultInfo* fault = static_cast<engine::FaultInfo**>(frame)[2];
    engine::Keep(*record, *fault);
    RtlUnwind(frame, nullptr, nullptr, nullptr);
    engine_fault_guard_resume(frame);
}

#else
#error "no fault guard for this target"
#endif

#if !defined(_MSC_VER)
namespace engine {
namespace {
bool CallGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept {
    return engine_fault_guard_call(function, context, &fault) != 0;
}
}  // namespace
}  // namespace engine
#endif

namespace engine {

bool RunGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept {
    if (!t_stackArmed) t_stackArmed = ArmStack();
    if (CallGuarded(function, context, fault)) return true;
    if (fault.code == EXCEPTION_STACK_OVERFLOW) {
        t_stackArmed = ArmStack();
        if (!t_stackArmed) EndAfterStackOverflow(fault);
    }
    return false;
}

namespace {

std::wstring Hex(const void* address) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%0*llX", static_cast<int>(sizeof(void*) * 2),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(address)));
    return buffer;
}

std::wstring ModuleName(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return std::wstring();
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0) return std::wstring();
    std::wstring full(path, n);
    return full.substr(full.find_last_of(L"\\/") + 1);
}

const wchar_t* What(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return L"Access violation";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return L"Array bounds exceeded";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return L"Misaligned data access";
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_STACK_CHECK: return L"Invalid floating point operation";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return L"Floating point division by zero";
        case EXCEPTION_FLT_OVERFLOW: return L"Floating point overflow";
        case EXCEPTION_FLT_UNDERFLOW: return L"Floating point underflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return L"Illegal instruction";
        case EXCEPTION_IN_PAGE_ERROR: return L"In-page error";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return L"Division by zero";
        case EXCEPTION_INT_OVERFLOW: return L"Integer overflow";
        case EXCEPTION_PRIV_INSTRUCTION: return L"Privileged instruction";
        case EXCEPTION_STACK_OVERFLOW: return L"Stack overflow";
        default: return L"Exception";
    }
}

}  // namespace

std::wstring FaultMessage(const FaultInfo& fault) {
    if (!IsHardwareFault(fault.code)) {
        wchar_t code[16];
        std::swprintf(code, 16, L"%lX", static_cast<unsigned long>(fault.code));
        return L"External exception " + std::wstring(code);
    }
    std::wstring text = What(fault.code);
    text += L" at address " + Hex(fault.address);
    const std::wstring module = ModuleName(fault.address);
    if (!module.empty()) text += L" in module '" + module + L"'";
    if (fault.code == EXCEPTION_ACCESS_VIOLATION) {
        const wchar_t* kind = fault.accessKind == 1 ? L"Write" : fault.accessKind == 8 ? L"Execution" : L"Read";
        text += L". " + std::wstring(kind) + L" of address " + Hex(fault.accessAddress);
    }
    return text;
}

namespace {

std::atomic<LastResortReport> g_lastResortReport{nullptr};

// Back on the guard's frame after an overflow whose guard page could not be
// put back: a second overflow would end the process without a word.
void EndAfterStackOverflow(const FaultInfo& fault) noexcept {
    try {
        const std::wstring text =
            FaultMessage(fault) + L".\nThe stack cannot be made safe again; the program ends now.";
        const LastResortReport report = g_lastResortReport.load();
        (report ? report : &WriteLastResortReport)(text);
    } catch (...) {
        // Ending is what matters now.
    }
    TerminateProcess(GetCurrentProcess(), fault.code);
    ExitProcess(fault.code);
}

}  // namespace

LastResortReport SetLastResortReport(LastResortReport report) noexcept { return g_lastResortReport.exchange(report); }

void WriteLastResortReport(const std::wstring& text) noexcept {
    OutputDebugStringW(text.c_str());
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    try {
        const std::string line = platform::ToUtf8(text) + "\r\n";
        DWORD written = 0;
        // A failed write leaves nothing else to try: the process ends either way.
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } catch (...) {
        // No memory for the line: the debugger's copy is all there is.
    }
}

}  // namespace engine
