// CString: a growable char text. The buffer always holds a terminating zero.
#include "mfc_internal.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// Keeps a char text in a heap buffer that grows on demand, with its length and capacity beside it.
// A capacity of 0 means the text is empty and m_pchData points at this shared byte, which must not
// be freed or given text. Reserve is where a string gets a heap buffer of its own, and Assign is
// the common path for replacing text. Code that writes through GetBuffer must call ReleaseBuffer
// afterwards, since the length is not updated until then.
char s_emptyText[1] = {'\0'};
}

CString::CString() : m_pchData(s_emptyText), m_nLength(0), m_nCapacity(0) {}

CString::CString(const CString& other) : CString()
{
    Assign(other.m_pchData, other.m_nLength);
}

CString::CString(LPCSTR text) : CString()
{
    if (text)
        Assign(text, static_cast<int>(std::strlen(text)));
}

// The length is an upper limit: strnlen stops at an earlier zero, so ("abc", 10) gives 3
// characters. Text without a terminator is fine if it has at least that many characters.
CString::CString(LPCSTR text, int length) : CString()
{
    if (text && length > 0)
        Assign(text, static_cast<int>(strnlen(text, static_cast<size_t>(length))));
}

CString::CString(char ch, int repeat) : CString()
{
    // A zero character is refused because it would give a text whose length disagrees with its
    // terminator.
    if (repeat > 0 && ch) {
        Reserve(repeat);
        std::memset(m_pchData, ch, static_cast<size_t>(repeat));
        m_nLength = repeat;
        m_pchData[repeat] = '\0';
    }
}

CString::~CString()
{
    if (m_nCapacity)
        std::free(m_pchData);
}

// Makes room for that many characters plus the terminator and keeps the present text. It never
// shrinks. Any pointer into the old buffer is dead once the buffer has grown.
void CString::Reserve(int capacity)
{
    if (capacity <= m_nCapacity)
        return;
    // Doubling keeps repeated appends cheap: from capacity 10, a request for 12 gives 20, while a
    // request for 25 gives 25.
    int grown = m_nCapacity * 2 > capacity ? m_nCapacity * 2 : capacity;
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(grown) + 1));
    if (!data)
        std::abort();  // no exceptions in this framework; out of memory is fatal
    std::memcpy(data, m_pchData, static_cast<size_t>(m_nLength) + 1);
    if (m_nCapacity)
        std::free(m_pchData);
    m_pchData = data;
    m_nCapacity = grown;
}

void CString::Assign(LPCSTR text, int length)
{
    // The upper bound is inclusive so that a pointer to the terminator counts as our own text, as
    // when TrimLeft removes everything.
    if (text >= m_pchData && text <= m_pchData + m_nLength) {
        // Part of our own text: shift it down in place.
        std::memmove(m_pchData, text, static_cast<size_t>(length));
    } else {
        if (length > m_nCapacity) {
            // Emptying first means Reserve copies just the terminator, not text that is about to
            // be replaced.
            Empty();
            Reserve(length);
        }
        std::memcpy(m_pchData, text, static_cast<size_t>(length));
    }
    m_nLength = length;
    // With capacity 0 the length can only be 0 here, and the shared byte is already a zero.
    if (m_nCapacity)
        m_pchData[length] = '\0';
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other.m_pchData, other.m_nLength);
    return *this;
}

CString& CString::operator=(LPCSTR text)
{
    Assign(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    // The temporary copy lives until the whole expression ends, so its pointer stays valid
    // throughout the call, even for s += s.
    return *this += static_cast<LPCSTR>(CString(other));
}

CString& CString::operator+=(LPCSTR text)
{
    if (!text || !*text)
        return *this;
    int length = static_cast<int>(std::strlen(text));
    CString copy(text);  // text may lie in our own buffer, which Reserve frees
    Reserve(m_nLength + length);
    // The extra byte brings the terminator along: "ab" += "cde" copies 4 bytes to offset 2 and
    // ends with length 5.
    std::memcpy(m_pchData + m_nLength, copy.m_pchData, static_cast<size_t>(length) + 1);
    m_nLength += length;
    return *this;
}

CString& CString::operator+=(char ch)
{
    char text[2] = {ch, '\0'};
    return *this += text;
}

void CString::Empty()
{
    m_nLength = 0;
    if (m_nCapacity)
        m_pchData[0] = '\0';
}

char CString::GetAt(int index) const
{
    return index >= 0 && index < m_nLength ? m_pchData[index] : '\0';
}

// Writes outside the text are ignored, and so is a zero character, which would cut the text short
// without changing m_nLength.
void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < m_nLength && ch)
        m_pchData[index] = ch;
}

int CString::Compare(LPCSTR text) const
{
    return std::strcmp(m_pchData, text ? text : "");
}

int CString::CompareNoCase(LPCSTR text) const
{
    return strcasecmp(m_pchData, text ? text : "");
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= m_nLength)
        return -1;
    const char* hit = static_cast<const char*>(std::memchr(m_pchData + start, ch, static_cast<size_t>(m_nLength - start)));
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::Find(LPCSTR sub, int start) const
{
    // Unlike the search for a character, start may equal the length: an empty sub is then found at
    // the end.
    if (!sub || start < 0 || start > m_nLength)
        return -1;
    const char* hit = std::strstr(m_pchData + start, sub);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

CString CString::Left(int count) const
{
    if (count < 0)
        count = 0;
    return CString(m_pchData, count < m_nLength ? count : m_nLength);
}

CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    if (count > m_nLength)
        count = m_nLength;
    return CString(m_pchData + m_nLength - count, count);
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (first > m_nLength)
        first = m_nLength;
    int left = m_nLength - first;
    // A negative count means the rest of the text. "abcdef".Mid(4, 5) has 2 characters left, so it
    // gives "ef".
    if (count < 0 || count > left)
        count = left;
    return CString(m_pchData + first, count);
}

void CString::TrimLeft()
{
    int skip = 0;
    while (skip < m_nLength && std::isspace(static_cast<unsigned char>(m_pchData[skip])))
        ++skip;
    if (skip)
        Assign(m_pchData + skip, m_nLength - skip);
}

void CString::TrimRight()
{
    int length = m_nLength;
    while (length > 0 && std::isspace(static_cast<unsigned char>(m_pchData[length - 1])))
        --length;
    if (length != m_nLength) {
        m_nLength = length;
        // The length has shrunk, so it was above 0 and the buffer is our own, never the shared
        // byte.
        m_pchData[length] = '\0';
    }
}

void CString::Format(LPCSTR format, ...)
{
    if (!format) {
        Empty();
        return;
    }
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        Empty();
        return;
    }
    // Built in a separate string because an argument may point into this one, as in
    // s.Format("%s!", ...) with the text of s. For "%d" and 42 the first pass measures 2 and the
    // second writes 3 bytes.
    CString result;
    result.Reserve(length);
    std::vsnprintf(result.m_pchData, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    result.m_nLength = length;
    *this = result;
}

LPSTR CString::GetBuffer(int minLength)
{
    // Asking for at least 1 forces a heap buffer, so the caller never receives the shared byte to
    // write to.
    Reserve(minLength > 0 ? minLength : 1);
    return m_pchData;
}

void CString::ReleaseBuffer(int newLength)
{
    if (!m_nCapacity)
        return;
    // A negative length means the caller wrote a terminated text, which is measured here, going no
    // further than the capacity.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(m_nCapacity)));
    if (newLength > m_nCapacity)
        newLength = m_nCapacity;
    m_nLength = newLength;
    m_pchData[newLength] = '\0';
}

BOOL CString::LoadString(UINT id)
{
    char text[1024];
    int length = ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    // A missing string leaves the present text untouched.
    if (length <= 0)
        return FALSE;
    Assign(text, length);
    return TRUE;
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}
