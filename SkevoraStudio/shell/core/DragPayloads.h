#pragma once
// What the designer's panes drag onto pages and into the project tree. Objects travel as handles of the process's
// handle table (module "SkevoraStudio", the format's name as the kind), never as addresses: a handle a list no
// longer holds (the list was refilled, the object deleted), one of another process or of another kind resolves
// to nothing, and the drop is refused.
//
// "ClpPlcObj" a PLC object (with its name as Unicode text), "ClpParam" a device parameter, "ClpPageTempl" a
// template page (its template in "ClpPageTemplSet"). Bitmaps and image lists come from the project tree as the text
// "BMP::<name>" or "NODE_IMGLIST::<name>" together with the tree's marker format "ClpProjectTree": a drop reads
// them from the drag's own data only, never from the clipboard.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Clipboard.h"

class CPageManager;
class CParameter;
class CPageCodeWnd;
class CPlcVar;
class CPlcObject;
class CTemplatePage;

namespace skevora {

inline constexpr const wchar_t* kClpPageTempl = L"ClpPageTempl";
inline constexpr const wchar_t* kClpProjectTree = L"ClpProjectTree";
// The template of a dragged template page.
inline constexpr const wchar_t* kClpPageTemplSet = L"ClpPageTemplSet";

// The handles one list view hands out for its rows: registered while the rows stand, dropped when the list is
// refilled or destroyed, so that a drag started before names nothing afterwards.
class DragHandles {
public:
    DragHandles() = default;
    ~DragHandles() { Reset(); }
    DragHandles(const DragHandles&) = delete;
    DragHandles& operator=(const DragHandles&) = delete;

    qe::Handle32 Register(void* object, const wchar_t* format);
    void Reset();
    std::size_t Count() const { return m_handles.size(); }

private:
    std::vector<qe::Handle32> m_handles;
};

// The data of a drag (or a copy) of each kind.
std::shared_ptr<qe::DataObject> MakePlcObjData(qe::Handle32 handle, const std::wstring& name);
std::shared_ptr<qe::DataObject> MakeParamData(qe::Handle32 handle);
std::shared_ptr<qe::DataObject> MakeTemplateData(qe::Handle32 page, qe::Handle32 templatePages);
// The project tree's drag of a bitmap ("BMP::") or an image list ("NODE_IMGLIST::").
std::shared_ptr<qe::DataObject> MakeTreeResourceData(const std::wstring& text);

// The objects a drag carries; null for none, a stale, foreign or wrong-kind handle.
CPlcObject* PlcObjOf(const qe::DataObject& data);
CParameter* ParamOf(const qe::DataObject& data);
// The variable a drop on a page may use: one on a data block, a local of the page (program) or a global of the
// project; null for anything else.
CPlcVar* UsableVariableOf(const qe::DataObject& data, CPageManager* manager, const std::wstring& program);
struct TemplateDrag {
    CPageCodeWnd* page = nullptr;
    CTemplatePage* templatePages = nullptr;
};
std::optional<TemplateDrag> TemplateOf(const qe::DataObject& data);

// A resource the tree drags: its kind and name.
enum class DraggedResourceKind { Bitmap, ImageList };
struct DraggedResource {
    DraggedResourceKind kind;
    std::wstring name;
};
// Only from data that carries the tree's marker; nullopt for any other drag (a text from elsewhere).
std::optional<DraggedResource> TreeResourceOf(const qe::DataObject& data);

} // namespace skevora
