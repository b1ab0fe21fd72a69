/*
 * Implements the project tool dialogs: find in project, the refactoring preview, go to line, the
 * new group name and the project library list. The dialogs hold the controls and leave the rules
 * to helpers such as findprj, refactoring and CPrjLibList, which check names, build search
 * requests or change the library rows. The find dialog closes by destroying itself and reports
 * that through onClosed, while the refactoring and group name dialogs end a modal loop once
 * TryAccept has stored the name. Optional callbacks can stand in for message boxes and the file
 * dialog, so those steps can run without a user.
 */
#include "Dravonix/tree/gui/ProjectToolDialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Dravonix/tree/core/ObjBrowser.h"
#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"

// ---- Find in project

CDlgFindInPrj::CDlgFindInPrj(wxWindow* parent, CPrjManager* manager, const std::wstring& initialText, int folderId,
                             const std::wstring& folderName, CPlcObject* group)
    : wxDialog(parent, 311, "Find in project", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "findInProject"),
      m_manager(manager), m_history(qe::Profile::Application()), m_folderId(folderId), m_group(group)
{
    // A folder id of 0 or more wins over the group; with neither, the name passed to Locations is
    // empty.
    const std::wstring shownFolder = folderId >= 0 ? folderName : group ? group->GetName() : std::wstring();
    m_locations = findprj::Locations(shownFolder);
    // The order matters: the stored history is loaded first, then Open settles the text to show,
    // and the options and combo texts are read from the history after that.
    m_history.Load();
    const std::wstring findText = m_history.Open(initialText);
    const findprj::Options& options = m_history.GetOptions();

    const int gap = FromDIP(6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, gap, gap);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Fi&nd what:"), 0, wxALIGN_CENTER_VERTICAL);
    m_find = new wxComboBox(this, 1964, "", wxDefaultPosition, FromDIP(wxSize(280, -1)), 0, nullptr,
                            wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    for (const std::wstring& text : m_history.ComboTexts())
        m_find->Append(text);
    m_find->SetValue(findText);
    grid->Add(m_find, 1, wxEXPAND);
    // Exact fit: a fixed narrow width leaves no room for the label inside the theme's padding.
    auto* browseName = new wxButton(this, 594, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    browseName->SetToolTip("Pick an object name");
    grid->Add(browseName);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Location:"), 0, wxALIGN_CENTER_VERTICAL);
    m_location = new wxChoice(this, 608);
    // Appended in vector order, so the selected index doubles as the index into m_locations when
    // the search is sent.
    for (const findprj::Location& location : m_locations)
        m_location->Append(location.text);
    m_location->SetSelection(0);
    grid->Add(m_location, 1, wxEXPAND);
    grid->AddSpacer(0);
    m_lookIn = new wxStaticText(this, 1963, "Look &in:");
    grid->Add(m_lookIn, 0, wxALIGN_CENTER_VERTICAL);
    m_pouList = new wxTextCtrl(this, 464, options.pouList);
    grid->Add(m_pouList, 1, wxEXPAND);
    m_pouBrowse = new wxButton(this, 595, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pouBrowse->SetToolTip("Pick POUs");
    grid->Add(m_pouBrowse);
    top->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    auto* filters = new wxStaticBoxSizer(wxVERTICAL, this, "Object type filters ");
    const struct {
        int id;
        const char* text;
        bool findprj::Filters::*member;
    } filterRows[] = {{613, "&Programs", &findprj::Filters::programs},
                      {615, "Function &blocks", &findprj::Filters::functionBlocks},
                      {616, "F&unctions", &findprj::Filters::functions},
                      {632, "M&ethods", &findprj::Filters::methods},
                      {628, "Mac&ros", &findprj::Filters::macros},
                      {618, "&Variables", &findprj::Filters::variables},
                      {629, "User &Types", &findprj::Filters::userTypes}};
    // The type filters start checked on every opening, as their state is not part of the stored
    // options. Each box is kept with the Filters member it controls, so a new filter needs just
    // one more table row; StoreAndFind copies them all in one loop.
    for (const auto& row : filterRows) {
        auto* box = new wxCheckBox(filters->GetStaticBox(), row.id, row.text);
        box->SetValue(true);
        filters->Add(box, 0, wxALL, FromDIP(2));
        m_filters.emplace_back(box, row.member);
    }
    boxes->Add(filters, 1, wxEXPAND | wxRIGHT, gap);
    auto* findOptions = new wxStaticBoxSizer(wxVERTICAL, this, "Find options");
    const struct {
        int id;
        const char* text;
        bool findprj::Filters::*member;
    } optionRows[] = {{623, "Find in &description", &findprj::Filters::inDescription},
                      {626, "Find in t&ypes", &findprj::Filters::inTypes}};
    for (const auto& row : optionRows) {
        auto* box = new wxCheckBox(findOptions->GetStaticBox(), row.id, row.text);
        box->SetValue(true);
        findOptions->Add(box, 0, wxALL, FromDIP(2));
        m_filters.emplace_back(box, row.member);
    }
    // These three come back from the history, unlike the boxes above, and are read one by one in
    // StoreAndFind, so they do not go into m_filters.
    m_wholeWord = new wxCheckBox(findOptions->GetStaticBox(), 461, "Match &whole word only");
    m_matchCase = new wxCheckBox(findOptions->GetStaticBox(), 462, "Match &case");
    m_regex = new wxCheckBox(findOptions->GetStaticBox(), 466, "Use Re&gular Expressions");
    m_wholeWord->SetValue(options.wholeWord);
    m_matchCase->SetValue(options.matchCase);
    m_regex->SetValue(options.regex);
    for (wxCheckBox* box : {m_wholeWord, m_matchCase, m_regex})
        findOptions->Add(box, 0, wxALL, FromDIP(2));
    boxes->Add(findOptions, 1, wxEXPAND);
    top->Add(boxes, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* findClose = new wxButton(this, wxID_OK, "Find && c&lose");
    auto* find = new wxButton(this, 1965, "&Find");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    findClose->SetDefault();
    for (wxButton* button : {findClose, find, cancel})
        buttons->Add(button, 0, wxLEFT, gap);
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(top);
    // Called after the fit on purpose: the size was computed with the "Look in" row visible, so
    // there is room for it when the user switches to the POU list later.
    OnLocation();

    m_location->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLocation(); });
    browseName->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseName(); });
    m_pouBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowsePous(); });
    // The handlers do not skip the event, so wxDialog's default handling of wxID_OK and
    // wxID_CANCEL does not run and closing goes through this class's Close.
    findClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        StoreAndFind();
        Close();
    });
    find->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StoreAndFind(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    // The title bar's close button takes the same route, so onClosed is also told in that case.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(); });
    // Enter in the find text is "Find && close".
    m_find->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        StoreAndFind();
        Close();
    });
    m_find->SetFocus();
}

CDlgFindInPrj::~CDlgFindInPrj() = default;

// Shows the POU field, its label and its browse button just for the POU list location. Hiding
// keeps the typed list, so it is still there when the user switches back.
void CDlgFindInPrj::OnLocation()
{
    const bool pouList = m_location->GetSelection() == findprj::kLocationPouList;
    m_lookIn->Show(pouList);
    m_pouList->Show(pouList);
    m_pouBrowse->Show(pouList);
    Layout();
}

// Puts the name of one picked object into the find text. Cancel, or OK without an object, leaves
// the text alone.
void CDlgFindInPrj::OnBrowseName()
{
    CDlgObjBrowser browser(this, m_manager, BROWSE_PICK, 895, 783);
    if (browser.DoModal() != wxID_OK || !browser.SelectedObject)
        return;
    const wxString name = browser.SelectedObject->GetName();
    int found = wxNOT_FOUND;
    // The first entry that begins with the name is enough, so picking Pump can select an entry
    // "PumpCtrl". SetValue below then puts the exact name in the edit field.
    for (unsigned i = 0; i < m_find->GetCount() && found == wxNOT_FOUND; ++i)
        if (m_find->GetString(i).StartsWith(name))
            found = int(i);
    if (found == wxNOT_FOUND)
        found = m_find->Append(name);
    m_find->SetSelection(found);
    m_find->SetValue(name);
}

// Replaces the whole POU field with the picked names, separated by single spaces: Main and Pump
// give "Main Pump". Cancel keeps the old contents, while OK with nothing picked empties the field.
void CDlgFindInPrj::OnBrowsePous()
{
    // Declared before the browser, which gets its address, so the list outlives the dialog that
    // refers to it.
    CPlcObjList chosen(true);
    CDlgObjBrowser browser(this, m_manager, BROWSE_PICK_MANY, 7, 16);
    browser.ChosenObjects = &chosen;
    if (browser.DoModal() != wxID_OK)
        return;
    std::wstring names;
    for (CPlcObject* object : chosen)
        names += (names.empty() ? L"" : L" ") + object->GetName();
    m_pouList->SetValue(names);
}

// Saves the text and options, then builds the request and passes it to the manager. Returns true
// just when a search was started: an empty text stops before anything is stored, a missing manager
// after the history and m_sent are updated.
bool CDlgFindInPrj::StoreAndFind()
{
    const std::wstring text = m_find->GetValue().ToStdWstring();
    if (text.empty())
        return false;
    findprj::Options options;
    options.matchCase = m_matchCase->GetValue();
    options.wholeWord = m_wholeWord->GetValue();
    options.regex = m_regex->GetValue();
    options.pouList = m_pouList->GetValue().ToStdWstring();
    m_history.Store(text, options);
    // The combo lists the recent texts in their new order.
    m_find->Freeze();
    // The text was read at the top and is put back after refilling, so rebuilding the list does
    // not lose what the user typed. Freeze and Thaw keep the intermediate states off the screen.
    m_find->Clear();
    for (const std::wstring& recent : m_history.ComboTexts())
        m_find->Append(recent);
    m_find->SetValue(text);
    m_find->Thaw();

    findprj::Filters filters;
    for (auto& [box, member] : m_filters)
        filters.*member = box->GetValue();
    // No selection is wxNOT_FOUND, that is -1, which would be a huge index once converted to
    // size_t; it is treated as the first location.
    const int position = std::max(0, m_location->GetSelection());
    // Keeps a record of the last request. It is reset first, so no value from an earlier search
    // remains, and it is filled before the manager check; without a manager just the restricted
    // count stays at its reset value.
    m_sent = {};
    m_sent.text = text;
    m_sent.expression = findprj::MakeSearchExpression(text, options.regex);
    m_sent.flags = findprj::SearchFlagsOf(filters);
    m_sent.location = m_locations[std::size_t(position)].value;
    m_sent.matchCase = options.matchCase;
    m_sent.wholeWord = options.wholeWord;
    if (!m_manager)
        return false;
    // The busy cursor lasts until this object goes out of scope, so it covers collecting the
    // objects as well as the search.
    wxBusyCursor wait;
    // Two locations narrow the search to given objects. For the others this stays empty and the
    // manager gets an empty object list, with the location value telling it where to look.
    std::vector<CPlcObject*> restriction;
    if (position == findprj::kLocationPouList)
        restriction = findprj::PouListObjects(*m_manager, options.pouList);
    else if (position == findprj::kLocationCurrentFolder)
        restriction = findprj::FolderObjects(*m_manager, m_folderId, m_group);
    CPlcObjList objects(true);
    findprj::FillObjList(objects, restriction);
    m_sent.restricted = restriction.size();
    // Counts the searches really passed to the manager; the early returns above do not reach this.
    ++m_searches;
    // The object list is a local passed by address, so it exists just until this function returns.
    // The raw text goes along with the expression made from it.
    m_manager->FindInPrj(m_sent.expression, options.matchCase, options.wholeWord, m_sent.flags, m_sent.location,
                         &objects, text);
    return true;
}

// Hides, reports and destroys the dialog, in that order, so the owner's callback still sees a
// living object. The flag is set before the callback, so a second Close from there, or from a
// later close event, does nothing. Destroy delays the deletion of a top-level window, which lets
// the button handlers that called this return first. The dialog must therefore be created with
// new.
void CDlgFindInPrj::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    Hide();
    if (onClosed)
        onClosed();
    Destroy();
}

// ---- the refactoring preview

CDlgRefactoring::CDlgRefactoring(wxWindow* parent, const std::wstring& oldName, const OccurrenceList& occurrences)
    : wxDialog(parent, 1444, "Refactoring", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "refactoring"),
      m_oldName(oldName), m_newName(oldName)
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, 1329, "&Refactor to"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_name = new wxTextCtrl(this, 805, oldName, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    nameRow->Add(m_name, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, FromDIP(10));

    m_list = new wxListCtrl(this, 1054, wxDefaultPosition, FromDIP(wxSize(300, 200)),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn("Parent Object", wxLIST_FORMAT_LEFT, FromDIP(115));
    m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, FromDIP(75));
    m_list->AppendColumn("Num. occ.", wxLIST_FORMAT_RIGHT, FromDIP(65));
    // The occurrences are condensed to rows with a count each, and the total shown below comes
    // from the same summary. The list is filled once, so the preview does not follow the name
    // being typed.
    const refactoring::Summary summary = refactoring::Summarize(occurrences);
    long index = 0;
    for (const refactoring::SummaryRow& row : summary.rows) {
        const long item = m_list->InsertItem(index++, row.path);
        m_list->SetItem(item, 1, row.type);
        m_list->SetItem(item, 2, wxString::Format("%u", row.count));
    }
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, 1328, "Total number of occurrences found:"), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    m_total = new wxStaticText(this, 1327, wxString::Format("%u", summary.total));
    m_total->SetName("refactoringTotal");
    bottom->Add(m_total, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "Refactor");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    bottom->Add(ok, 0, wxLEFT, gap);
    bottom->Add(cancel, 0, wxLEFT, gap);
    top->Add(bottom, 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(top);
    // The fitted size becomes the minimum, so resizing can enlarge the dialog but not cut off the
    // controls.
    SetMinSize(GetSize());
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TryAccept())
            EndModal(wxID_OK);
    });
    // The field has wxTE_PROCESS_ENTER, so Enter arrives here instead of pressing the default
    // button. It has to run the same check as the button before ending the dialog.
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (TryAccept())
            EndModal(wxID_OK);
    });
    m_name->SetFocus();
    m_name->SelectAll();
    CentreOnParent();
}

// Stores the name and returns true when the check gives 0. Any other value picks the message,
// returns the focus to the field and leaves m_newName as it was. The text is checked as typed,
// without trimming.
bool CDlgRefactoring::TryAccept()
{
    const std::wstring name = m_name->GetValue().ToStdWstring();
    const int refusal = refactoring::CheckPreviewName(name, m_oldName);
    if (refusal) {
        const std::wstring message = refactoring::PreviewMessage(refusal, name);
        if (messageHook)
            messageHook(message);
        else
            wxMessageBox(message, "Refactoring", wxOK | wxICON_EXCLAMATION, this);
        m_name->SetFocus();
        return false;
    }
    m_newName = name;
    return true;
}

// ---- the new group name

CDlgGotoLine::CDlgGotoLine(wxWindow* parent, int currentLine)
    : wxDialog(parent, 958, "Go to line", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "gotoLine")
{
    const int gap = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "&Line:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    // A current line of 0 or below means there is nothing to suggest, and the field starts empty.
    m_edit = new wxTextCtrl(this, 792, currentLine > 0 ? wxString::Format("%d", currentLine) : wxString(),
                            wxDefaultPosition, FromDIP(wxSize(120, -1)), wxTE_PROCESS_ENTER);
    row->Add(m_edit, 1);
    top->Add(row, 0, wxEXPAND | wxALL, gap);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOk(); });
    // The dictionary's texts, as every dialog gets them on opening.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    m_edit->SetFocus();
    m_edit->SelectAll();
    CentreOnParent();
}

// Takes over whatever ParseGotoLine makes of the text and closes with wxID_OK in each case.
// Nothing is refused here, so the meaning of an unusable input lies in the resulting m_line.
void CDlgGotoLine::OnOk()
{
    m_line = findprj::ParseGotoLine(m_edit->GetValue().ToStdWstring());
    // EndModal may be called just while a modal loop runs. When the dialog is not modal, the
    // return code is set and the window hidden by hand, leaving the same result for the caller.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
}

CDlgRenameGroup::CDlgRenameGroup(wxWindow* parent, CPrjManager* manager, const std::wstring& initialText)
    : wxDialog(parent, 219, "New group name", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "renameGroup"),
      m_manager(manager)
{
    const int gap = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "&Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    m_name = new wxTextCtrl(this, 1171, initialText, wxDefaultPosition, FromDIP(wxSize(220, -1)),
                            wxTE_PROCESS_ENTER);
    row->Add(m_name, 1);
    top->Add(row, 0, wxEXPAND | wxALL, gap);
    auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(top);
    // Shared by the OK button and Enter in the name field, so both pass the check. It ends a modal
    // loop, so this dialog has to be opened with ShowModal.
    const auto accept = [this](wxCommandEvent&) {
        if (TryAccept())
            EndModal(wxID_OK);
    };
    Bind(wxEVT_BUTTON, accept, wxID_OK);
    m_name->Bind(wxEVT_TEXT_ENTER, accept);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    m_name->SetFocus();
    CentreOnParent();
}

bool CDlgRenameGroup::TryAccept()
{
    // Blanks are cut from the right and then from the left: "  Pumps " is checked and stored as
    // "Pumps". GetValue returns a copy, so the field itself keeps the blanks.
    const std::wstring name = m_name->GetValue().Trim().Trim(false).ToStdWstring();
    // The refusal is the number of the message text, with 0 for an accepted name, so it goes
    // straight to tools::String. After a refusal the dialog stays open and m_newName is unchanged.
    if (const int refusal = findprj::CheckNewGroupName(m_manager, name)) {
        const std::wstring message = tools::String(refusal);
        if (messageHook)
            messageHook(message);
        else
            wxMessageBox(message, "New group name", wxOK | wxICON_STOP, this);
        m_name->SetFocus();
        return false;
    }
    m_newName = name;
    return true;
}

// ---- the project library list

CDlgPrjLibList::CDlgPrjLibList(wxWindow* parent, CPrjManager* manager)
    : wxDialog(parent, 314, "Project library list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "projectLibraryList"),
      m_model(std::make_unique<CPrjLibList>(manager, qe::Profile::Application()))
{
    // Passes the model's report on and looks up the dialog's own callback at the time of the call,
    // so the owner can still set it after construction. Without one the report is dropped.
    m_model->onLibraryRemoved = [this](CPlcModule* module) {
        if (onLibraryRemoved)
            onLibraryRemoved(module);
    };
    const int gap = FromDIP(6);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListCtrl(this, 497, wxDefaultPosition, FromDIP(wxSize(380, 220)), wxLC_REPORT);
    m_list->AppendColumn(tools::String(1475), wxLIST_FORMAT_LEFT, FromDIP(120));
    m_list->AppendColumn(tools::String(1476), wxLIST_FORMAT_LEFT, FromDIP(250));
    top->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(10));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, 577, "&Add...");
    m_remove = new wxButton(this, 501, "&Remove");
    m_removeAll = new wxButton(this, 579, "R&emove all");
    m_unlink = new wxButton(this, 102, "&UnLink");
    m_relink = new wxButton(this, 100, "Re&Link...");
    // Close has the cancel id and no handler of its own, so wxDialog's default handling ends the
    // dialog. Escape is tied to the same id below.
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    for (wxButton* button : {add, m_remove, m_removeAll, m_unlink, m_relink})
        column->Add(button, 0, wxEXPAND | wxBOTTOM, gap);
    column->AddStretchSpacer();
    column->Add(close, 0, wxEXPAND);
    top->Add(column, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, FromDIP(10));
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    SetEscapeId(wxID_CANCEL);

    // The rows have to be loaded before the first Fill. After that the handlers change the model
    // and call Fill again, so the list is rebuilt from the model and not edited in place.
    m_model->Load();
    Fill();
    // The list allows several selected rows, so both events are needed: deselecting a row can
    // change which buttons apply too.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // An empty result means the user cancelled, and the model and the list stay untouched.
        const std::vector<std::wstring> files = Choose(true);
        if (files.empty())
            return;
        m_model->Add(files);
        Fill();
    });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model->Remove(Selection());
        Fill();
    });
    m_removeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model->RemoveAll();
        Fill();
    });
    m_unlink->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model->UnLink(Selection());
        Fill();
    });
    m_relink->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::vector<std::wstring> files = Choose(false);
        // Checks the path as well as the vector, since a chooseFiles callback could return one
        // empty string.
        if (files.empty() || files.front().empty())
            return;
        if (m_model->Relink(files.front()) == CPrjLibList::Corrupted)
            wxMessageBox(tools::Format(1484, files.front()), "Project library list", wxOK | wxICON_ERROR, this);
        Fill();
    });
    CentreOnParent();
}

CDlgPrjLibList::~CDlgPrjLibList() = default;

// Returns the chosen paths, or an empty vector on cancel. A chooseFiles callback replaces the file
// dialog completely and gets the same flag, true for adding several files and false for relinking
// one.
std::vector<std::wstring> CDlgPrjLibList::Choose(bool multiple)
{
    if (chooseFiles)
        return chooseFiles(multiple);
    std::wstring filter = m_model->Filter();
    // Fallback when the model has no filter. The code puts just "*" before the extension, so the
    // extension has to bring its own dot: ".abc" gives "Libraries (*.abc)|*.abc|All files (*)|*".
    if (filter.empty())
        filter = L"Libraries (*" + m_model->DefaultExt() + L")|*" + m_model->DefaultExt() + L"|All files (*)|*";
    wxFileDialog dialog(this, multiple ? "Add libraries" : "ReLink library", m_model->LastFolder(), "", filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0));
    if (dialog.ShowModal() != wxID_OK)
        return {};
    wxArrayString paths;
    // With wxFD_MULTIPLE the paths must be read with GetPaths; GetPath is for the single choice.
    if (multiple)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    std::vector<std::wstring> out;
    for (const wxString& path : paths)
        out.push_back(path.ToStdWstring());
    return out;
}

// Rebuilds the list in model order, so list item i is model row i. Selection depends on this, so
// the control must not be sorted. Deleting the items also drops the selection, which is why the
// buttons are updated at the end.
void CDlgPrjLibList::Fill()
{
    m_list->DeleteAllItems();
    const auto& rows = m_model->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long item = m_list->InsertItem(long(i), rows[i].name);
        m_list->SetItem(item, 1, m_model->LinkCell(i));
    }
    UpdateButtons();
}

// Collects the selected row numbers, which are also model indexes. The search starts before the
// first item with -1 and goes on from the last hit until it returns -1: with the second and fourth
// rows selected the result is {1, 3}.
std::set<std::size_t> CDlgPrjLibList::Selection() const
{
    std::set<std::size_t> out;
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        out.insert(std::size_t(item));
    return out;
}

// The model decides what the selection allows. It runs after each refill and each selection
// change, so the three buttons do not keep a state from rows that are gone.
void CDlgPrjLibList::UpdateButtons()
{
    const CPrjLibList::Buttons buttons = m_model->ButtonsFor(Selection());
    m_remove->Enable(buttons.remove);
    m_relink->Enable(buttons.relink);
    m_unlink->Enable(buttons.unlink);
}
