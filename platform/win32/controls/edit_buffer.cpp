/*
 * Keeps the text, caret and selection of a one-line edit field consistent at the byte level,
 * treating a byte that starts no valid UTF-8 sequence as a character by itself. CharLength judges
 * one sequence and Boundary builds on it to pull an offset back to a character start; caret moves
 * and selections go through that snap. Typing and both deletions meet in ReplaceSelection, the one
 * place where the limit applies and where caret and anchor collapse after a change.
 */
#include "edit_buffer.h"

#include <cstdint>
#include <cstring>

namespace win32::controls {

size_t EditBuffer::CharLength(const char* text, size_t size, size_t offset)
{
    if (offset >= size)
        return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(offset);
    // The lead byte only promises a length. A stray continuation byte or an impossible lead gives
    // 0 and ends up as a one-byte character.
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length <= 1 || offset + length > size)
        return 1;
    // Keeps the payload bits of the lead byte. E2 82 AC has length 3, so the mask is 0x0F and the
    // value grows from 0x2 over 0x82 to 0x20AC.
    uint32_t cp = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(offset + i) & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (byte(offset + i) & 0x3F);
    }
    static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values above 0x10FFFF count as single bytes: C0 80 decodes to
    // 0, below the two-byte minimum of 0x80.
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    return length;
}

size_t EditBuffer::Boundary(const char* text, size_t size, size_t offset)
{
    if (offset >= size)
        return size;
    // A sequence is at most four bytes: the boundary lies at most three bytes back.
    size_t from = offset > 3 ? offset - 3 : 0;
    for (size_t start = from; start <= offset; ++start) {
        size_t length = CharLength(text, size, start);
        // Looks for a valid sequence that covers the offset. In 61 C3 A9 with offset 2, the 61
        // ends too early, while C3 spans bytes 1 and 2, so the result is 1.
        if (start == offset || start + length > offset) {
            if (length > 1 || start == offset)
                return start;
        }
    }
    return offset;
}

namespace {

// The longest prefix of at most `length` bytes that does not end inside a character.
size_t WholeChars(const char* text, size_t size, size_t length)
{
    return length >= size ? size : EditBuffer::Boundary(text, size, length);
}

}  // namespace

size_t EditBuffer::Snap(size_t offset) const
{
    return Boundary(m_text.data(), m_text.size(), offset);
}

size_t EditBuffer::PrevChar(size_t offset) const
{
    if (offset == 0)
        return 0;
    return Snap(offset - 1);
}

size_t EditBuffer::NextChar(size_t offset) const
{
    if (offset >= m_text.size())
        return m_text.size();
    return offset + CharLength(m_text.data(), m_text.size(), offset);
}

void EditBuffer::SetText(const char* text)
{
    m_text.clear();
    if (text)
        m_text.assign(text);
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
    // Text set by SetText may exceed the limit; room is then 0 instead of wrapping around, and
    // deleting still works.
    size_t room = kept < m_limit ? m_limit - kept : 0;
    // With one byte of room, C2 B0 is cut to nothing rather than split.
    if (length > room)
        length = WholeChars(text, length, room);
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
        // Selects the character before the caret, so that the deletion is an ordinary replacement
        // by nothing.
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
