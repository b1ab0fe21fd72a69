/*
 * Packs dragged objects and tree resources into data objects and unpacks them at the drop. A list
 * registers its rows through DragHandles, and the Make functions store those handles under named
 * clipboard formats. On the receiving side the reading functions turn a handle back into a pointer
 * through the process table, so a drag works only while its list keeps the handles registered.
 * Tree resources travel as marked text instead.
 */
#include "SkevoraStudio/shell/core/DragPayloads.h"

#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcVar.h"

namespace skevora {
namespace {

qe::ClipFormat Format(const wchar_t* name)
{
    return qe::RegisterClipboardFormat(name);
}

void* Resolve(const qe::DataObject& data, const wchar_t* format, const wchar_t* kind)
{
    const qe::ClipFormat clip = Format(format);
    if (!data.IsHandle(clip))
        return nullptr;
    const auto handle = data.GetHandle(clip);
    return handle ? qe::HandleTable::Process().Resolve(*handle, kHandleModule, kind) : nullptr;
}

void* Resolve(const qe::DataObject& data, const wchar_t* format)
{
    // The format name doubles as the handle's kind, matching what DragHandles::Register is given.
    return Resolve(data, format, format);
}

} // namespace

// The pointer travels as void* and is cast straight back on reading, so pass it as the type the
// reader casts to, such as CPlcObject* for a PLC object.
qe::Handle32 DragHandles::Register(void* object, const wchar_t* format)
{
    if (!object)
        return 0;
    const qe::Handle32 handle = qe::HandleTable::Process().Register(object, kHandleModule, format);
    m_handles.push_back(handle);
    return handle;
}

void DragHandles::Reset()
{
    for (qe::Handle32 handle : m_handles)
        qe::HandleTable::Process().Unregister(handle);
    m_handles.clear();
}

std::shared_ptr<qe::DataObject> MakePlcObjData(qe::Handle32 handle, const std::wstring& name)
{
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(Format(kClpPlcObj), handle);
    data->SetText(qe::CF_UNICODETEXT, name);
    return data;
}

std::shared_ptr<qe::DataObject> MakeParamData(qe::Handle32 handle)
{
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(Format(kClpParam), handle);
    return data;
}

std::shared_ptr<qe::DataObject> MakeTemplateData(qe::Handle32 page, qe::Handle32 templatePages)
{
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(Format(kClpPageTempl), page);
    data->SetHandle(Format(kClpPageTemplSet), templatePages);
    return data;
}

std::shared_ptr<qe::DataObject> MakeTreeResourceData(const std::wstring& text)
{
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, text);
    // The byte's value is not read; TreeResourceOf tests only that the format is present.
    data->SetData(Format(kClpProjectTree), {1});
    return data;
}

CPlcObject* PlcObjOf(const qe::DataObject& data)
{
    return static_cast<CPlcObject*>(Resolve(data, kClpPlcObj));
}

CParameter* ParamOf(const qe::DataObject& data)
{
    return static_cast<CParameter*>(Resolve(data, kClpParam));
}

// Lookups go by name but compare addresses, so a variable from elsewhere that merely shares a name
// is refused. A global "x" dragged onto a page with its own local "x" fails the local comparison
// and is then accepted as the global.
CPlcVar* UsableVariableOf(const qe::DataObject& data, CPageManager* manager, const std::wstring& program)
{
    CPlcObject* object = PlcObjOf(data);
    if (!object || object->GetObjType() != PLCOBJ_VAR)
        return nullptr;
    auto* variable = static_cast<CPlcVar*>(object);
    // Accepted before the manager is needed, so this works with a null manager too.
    if (variable->IsDataBlock())
        return variable;
    if (!manager)
        return nullptr;
    const std::wstring name = variable->GetName();
    if (!program.empty() && manager->GetLocalVar(program.c_str(), name.c_str()) == variable)
        return variable;
    return manager->GetGlobalVar(name.c_str()) == variable ? variable : nullptr;
}

std::optional<TemplateDrag> TemplateOf(const qe::DataObject& data)
{
    TemplateDrag drag;
    drag.page = static_cast<CPageCodeWnd*>(Resolve(data, kClpPageTempl));
    drag.templatePages = static_cast<CTemplatePage*>(Resolve(data, kClpPageTemplSet));
    // Both handles must resolve; a page without its template is no usable drag.
    if (!drag.page || !drag.templatePages)
        return std::nullopt;
    return drag;
}

std::optional<DraggedResource> TreeResourceOf(const qe::DataObject& data)
{
    if (!data.HasFormat(Format(kClpProjectTree)))
        return std::nullopt;
    const std::optional<std::wstring> text = data.GetText(qe::CF_UNICODETEXT);
    if (!text)
        return std::nullopt;
    // Bitmaps are tried first, and the marker may stand anywhere in the text: "BMP::Pump" gives
    // the bitmap "Pump". A marker with nothing after it is passed over.
    for (auto [marker, kind] : {std::pair{L"BMP::", DraggedResourceKind::Bitmap},
                                std::pair{L"NODE_IMGLIST::", DraggedResourceKind::ImageList}}) {
        const std::wstring prefix(marker);
        if (const std::size_t at = text->find(prefix); at != std::wstring::npos) {
            std::wstring name = text->substr(at + prefix.size());
            if (!name.empty())
                return DraggedResource{kind, name};
        }
    }
    return std::nullopt;
}

} // namespace skevora
