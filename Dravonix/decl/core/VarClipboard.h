#pragma once
// The program-wide lists that keep copied variables alive while the clipboard or a drag may refer to them, and
// the two clipboard formats that refer to them: "ClpPlcObj" (one copy) and "ClpPlcObjList" (the list). The
// blocks hold handles of the process handle table (module "Dravonix"), never addresses: a handle of another
// process or one whose list was emptied since resolves to nothing, and nothing is pasted.
#include <memory>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/HandleTable.h"

class CFrameServicesIntf;

inline constexpr const wchar_t* kClpPlcObj = L"ClpPlcObj";
inline constexpr const wchar_t* kClpPlcObjList = L"ClpPlcObjList";
inline constexpr const wchar_t* kHandleModule = L"Dravonix";

class CVarCopyList {
public:
    // The view's Copy command and the grid's own copy and drag each have one.
    static CVarCopyList& ForCopyCommand();
    static CVarCopyList& ForGrid();

    CVarCopyList() = default;
    // A list whose handles carry other kinds (the type editors' "ClpPlcStructObj" ... formats).
    CVarCopyList(const wchar_t* objKind, const wchar_t* listKind) : m_objKind(objKind), m_listKind(listKind) {}
    ~CVarCopyList() { Reset(); }
    CVarCopyList(const CVarCopyList&) = delete;
    CVarCopyList& operator=(const CVarCopyList&) = delete;

    // Drops the handles given out, then deletes the copies.
    void Reset();
    // Takes the copy.
    void Add(CPlcVar* copy) { m_copies.AddTail(copy); }
    const CPlcObjList& Copies() const { return m_copies; }
    // Handles of a copy of this list ("ClpPlcObj") and of the list itself ("ClpPlcObjList").
    qe::Handle32 HandleOf(CPlcVar* copy);
    qe::Handle32 ListHandle();

    // Empties the list, takes the copies (made from `originals`, in their order) and gives the clipboard's
    // data: one copy by its handle in `objFormat` with its name and the frame's own formats; several by the
    // list's handle in `listFormat` with their names a line each and the frame's texts as "ClpFormatXML".
    std::shared_ptr<qe::DataObject> Publish(const std::vector<CPlcVar*>& made,
                                            const std::vector<CPlcVar*>& originals, qe::ClipFormat objFormat,
                                            qe::ClipFormat listFormat, CFrameServicesIntf* frame);

    // The variable or list a handle names; null for a stale or foreign handle.
    static CPlcVar* ResolveVar(qe::Handle32 handle, const wchar_t* kind = kClpPlcObj);
    static const CPlcObjList* ResolveList(qe::Handle32 handle, const wchar_t* kind = kClpPlcObjList);

private:
    CPlcObjList m_copies{false, L"Copied variables"};
    std::vector<qe::Handle32> m_handles;
    const wchar_t* m_objKind = kClpPlcObj;
    const wchar_t* m_listKind = kClpPlcObjList;
};
