#include "Dravonix/decl/core/VarClipboard.h"

// The lists live as long as the process: the clipboard may refer to them until its end, and the handle table
// they unregister from may be gone before static objects are destroyed.
CVarCopyList& CVarCopyList::ForCopyCommand()
{
    static CVarCopyList* const list = new CVarCopyList;
    return *list;
}

CVarCopyList& CVarCopyList::ForGrid()
{
    static CVarCopyList* const list = new CVarCopyList;
    return *list;
}

void CVarCopyList::Reset()
{
    for (qe::Handle32 handle : m_handles)
        qe::HandleTable::Process().Unregister(handle);
    m_handles.clear();
    m_copies.Reset();
}

qe::Handle32 CVarCopyList::HandleOf(CPlcVar* copy)
{
    const qe::Handle32 handle = qe::HandleTable::Process().Register(copy, kHandleModule, kClpPlcObj);
    m_handles.push_back(handle);
    return handle;
}

qe::Handle32 CVarCopyList::ListHandle()
{
    const qe::Handle32 handle = qe::HandleTable::Process().Register(&m_copies, kHandleModule, kClpPlcObjList);
    m_handles.push_back(handle);
    return handle;
}

CPlcVar* CVarCopyList::ResolveVar(qe::Handle32 handle)
{
    return qe::HandleTable::Process().ResolveAs<CPlcVar>(handle, kHandleModule, kClpPlcObj);
}

const CPlcObjList* CVarCopyList::ResolveList(qe::Handle32 handle)
{
    return qe::HandleTable::Process().ResolveAs<CPlcObjList>(handle, kHandleModule, kClpPlcObjList);
}
