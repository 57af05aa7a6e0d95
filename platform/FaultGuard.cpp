/*
 * Runs a callback so that a hardware fault inside it comes back to the caller as data, and turns
 * that data into text. With MSVC this is a structured handler around the call. Elsewhere a
 * vectored exception handler, installed once per process, finds the current thread's innermost
 * guard through a thread-local slot, records the fault and resumes execution at a register context
 * saved just before the call. Guards nest by linking to the outer one, and the slot must be set
 * back to that outer guard on both the normal and the faulting path.
 */
#include "platform/FaultGuard.h"

#include <cwchar>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Decides which exceptions a guard takes. Codes outside this list, such as those that language
// runtimes raise for their own exceptions, go on to other handlers in both builds.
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
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

#ifndef _MSC_VER
// The recovery point of a guarded call on this thread.
struct Guard {
    // Registers and stack pointer saved before the call. The handler copies this over the faulting
    // thread's context, so it stays usable only while the frame of CallWithRecoveryPoint is still
    // live.
    CONTEXT resume;
    FaultInfo fault;
    void (*function)(void*);
    void* context;
    // Tells the two returns from RtlCaptureContext apart: 0 on the first pass, 1 after a fault. It
    // is volatile so that the test after the capture reads memory again instead of relying on the
    // value known before the call.
    volatile LONG faulted;
    // The guard that was active on this thread when this one was set up, or null at the outermost
    // level.
    Guard* outer;
#if defined(__i386__) || defined(_M_IX86)
    // The frame-based handler chain on entry. A fault abandons the guarded
    // code's frames without unwinding them, so the chain in the thread block
    // still lists their (now dead) registration records until it is reset.
    decltype(NT_TIB::ExceptionList) exceptionList;
#endif
};

#if defined(__i386__) || defined(_M_IX86)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // a false alarm on the fs: read of NtCurrentTeb
#endif
NT_TIB* ThreadBlock() { return reinterpret_cast<NT_TIB*>(NtCurrentTeb()); }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#endif

// The slot holds a Guard pointer for each thread, null when no guarded call is running. The index
// keeps its initial value when allocation fails, and RunGuarded tests for that.
DWORD g_tls = TLS_OUT_OF_INDEXES;
std::once_flag g_once;

// Runs on the faulting thread, so the slot yields that thread's own guard. Threads without a
// guard, and codes that are not hardware faults, are passed on untouched.
LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
    Guard* guard = static_cast<Guard*>(TlsGetValue(g_tls));
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (guard == nullptr || !IsHardwareFault(record->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    guard->fault.code = record->ExceptionCode;
    guard->fault.address = record->ExceptionAddress;
    // Only these two codes define the parameters as access kind and address. For other faults both
    // fields keep their defaults of 0 and null.
    if ((record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
        record->NumberParameters >= 2) {
        guard->fault.accessKind = record->ExceptionInformation[0];
        guard->fault.accessAddress = reinterpret_cast<const void*>(record->ExceptionInformation[1]);
    }
    guard->faulted = 1;
    // The guard is taken off before execution resumes, so a later fault on this thread goes to the
    // outer guard and cannot jump back into this finished one.
    TlsSetValue(g_tls, guard->outer);
    // Back to the point captured before the call, as if it had just returned.
    *pointers->ContextRecord = guard->resume;
    // The system now reloads the registers from the replaced context. The thread therefore
    // continues behind RtlCaptureContext, not at the faulting instruction.
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Runs once, through g_once. The handler is registered only when a slot exists, so OnException
// never looks up an invalid index. The argument 1 puts it ahead of the vectored handlers already
// registered.
void Install() {
    g_tls = TlsAlloc();
    if (g_tls != TLS_OUT_OF_INDEXES) AddVectoredExceptionHandler(1, &OnException);
}

// Kept out of line and free of objects: after a fault, execution comes back
// right behind RtlCaptureContext with the registers it saved, and reads
// everything else from *guard.
__declspec(noinline) void CallWithRecoveryPoint(Guard* guard) {
#if defined(__i386__) || defined(_M_IX86)
    guard->exceptionList = ThreadBlock()->ExceptionList;
#endif
    // Returns once normally and a second time after a fault. The frame must still exist for that
    // second return, which is why the guarded function is called from here and not from a helper
    // that has already returned.
    RtlCaptureContext(&guard->resume);
    if (guard->faulted == 0) {
        // Set only after the context has been captured; a fault before that would resume from an
        // unfilled context.
        TlsSetValue(g_tls, guard);
        guard->function(guard->context);
        TlsSetValue(g_tls, guard->outer);
    } else {
#if defined(__i386__) || defined(_M_IX86)
        ThreadBlock()->ExceptionList = guard->exceptionList;
#endif
    }
}
#endif

}  // namespace

// `fault` is written only when the result is false. Since the function is noexcept, a C++
// exception that escapes `function` leads to std::terminate and does not reach the caller.
bool RunGuarded(void (*function)(void*), void* context, FaultInfo& fault) noexcept {
#ifdef _MSC_VER
    // The filter copies the details itself because GetExceptionInformation may be called only
    // inside the filter expression; by the time the handler block runs, the record is gone.
    __try {
        function(context);
        return true;
    } __except (IsHardwareFault(GetExceptionCode()) ? (fault.code = GetExceptionCode(),
                                                        fault.address = GetExceptionInformation()->ExceptionRecord->ExceptionAddress,
                                                        fault.accessKind = GetExceptionInformation()->ExceptionRecord->ExceptionInformation[0],
                                                        fault.accessAddress = reinterpret_cast<const void*>(
                                                            GetExceptionInformation()->ExceptionRecord->ExceptionInformation[1]),
                                                        EXCEPTION_EXECUTE_HANDLER)
                                                     : EXCEPTION_CONTINUE_SEARCH) {
        return false;
    }
#else
    std::call_once(g_once, &Install);
    if (g_tls == TLS_OUT_OF_INDEXES) {  // no guard to be had: call plainly
        function(context);
        return true;
    }
    std::vector<Guard> storage(1);  // CONTEXT wants 16-byte alignment; the heap gives it
    Guard& guard = storage[0];
    guard.function = function;
    guard.context = context;
    guard.faulted = 0;
    // Remembering the current guard makes nesting work: if A's callback starts B, B.outer is A,
    // and A is current again once B ends.
    guard.outer = static_cast<Guard*>(TlsGetValue(g_tls));
    CallWithRecoveryPoint(&guard);
    if (guard.faulted == 0) return true;
    fault = guard.fault;
    return false;
#endif
}

namespace {

// Pads to the pointer width, two digits per byte: 0x1234 becomes 00001234 in a 32-bit build and
// 0000000000001234 in a 64-bit one.
std::wstring Hex(const void* address) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%0*llX", static_cast<int>(sizeof(void*) * 2),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(address)));
    return buffer;
}

// Finds the module whose image contains the address. The flag for an unchanged reference count
// means that there is no handle to release. An address outside every module, such as a jump
// through a null pointer, gives an empty string.
std::wstring ModuleName(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return std::wstring();
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0) return std::wstring();
    std::wstring full(path, n);
    // If there is no separator, find_last_of returns npos; npos + 1 wraps to 0 and the whole
    // string is kept.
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
    default: return L"External exception";
    }
}

}  // namespace

// Builds the text from the recorded values alone, except for the module name, which is looked up
// now; a module unloaded since the fault is therefore left out.
std::wstring FaultMessage(const FaultInfo& fault) {
    std::wstring text = What(fault.code);
    text += L" at address " + Hex(fault.address);
    const std::wstring module = ModuleName(fault.address);
    if (!module.empty()) text += L" in module '" + module + L"'";
    if (fault.code == EXCEPTION_ACCESS_VIOLATION) {
        // Kind 1 is a write and 8 an execution; anything else, including the default 0, reads as
        // "Read".
        const wchar_t* kind = fault.accessKind == 1 ? L"Write" : fault.accessKind == 8 ? L"Execution" : L"Read";
        text += L". " + std::wstring(kind) + L" of address " + Hex(fault.accessAddress);
    }
    return text;
}

}  // namespace platform
