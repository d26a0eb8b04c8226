// Text, caret and selection of a single-line edit field, without a window. Offsets are
// byte offsets into the text; the caret never stops inside a UTF-8 sequence. A byte that
// does not start a valid sequence is one character of its own (the GDI draws it as
// Latin-1), so "\xB0" and "\xC2\xB0" are both one degree sign.
#pragma once

#include <cstddef>
#include <string>

namespace win32::controls {

class EditBuffer {
public:
    static constexpr size_t kDefaultLimit = 32767;

    const std::string& Text() const { return m_text; }
    size_t Caret() const { return m_caret; }
    size_t Anchor() const { return m_anchor; }
    size_t SelStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    size_t SelEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    bool HasSelection() const { return m_caret != m_anchor; }
    size_t Limit() const { return m_limit; }

    // Replaces the whole text; caret and selection go to the start. The limit only bounds
    // what the user enters, as on the home platform, so the text may be longer.
    void SetText(const char* text);
    // 0 means the largest limit. Text already longer stays as it is.
    void SetLimit(size_t limit);

    // Replaces the selection by `text` (as much as the limit allows). False when nothing
    // changed.
    bool ReplaceSelection(const char* text, size_t length);
    bool Backspace();
    bool Delete();

    // Caret moves; `extend` keeps the anchor (Shift held), otherwise the selection goes.
    // Left/Right without `extend` on a selection collapse it to its start or end.
    void Left(bool extend);
    void Right(bool extend);
    void Home(bool extend) { MoveTo(0, extend); }
    void End(bool extend) { MoveTo(m_text.size(), extend); }
    void MoveTo(size_t offset, bool extend);

    // EM_SETSEL semantics: start -1 removes the selection (caret stays), end -1 or past the
    // text means the end; the anchor goes to `start` and the caret to `end`, so start
    // after end selects backwards.
    void SetSel(long start, long end);

    // Bytes of the character that starts at `offset` (at least 1 inside the text).
    static size_t CharLength(const char* text, size_t size, size_t offset);
    // The character boundary at or before `offset`.
    static size_t Boundary(const char* text, size_t size, size_t offset);

private:
    size_t Snap(size_t offset) const;
    size_t PrevChar(size_t offset) const;
    size_t NextChar(size_t offset) const;

    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    size_t m_limit = kDefaultLimit;
};

}  // namespace win32::controls
