/*
 * Keeps copied variables alive and hands them to the clipboard as handles of the process handle
 * table. Publish empties the list, takes the new copies and builds the clipboard data from
 * HandleOf or ListHandle. Both record each handle they give out, so that Reset can withdraw them
 * all before the copies go. The Resolve functions are the way back from a handle to the object
 * when pasting.
 */
#include "Dravonix/decl/core/VarClipboard.h"

#include "Dravonix/shell/core/FrameServices.h"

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
    // Handles are withdrawn before the copies are deleted, so none of them can resolve to a
    // deleted variable.
    for (qe::Handle32 handle : m_handles)
        qe::HandleTable::Process().Unregister(handle);
    m_handles.clear();
    m_copies.Reset();
}

// The copy should belong to this list, because the handle is withdrawn only when this list is
// reset. Each call registers and records another handle.
qe::Handle32 CVarCopyList::HandleOf(CPlcVar* copy)
{
    const qe::Handle32 handle = qe::HandleTable::Process().Register(copy, kHandleModule, m_objKind);
    m_handles.push_back(handle);
    return handle;
}

qe::Handle32 CVarCopyList::ListHandle()
{
    // The handle names the list object itself, not a snapshot of its contents.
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

std::shared_ptr<qe::DataObject> CVarCopyList::Publish(const std::vector<CPlcVar*>& made,
                                                      const std::vector<CPlcVar*>& originals,
                                                      qe::ClipFormat objFormat, qe::ClipFormat listFormat,
                                                      CFrameServicesIntf* frame)
{
    // A new copy ends the previous one: its handles on the clipboard no longer resolve.
    Reset();
    for (CPlcVar* copy : made)
        Add(copy);
    auto data = std::make_shared<qe::DataObject>();
    if (made.size() == 1) {
        data->SetHandle(objFormat, HandleOf(made.front()));
        data->SetText(qe::CF_UNICODETEXT, originals.front()->GetName());
        // With a data object given, the frame can add its own formats to it; in the loop for
        // several variables it gets null and its returned text is collected instead.
        if (frame)
            frame->CopyVarToClipboard(originals.front(), data.get());
        return data;
    }
    data->SetHandle(listFormat, ListHandle());
    std::vector<std::wstring> texts;
    std::wstring names;
    for (CPlcVar* var : originals) {
        if (frame)
            texts.push_back(frame->CopyVarToClipboard(var, nullptr));
        names += (names.empty() ? L"" : L"\n") + var->GetName();
    }
    data->SetText(qe::CF_UNICODETEXT, names);
    data->SetText(qe::RegisterClipboardFormat(L"ClpFormatXML"), frameservices::PlcVarsList(texts));
    return data;
}
