#include "edit_buffer.h"

#include <cstring>

namespace win32::controls {

namespace {

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of `length` bytes that does not end inside a UTF-8 sequence.
size_t WholeChars(const char* text, size_t length)
{
    size_t cut = length;
    while (cut > 0 && IsContinuation(text[cut]))
        --cut;
    return cut;
}

}  // namespace

size_t EditBuffer::Snap(size_t offset) const
{
    if (offset > m_text.size())
        offset = m_text.size();
    while (offset > 0 && offset < m_text.size() && IsContinuation(m_text[offset]))
        --offset;
    return offset;
}

size_t EditBuffer::PrevChar(size_t offset) const
{
    if (offset == 0)
        return 0;
    --offset;
    while (offset > 0 && IsContinuation(m_text[offset]))
        --offset;
    return offset;
}

size_t EditBuffer::NextChar(size_t offset) const
{
    if (offset >= m_text.size())
        return m_text.size();
    ++offset;
    while (offset < m_text.size() && IsContinuation(m_text[offset]))
        ++offset;
    return offset;
}

void EditBuffer::SetText(const char* text)
{
    m_text.clear();
    if (text) {
        size_t length = strlen(text);
        if (length > m_limit)
            length = WholeChars(text, m_limit);
        m_text.assign(text, length);
    }
    m_caret = m_anchor = 0;
}

void EditBuffer::SetLimit(size_t limit)
{
    m_limit = limit == 0 ? static_cast<size_t>(0x7FFFFFFE) : limit;
}

bool EditBuffer::ReplaceSelection(const char* text, size_t length)
{
    if (!text)
        length = 0;
    size_t start = SelStart();
    size_t end = SelEnd();
    size_t kept = m_text.size() - (end - start);
    size_t room = kept < m_limit ? m_limit - kept : 0;
    if (length > room)
        length = WholeChars(text, room);
    if (length == 0 && start == end)
        return false;
    m_text.replace(start, end - start, text ? text : "", length);
    m_caret = m_anchor = start + length;
    return true;
}

bool EditBuffer::Backspace()
{
    if (!HasSelection()) {
        if (m_caret == 0)
            return false;
        m_anchor = PrevChar(m_caret);
    }
    return ReplaceSelection("", 0);
}

bool EditBuffer::Delete()
{
    if (!HasSelection()) {
        if (m_caret >= m_text.size())
            return false;
        m_anchor = NextChar(m_caret);
    }
    return ReplaceSelection("", 0);
}

void EditBuffer::Left(bool extend)
{
    if (!extend && HasSelection())
        MoveTo(SelStart(), false);
    else
        MoveTo(PrevChar(m_caret), extend);
}

void EditBuffer::Right(bool extend)
{
    if (!extend && HasSelection())
        MoveTo(SelEnd(), false);
    else
        MoveTo(NextChar(m_caret), extend);
}

void EditBuffer::MoveTo(size_t offset, bool extend)
{
    m_caret = Snap(offset);
    if (!extend)
        m_anchor = m_caret;
}

void EditBuffer::SetSel(long start, long end)
{
    if (start < 0) {
        m_anchor = m_caret;
        return;
    }
    size_t size = m_text.size();
    size_t s = static_cast<size_t>(start);
    size_t e = end < 0 ? size : static_cast<size_t>(end);
    m_anchor = Snap(s);
    m_caret = Snap(e);
}

}  // namespace win32::controls
