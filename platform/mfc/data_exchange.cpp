// Dialog data exchange: members to controls (UpdateData(FALSE)) and back, with the
// framework's parse messages. A failed field ends the pass; the later fields stay as they are.
#include "mfc_internal.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Moves values between dialog members and controls, in the direction given by m_bSaveAndValidate.
// A DDX call finds its control through PrepareCtrl or PrepareEditCtrl, which also remember it as
// the last one, then formats the member into it or reads it back. Text that does not parse or is
// out of range goes to FailWith, which shows a prompt and returns the user to that control. The
// m_bFailed flag then makes the remaining DDX calls return at once, taking the place of an
// exception, so their order decides which error is reported.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL), m_bEditLastControl(FALSE),
      m_bFailed(FALSE)
{
}

// A missing control is logged but does not fail the pass: the field is skipped and its member
// keeps its value. The last control is replaced only on success.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(afx::SafeHwnd(m_pDlgWnd), nIDC);
    if (!control) {
        std::fprintf(stderr, "mfc: dialog data exchange: no control %d in the dialog\n", nIDC);
        return NULL;
    }
    m_hWndLastControl = control;
    // Cleared here and set again by PrepareEditCtrl, so Fail does not send EM_SETSEL to a control
    // that is not an edit.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    if (control)
        m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    if (!m_hWndLastControl)
        return;
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl)
        ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);  // the whole text, ready to retype
}

namespace {

std::string ControlText(HWND control)
{
    int length = ::GetWindowTextLengthA(control);
    // One extra byte holds the terminator that GetWindowTextA writes; the string is then cut to
    // the number of characters really copied.
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    int got = ::GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

// Sets the text only when it differs, so an unchanged field does not flicker or lose its caret.
void SetControlText(HWND control, const char* text)
{
    if (ControlText(control) != text)
        ::SetWindowTextA(control, text);
}

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The whole text, blanks around it allowed, as one finite number.
bool ParseReal(const std::string& text, double* value)
{
    const char* p = SkipBlanks(text.c_str());
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject good input.
    errno = 0;
    double d = std::strtod(p, &end);
    // Refuses empty text, trailing characters and the words "inf" and "nan", which strtod accepts.
    // " 3.5 " passes because only a blank follows the number; "3.5x" does not.
    if (end == p || errno == ERANGE || !std::isfinite(d) || *SkipBlanks(end))
        return false;
    *value = d;
    return true;
}

bool ParseInteger(const std::string& text, bool isSigned, long long* value)
{
    const char* p = SkipBlanks(text.c_str());
    // A negative value would fail the caller's range check anyway, but "-0" would parse as 0 and
    // pass.
    if (!isSigned && *p == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is ten and "0x10" stops at the x and is refused.
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || *SkipBlanks(end))
        return false;
    *value = v;
    return true;
}

// Prepares the edit control of a field; NULL if the pass has failed or the control is missing.
HWND BeginField(CDataExchange* pDX, int nIDC)
{
    if (!pDX || pDX->m_bFailed)
        return NULL;
    return pDX->PrepareEditCtrl(nIDC);
}

void FailWith(CDataExchange* pDX, UINT prompt)
{
    // The box comes first, so the focus and selection set by Fail apply after the user has closed
    // it.
    AfxMessageBox(prompt);
    pDX->Fail();
}

// Shared by the integer fields. A lowest below 0 marks a signed type, which selects the print
// format and decides whether a minus sign may be typed. The member is written only after every
// check has passed.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long lowest, long long highest, UINT prompt)
{
    HWND control = BeginField(pDX, nIDC);
    if (!control)
        return;
    char buffer[32];
    if (!pDX->m_bSaveAndValidate) {
        if (lowest < 0)
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
        else
            std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
        SetControlText(control, buffer);
        return;
    }
    long long v = 0;
    // The range check comes before the cast to T. With a 32-bit UINT, "4294967296" parses as a
    // long long but is above UINT_MAX, so it prompts and does not wrap to 0.
    if (!ParseInteger(ControlText(control), lowest < 0, &v) || v < lowest || v > highest) {
        FailWith(pDX, prompt);
        return;
    }
    value = static_cast<T>(v);
}

template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits, double largest)
{
    HWND control = BeginField(pDX, nIDC);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        char buffer[64];
        // The digits come from the member's type, so a float holding 0.1 shows as "0.1" and not
        // with the noise of its conversion to double.
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        SetControlText(control, buffer);
        return;
    }
    double d = 0;
    // "1e39" is a finite double but exceeds FLT_MAX, so a float field refuses it before the cast.
    if (!ParseReal(ControlText(control), &d) || std::fabs(d) > largest) {
        FailWith(pDX, AFX_IDP_PARSE_REAL);
        return;
    }
    value = static_cast<T>(d);
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeInteger(pDX, nIDC, value, 0, UINT_MAX, AFX_IDP_PARSE_UINT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeInteger(pDX, nIDC, value, LONG_MIN, LONG_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    ExchangeReal(pDX, nIDC, value, FLT_DIG, FLT_MAX);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    ExchangeReal(pDX, nIDC, value, DBL_DIG, DBL_MAX);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = BeginField(pDX, nIDC);
    if (!control)
        return;
    // Any text is accepted, so this field cannot fail the pass.
    if (pDX->m_bSaveAndValidate)
        value = ControlText(control).c_str();
    else
        SetControlText(control, value);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    if (!pDX || pDX->m_bFailed)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    // The member takes the button's state as a number: 0 unchecked, 1 checked, 2 indeterminate.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// Attaches the member to its control in either direction of the pass. A failed attachment is
// logged but does not set m_bFailed.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!pDX || pDX->m_bFailed || rControl.m_hWnd)
        return;  // attached on the first pass only
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control && !rControl.SubclassWindow(control))
        std::fprintf(stderr, "mfc: DDX_Control: control %d cannot be subclassed\n", nIDC);
}
