/*
 * Shows project objects in a filtered list where, depending on the mode, they are picked, managed
 * or imported. The filters, rows and result live in CObjBrowserModel: a handler changes the model,
 * and ShowRows writes it back to the controls. A list item carries its row's position in the model
 * as item data, which is how a selection leads back to objects. The controls are built once, by
 * the first Refill or DoModal; DoModal also loads the settings, binds the handlers, runs the
 * dialog and saves. Opening, exporting and importing are handed to callbacks, which may be unset.
 */
#include "Dravonix/tree/gui/DlgObjBrowser.h"

#include "Dravonix/tree/core/ImportMergeRules.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/tree/core/ObjectIcons.h"
#include "Dravonix/tree/gui/TreeIcons.h"
#include "QeBase/gui/ListCtrlEx.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"

using namespace objbrowse;

// When set, DoModal calls this in place of ShowModal and takes its return value as the dialog's
// result, so the dialog can be driven without a modal loop.
std::function<int(CDlgObjBrowser&)> CDlgObjBrowser::s_modalHook;

namespace {
enum : int {
    kIdList = 1088, kIdName = 495, kIdNameOk = 101, kIdLocation = 479, kIdLibrary = 483, kIdVarType = 486,
    kIdGroup = 488, kIdExport = 507, kIdImport = 506, kIdDelete = 504, kIdOpen = 511, kIdSelectAll = 1087,
    kIdSelectNone = 1089, kIdMerge = 1117, kIdCheckAll = 1085, kIdCheckNone = 1086
};

// The rectangle of the browser for the rest of the run.
wxRect& KnownRect()
{
    // Shared by all browsers of the process and empty until DoModal first places one; it is not
    // written to the profile.
    static wxRect rect;
    return rect;
}

// The icon of a standard function or operator: its name on a small block.
wxBitmapBundle LabelIcon(const std::wstring& label)
{
    // Cuts each wide character to one char, so a label has to be plain ASCII.
    const std::string text(label.begin(), label.end());
    std::string escaped;
    // The label goes into SVG markup, where a bare < or & would break the document: "<=" becomes
    // "&lt;=".
    for (char c : text)
        escaped += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;")
                                                                                                  : std::string(1, c);
    // Measured on the unescaped text, since that is what gets drawn: "<=" counts as 2 characters
    // and gets size 8, a label of 5 or more gets 4.
    const int size = text.size() <= 2 ? 8 : text.size() == 3 ? 6 : text.size() == 4 ? 5 : 4;
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
        R"(<rect x="1.5" y="2.5" width="13" height="11" rx="1.5" fill="#f4f1e8" stroke="#5a5a5a"/>)"
        R"(<text x="8" y="10.5" font-family="sans-serif" font-weight="bold" text-anchor="middle" fill="#1d3f73" font-size=")" +
        std::to_string(size) + "\">" + escaped + "</text></svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

// An interface (a lollipop) and the plain object of the rows without an icon of their own.
wxBitmapBundle ShapeIcon(bool interfaceVariable, bool plain)
{
    std::string body;
    if (plain)
        body = R"(<path d="M3.5 2.5h9v11h-9z" fill="#ffffff" stroke="#5a5a5a"/><path d="M5.5 5.5h5M5.5 8h5M5.5 10.5h3" stroke="#8a8a8a"/>)";
    else
        body = R"(<circle cx="10" cy="6" r="3.5" fill="#ffffff" stroke="#2f6b3a" stroke-width="1.4"/><path d="M1.5 6h5" stroke="#2f6b3a" stroke-width="1.4"/>)";
    // The bar is added under whichever shape was chosen, and marks the interface variant.
    if (interfaceVariable)
        body += R"(<rect x="1.5" y="10.5" width="13" height="4" rx="1" fill="#2f6b3a"/>)";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                            body + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

// Tries three sources in turn: a text label, a drawn shape or a tree icon for particular ids, and
// then the tree icon whose value equals the id. What is left gets the plain object.
wxBitmapBundle IconOf(int id)
{
    const std::wstring label = objicon::ObjectIconLabel(id);
    if (!label.empty())
        return LabelIcon(label);
    // Some ids are not tree icon values themselves; they are swapped for one here, so that the
    // lookup below finds them.
    switch (id) {
    case 976: id = int(tree::TreeIcon::Typedef); break;
    case 974: id = int(tree::TreeIcon::Structure); break;
    case 172: id = int(tree::TreeIcon::Enumeration); break;
    case 985: id = int(tree::TreeIcon::Subrange); break;
    case 1234: return ShapeIcon(false, false);
    case 1236: return ShapeIcon(true, false);
    case 1370:
    case 782: return ShapeIcon(false, true);
    default: break;
    }
    // An enum cast accepts any number, so the id is checked against the known icons before
    // TreeIconBundle gets it.
    const auto all = tree::AllTreeIcons();
    if (std::find(all.begin(), all.end(), tree::TreeIcon(id)) != all.end())
        return TreeIconBundle(tree::TreeIcon(id), tree::TreeOverlay::None, false);
    return ShapeIcon(false, true);
}
} // namespace

// Adds the images in the order of ObjectIconIds. ShowRows passes row.icon as an index into this
// list, so skipping or reordering an id would shift the pictures of the rows after it.
std::unique_ptr<wxImageList> CreateObjectIconList()
{
    auto list = std::make_unique<wxImageList>(16, 16, true, 16);
    for (int id : objicon::ObjectIconIds())
        list->Add(IconOf(id).GetBitmap(wxSize(16, 16)));
    return list;
}

// The model has to exist before the members that are initialised from it; C++ goes by their order
// of declaration, not by this list. The timer ids 3 and 2 are the ones DoModal binds. No control
// is made here, so methods that touch controls need Refill or DoModal first.
CDlgObjBrowser::CDlgObjBrowser(wxWindow* parent, CPrjManager* manager, int mode, unsigned allowed,
                               unsigned checked, CPrjSymbols* query, bool fixedKinds)
    : wxDialog(parent, 309, "Object browser", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "objectBrowser"),
      m_model(std::make_unique<CObjBrowserModel>(manager, mode, allowed, checked, query, fixedKinds)),
      AllowedKinds(m_model->AllowedKinds), CheckedKinds(m_model->CheckedKinds),
      ExcludedObjects(m_model->ExcludedObjects), LocalVariables(m_model->LocalVariables),
      IntegerTypesOnly(m_model->IntegerTypesOnly), ChosenObjects(m_model->ChosenObjects),
      SelectedObject(m_model->SelectedObject), ResultKind(m_model->ResultKind),
      SelectedLocation(m_model->SelectedLocation), m_filterTimer(this, 3), m_okTimer(this, 2)
{
    m_icons = CreateObjectIconList();
}

CDlgObjBrowser::~CDlgObjBrowser() = default;

wxSize CDlgObjBrowser::MinimumSize() const
{
    // In DIPs: on Windows at 150% scaling this gives 900 by 720 pixels.
    return FromDIP(wxSize(600, 480));
}

// Fills the list without running the dialog. The first call builds the controls and sets the kind
// checks, as DoModal does; later calls keep the checks as they are.
void CDlgObjBrowser::Refill()
{
    if (!m_built) {
        BuildControls();
        m_model->SetKindChecks(true, true);
    }
    m_model->Fill(false);
    ShowRows();
}

void CDlgObjBrowser::BuildControls()
{
    // Refill may have built the controls before DoModal asks for them; a second pass would add
    // another set to the dialog.
    if (m_built)
        return;
    m_built = true;
    CObjBrowserModel& m = *m_model;
    auto* top = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(6);
    // The kinds in three columns; Check all and Check none beside the filters.
    auto* kinds = new wxStaticBoxSizer(wxVERTICAL, this, "Objects");
    auto* wrap = new wxGridSizer(3, FromDIP(2), FromDIP(8));
    for (const KindEntry& entry : KindTable()) {
        auto* box = new wxCheckBox(kinds->GetStaticBox(), entry.checkId, entry.checkText);
        // Hidden rather than left out, so m_kindBoxes has an entry for each row of the kind table.
        if (entry.bit == BROWSE_INTERFACES && !m.UseObjectOriented())
            box->Hide();
        wrap->Add(box, 0);
        m_kindBoxes.emplace_back(entry.bit, box);
        // The bit is captured by value because entry is gone by the time of the click. Unticking
        // bit 2 in checks 6 leaves 4; ticking it again gives 6.
        box->Bind(wxEVT_CHECKBOX, [this, bit = entry.bit](wxCommandEvent& e) {
            m_model->Checks = e.IsChecked() ? (m_model->Checks | bit) : (m_model->Checks & ~bit);
            m_model->Fill(false);
            ShowRows();
        });
    }
    kinds->Add(wrap, 1, wxEXPAND);
    top->Add(kinds, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(10));

    // Pairs of label and field, two pairs to a row; columns 1 and 3 are the fields and share the
    // spare width.
    auto* filters = new wxFlexGridSizer(4, FromDIP(4), gap);
    filters->AddGrowableCol(1);
    filters->AddGrowableCol(3);
    auto label = [&](const char* text) {
        filters->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Name");
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    // wxTE_PROCESS_ENTER makes Enter arrive as the text event that DoModal binds, instead of
    // pressing the default button.
    m_name = new wxTextCtrl(this, kIdName, m.Pattern, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_name->SetName("namePattern");
    nameRow->Add(m_name, 1, wxRIGHT, FromDIP(4));
    nameRow->Add(new wxButton(this, kIdNameOk, "OK", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    filters->Add(nameRow, 1, wxEXPAND);
    // Appends the items in the order given, because the model is later told the chosen position
    // and not the text.
    auto choice = [&](const char* text, int id, auto items) {
        label(text);
        auto* box = new wxChoice(this, id);
        for (const ComboItem& item : items)
            box->Append(item.text);
        filters->Add(box, 1, wxEXPAND);
        return box;
    };
    m_location = choice("Location", kIdLocation, CObjBrowserModel::LocationItems());
    m_library = choice("Library", kIdLibrary, m.LibraryItems());
    m_varType = choice("Vars type", kIdVarType, CObjBrowserModel::VarTypeItems());
    // Left empty because ShowRows refills the groups from the model each time.
    m_group = choice("Vars group", kIdGroup, std::vector<ComboItem>{});
    // Stands in for a label, so that the two check buttons land in the fourth column.
    filters->AddSpacer(0);
    auto* checkRow = new wxBoxSizer(wxHORIZONTAL);
    m_checkAll = new wxButton(this, kIdCheckAll, "Check &all");
    m_checkNone = new wxButton(this, kIdCheckNone, "Check &none");
    checkRow->Add(m_checkAll, 1, wxRIGHT, FromDIP(4));
    checkRow->Add(m_checkNone, 1);
    filters->Add(checkRow, 1, wxEXPAND);
    top->Add(filters, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(10));

    m_list = new CListCtrlEx(this, kIdList, wxDefaultPosition, FromDIP(wxSize(400, 120)),
                             wxLC_REPORT | (m.MultipleSelection() ? 0 : wxLC_SINGLE_SEL));
    m_list->SetName("objectList");
    m_list->SetBothColors(qe::RGB(255, 255, 255), qe::RGB(255, 255, 255));
    // The control does not take ownership; m_icons has to outlive its use.
    m_list->SetImageList(m_icons.get(), wxIMAGE_LIST_SMALL);
    m_list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, FromDIP(180));
    m_list->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, FromDIP(130));
    m_list->InsertColumn(2, "Description", wxLIST_FORMAT_LEFT, FromDIP(220));
    top->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(10));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](int id, const char* text) {
        auto* b = new wxButton(this, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // A short label still gets a button 60 wide, while a longer one keeps its best size.
        b->SetMinSize(wxSize(std::max(b->GetBestSize().x, FromDIP(60)), -1));
        buttons->Add(b, 0, wxRIGHT, FromDIP(4));
        return b;
    };
    // Needs no handler in DoModal: wxDialog itself ends the modal loop on wxID_CANCEL.
    button(wxID_CANCEL, "Close");
    m_ok = button(wxID_OK, "OK");
    m_export = button(kIdExport, "&Export to library");
    m_import = button(kIdImport, "&Import objects");
    m_delete = button(kIdDelete, "&Delete objects");
    m_merge = new wxCheckBox(this, kIdMerge, "Enable merge method");
    buttons->Add(m_merge, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    m_open = button(kIdOpen, "&Open source");
    buttons->AddStretchSpacer();
    m_selectAll = button(kIdSelectAll, "Select all");
    m_selectNone = new wxButton(this, kIdSelectNone, "Select none", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    buttons->Add(m_selectNone);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    SetSizer(top);

    // Buttons by mode.
    const bool manage = m.ManageMode(), import = m.ImportMode();
    m_ok->Show(!manage);
    m_ok->SetDefault();
    m_selectAll->Show(manage);
    m_selectNone->Show(manage);
    m_export->Show(m.Mode() == BROWSE_MANAGE);
    m_delete->Show(m.Mode() == BROWSE_MANAGE);
    m_open->Show(m.Mode() == BROWSE_MANAGE);
    m_import->Show(import);
    m_merge->Show(m.Mode() == BROWSE_IMPORT);
    // The box shows the stored merge setting in import mode but cannot be changed here.
    m_merge->Disable();
    if (m.Mode() == BROWSE_IMPORT) {
        CImportMergeRules rules;
        rules.Load();
        m_merge->SetValue(rules.IsEnabled());
    }
    if (import) {
        // ShowRows leaves the enabled state of m_location alone, so this one lasts; the library
        // and variable type boxes are set again there on each refresh.
        m_location->Disable();
        m_library->Disable();
        m_varType->Disable();
    }
}

// Copies the model's whole state to the controls. Setting check boxes and choices from code sends
// no command events, so this does not call the handlers again. The old list items go, and the
// selection with them, which is why the buttons are updated at the end.
void CDlgObjBrowser::ShowRows()
{
    CObjBrowserModel& m = *m_model;
    for (auto& [bit, box] : m_kindBoxes) {
        box->SetValue(m.Checks & bit);
        box->Enable(m.KindEnabled(bit));
    }
    m_checkAll->Enable(!m.FixedKinds());
    m_checkNone->Enable(!m.FixedKinds());
    m_group->Clear();
    for (const ComboItem& item : m.GroupItems())
        m_group->Append(item.text);
    m_group->SetSelection(m.GroupIndex);
    // The variable filters make sense when variables are both allowed for this dialog and ticked
    // at the moment.
    const bool variables = (m.AllowedKinds & BROWSE_VARIABLES) && (m.Checks & BROWSE_VARIABLES);
    m_varType->Enable(variables && !m.ImportMode());
    m_group->Enable(variables && !(m.Mode() & BROWSE_IMPORT));
    m_location->SetSelection(m.LocationIndex);
    m_library->SetSelection(m.LibraryIndex);
    m_library->Enable(m.LibraryBoxEnabled());
    m_varType->SetSelection(m.VarTypeIndex);

    m_list->Freeze();
    m_list->DeleteAllItems();
    long at = 0;
    for (const Row& row : m.Rows()) {
        const long item = m_list->InsertItem(at++, row.object->GetName(), row.icon);
        m_list->SetItem(item, 1, row.kind->rowText);
        m_list->SetItem(item, 2, row.object->GetDescription());
        // at has already moved on, hence the -1: the third row is inserted at 2, at becomes 3, and
        // the data is 2.
        m_list->SetItemData(item, std::uintptr_t(at - 1));
    }
    m_list->Thaw();
    UpdateButtons();
}

// Returns positions in the model's rows, taken from the item data and in ascending order. They
// hold until the model's rows change, so use them before the next Fill.
std::vector<int> CDlgObjBrowser::SelectedRows() const
{
    std::vector<int> rows;
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(int(m_list->GetItemData(item)));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDlgObjBrowser::UpdateButtons()
{
    const bool any = m_list->GetSelectedItemCount() > 0;
    m_ok->Enable(any);
    m_import->Enable(any);
    m_delete->Enable(any);
    m_open->Enable(any);
    // Export also needs its callback; without one the button stays grey whatever is selected.
    m_export->Enable(any && ExportObjects);
}

void CDlgObjBrowser::RefillFromName()
{
    std::wstring pattern = m_name->GetValue().ToStdWstring();
    // An empty field means no restriction: it turns into "*", in the field as well, so that the
    // user sees the pattern in use.
    if (pattern.empty()) {
        pattern = L"*";
        m_name->ChangeValue(pattern);
    }
    m_model->Pattern = pattern;
    m_model->Fill(false);
    ShowRows();
}

int CDlgObjBrowser::Ask(const std::wstring& text, unsigned type)
{
    // A caller's AskBox replaces the message box and has to answer with the same prj::ID values as
    // the last line here.
    if (AskBox)
        return AskBox(text, type);
    // The icon flags share the number with the button type, so the type is masked out first. MB_OK
    // with MB_ICONINFORMATION gives the OK box; only MB_YESNO gives the question.
    long style = (type & prj::MB_TYPEMASK) == prj::MB_YESNO ? (wxYES_NO | wxICON_QUESTION) : (wxOK | wxICON_INFORMATION);
    const int answer = wxMessageBox(text, "Object browser", style, this);
    return answer == wxYES ? prj::IDYES : answer == wxNO ? prj::IDNO : prj::IDOK;
}

void CDlgObjBrowser::OnOk()
{
    // The rows are read and accepted while the list still exists and before the modal loop ends.
    // The OK timer calls this directly, past the disabled button, so the selection may be empty.
    m_model->Accept(SelectedRows());
    EndModal(wxID_OK);
}

void CDlgObjBrowser::OnDelete()
{
    // The model puts its questions through Ask and gets CloseEditor for open editors. The list is
    // rebuilt when it reports true; otherwise rows and selection stay.
    if (m_model->DeleteObjects(SelectedRows(), [this](const std::wstring& t, unsigned f) { return Ask(t, f); },
                               CloseEditor))
        ShowRows();
}

void CDlgObjBrowser::OnOpenSource()
{
    // Counted by OpenableObjects through the reference. The objects that can be opened are opened
    // first, then one message covers those refused, however many there are.
    int refused = 0;
    for (CPlcObject* object : m_model->OpenableObjects(SelectedRows(), refused))
        if (OpenObject)
            OpenObject(object);
    if (refused)
        Ask(tree::TreeString(str::kCannotOpen), prj::MB_OK | prj::MB_ICONINFORMATION);
}

void CDlgObjBrowser::OnExport()
{
    // Objects are collected before the callback runs, so it does not depend on the list or on the
    // model's rows staying unchanged.
    std::vector<CPlcObject*> objects;
    for (int row : SelectedRows())
        objects.push_back(m_model->Rows()[std::size_t(row)].object);
    if (ExportObjects && !objects.empty())
        ExportObjects(objects);
}

void CDlgObjBrowser::OnImport()
{
    std::vector<CPlcObject*> objects;
    for (int row : SelectedRows())
        objects.push_back(m_model->Rows()[std::size_t(row)].object);
    // A double click gets here without going through the Import button, so an empty selection has
    // to be caught here.
    if (ImportObjects && !objects.empty())
        ImportObjects(objects);
}

// Runs the dialog and returns its result. The settings are loaded before the first Fill, since
// they hold filters, and saved after the loop whatever the result. Call it once per dialog object:
// each call binds the handlers again.
int CDlgObjBrowser::DoModal()
{
    CObjBrowserModel& m = *m_model;
    BuildControls();
    m.SetKindChecks(true, true);
    qe::Profile& profile = qe::Profile::Application();
    m.LoadSettings(profile);
    // The field was created with the pattern from before LoadSettings, so it has to be set again.
    m_name->ChangeValue(m.Pattern);
    // The other Fill calls in this class pass false; this one passes true when variables are
    // allowed and the mode is not BROWSE_IMPORT.
    m.Fill(m.Mode() != BROWSE_IMPORT && (m.AllowedKinds & BROWSE_VARIABLES));
    ShowRows();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RefillFromName(); }, kIdNameOk);
    // Enter merely sets a flag. The 50 ms timer does the refill, outside the key event, and
    // several presses within one tick cost a single refill.
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_filterRequested = true; });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_filterRequested)
            RefillFromName();
        m_filterRequested = false;
    }, 3);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnOk(); }, 2);
    auto setChecks = [this](bool check) {
        m_model->SetKindChecks(check, false);
        ShowRows();
    };
    Bind(wxEVT_BUTTON, [setChecks](wxCommandEvent&) { setChecks(true); }, kIdCheckAll);
    Bind(wxEVT_BUTTON, [setChecks](wxCommandEvent&) { setChecks(false); }, kIdCheckNone);
    m_location->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        m_model->LocationChanged(e.GetSelection());
        ShowRows();
    });
    m_library->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        m_model->LibraryChanged(e.GetSelection());
        ShowRows();
    });
    m_varType->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        m_model->VarTypeChanged(e.GetSelection());
        ShowRows();
    });
    m_group->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        // A choice without a selection reports -1, which is taken as the first group.
        m_model->GroupIndex = std::max(0, e.GetSelection());
        m_model->Fill(false);
        ShowRows();
    });
    // The rows have to be inserted again after the model handled the click, so that the item data
    // match their new positions.
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        m_model->HeaderClick(e.GetColumn());
        ShowRows();
    });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    // A double click anywhere in the list: in the pickers OK after 100 ms (outside the rows: OK with no object).
    auto doubleClick = [this] {
        if (m_model->ImportMode()) {
            OnImport();
            return;
        }
        // The one-shot timer lets the mouse event finish before the dialog closes; another double
        // click within the 100 ms restarts it, so OK runs once.
        if (m_model->Mode() == BROWSE_MANAGE)
            OnOpenSource();
        else
            m_okTimer.StartOnce(100);
    };
    // A double click on a row also arrives as the row's activation, which acts on it: the click itself acts
    // only outside the rows (otherwise an import ran twice).
    for (wxWindow* child : m_list->GetChildren())
        child->Bind(wxEVT_LEFT_DCLICK, [this, doubleClick](wxMouseEvent& e) {
            // Without Skip the list would not see the double click and could not turn it into the
            // row's activation.
            e.Skip();
            int flags = 0;
            if (m_list->HitTest(e.GetPosition(), flags) != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM))
                return;
            doubleClick();
        });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [doubleClick](wxListEvent&) { doubleClick(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, kIdDelete);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenSource(); }, kIdOpen);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, kIdExport);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport(); }, kIdImport);
    auto select = [this](bool on) {
        m_list->Freeze();
        // The last argument is a mask that limits the change to the selected bit and leaves the
        // focus alone.
        for (long i = 0; i < m_list->GetItemCount(); ++i)
            m_list->SetItemState(i, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        m_list->Thaw();
        UpdateButtons();
    };
    Bind(wxEVT_BUTTON, [select](wxCommandEvent&) { select(true); }, kIdSelectAll);
    Bind(wxEVT_BUTTON, [select](wxCommandEvent&) { select(false); }, kIdSelectNone);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        // The SetSize calls below come before the dialog is shown, so their events are not
        // recorded; what counts is where the user moves it.
        if (IsShown())
            KnownRect() = GetRect();
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (IsShown())
            KnownRect() = GetRect();
        e.Skip();
    });

    SetMinSize(MinimumSize());
    // A later browser opens where the last one was; the first one is centred at its minimum size,
    // and its place is noted by hand because the move handler ignores a hidden dialog.
    if (!KnownRect().IsEmpty())
        SetSize(KnownRect());
    else {
        SetSize(MinimumSize());
        CentreOnParent();
        KnownRect() = GetRect();
    }
    m_filterTimer.Start(50);
    m_name->SetFocus();
    const int result = s_modalHook ? s_modalHook(*this) : ShowModal();
    // Both timers stop before the results are used, so a pending tick can neither refill the list
    // nor end a loop that is already over.
    m_filterTimer.Stop();
    m_okTimer.Stop();
    // Takes the text as it stands in the field, even if it was not yet applied as a filter, and
    // keeps it after Close as well as after OK.
    m.Pattern = m_name->GetValue().ToStdWstring();
    m.SaveSettings(profile);
    if (result == wxID_OK)
        m.CorrectResultKind();
    return result;
}
