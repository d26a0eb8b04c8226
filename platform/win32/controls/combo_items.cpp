/*
 * Keeps an ordered list of texts with attached data and one selected index, where -1 means no
 * selection. Insert, Delete and Reset adjust the selection together with the vector, and Add only
 * picks a position before handing over to Insert. Delete, SetData and SetCurSel rely on At for
 * their range check.
 */
#include "combo_items.h"

#include <strings.h>

#include <cstring>

namespace win32::controls {

const ComboItems::Item* ComboItems::At(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

int ComboItems::Add(const char* text, bool sorted)
{
    const char* t = text ? text : "";
    int index = Count();
    if (sorted) {
        index = 0;
        // Stops at the first greater text, so the list must already be in order: "banana" added to
        // "Apple", "Banana", "cherry" gets index 2.
        while (index < Count() && strcasecmp(m_items[static_cast<size_t>(index)].text.c_str(), t) <= 0)
            ++index;
    }
    return Insert(index, t);
}

int ComboItems::Insert(int index, const char* text)
{
    if (index < 0)
        index = Count();
    if (index > Count())
        return -1;
    m_items.insert(m_items.begin() + index, Item{text ? text : "", 0});
    if (m_curSel >= index)
        ++m_curSel;
    return index;
}

int ComboItems::Delete(int index)
{
    if (!At(index))
        return -1;
    m_items.erase(m_items.begin() + index);
    if (m_curSel == index)
        m_curSel = -1;
    else if (m_curSel > index)
        --m_curSel;
    return Count();
}

void ComboItems::Reset()
{
    m_items.clear();
    m_curSel = -1;
}

bool ComboItems::SetData(int index, LPARAM data)
{
    if (!At(index))
        return false;
    m_items[static_cast<size_t>(index)].data = data;
    return true;
}

int ComboItems::SetCurSel(int index)
{
    m_curSel = At(index) ? index : -1;
    return m_curSel;
}

int ComboItems::Find(int start, const char* text, bool exact) const
{
    int n = Count();
    if (n == 0 || !text)
        return -1;
    size_t length = strlen(text);
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        // With 5 items and start 2 the order is 3, 4, 0, 1, 2, so the start item itself is tried
        // last.
        int i = (start + k) % n;
        const std::string& item = m_items[static_cast<size_t>(i)].text;
        bool match = exact ? strcasecmp(item.c_str(), text) == 0
                           : strncasecmp(item.c_str(), text, length) == 0;
        if (match)
            return i;
    }
    return -1;
}

}  // namespace win32::controls
