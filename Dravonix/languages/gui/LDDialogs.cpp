/*
 * Builds the two ladder dialogs from wx sizers and hooks the first of them into the graphic view
 * as its editor for ladder elements. The properties dialog reads name and kind from the element
 * while it is constructed, and its radio handlers keep the current kind in m_kind. TryOk writes
 * the name back to the element, while the kind is written by EditLadderElement after the dialog
 * has ended with OK. The object type dialog touches no element: its radios set public integers
 * that the caller reads afterwards. Name checks, the mapping between radios and kinds and the
 * enabling rules come from lddlg.
 */
#include "Dravonix/languages/gui/LDDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/languages/LDDialogRules.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/text/gui/CompletionList.h"
#include "Dravonix/text/gui/source/NewVarAutoDialog.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"

using namespace lddlg;

namespace {
// Null when there is no application object or when its top window is not a CMainFrame; the
// properties dialog then reports a program error and stays unfilled.
CPrjManager* FrameManager()
{
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame ? frame->GetPrjManager() : nullptr;
}

wxRadioButton* AddRadio(wxWindow* parent, wxSizer* sizer, int id, const wxString& text, bool first = false)
{
    // wxRB_GROUP starts a new exclusive group, and the radios created after it under the same
    // parent join that group until the next flagged one.
    auto* radio = new wxRadioButton(parent, id, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
    sizer->Add(radio, 0, wxALL, 3);
    return radio;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// 687 LD object properties

CLDDlgObjProp::CLDDlgObjProp(wxWindow* parent, CPlcObject* pou, CPrjManager* manager, void* ownerDoc,
                             CLDGraphBlock* element, CPlcObjList* localVariables)
    : CFBDDialog(parent, 687, "LD object properties"), m_pou(pou), m_manager(manager), m_element(element),
      m_locals(localVariables)
{
    lddlg::RegisterStrings();
    // This callback and the three after it are public members that are read at the moment of use,
    // so replacing one after construction takes effect in the next TryOk or TakeBrowsed. Without a
    // manager no name counts as visible.
    IsVisibleVariable = [this](const std::wstring& name) {
        return m_manager && m_manager->FindObj(name.c_str(), nullptr, m_pou, PLCOBJ_VAR, true) != nullptr;
    };
    UseAutoDecl = [this] { return m_manager && m_manager->GetUseAutoDeclOfVar(); };
    DeclareAutomatically = [this](const std::wstring& name) {
        // Ending the dialog with anything but OK gives an empty name. On OK the name is taken from
        // the dialog's model and not from the argument.
        CDlgNewVarAutoMode dialog(m_manager, name, m_pou, L"BOOL", false, false, this);
        return dialog.Run() == wxID_OK ? dialog.Model().name : std::wstring();
    };
    ResolveType = [this](const std::wstring& typeName) {
        std::wstring name = typeName;
        // Follows aliases one step per pass. With A an alias of B and B an alias of BOOL, the
        // first pass finds a derived base and goes on with B, and the second returns the class of
        // BOOL. The limit of 16 passes ends a circle such as A to B to A with -1.
        for (int depth = 0; depth < 16 && m_manager; ++depth) {
            auto* alias = dynamic_cast<CPlcTypeDef*>(
                m_manager->FindObj(name.c_str(), nullptr, m_pou, PLCOBJ_TYPEDEF, true));
            // A failed lookup and an object of another class both arrive here as null. So a name
            // that is no type definition gives -1 in the first pass, even if it is a built-in type
            // name.
            if (!alias || alias->IsArray())
                return -1;
            if (alias->GetBaseType().GetTypeClass() != TYVAR_DERIVED)
                return alias->GetBaseType().GetTypeClass();
            name = alias->GetBaseType().GetBaseTypeName();
        }
        return -1;
    };

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_STATIC, "Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_name = new CAutoCompleteEdit(this, kName, wxString(), manager, wxSize(220, -1));
    nameRow->Add(m_name, 1, wxEXPAND | wxRIGHT, 6);
    auto* browse = new wxButton(this, kBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    nameRow->Add(browse, 0);

    auto* contact = new wxStaticBoxSizer(wxVERTICAL, this, " Contact ");
    contact->GetStaticBox()->SetId(kContactGroup);
    // The radios are children of the static box and not of the dialog. Radio() still finds them
    // because FindWindow searches the descendants too.
    wxWindow* cbox = contact->GetStaticBox();
    AddRadio(cbox, contact, kContactNormal, "Normal", true);
    AddRadio(cbox, contact, kContactNegate, "Negate");
    AddRadio(cbox, contact, kContactPositive, "Positive");
    AddRadio(cbox, contact, kContactNegative, "Negative");
    auto* coil = new wxStaticBoxSizer(wxVERTICAL, this, " Coil ");
    coil->GetStaticBox()->SetId(kCoilGroup);
    wxWindow* lbox = coil->GetStaticBox();
    AddRadio(lbox, coil, kCoilNormal, "Normal", true);
    AddRadio(lbox, coil, kCoilNegate, "Negate");
    AddRadio(lbox, coil, kCoilSet, "Set");
    AddRadio(lbox, coil, kCoilReset, "Reset");
    AddRadio(lbox, coil, kCoilPositive, "Positive");
    AddRadio(lbox, coil, kCoilNegative, "Negative");
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(contact, 1, wxEXPAND | wxRIGHT, 8);
    groups->Add(coil, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(nameRow, 0, wxEXPAND | wxALL, 10);
    top->Add(groups, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxALL, 10);
    Finish(top);

    // Every kind radio is disabled until the element's group is known.
    for (bool isCoil : {false, true})
        for (int id : EnabledKindRadios(isCoil))
            if (wxRadioButton* radio = Radio(id))
                radio->Disable();
    // SetValue on a wxRadioButton sends no event, so these handlers run on the user's clicks and
    // not on the preselection below; that is why m_kind is also set directly from the element.
    for (bool isCoil : {false, true})
        for (int id : EnabledKindRadios(isCoil))
            if (wxRadioButton* radio = Radio(id))
                radio->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { m_kind = KindOfRadio(id); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });

    // Tested after the layout is complete, so the caller still gets a whole window, with an empty
    // name and its kind radios disabled.
    if (!manager || !ownerDoc) {
        ProgramError("LDDlgObjProp", __LINE__, L"LD object properties without project manager or document");
        return;
    }
    // A null element gets type 0. This relies on neither constant being 0, since the element is
    // dereferenced once the type test has passed.
    const int type = element ? element->GetType() : 0;
    if (type != FBDOBJ_CONTACT && type != FBDOBJ_COIL)
        return;
    m_name->contextObject = pou;
    // ChangeValue sets the text without a text event, so filling the field does not look like
    // typing.
    m_name->ChangeValue(wxString(element->GetText()));
    const bool isCoil = type == FBDOBJ_COIL;
    // Taken over before a radio is touched, so OK without a click makes GetKind return the
    // element's own kind.
    m_kind = element->GetKind();
    for (int id : EnabledKindRadios(isCoil))
        if (wxRadioButton* radio = Radio(id))
            radio->Enable();
    // A kind without a radio in this group leaves all of them unchecked, and m_kind keeps the
    // value.
    if (wxRadioButton* checked = Radio(RadioOfKind(isCoil, m_kind)))
        checked->SetValue(true);
    m_name->SetFocus();
    m_name->SelectAll();
}

// Defined here because m_locals is a unique_ptr to a class the header only forward declares; its
// deletion needs the complete type.
CLDDlgObjProp::~CLDDlgObjProp() = default;

wxTextCtrl* CLDDlgObjProp::NameEdit() const
{
    return m_name;
}

wxRadioButton* CLDDlgObjProp::Radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

bool CLDDlgObjProp::TryOk()
{
    // Without an element there is nothing to check or write, so OK simply closes.
    if (!m_element)
        return true;
    // UseAutoDecl is tested before the call, since calling an empty std::function throws.
    const NameResult result = CheckElementName(m_name->GetValue().ToStdWstring(), UseAutoDecl && UseAutoDecl(),
                                               IsVisibleVariable, DeclareAutomatically);
    // Message and acceptance are separate answers: a refusal with message 0 keeps the dialog open
    // without a box.
    if (result.message)
        ShowMessage(result.message, 0, wxICON_STOP);
    if (!result.accepted)
        return false;
    // Takes the checked name and not the field's text, because the check may have trimmed it or
    // declared another one. The kind is not written here; the caller fetches it with GetKind.
    m_element->SetText(result.name);
    return true;
}

void CLDDlgObjProp::Browse()
{
    // 136 is 128 + 8, so a program's filter has one more bit set than that of another POU. A null
    // m_pou gets 128.
    const unsigned filter = m_pou && m_pou->GetObjType() == PLCOBJ_PROGRAM ? 136u : 128u;
    CDlgObjBrowser browser(this, m_manager, 0, filter, filter);
    // The dialog keeps ownership of the list; the browser is a local and ends before it.
    browser.LocalVariables = m_locals.get();
    if (browser.DoModal() != wxID_OK)
        return;
    TakeBrowsed(browser.SelectedObject);
}

void CLDDlgObjProp::TakeBrowsed(CPlcObject* chosen)
{
    auto* variable = dynamic_cast<CPlcVar*>(chosen);
    // No choice and a choice that is no variable are dropped without a message; the field keeps
    // its text.
    if (!chosen || chosen->GetObjType() != PLCOBJ_VAR || !variable)
        return;
    // A nonzero result is the id of the message to show. ResolveType lets the check look through
    // aliases of the variable's type.
    if (const unsigned refused = CheckBrowsedVariable(*variable, ResolveType)) {
        ShowMessage(refused, 0, wxICON_STOP);
        return;
    }
    // Changes the edit field alone. The element gets the name in TryOk, so Cancel still discards
    // the choice.
    m_name->ChangeValue(wxString(chosen->GetName()));
}

// ---------------------------------------------------------------------------------------------------------
// 697 LD object type

CLDDlgVarType::CLDDlgVarType(wxWindow* parent) : CFBDDialog(parent, 697, "LD object type")
{
    auto* objectType = new wxStaticBoxSizer(wxHORIZONTAL, this, " Object type ");
    wxWindow* obox = objectType->GetStaticBox();
    AddRadio(obox, objectType, kLdObject, "LD Object", true);
    AddRadio(obox, objectType, kVariable, "Variable");

    auto* ldObject = new wxStaticBoxSizer(wxHORIZONTAL, this, " LD object ");
    wxWindow* lbox = ldObject->GetStaticBox();
    auto* elements = new wxBoxSizer(wxVERTICAL);
    AddRadio(lbox, elements, kContact, "Contact", true);
    AddRadio(lbox, elements, kCoil, "Coil");
    // This second column shares its parent with Contact and Coil, so the group flag on Normal is
    // what keeps a click on a kind from clearing the element choice.
    auto* kinds = new wxBoxSizer(wxVERTICAL);
    AddRadio(lbox, kinds, kTypeNormal, "Normal", true);
    AddRadio(lbox, kinds, kTypeNegate, "Negate");
    AddRadio(lbox, kinds, kTypePositive, "Positive");
    AddRadio(lbox, kinds, kTypeNegative, "Negative");
    AddRadio(lbox, kinds, kTypeSet, "Set");
    AddRadio(lbox, kinds, kTypeReset, "Reset");
    ldObject->Add(elements, 1, wxEXPAND | wxRIGHT, 12);
    ldObject->Add(kinds, 1, wxEXPAND);

    auto* varType = new wxStaticBoxSizer(wxHORIZONTAL, this, " Variable type ");
    wxWindow* vbox = varType->GetStaticBox();
    AddRadio(vbox, varType, kInput, "Input", true);
    AddRadio(vbox, varType, kOutput, "Output");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(objectType, 0, wxEXPAND | wxALL, 10);
    top->Add(ldObject, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(varType, 0, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);

    // Radio() is dereferenced here without a test, so each id used from here on must have been
    // passed to AddRadio above. Contact and Input match the initial 0 of m_element and
    // m_direction.
    Radio(kLdObject)->SetValue(true);
    Radio(kContact)->SetValue(true);
    Radio(kInput)->SetValue(true);
    Radio(kTypeNormal)->SetValue(true);
    // SetValue sent no event, so the enabled state has to be set once by hand.
    SetObjectKind(0);
    Radio(kLdObject)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetObjectKind(0); });
    Radio(kVariable)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetObjectKind(1); });
    Radio(kContact)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_element = 0; });
    Radio(kCoil)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_element = 1; });
    for (int id : {kTypeNormal, kTypeNegate, kTypePositive, kTypeNegative, kTypeSet, kTypeReset})
        Radio(id)->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { m_kind = KindOfRadio(id); });
    Radio(kInput)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_direction = 0; });
    Radio(kOutput)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_direction = 1; });
}

wxRadioButton* CLDDlgVarType::Radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

void CLDDlgVarType::SetObjectKind(int kind)
{
    // Called by the radio handlers and directly from code, so it checks the matching radio itself.
    // That cannot call back into it, as SetValue sends no event.
    m_objectKind = kind;
    (kind == 0 ? Radio(kLdObject) : Radio(kVariable))->SetValue(true);
    // Disabling leaves the checked radios and the stored values as they are. m_element and
    // m_direction can therefore both hold a choice, and a caller has to look at m_objectKind
    // first.
    const VarTypeEnables enables = EnablesForObjectKind(kind);
    for (int id : {kContact, kCoil, kTypeNormal, kTypeNegate, kTypeNegative, kTypePositive, kTypeSet, kTypeReset})
        Radio(id)->Enable(enables.elementAndKinds);
    for (int id : {kInput, kOutput})
        Radio(id)->Enable(enables.directions);
}

// ---------------------------------------------------------------------------------------------------------
// the graphic view's ladder element editor

namespace {
bool EditLadderElement(wxWindow* parent, CGraphDoc* doc, CGraphBlock* block)
{
    auto* element = dynamic_cast<CLDGraphBlock*>(block);
    if (!element || !doc)
        return false;
    CPrjManager* manager = FrameManager();
    // The list from GetLocalSymbols passes to the dialog, whose unique_ptr deletes it.
    CLDDlgObjProp dialog(parent, doc->GetPLCObject(), manager, doc, element, doc->GetLocalSymbols(false));
    if (dialog.RunModal() != wxID_OK)
        return false;
    // TryOk has already written the name by now, so the kind completes the edit and true reports
    // it.
    element->SetKind(dialog.GetKind());
    return true;
}
} // namespace

void RegisterLadderDialogs()
{
    // Hands over a plain function pointer, so the graph code can edit contacts and coils without
    // knowing this dialog.
    SetLadderElementEditor(&EditLadderElement);
}
