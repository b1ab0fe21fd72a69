/*
 * Runs each dialog as a local modal window and copies its result into the caller's reference only
 * after wxID_OK, so the early return on cancel is what leaves the caller's value untouched.
 * Starting values go in through the dialog's constructor or its model, and results come out
 * through the accessors of the closed but still living dialog object. The integer, real and X
 * label formats share one runner and differ only in the model handed to it. Pages properties is
 * the exception, as its sheet works directly on the page manager and nothing is copied back here.
 */
#include "SkevoraStudio/resources/gui/DialogService.h"

#include <wx/window.h>

#include "QeHmiModel/PageCodeChart.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/gui/KindDialogs.h"
#include "SkevoraStudio/resources/gui/PagesPropertiesDlg.h"
#include "SkevoraStudio/resources/gui/TrackDefDlg.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"

namespace skevora {

// The accepted variable is assigned into the caller's existing object, so pointers and references
// to that object stay valid. The dereference relies on TakeVariable giving a variable whenever the
// dialog closed with OK.
bool RunNewVariable(wxWindow* parent, CPageManager* manager, CPlcVar& variable)
{
    CDlgNewVar dialog(parent, manager);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    variable = *dialog.TakeVariable();
    return true;
}

bool RunPagesProperties(wxWindow* parent, CPageManager& manager, const SelectionHost& selection)
{
    // The sheet gets the manager itself and commits through its own model when OK is pressed, so
    // the answer tells only how it was closed.
    CPSPageProp sheet(parent, &manager, selection);
    return sheet.ShowModal() == wxID_OK;
}

bool RunNewProcedureName(wxWindow* parent, std::wstring& name)
{
    CDlgNewEvent dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.Name();
    return true;
}

bool RunSelectVariable(wxWindow* parent, CPageManager* manager, CPageCodeObj* page, const SelVarOptions& options,
                       const std::vector<int>& types, const SelectionHost& host, std::wstring& value)
{
    // The model is seeded with the current value, and the dialog takes ownership of it. The value
    // is therefore replaced from the dialog's result, not read back from the model here.
    CDlgSelVar dialog(parent, std::make_unique<CSelVarModel>(value, options, types, page, manager), host);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.Result();
    return true;
}

namespace {
// Gives a copy of the target's custom format names. The list is empty when there is no manager or
// when the target definition has no such array, so callers need no null check of their own.
std::vector<std::wstring> CustomFormats(CPageManager* manager)
{
    if (manager)
        if (auto names = manager->GetTargetDef().GetCustomFormatsArray())
            return *names;
    return {};
}

// Common path of the integer, real and X label formats: the model's concrete class makes the
// difference, while the text travels in and out the same way.
bool RunFormat(wxWindow* parent, std::unique_ptr<CFormatModel> model, std::wstring& format)
{
    // Has to come before the move below, which leaves this pointer null.
    model->format = format;
    CDlgFormat dialog(parent, std::move(model));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    format = dialog.Format();
    return true;
}
} // namespace

bool RunRealFormat(wxWindow* parent, CPageManager* manager, std::wstring& format)
{
    return RunFormat(parent, std::make_unique<CRealFormatModel>(CustomFormats(manager)), format);
}

bool RunXLabelFormat(wxWindow* parent, CPageManager* manager, std::wstring& format)
{
    return RunFormat(parent, std::make_unique<CXLabelFormatModel>(CustomFormats(manager)), format);
}

bool RunStringFormat(wxWindow* parent, std::wstring& format)
{
    CDlgStringFormat dialog(parent, format);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    format = dialog.Format();
    return true;
}

bool RunInsertObject(wxWindow* parent, int typeCode, bool parameter, unsigned& kind)
{
    CDlgInsertObject dialog(parent, typeCode, parameter);
    // A kind code of 0 counts as a cancel even after OK, so a caller that gets true never receives
    // 0 in kind.
    if (dialog.ShowModal() != wxID_OK || dialog.KindCode() == 0)
        return false;
    kind = dialog.KindCode();
    return true;
}

bool RunButtonForeground(wxWindow* parent, CPageManager* manager, std::wstring& value)
{
    CDlgBtnForeSel dialog(parent, manager, value);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.Value();
    return true;
}

bool RunTrackProperties(wxWindow* parent, CPageManager* manager, CPageObj* object, CPageCodeObj* page,
                        CPageObjIntf* document, TChartTrack& track)
{
    CDlgTrackDef dialog(parent, track, object, page, document, manager);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The track was also the dialog's input. It is written here, after OK, and not by this
    // function on cancel.
    dialog.ToTrack(track);
    return true;
}

bool RunResourceString(wxWindow* parent, CPageManager* manager, std::wstring& id)
{
    CDlgResStringSel dialog(parent, manager);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    id = dialog.StringId();
    return true;
}

bool RunNewPage(wxWindow* parent, CPageManager& manager, bool messagePage, std::wstring& name, int& messageId,
                bool& popup)
{
    CDlgNewPage dialog(parent, &manager.GetPageCode(), messagePage);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The model already holds the typed values, because the dialog's TransferDataFromWindow stored
    // them before the modal loop ended.
    name = dialog.Model().name;
    messageId = dialog.Model().messageId;
    popup = dialog.Model().popup;
    return true;
}

bool RunIntegerFormat(wxWindow* parent, CPageManager* manager, bool enumerationOnly, std::wstring& format)
{
    // Enumeration names are collected in both modes, custom formats only in the general one. With
    // three enumerations and enumerationOnly set, the model gets three names and no custom
    // formats; with a null manager both lists stay empty.
    std::vector<std::wstring> enumerations;
    std::vector<std::wstring> custom;
    if (manager) {
        const CPageEnums& enums = manager->GetPageCode().m_enums;
        // A null entry is skipped, so the list can be shorter than the count, and a position in it
        // need not equal the enumeration's index.
        for (std::size_t i = 0; i < enums.GetPagesEnumNum(); ++i)
            if (const CPageEnum* item = enums.GetPagesEnum(i))
                enumerations.push_back(item->GetName());
        if (!enumerationOnly)
            custom = CustomFormats(manager);
    }
    return RunFormat(parent, std::make_unique<CIntFormatModel>(enumerationOnly, std::move(enumerations),
                                                               std::move(custom)),
                     format);
}

} // namespace skevora
