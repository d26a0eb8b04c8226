// The shell's error codes and report kinds. A hook may return one of these codes to get
// its message when the failure is reported.
#pragma once

#include <windows.h>

#define ShellErrorDirect3DCreate ((HRESULT)0x82000001u)
#define ShellErrorNoDevice ((HRESULT)0x82000003u)
#define ShellErrorNoWindowedDevice ((HRESULT)0x82000004u)
#define ShellErrorNoHardware ((HRESULT)0x82000005u)
#define ShellErrorHardwareUnfit ((HRESULT)0x82000006u)
#define ShellErrorHardwareNoWindow ((HRESULT)0x82000007u)
#define ShellErrorHardwareNoDesktop ((HRESULT)0x82000008u)
#define ShellErrorHardwareDesktopUnfit ((HRESULT)0x82000009u)
#define ShellErrorUnreleased ((HRESULT)0x8200000Au)
#define ShellErrorMediaMissing ((HRESULT)0x8200000Bu)
#define ShellErrorResetFailed ((HRESULT)0x8200000Cu)
#define ShellErrorReferenceStub ((HRESULT)0x8200000Du)

// A fixed type: callers may pass kinds beyond the three, which show as warnings.
enum ShellReportKind : int {
    ReportWarning = 0,
    ReportFatal = 1,
    ReportFallback = 2
};

// The fixed message of a code ("Generic application error..." for unknown codes).
const char* ShellErrorMessage(HRESULT code);
