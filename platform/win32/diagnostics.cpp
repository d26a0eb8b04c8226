/*
 * Provides the layer's error code, its messages on stderr and a rounding multiply-divide. SetError
 * and the public SetLastError write the same per-thread value that GetLastError reads, so a
 * failure on one thread does not show on another. Unsupported features are reported once per
 * distinct text in the process, under a lock.
 */
#include "diagnostics.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

thread_local DWORD t_lastError = 0;

}  // namespace

namespace win32 {

void ReportUnsupported(const char* what)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_reported.insert(what ? what : "?").second)
        std::fprintf(stderr, "win32: %s is not supported by this platform layer\n", what ? what : "?");
}

void SetError(DWORD error) { t_lastError = error; }

}  // namespace win32

DWORD WINAPI GetLastError() { return t_lastError; }

void WINAPI SetLastError(DWORD error) { t_lastError = error; }

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (text)
        std::fputs(text, stderr);
}

int WINAPI MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Rounded half away from zero, in 64 bits so the product cannot overflow.
    const int64_t product = int64_t(number) * numerator;
    // Half the divisor's magnitude is added before dividing: 7 * 1 / 2 becomes 8 / 2, so 4, and -7
    // gives -4.
    int64_t half = denominator / 2;
    if (half < 0)
        half = -half;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (product < 0 ? -product : product) + half;
    int64_t result = magnitude / (denominator < 0 ? -int64_t(denominator) : denominator);
    if (negative)
        result = -result;
    // -1 also marks failure, so callers cannot tell it from a true result of -1.
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int(result);
}
