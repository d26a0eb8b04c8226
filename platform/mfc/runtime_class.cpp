// CObject and run-time class information.
#include "mfc_internal.h"

// Lets an object report its class at run time and lets a class record create instances or test
// ancestry. Records are compared by address, so each class needs exactly one.
CObject* CRuntimeClass::CreateObject()
{
    if (!m_pfnCreateObject) {
        afx::Notice("CRuntimeClass::CreateObject: class is not DECLARE_DYNCREATE");
        return nullptr;
    }
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// The root record has no base getter, which ends the walk in IsDerivedFrom, and no factory, so
// CreateObject on it gives null.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

CObject::CObject() = default;
CObject::~CObject() = default;

CRuntimeClass* PASCAL CObject::GetThisClass()
{
    return &classCObject;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return pClass && GetRuntimeClass()->IsDerivedFrom(pClass);
}
