// CPointerArray: a growable array of element pointers that may own its elements.
#pragma once

#include <cstdlib>
#include <cstring>

template <class T>
class CPointerArray {
public:
    CPointerArray() : m_ppItems((T**)calloc(1, sizeof(T*))), m_nCount(0), m_nCapacity(1), m_bOwns(1) {}
    virtual ~CPointerArray() { Clear(); }

    // Leaves the array unchanged when memory runs out.
    void Add(T* pItem)
    {
        if (m_nCount + 1 > m_nCapacity || !m_ppItems) {
            unsigned nCapacity = m_ppItems ? m_nCapacity * 2 : (m_nCapacity ? m_nCapacity : 1);
            while (nCapacity < m_nCount + 1)
                nCapacity *= 2;
            T** ppItems = (T**)calloc(nCapacity, sizeof(T*));
            if (!ppItems)
                return;
            if (m_ppItems)
                memcpy(ppItems, m_ppItems, m_nCount * sizeof(T*));
            free(m_ppItems);
            m_ppItems = ppItems;
            m_nCapacity = nCapacity;
        }
        m_ppItems[m_nCount++] = pItem;
    }

    // Drops the first entry equal to pItem (deleting it when owning); nothing if absent.
    void Remove(T* pItem)
    {
        for (unsigned i = 0; i < m_nCount; ++i) {
            if (m_ppItems[i] != pItem)
                continue;
            if (m_bOwns)
                delete pItem;
            memmove(m_ppItems + i, m_ppItems + i + 1, (m_nCount - i - 1) * sizeof(T*));
            m_ppItems[--m_nCount] = NULL;
            return;
        }
    }

    // Drops every entry and frees the storage. The capacity keeps its value.
    void Clear()
    {
        for (unsigned i = 0; i < m_nCount; ++i) {
            if (m_ppItems[i] && m_bOwns)
                delete m_ppItems[i];
            m_ppItems[i] = NULL;
        }
        m_nCount = 0;
        free(m_ppItems);
        m_ppItems = NULL;
    }

    T** m_ppItems;
    unsigned m_nCount;
    unsigned m_nCapacity;
    unsigned char m_bOwns;

private:
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;
};
