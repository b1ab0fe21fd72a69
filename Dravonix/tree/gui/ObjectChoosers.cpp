/*
 * Builds two modal pickers and hands back what the user picked: a method, or the block or variable
 * itself, in one dialog, and an enumeration element in the other. Both keep a vector of entries
 * beside the list control, and TakeChoice turns the selected row back into a pointer from that
 * vector. Finish lays out either dialog, and PressOk lets a double click take the same path as the
 * OK button. DoModal shows the dialog or asks a static hook in its place; the getters are meant to
 * be read after it returned wxID_OK.
 */
#include "Dravonix/tree/gui/ObjectChoosers.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr int kMethodListId = 1057, kEnumListId = 884;

// Expects the list to be a child of the dialog already, and sets the dialog's sizer, so it runs
// once, after the list is created. An empty label adds no text row.
void Finish(wxDialog* dialog, wxWindow* list, const wxString& label)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (!label.empty())
        sizer->Add(new wxStaticText(dialog, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, dialog->FromDIP(10));
    sizer->Add(list, 1, wxEXPAND | wxALL, dialog->FromDIP(10));
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, dialog->FromDIP(10));
    dialog->SetSizerAndFit(sizer);
    // Without a global dictionary the texts stay as written in the code. The label and buttons
    // exist by now, so the translation can reach them.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
    dialog->CentreOnParent();
    list->SetFocus();
}

// Sends the dialog the event its OK button would send, so the handler bound to wxID_OK decides
// whether to close. Ending the dialog directly would skip TakeChoice.
void PressOk(wxDialog* dialog)
{
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(ok);
}
} // namespace

// A null type, or one that is neither block nor interface, fails both casts and gives an empty
// vector. Null slots of the object's list are dropped, so callers can dereference the results. The
// pointers refer to the list's own objects.
std::vector<CPlcObject*> MethodsOf(CPlcObject* type)
{
    std::vector<CPlcObject*> methods;
    const CPlcObjList* list = nullptr;
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(type))
        list = &block->GetMethods();
    else if (auto* itf = dynamic_cast<CPlcInterface*>(type))
        list = &itf->GetPrototypes();
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i])
                methods.push_back((*list)[i]);
    return methods;
}

// ---- "Method invocation"

CDlgMethodsList::CDlgMethodsList(wxWindow* parent, CPlcObject* type, bool withType, bool thisMode,
                                 const std::wstring& instance, CPrjManager* manager, const CPlcVar* variable)
    : wxDialog(parent, 1435, "Method invocation", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "methodInvocation")
{
    if (manager) {
        m_valid = objprop::MethodEntries(*manager, type, withType, variable, m_entries);
    } else if (!type || !type->IsKindOf(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_INTERFACE)) {
        // The dialog is still built, but m_valid makes DoModal answer wxID_CANCEL without showing
        // it.
        ProgramError("DlgMethodsList", __LINE__, L"methods of an object that is no block or interface");
        m_valid = false;
    } else {
        // Without the project (a library's block): the methods it declares itself.
        if (withType && type->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
            m_entries.push_back({type->GetName(), nullptr});
        else if (variable)
            m_entries.push_back({objprop::Format(objprop::str::kAsVariable, {variable->GetName()}), nullptr});
        // A block Motor with a method Start gets the entry "Motor.Start" here.
        for (CPlcObject* method : MethodsOf(type))
            m_entries.push_back({type->GetName() + L"." + method->GetName(), method});
    }
    // An interface offered "as variable" by the name of the variable being inserted.
    if (m_valid && withType && !variable && type && type->GetObjType() == PLCOBJ_INTERFACE &&
        (m_entries.empty() || m_entries.front().method))
        m_entries.insert(m_entries.begin(), {objprop::Format(objprop::str::kAsVariable,
                                                             {instance.empty() ? type->GetName() : instance}),
                                             nullptr});
    // The block itself as THIS inside its own methods, else under the instance's name.
    if (m_valid && withType && type && type->GetObjType() == PLCOBJ_FUNCTIONBLOCK && !m_entries.empty() &&
        !m_entries.front().method && (thisMode || !instance.empty()))
        m_entries.front().text = thisMode ? L"THIS" : instance;
    // With withType and the instance M1, the block Motor now has the entries "M1" (null method)
    // and "Motor.Start". Rows are appended in entry order, so row n is m_entries[n]. TakeChoice
    // relies on that, so the list box must not sort.
    m_list = new wxListBox(this, kMethodListId, wxDefaultPosition, wxSize(FromDIP(300), FromDIP(200)));
    for (const objprop::MethodEntry& entry : m_entries)
        m_list->Append(wxString(entry.text));
    if (m_list->GetCount())
        m_list->SetSelection(0);
    Finish(this, m_list, "Choose function block method to call:");
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PressOk(this); });
    // The event is not skipped, so wxDialog's own OK handling does not run and the dialog stays
    // open when there is no choice.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TakeChoice())
            EndModal(wxID_OK);
    }, wxID_OK);
}

// Success is the return value, not m_chosen: the entry for the block or variable is a valid choice
// with a null method.
bool CDlgMethodsList::TakeChoice()
{
    const int row = m_list->GetSelection();
    if (row == wxNOT_FOUND || row >= int(m_entries.size()))
        return false;
    m_chosen = m_entries[std::size_t(row)].method;
    return true;
}

int CDlgMethodsList::DoModal()
{
    if (!m_valid)
        return wxID_CANCEL;
    if (s_modalHook) {
        // The hook can select a row through List(). Its OK goes through TakeChoice like the
        // button's, so wxID_OK is not returned without a choice.
        const int result = s_modalHook(*this);
        if (result == wxID_OK && !TakeChoice())
            return wxID_CANCEL;
        return result;
    }
    return ShowModal();
}

// ---- "Enum value list"

CDlgSelectEnumElement::CDlgSelectEnumElement(wxWindow* parent)
    : wxDialog(parent, 1396, "Enum value list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "enumValueList")
{
    m_list = new wxListCtrl(this, kEnumListId, wxDefaultPosition, wxSize(FromDIP(340), FromDIP(200)),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->InsertColumn(0, objprop::Text(objprop::str::kColName), wxLIST_FORMAT_LEFT, FromDIP(90));
    m_list->InsertColumn(1, objprop::Text(objprop::str::kColInit), wxLIST_FORMAT_LEFT, FromDIP(90));
    m_list->InsertColumn(2, objprop::Text(objprop::str::kColDescription), wxLIST_FORMAT_LEFT, FromDIP(150));
    Finish(this, m_list, "");
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { PressOk(this); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TakeChoice())
            EndModal(wxID_OK);
    }, wxID_OK);
}

// Can be called again for another type, as the old items and rows are replaced together.
void CDlgSelectEnumElement::SetEnum(CPlcEnum* type)
{
    m_type = type;
    m_list->DeleteAllItems();
    m_rows = objprop::EnumRows(type);
    // Inserted at the top from the last to the first: the list shows the declaration order.
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        const long item = m_list->InsertItem(0, m_rows[i].name);
        m_list->SetItem(item, 1, m_rows[i].init);
        m_list->SetItem(item, 2, m_rows[i].description);
        // The item carries its index in m_rows, which TakeChoice reads back instead of trusting
        // the item's position.
        m_list->SetItemData(item, long(i));
    }
    // Each column gets the wider of header and contents: a header of 80 pixels over contents of 50
    // gives 80, over contents of 120 gives 120.
    for (int column = 0; column < 3; ++column) {
        m_list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = m_list->GetColumnWidth(column);
        m_list->SetColumnWidth(column, wxLIST_AUTOSIZE);
        if (m_list->GetColumnWidth(column) < header)
            m_list->SetColumnWidth(column, header);
    }
    m_list->SetFocus();
}

// Unlike in the method list, a null element counts as no choice here, so the dialog stays open.
bool CDlgSelectEnumElement::TakeChoice()
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item == -1)
        return false;
    const auto row = std::size_t(m_list->GetItemData(item));
    m_chosen = row < m_rows.size() ? m_rows[row].element : nullptr;
    return m_chosen != nullptr;
}

int CDlgSelectEnumElement::DoModal()
{
    if (s_modalHook) {
        const int result = s_modalHook(*this);
        if (result == wxID_OK && !TakeChoice())
            return wxID_CANCEL;
        return result;
    }
    return ShowModal();
}
