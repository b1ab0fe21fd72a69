#include "Dravonix/tree/gui/ObjectChoosers.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr int kListId = 1000;

void Finish(wxDialog* dialog, wxListBox* list)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizerAndFit(sizer);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
    dialog->CentreOnParent();
    list->SetFocus();
    // A double click chooses like OK.
    list->Bind(wxEVT_LISTBOX_DCLICK, [dialog](wxCommandEvent&) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(ok);
    });
}
} // namespace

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
                                 const std::wstring& instance)
    : wxDialog(parent, wxID_ANY, "Method invocation", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_methods(MethodsOf(type)), m_withType(withType)
{
    m_list = new wxListBox(this, kListId, wxDefaultPosition, wxSize(280, 200));
    const std::wstring owner = thisMode ? L"THIS" : (instance.empty() && type ? type->GetName() : instance);
    if (withType && type)
        m_list->Append(wxString(owner));
    for (CPlcObject* method : m_methods)
        m_list->Append(wxString(owner + L"." + method->GetName()));
    if (m_list->GetCount())
        m_list->SetSelection(0);
    Finish(this, m_list);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TakeChoice())
            EndModal(wxID_OK);
    }, wxID_OK);
}

bool CDlgMethodsList::TakeChoice()
{
    const int row = m_list->GetSelection();
    if (row == wxNOT_FOUND)
        return false;
    const int index = row - (m_withType ? 1 : 0);
    m_chosen = index >= 0 && index < static_cast<int>(m_methods.size()) ? m_methods[index] : nullptr;
    return true;
}

int CDlgMethodsList::DoModal()
{
    if (s_modalHook) {
        const int result = s_modalHook(*this);
        if (result == wxID_OK && !TakeChoice())
            return wxID_CANCEL;
        return result;
    }
    return ShowModal();
}

// ---- "Enum value list"

CDlgSelectEnumElement::CDlgSelectEnumElement(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Enum value list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_list = new wxListBox(this, kListId, wxDefaultPosition, wxSize(240, 200));
    Finish(this, m_list);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int row = m_list->GetSelection();
        m_chosen = m_type && row != wxNOT_FOUND ? m_type->GetElement(static_cast<std::size_t>(row)) : nullptr;
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CDlgSelectEnumElement::SetEnum(CPlcEnum* type)
{
    m_type = type;
    m_list->Clear();
    if (!type)
        return;
    for (std::size_t i = 0; i < type->GetElemCount(); ++i)
        if (CPlcVar* element = type->GetElement(i))
            m_list->Append(wxString(element->GetName()));
    if (m_list->GetCount())
        m_list->SetSelection(0);
}

int CDlgSelectEnumElement::DoModal()
{
    if (s_modalHook) {
        const int result = s_modalHook(*this);
        const int row = m_list->GetSelection();
        m_chosen = result == wxID_OK && m_type && row != wxNOT_FOUND
                       ? m_type->GetElement(static_cast<std::size_t>(row))
                       : nullptr;
        return result;
    }
    return ShowModal();
}
