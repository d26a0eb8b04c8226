// CCmdTarget: the root of every message map and command routing.
#include "mfc_internal.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {
// A lone end marker stops the scan at once, so the root map matches no message.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
const AFX_MSGMAP* PASCAL NoBaseMap()
{
    return nullptr;
}
}  // namespace

const AFX_MSGMAP_ENTRY* const CCmdTarget::_messageEntries = kNoEntries;
const AFX_MSGMAP CCmdTarget::messageMap = {&NoBaseMap, kNoEntries};

const AFX_MSGMAP* PASCAL CCmdTarget::_GetBaseMessageMap()
{
    return nullptr;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return &CCmdTarget::messageMap;
}

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP_ENTRY* PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID)
{
    // The chain is short and bounded; a map whose base is itself would loop, so cap it.
    for (int depth = 0; pMap && depth < 64; ++depth) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            // The ID range includes both ends: an entry for 100 to 109 takes 109 but not 110.
            // Derived maps are searched before base maps, so a derived class's entry wins.
            if (e->nMessage == nMsg && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
        pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr;
    }
    return nullptr;
}

// FALSE means that no handler ran, which lets a caller offer the command elsewhere.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e)
        return FALSE;
    // Handlers are stored under one generic member type, so the signature decides which type to
    // restore before calling. Only the range form receives the command ID.
    switch (e->nSig) {
    case AfxSigCmd_v:
        (this->*e->pfn)();
        return TRUE;
    case AfxSigCmd_RANGE:
        (this->*AfxMemberCast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        return TRUE;
    default:
        afx::Notice("OnCmdMsg: command entry with an unknown signature ignored");
        return FALSE;
    }
}
