// CTextString: the program's owned, growable, zero-terminated text; FormatText formats
// printf-style into one.
#pragma once

#include <windows.h>

class CTextString {
public:
    CTextString();
    CTextString(const char* pszText);
    CTextString(const CTextString& other);
    ~CTextString();

    CTextString& operator=(const CTextString& other) { return Assign(other.GetText()); }

    // A new heap copy of at most nLength characters (-1: the whole text), or NULL.
    static char* Duplicate(const char* pszText, int nLength = -1);

    // Grows the buffer to hold nNewLength characters plus a growth step; false (and the
    // string unchanged) when memory runs out.
    bool Reserve(UINT nNewLength);
    CTextString& Assign(const char* pszText, int nLength = -1);
    void Append(const char* pszText);
    // Never NULL: "" while no buffer exists.
    const char* GetText() const;

    char* m_pszData;
    UINT m_nCapacity;
    UINT m_nLength;
    UINT m_nGrowBy;
};

// Formats into one process-wide 2048-byte buffer, assigns the result to str and returns
// str's text. Longer results are cut at 2047 characters.
const char* FormatText(CTextString& str, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));
