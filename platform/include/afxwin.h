// Application and dialog framework subset: application object, module state, windows,
// dialogs, message maps and dialog data exchange, in the framework's names and signatures.
//
// [X] CObject with run-time class information (DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC, IsKindOf)
// [X] CCmdTarget and message maps: DECLARE_MESSAGE_MAP / BEGIN_MESSAGE_MAP / END_MESSAGE_MAP give
//     each class a static messageMap, _messageEntries, GetMessageMap and _GetBaseMessageMap;
//     dispatch walks the class chain and falls back to the default window procedure
// [X] ON_WM_HSCROLL, ON_WM_VSCROLL, ON_WM_DESTROY, ON_WM_CANCELMODE, ON_WM_CLOSE, ON_WM_SIZE,
//     ON_WM_PAINT, ON_WM_TIMER, ON_WM_SHOWWINDOW, ON_COMMAND, ON_COMMAND_RANGE, ON_BN_CLICKED,
//     ON_EN_CHANGE, ON_MESSAGE
// [X] CWnd: permanent and temporary handle maps per module state, Attach/Detach, SubclassWindow,
//     Create/CreateEx, DestroyWindow, geometry, text, focus, GetDlgItem, messages, Default
// [X] CDialog: modeless Create from the current module's resources, DoModal, OnInitDialog with
//     UpdateData(FALSE), OnOK/OnCancel, EndDialog (a modeless dialog is hidden, not destroyed)
// [X] CDataExchange and DDX_Text for int, UINT (DWORD), long, float, double, CString; DDX_Check,
//     DDX_Control. A failed field stops the exchange (the framework's Fail) without exceptions.
// [X] CWinApp: one application object per module; a shared library's InitInstance runs when the
//     library has loaded and ExitInstance when it unloads (also at process exit)
// [X] module state: AFX_MODULE_STATE, AFX_MANAGE_STATE, AfxGetStaticModuleState per module,
//     AfxGetResourceHandle, AfxGetInstanceHandle, AfxGetApp, AfxMessageBox
// [X] a minimal CString (char text)
// [X] CWinThread::Run: a plain message loop with PreTranslateMessage (modeless dialog keys)
// [ ] no document/view, frames, toolbars, OLE, sockets, serialisation, exceptions (TRY/CATCH),
//     DDV_ validators, ON_NOTIFY, message reflection, CMenu/CDC wrappers, idle processing
// [ ] no creation hook: a window of another class's procedure is subclassed when its
//     creation returns (a dialog at its first dialog-procedure message), so the object sees
//     no WM_CREATE of such windows; framework classes (AfxRegisterWndClass) see them all
// [ ] as on the home platform, a window destroyed from a base class's destructor no longer
//     reaches the derived class's handlers (OnDestroy, PostNcDestroy)
//
// Message maps. Write handlers with their bare names, as the framework's 4.2 macros take them
// (the macros qualify them with the class); a handler of the wrong signature does not compile:
//
//     class CMyDlg : public CDialog {
//     public:
//         CMyDlg(CWnd* pParent = NULL) : CDialog(IDD_MY, pParent) {}
//     protected:
//         afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
//         afx_msg void OnApply();
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_VSCROLL()
//         ON_BN_CLICKED(IDC_APPLY, OnApply)
//     END_MESSAGE_MAP()
//
// Module state. Each module (the executable and every shared library that includes this
// header) has its own AFX_MODULE_STATE, keyed by its module handle: AfxGetStaticModuleState()
// is inline and finds the state of the module it is compiled into. Exported functions of a
// library start with AFX_MANAGE_STATE(AfxGetStaticModuleState()), so templates come from
// that library's resource table and its windows go into its maps. Linking the `mfc` target
// compiles a small source (afx_module_hook.cpp) into every client: it runs the library's
// InitInstance after all of the library's static objects are constructed and ExitInstance
// before any of them is destroyed. A library that made windows ends earlier at process
// exit: from an exit handler registered when its first window was attached, so it runs
// before the window system's own exit-time teardown. In the executable the hook does
// nothing; a program's own application object runs InitInstance from AfxWinMain.
//
// Exports: classes and functions have default ELF visibility, so `class AFX_EXT_CLASS C...`,
// `class __declspec(dllexport) C...` and `extern "C" __declspec(dllexport) void* F()` compile.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>

#ifndef __declspec
#define __declspec(x) __attribute__((visibility("default")))
#endif
#define AFX_EXT_CLASS __attribute__((visibility("default")))
#define AFX_CLASS_EXPORT __attribute__((visibility("default")))
#define AFX_CLASS_IMPORT __attribute__((visibility("default")))
#define AFX_API_EXPORT __attribute__((visibility("default")))
#define AFX_EXT_API AFX_EXT_CLASS
#define AFX_EXT_DATA AFX_EXT_CLASS
#define AFXAPI
#define AFX_CDECL
#define AFX_MSG_CALL
#define AFX_COMDAT
#define afx_msg

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#ifndef TRACE0
#define TRACE0(s) ((void)0)
#endif
#define UNUSED_ALWAYS(x) ((void)(x))

// Scroll codes of WM_HSCROLL/WM_VSCROLL (the window layer has no scroll bars of its own).
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#endif

// The framework's string and prompt ids; the prompts live in libmfc, not in a module table.
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_REAL 0xF113
#define AFX_IDP_PARSE_UINT 0xF119
#define AFX_IDS_APP_TITLE 0xE000

class CObject;
class CCmdTarget;
class CWnd;
class CDialog;
class CWinApp;
class CScrollBar;
class CDataExchange;
class CString;
struct AFX_MODULE_STATE;

// ---- run-time class information ----------------------------------------------------------

struct AFX_EXT_CLASS CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    static CRuntimeClass* PASCAL GetThisClass(); \
    virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* PASCAL CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    static CRuntimeClass* _AfxBaseOf##class_name() { return RUNTIME_CLASS(base_class_name); } \
    CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class class_name), wSchema, pfnNew, \
                                                   &_AfxBaseOf##class_name}; \
    CRuntimeClass* PASCAL class_name::GetThisClass() { return &class_name::class##class_name; } \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject)

#define DYNAMIC_DOWNCAST(class_name, object) (dynamic_cast<class_name*>(object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

class AFX_EXT_CLASS CObject {
public:
    virtual ~CObject();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    static CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL GetThisClass();

protected:
    CObject();

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// ---- CString --------------------------------------------------------------------------------

// A growable, zero-terminated char text with value semantics.
class AFX_EXT_CLASS CString {
public:
    CString();
    CString(const CString& other);
    CString(LPCSTR text);
    CString(LPCSTR text, int length);
    CString(char ch, int repeat = 1);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(LPCSTR text);
    CString& operator+=(const CString& other);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);
    operator LPCSTR() const { return m_pchData; }

    int GetLength() const { return m_nLength; }
    BOOL IsEmpty() const { return m_nLength == 0; }
    void Empty();
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count = -1) const;
    void TrimLeft();
    void TrimRight();
    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    // Room for `minLength` characters; ReleaseBuffer takes the new length (-1: up to the zero).
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    BOOL LoadString(UINT id);

private:
    void Assign(LPCSTR text, int length);
    void Reserve(int capacity);
    char* m_pchData;
    int m_nLength;
    int m_nCapacity;
};

AFX_EXT_API CString operator+(const CString& a, const CString& b);
AFX_EXT_API CString operator+(const CString& a, LPCSTR b);
AFX_EXT_API CString operator+(LPCSTR a, const CString& b);
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }

// ---- message maps ---------------------------------------------------------------------------

typedef void (CCmdTarget::*AFX_PMSG)();
typedef void (CWnd::*AFX_PMSGW)();

// Handlers of every signature share the entry's one member-pointer type; the conversion
// keeps the bits (a plain cast would draw -Wcast-function-type in every map).
template <class To, class From>
inline To AfxMemberCast(From from)
{
    static_assert(sizeof(To) == sizeof(From), "member pointers of one size");
    To to;
    __builtin_memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof to);
    return to;
}

// How a map entry's handler is called.
enum AfxSig {
    AfxSig_end = 0,
    AfxSig_vv,        // void ()                              WM_DESTROY, WM_CANCELMODE, WM_CLOSE, WM_PAINT
    AfxSig_vwwW,      // void (UINT, UINT, CScrollBar*)       WM_HSCROLL, WM_VSCROLL
    AfxSig_vwii,      // void (UINT, int, int)                WM_SIZE
    AfxSig_vw,        // void (UINT_PTR)                      WM_TIMER
    AfxSig_vbw,       // void (BOOL, UINT)                    WM_SHOWWINDOW
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)             ON_MESSAGE
    AfxSigCmd_v,      // void ()                              ON_COMMAND, ON_BN_CLICKED, ON_EN_CHANGE
    AfxSigCmd_RANGE,  // void (UINT id)                       ON_COMMAND_RANGE
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message
    UINT nCode;     // notification code of WM_COMMAND entries
    UINT nID;       // first control or command id (0 for plain messages)
    UINT nLastID;   // last id of a range
    UINT_PTR nSig;  // AfxSig: how pfn is called
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP() \
private: \
    static const AFX_MSGMAP_ENTRY* const _messageEntries; \
    static const AFX_MSGMAP_ENTRY* PASCAL _GetEntries(); \
protected: \
    static const AFX_MSGMAP messageMap; \
    static const AFX_MSGMAP* PASCAL _GetBaseMessageMap(); \
    virtual const AFX_MSGMAP* GetMessageMap() const;

// The entries are a static array inside a member function, where ThisClass names the class
// and its handlers are accessible; the maps work in any namespace.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* PASCAL theClass::_GetBaseMessageMap() { return &baseClass::messageMap; } \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; } \
    const AFX_MSGMAP_ENTRY* const theClass::_messageEntries = theClass::_GetEntries(); \
    const AFX_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap, theClass::_GetEntries()}; \
    const AFX_MSGMAP_ENTRY* PASCAL theClass::_GetEntries() \
    { \
        using ThisClass [[maybe_unused]] = theClass; \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP() \
    {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0} \
    }; \
    return entries; \
    }

#define ON_WM_HSCROLL() \
    {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(&ThisClass::OnHScroll))},
#define ON_WM_VSCROLL() \
    {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(&ThisClass::OnVScroll))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnDestroy))},
#define ON_WM_CANCELMODE() \
    {WM_CANCELMODE, 0, 0, 0, AfxSig_vv, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnCancelMode))},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnClose))},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnPaint))},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT, int, int)>(&ThisClass::OnSize))},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSig_vw, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT_PTR)>(&ThisClass::OnTimer))},
#define ON_WM_SHOWWINDOW() \
    {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, AfxMemberCast<AFX_PMSG>(static_cast<void (CWnd::*)(BOOL, UINT)>(&ThisClass::OnShowWindow))},
#define ON_MESSAGE(message, memberFxn) \
    {(UINT)(message), 0, 0, 0, AfxSig_lwl, AfxMemberCast<AFX_PMSG>(static_cast<LRESULT(CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn))},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, (WORD)(id), (WORD)(id), AfxSigCmd_v, AfxMemberCast<AFX_PMSG>(static_cast<void (CCmdTarget::*)()>(&ThisClass::memberFxn))},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, 0, (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, \
     AfxMemberCast<AFX_PMSG>(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(id), AfxSigCmd_v, \
     AfxMemberCast<AFX_PMSG>(static_cast<void (CCmdTarget::*)()>(&ThisClass::memberFxn))},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

class AFX_EXT_CLASS CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
    // Runs the map entry for command `nID` with notification `nCode`; FALSE if none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // Finds the first entry for (message, code, id) along the class chain; NULL if none.
    static const AFX_MSGMAP_ENTRY* PASCAL FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);

protected:
    static const AFX_MSGMAP messageMap;
    static const AFX_MSGMAP* PASCAL _GetBaseMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

private:
    static const AFX_MSGMAP_ENTRY* const _messageEntries;
};

// ---- module state ---------------------------------------------------------------------------

class CHandleMap;

struct AFX_EXT_CLASS AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;  // the module itself
    HINSTANCE m_hCurrentResourceHandle;  // where templates, menus and strings come from
    LPCSTR m_lpszCurrentAppName;
    CWinApp* m_pCurrentWinApp;  // the module's one application object, or NULL
    BOOL m_bDLL;                // a shared library rather than the executable
    CHandleMap* m_pmapHWND;     // permanent and temporary window objects of this module
    BOOL m_bInitDone;           // InitInstance has run
    BOOL m_bExitDone;           // ExitInstance has run
};

// The state of the module that contains `address` (created on first use); the executable's
// when `address` lies in no module.
AFX_EXT_API AFX_MODULE_STATE* AFXAPI AfxModuleStateOfAddress(const void* address);
// The state in force on this thread: the executable's unless a AFX_MANAGE_STATE scope
// switched to another.
AFX_EXT_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_EXT_API AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// Makes `pNewState` current and returns the previous one.
AFX_EXT_API AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState);

namespace afx_module_detail {
// One per module: its address lies in the module that includes this header.
[[maybe_unused]] static const char s_moduleAnchor = 0;
}  // namespace afx_module_detail

// The module state of the module this call is compiled into.
[[maybe_unused]] static inline AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState()
{
    return AfxModuleStateOfAddress(&afx_module_detail::s_moduleAnchor);
}

struct AFX_EXT_CLASS AFX_MAINTAIN_STATE2 {
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};
typedef AFX_MAINTAIN_STATE2 AFX_MAINTAIN_STATE;

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

AFX_EXT_API CWinApp* AFXAPI AfxGetApp();
AFX_EXT_API CWnd* AFXAPI AfxGetMainWnd();
AFX_EXT_API HINSTANCE AFXAPI AfxGetInstanceHandle();
AFX_EXT_API HINSTANCE AFXAPI AfxGetResourceHandle();
AFX_EXT_API void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
AFX_EXT_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
AFX_EXT_API LPCSTR AFXAPI AfxGetAppName();
// Message box owned by the active window, captioned with the current application's name.
AFX_EXT_API int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
AFX_EXT_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// The framework's window procedure; windows of framework objects are subclassed with it.
AFX_EXT_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a window class with AfxWndProc and returns its name.
AFX_EXT_API LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0,
                                              HICON hIcon = 0);
AFX_EXT_API BOOL AFXAPI AfxInitCommonControls();

// ---- windows --------------------------------------------------------------------------------

class AFX_EXT_CLASS CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd;

    CWnd();
    ~CWnd() override;  // destroys a window still attached

    operator HWND() const { return GetSafeHwnd(); }
    // NULL also when called through a null CWnd pointer, as framework code expects.
    HWND GetSafeHwnd() const;

    // The framework object of `hWnd` in the current module state: the permanent one of a
    // framework window, else a temporary one that lives until the window is destroyed or
    // DeleteTempMap runs. NULL for NULL or a handle that is no window.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    // Only permanent objects; NULL otherwise.
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    static void PASCAL DeleteTempMap();

    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attaches and routes the window's messages through this object's message map.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = NULL);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
    virtual BOOL DestroyWindow();

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL ShowWindow(int nCmdShow);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    // Centres over `pAlternateOwner`, else the owner or parent, else the desktop work area.
    void CenterWindow(CWnd* pAlternateOwner = NULL);
    CWnd* SetActiveWindow();
    static CWnd* PASCAL GetActiveWindow();
    CWnd* SetFocus();
    static CWnd* PASCAL GetFocus();
    void SetWindowText(LPCSTR lpszString);
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    void SetDlgItemText(int nID, LPCSTR lpszString);
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL);
    BOOL KillTimer(UINT_PTR nIDEvent);
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = NULL, UINT nType = MB_OK);

    // Passes the message being handled to the default procedure.
    LRESULT Default();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the message map; FALSE if no entry took the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // After the window is gone; an object that deletes itself does it here.
    virtual void PostNcDestroy();

    // Default message handlers: each runs Default().
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDestroy();
    afx_msg void OnCancelMode();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnNcDestroy();

    // Internal: the window procedure that subclassed windows had before AfxWndProc.
    WNDPROC m_pfnSuper;
    // Internal: the module state the object was attached in; messages run in it.
    AFX_MODULE_STATE* m_pModuleState;
    // Internal: a temporary object of FromHandle, owned by its module state's map.
    BOOL m_bTemporary;

protected:
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar();
    int GetScrollPos() const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
};

class AFX_EXT_CLASS CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton();
    int GetCheck() const;
    void SetCheck(int nCheck);
};

class AFX_EXT_CLASS CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit();
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void LimitText(int nChars = 0);
};

class AFX_EXT_CLASS CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic();
};

class AFX_EXT_CLASS CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl();
    int GetPos() const;
    void SetPos(int nPos);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int SetLineSize(int nSize);
    int SetPageSize(int nSize);
};

// ---- dialog data exchange -------------------------------------------------------------------

class AFX_EXT_CLASS CDataExchange {
public:
    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl;
    BOOL m_bEditLastControl;
    // Set by Fail: the remaining exchanges of this pass do nothing.
    BOOL m_bFailed;

    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    // The control `nIDC` of the dialog (NULL, after a message on stderr, if it has none).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Puts the focus on the last prepared control (selecting an edit's text) and ends the pass.
    void Fail();
};

AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
// Towards the control "%.6g" (the identity shows 1 and 0); towards the member the text must
// read as a finite number, else "Please enter a number." and Fail.
AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
AFX_EXT_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
AFX_EXT_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
AFX_EXT_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// ---- dialogs --------------------------------------------------------------------------------

class AFX_EXT_CLASS CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // Modeless: creates the window from the current module's template and runs
    // OnInitDialog before it returns. FALSE if the template is missing or creation failed.
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    // Modal: IDOK/IDCANCEL or what EndDialog passed; -1 if the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modal dialogs leave DoModal; modeless ones are hidden and keep their window.
    void EndDialog(int nResult);

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);

    virtual BOOL OnInitDialog();
    virtual void OnSetFont(HFONT hFont);
    // A modeless dialog takes its keys (Tab, Enter, Escape) through IsDialogMessage.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    LPCSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    BOOL m_bModal;

    DECLARE_MESSAGE_MAP()

public:
    // Internal: the dialog procedure of framework dialogs.
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// ---- application object ---------------------------------------------------------------------

class AFX_EXT_CLASS CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWnd* m_pMainWnd;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // A plain message loop with PreTranslateMessage; returns ExitInstance().
    virtual int Run();
};

class AFX_EXT_CLASS CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Becomes the application object of the module that holds it (a static object in a
    // library or program; a heap object belongs to the current module state).
    explicit CWinApp(LPCSTR lpszAppName = NULL);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    LPCSTR m_pszAppName;
    LPCSTR m_pszExeName;
    HINSTANCE m_hInstance;
    LPSTR m_lpCmdLine;
    int m_nCmdShow;

protected:
    DECLARE_MESSAGE_MAP()

private:
    AFX_MODULE_STATE* m_pAppModuleState;
    char m_szDefaultName[64];
};

// Runs the executable's application object: InitInstance, then Run or ExitInstance.
AFX_EXT_API int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// Internal (the per-module hook): the module of `address` finished loading / starts unloading.
AFX_EXT_API void AFXAPI AfxModuleLoaded(const void* address);
AFX_EXT_API void AFXAPI AfxModuleUnloading(const void* address);
