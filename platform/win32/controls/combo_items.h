// The item list of a combo box (texts, item data, current selection), without a window.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace win32::controls {

class ComboItems {
public:
    struct Item {
        std::string text;
        LPARAM data = 0;
    };

    int Count() const { return static_cast<int>(m_items.size()); }
    const Item* At(int index) const;
    int CurSel() const { return m_curSel; }

    // Appends, or with `sorted` inserts in case-insensitive order after equal texts.
    // Returns the new index.
    int Add(const char* text, bool sorted);
    // -1 appends; an index past the end is refused (-1 returned).
    int Insert(int index, const char* text);
    // Returns the count left, or -1 for a bad index. The selection follows its item.
    int Delete(int index);
    void Reset();
    bool SetData(int index, LPARAM data);
    // Returns the index selected, or -1 when `index` is out of range (which clears it).
    int SetCurSel(int index);

    // First item after `start` (wrapping; -1 searches from the top) whose text begins with
    // `text` (or, with `exact`, equals it), ignoring case; -1 when none.
    int Find(int start, const char* text, bool exact) const;

private:
    std::vector<Item> m_items;
    int m_curSel = -1;
};

}  // namespace win32::controls
