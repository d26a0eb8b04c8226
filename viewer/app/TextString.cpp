/*
 * Keeps zero-terminated text in a malloc buffer that its object owns and frees. The capacity
 * leaves out the terminator, so a buffer has at least one byte more than m_nCapacity says. Assign
 * reuses the buffer when the text fits and otherwise replaces it with an exact copy, while Append
 * grows through Reserve, which leaves spare room. FormatText builds its result in a static buffer
 * shared by all callers, so calls must not overlap across threads.
 */
#include "TextString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define TEXT_FORMAT_BUFFER_SIZE 2048

static char s_szFormatBuffer[TEXT_FORMAT_BUFFER_SIZE];
static const char s_szEmpty[] = "";

// The strncpy rule (stop at the source's terminator, pad with zeros), safe when the
// source lies inside the destination, as in str.Assign(str.GetText() + 1).
static void CopyBounded(char* pszDest, const char* pszSource, size_t nCount)
{
    // With "abc" and a count of 5 this copies three characters and writes two zeros. The
    // terminator after the count is left to the caller.
    size_t nUsed = strnlen(pszSource, nCount);
    memmove(pszDest, pszSource, nUsed);
    memset(pszDest + nUsed, 0, nCount - nUsed);
}

CTextString::CTextString() : m_pszData(NULL), m_nCapacity(0), m_nLength(0), m_nGrowBy(64) {}

CTextString::CTextString(const char* pszText)
    : m_pszData(Duplicate(pszText, -1)), m_nCapacity(0), m_nLength(0), m_nGrowBy(64)
{
    if (m_pszData)
        m_nLength = m_nCapacity = (UINT)strlen(m_pszData);
}

CTextString::CTextString(const CTextString& other)
    : m_pszData(Duplicate(other.m_pszData, -1)), m_nCapacity(0), m_nLength(0), m_nGrowBy(64)
{
    if (m_pszData)
        m_nLength = m_nCapacity = (UINT)strlen(m_pszData);
}

CTextString::~CTextString()
{
    free(m_pszData);
    m_pszData = NULL;
    m_nCapacity = m_nLength = 0;
}

char* CTextString::Duplicate(const char* pszText, int nLength)
{
    if (!pszText)
        return NULL;
    size_t nCount = nLength == -1 ? strlen(pszText) : (size_t)(UINT)nLength;
    char* pszCopy = (char*)malloc(nCount + 1);
    if (!pszCopy)
        return NULL;
    CopyBounded(pszCopy, pszText, nCount);
    pszCopy[nCount] = '\0';
    return pszCopy;
}

bool CTextString::Reserve(UINT nNewLength)
{
    // The step doubles until six steps cover the new length, so long texts regrow less often. For
    // 1000 characters 64 becomes 128 (768 is too small), then 256 (1536 is enough), giving 1257
    // bytes and a capacity of 1256.
    if ((unsigned long long)m_nGrowBy * 6 < nNewLength) {
        while ((unsigned long long)m_nGrowBy * 6 < nNewLength)
            m_nGrowBy *= 2;
    }
    unsigned long long nBytes = (unsigned long long)nNewLength + m_nGrowBy + 1;
    // The capacity is a 32-bit count; a request beyond it is an allocation failure.
    if (nBytes - 1 > 0xFFFFFFFFull)
        return false;
    char* pszBuffer = (char*)malloc((size_t)nBytes);
    if (!pszBuffer)
        return false;
    if (m_pszData) {
        memcpy(pszBuffer, m_pszData, m_nLength);
        free(m_pszData);
    }
    m_pszData = pszBuffer;
    m_pszData[m_nLength] = '\0';
    m_nCapacity = (UINT)(nBytes - 1);
    return true;
}

CTextString& CTextString::Assign(const char* pszText, int nLength)
{
    UINT nCount = 0;
    if (pszText)
        nCount = nLength == -1 ? (UINT)strlen(pszText) : (UINT)nLength;

    // Capacity 0 means no buffer or one with room for just the terminator; both take the copying
    // path below. Null text counts as length 0 and empties an existing buffer in place.
    if (m_nCapacity > 0 && nCount <= m_nCapacity) {
        if (nCount > 0)
            CopyBounded(m_pszData, pszText, nCount);
        m_pszData[nCount] = '\0';
        m_nLength = nCount;
        return *this;
    }

    // Copy before freeing: pszText may point into the old buffer.
    char* pszCopy = Duplicate(pszText, (int)nCount);
    free(m_pszData);
    m_pszData = pszCopy;
    if (m_pszData) {
        m_nCapacity = nCount;
        m_nLength = (UINT)strlen(m_pszData);
    } else {
        m_nCapacity = m_nLength = 0;
    }
    return *this;
}

void CTextString::Append(const char* pszText)
{
    if (!pszText)
        return;
    UINT nCount = (UINT)strlen(pszText);
    // Reserve frees the old buffer, which may hold the text being appended (s.Append(s.GetText())).
    const bool bOwnText = m_pszData && pszText >= m_pszData && pszText <= m_pszData + m_nLength;
    const size_t nOffset = bOwnText ? (size_t)(pszText - m_pszData) : 0;
    if ((unsigned long long)m_nLength + nCount + 1 < m_nCapacity || Reserve(m_nLength + nCount)) {
        // The text may have moved to a new buffer, so the saved offset finds it again.
        if (bOwnText)
            pszText = m_pszData + nOffset;
        // The first copied character overwrites the old terminator, which is also the source's end
        // when a string is appended to itself; hence the length measured beforehand and the new
        // terminator below.
        memmove(m_pszData + m_nLength, pszText, nCount);
        m_nLength += nCount;
        m_pszData[m_nLength] = '\0';
    }
}

const char* CTextString::GetText() const
{
    return m_pszData ? m_pszData : s_szEmpty;
}

const char* FormatText(CTextString& str, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int nWritten = vsnprintf(s_szFormatBuffer, sizeof(s_szFormatBuffer), pszFormat, args);
    va_end(args);
    // A negative result means formatting failed, so str becomes empty instead of receiving
    // leftover characters.
    if (nWritten < 0)
        s_szFormatBuffer[0] = '\0';
    // Formatting is finished by now, so the arguments may include str's own text. The returned
    // pointer lasts only until str changes or is destroyed.
    str.Assign(s_szFormatBuffer);
    return str.GetText();
}
