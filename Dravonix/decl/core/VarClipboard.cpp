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
    const qe::Handle32 handle = qe::HandleTable::Process().Register(copy, kHandleModule, m_objKind);
    m_handles.push_back(handle);
    return handle;
}

qe::Handle32 CVarCopyList::ListHandle()
{
    const qe::Handle32 handle = qe::HandleTable::Process().Register(&m_copies, kHandleModule, m_listKind);
    m_handles.push_back(handle);
    return handle;
}

CPlcVar* CVarCopyList::ResolveVar(qe::Handle32 handle, const wchar_t* kind)
{
    return qe::HandleTable::Process().ResolveAs<CPlcVar>(handle, kHandleModule, kind);
}

const CPlcObjList* CVarCopyList::ResolveList(qe::Handle32 handle, const wchar_t* kind)
{
    return qe::HandleTable::Process().ResolveAs<CPlcObjList>(handle, kHandleModule, kind);
}
