// The project options sheet: seven pages over prjopt::CValues; the rules are in Dravonix/projectui/core.

#include <algorithm>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/core/ProjectOptions.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"

namespace {

using prjopt::CValues;

// The value is set before the caller binds a handler, and wxCheckBox::SetValue sends no event, so
// building a page never triggers Enable on a half-built sheet.
wxCheckBox* Check(wxWindow* parent, wxSizer* sizer, const wxString& label, const char* name, bool value)
{
    auto* box = new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    box->SetValue(value);
    sizer->Add(box, 0, wxBOTTOM, 4);
    return box;
}

// The control is only created here; the caller places it, usually through Row. The height of -1
// leaves the line height to the platform, so multi-line texts set their own minimum size
// afterwards. The window name identifies the control to a test hook that searches the shown sheet.
wxTextCtrl* Edit(wxWindow* parent, const wxString& value, const char* name, long style = 0, int width = 240)
{
    return new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxSize(width, -1), style, wxDefaultValidator,
                          name);
}

// Each call fills exactly two grid cells, the label and a nested row with the control, so a
// two-column grid stays aligned. An extra window, such as a hint or a warning icon, shares the
// second cell instead of taking a third and shifting all later rows. Both windows must already
// have the given parent.
void Row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* control, wxWindow* extra = nullptr)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(control, 1, wxEXPAND);
    if (extra)
        row->Add(extra, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    grid->Add(row, 1, wxEXPAND);
}

// A book control takes only its own children as pages, so the panel is created under the book.
// wxTAB_TRAVERSAL lets the Tab key move between the page's controls.
wxPanel* Page(wxBookCtrlBase* book, const char* name)
{
    return new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
}

// Puts a 10 pixel margin round the content and makes the page own the sizer. Builders call it once
// their content is complete, just before AddPage.
void Finish(wxPanel* page, wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, 10);
    page->SetSizer(outer);
}

// The order is part of the stored value: a choice's selection index goes straight into sourceTime
// or symbolsTime, so 0 is the application download, 1 is before disconnection and 2 is never.
// Reordering the texts would change the meaning of existing projects.
const wxString kTimes[] = {"On PLC application download", "Before disconnection", "Never"};

// The controls of every page and the steps that move their values into a CValues.
struct Sheet {
    // The values as loaded, after the General page's rules. The controls start from them and Pull
    // copies them, but edits are never written back here.
    CValues values;
    // Must be filled before the first Enable, which passes it to the enabling rules together with
    // the current control values.
    prjopt::CSupport support;
    // General
    wxTextCtrl *release = nullptr, *version = nullptr, *author = nullptr, *note = nullptr;
    wxCheckBox *customWorkspace = nullptr, *useLD2 = nullptr, *useFBMethods = nullptr;
    // Code
    struct Flag {
        // The pair ties a check box to the CValues member it edits, so Pull can read all the code
        // generation boxes in one loop.
        wxCheckBox* box;
        bool CValues::*member;
    };
    std::vector<Flag> codeFlags;
    // These boxes also stand in codeFlags; the separate pointers let other code reach one box by
    // name, as Enable does for most of them. Pull must not read them a second time.
    wxCheckBox *caseSensitive = nullptr, *disableWarnings = nullptr, *waitExtension = nullptr, *arrayBounds = nullptr,
               *divisionByZero = nullptr, *pointers = nullptr, *interfaces = nullptr;
    wxTextCtrl* copyThreshold = nullptr;
    wxListView* warnings = nullptr;
    wxButton *addWarning = nullptr, *removeWarning = nullptr;
    // Build output
    wxCheckBox *listing = nullptr, *targetFiles = nullptr, *exp = nullptr;
    // Index 0 is the PLC application, 1 the source code and 2 the debug symbols. The same index is
    // used in CValues::names, in the result of FailingOutputNames and in nameWarnings, so the
    // three must stay in step.
    wxTextCtrl* names[3] = {nullptr, nullptr, nullptr};
    wxStaticBitmap* nameWarnings[3] = {nullptr, nullptr, nullptr};
    // Download
    wxChoice *sourceTime = nullptr, *symbolsTime = nullptr;
    wxCheckBox* protect = nullptr;
    wxTextCtrl* password = nullptr;
    // Debug
    wxTextCtrl *watchRefresh = nullptr, *watchMaxArray = nullptr, *watchVarRefresh = nullptr;
    wxCheckBox *autoSaveWatch = nullptr, *memoryDump = nullptr, *watchFBLocals = nullptr;
    // Events
    wxTextCtrl *postBuild = nullptr, *preDownload = nullptr, *postDownload = nullptr;
    // Cross reference
    wxWindow* crossRef = nullptr;

    // Recomputes every dependent control from what the pages show now, not from the loaded values.
    // Because Pull reads controls of all six built-in pages, this may run only after all their
    // builders have finished; the check box handlers call it again after each click.
    void Enable()
    {
        const prjopt::CEnabling e = prjopt::Enabling(Pull(false), support);
        customWorkspace->Enable(e.customWorkspace);
        useLD2->Enable(e.useLD2);
        useFBMethods->Enable(e.useFBMethods);
        warnings->Enable(e.warningList);
        addWarning->Enable(e.warningList);
        removeWarning->Enable(e.warningList);
        waitExtension->Enable(e.waitExtension);
        arrayBounds->Enable(e.arrayBounds);
        divisionByZero->Enable(e.divisionByZero);
        pointers->Enable(e.pointers);
        interfaces->Enable(e.interfaces);
        caseSensitive->Enable(e.caseSensitive);
        for (wxTextCtrl* name : names)
            name->Enable(e.names);
        protect->Enable(e.protect);
        // The password field has two separate states: e.protect greys it out together with its
        // check box, while e.passwordEditable only decides whether text can be typed into a field
        // that may still be enabled.
        password->Enable(e.protect);
        password->SetEditable(e.passwordEditable);
        sourceTime->Enable(e.sourceTime);
        symbolsTime->Enable(e.symbolsTime);
    }

    // Shows the warning icon of each failing build output name; true when all pass.
    bool CheckNames(bool focus)
    {
        // All three names go to the rule together, because a duplicate can only be found by
        // comparing them. Correcting one name can therefore also clear the icon of another.
        const std::array<std::wstring, 3> typed = {names[0]->GetValue().ToStdWstring(),
                                                   names[1]->GetValue().ToStdWstring(),
                                                   names[2]->GetValue().ToStdWstring()};
        const std::array<bool, 3> failing = prjopt::FailingOutputNames(typed);
        bool all = true;
        for (int i = 0; i < 3; ++i) {
            nameWarnings[i]->Show(failing[std::size_t(i)]);
            if (failing[std::size_t(i)]) {
                all = false;
                // With several failing names the last one ends up with the focus: if 0 and 2 fail,
                // the cursor lands in name 2 with its text selected. The focus is moved only when
                // storing; the kill-focus handler passes false, or leaving a failing field would
                // pull the user straight back.
                if (focus) {
                    names[i]->SelectAll();
                    names[i]->SetFocus();
                }
            }
        }
        // The names lie in a static box: the page's sizer places the icons.
        names[0]->GetParent()->GetParent()->Layout();
        return all;
    }

    // Starts from a copy of the loaded values, so members without a control here, such as the
    // cross-reference settings, keep what was loaded; DoModal fills those in afterwards from the
    // page's own reader. Nothing in the sheet is changed, which lets Enable call this on every
    // click.
    CValues Pull(bool withCrossRef) const
    {
        CValues v = values;
        v.release = release->GetValue().ToStdWstring();
        v.version = version->GetValue().ToStdWstring();
        v.author = author->GetValue().ToStdWstring();
        v.note = note->GetValue().ToStdWstring();
        v.customWorkspace = customWorkspace->GetValue();
        v.useLD2 = useLD2->GetValue();
        v.useFBMethods = useFBMethods->GetValue();
        for (const Flag& flag : codeFlags)
            v.*flag.member = flag.box->GetValue();
        // The threshold is the one edit field turned into a number here; the watch periods and the
        // array limit stay text and are passed on as typed.
        v.copyThreshold = prjopt::DecimalOf(copyThreshold->GetValue().ToStdWstring());
        // The copy already holds the loaded codes. Without clearing, two loaded codes and an
        // untouched list would come out as four entries, and a removed code would come back.
        v.maskedWarnings.clear();
        for (long i = 0; i < warnings->GetItemCount(); ++i)
            v.maskedWarnings.push_back(warnings->GetItemText(i).ToStdWstring());
        v.listing = listing->GetValue();
        v.targetFiles = targetFiles->GetValue();
        v.exp = exp->GetValue();
        for (int i = 0; i < 3; ++i)
            v.names[std::size_t(i)] = names[i]->GetValue().ToStdWstring();
        v.sourceTime = sourceTime->GetSelection();
        v.symbolsTime = symbolsTime->GetSelection();
        v.protect = protect->GetValue();
        v.password = password->GetValue().ToStdWstring();
        v.watchRefresh = watchRefresh->GetValue().ToStdWstring();
        v.watchMaxArray = watchMaxArray->GetValue().ToStdWstring();
        v.watchVarRefresh = watchVarRefresh->GetValue().ToStdWstring();
        v.autoSaveWatch = autoSaveWatch->GetValue();
        v.memoryDump = memoryDump->GetValue();
        v.watchFBLocals = watchFBLocals->GetValue();
        v.postBuild = postBuild->GetValue().ToStdWstring();
        v.preDownload = preDownload->GetValue().ToStdWstring();
        v.postDownload = postDownload->GetValue().ToStdWstring();
        (void)withCrossRef;
        return v;
    }
};

void BuildGeneral(Sheet& s, wxBookCtrlBase* book)
{
    // Builders must be called in tab order, since the page numbers used by m_startPage and by the
    // failing-name check follow from the AddPage calls: this page is 0.
    wxPanel* page = Page(book, "general");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Columns count from 0, so it is the second one, with the edit fields, that takes up the extra
    // width when the sheet is enlarged.
    grid->AddGrowableCol(1, 1);
    s.release = Edit(page, s.values.release, "release", 0, 120);
    s.release->SetMaxLength(10);
    Row(page, grid, "&Project:", s.release, new wxStaticText(page, wxID_ANY, wxString::Format("(max %i chars)", 10)));
    s.version = Edit(page, s.values.version, "version");
    Row(page, grid, "&Version:", s.version);
    s.author = Edit(page, s.values.author, "author");
    Row(page, grid, "&Author:", s.author);
    s.note = Edit(page, s.values.note, "note", wxTE_MULTILINE, 240);
    s.note->SetMinSize(wxSize(240, 60));
    Row(page, grid, "&Note:", s.note);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, 10);
    s.customWorkspace = Check(page, top, "Use &customizable workspace", "useCustomWorkspace", s.values.customWorkspace);
    s.useLD2 = Check(page, top, "Use new &LD editor", "useLD2", s.values.useLD2);
    s.useFBMethods = Check(page, top, "Use &object oriented features", "useFBMethods", s.values.useFBMethods);
    Finish(page, top);
    book->AddPage(page, "General");
}

void BuildCode(Sheet& s, wxBookCtrlBase* book)
{
    wxPanel* page = Page(book, "codeGeneration");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    // Each row drives creation, loading and storing of one box: member is read for the initial
    // value and recorded in codeFlags for Pull. A new plain flag needs only a row here, with keep
    // null; keep is set when other code has to reach the box through a Sheet member.
    const struct {
        const char* label;
        const char* name;
        bool CValues::*member;
        wxCheckBox* Sheet::*keep;
    } flags[] = {
        {"Case sensivity (IEC default=no)", "caseSensitive", &CValues::caseSensitive, &Sheet::caseSensitive},
        {"Check functions and function blocks external variables", "extCheck", &CValues::extCheck, nullptr},
        {"Print debug informations", "debugInfo", &CValues::debugInfo, nullptr},
        {"Allow only integer indexes for arrays", "integerIndexes", &CValues::integerIndexes, nullptr},
        {"Run-time check of array bounds", "arrayBounds", &CValues::arrayBounds, &Sheet::arrayBounds},
        {"Run-time check of division by zero", "divisionByZero", &CValues::divisionByZero, &Sheet::divisionByZero},
        {"Run-time check of pointers", "pointers", &CValues::pointers, &Sheet::pointers},
        {"Run-time check of interfaces", "interfaces", &CValues::interfaces, &Sheet::interfaces},
        {"Run-time check of references", "references", &CValues::references, nullptr},
        {"Strict pointers check", "strictPointers", &CValues::strictPointers, nullptr},
        {"Strict enumerations check", "strictEnums", &CValues::strictEnums, nullptr},
        {"Enable WAITING statement (extension to standard)", "waitExtension", &CValues::waitExtension,
         &Sheet::waitExtension},
        {"Enable SFC control flags (extension to standard)", "sfcControlFlags", &CValues::sfcControlFlags, nullptr},
        {"Disable warning emission", "disableWarnings", &CValues::disableWarnings, &Sheet::disableWarnings},
    };
    for (const auto& flag : flags) {
        wxCheckBox* box = Check(page, left, flag.label, flag.name, s.values.*flag.member);
        s.codeFlags.push_back({box, flag.member});
        if (flag.keep)
            s.*flag.keep = box;
        // The handler holds a reference to the Sheet, not a copy, so the Sheet must outlive the
        // controls; DoModal ensures this by declaring it before the dialog. Every flag gets the
        // handler, so the table need not say which ones affect other controls.
        box->Bind(wxEVT_CHECKBOX, [&s](wxCommandEvent&) { s.Enable(); });
    }
    auto* threshold = new wxBoxSizer(wxHORIZONTAL);
    s.copyThreshold = Edit(page, std::to_wstring(s.values.copyThreshold), "copyThreshold", 0, 70);
    threshold->Add(new wxStaticText(page, wxID_ANY, "Data copy size warning threshold (bytes, 0=disable)"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    threshold->Add(s.copyThreshold);
    left->Add(threshold, 0, wxTOP, 4);
    top->Add(left, 1, wxEXPAND | wxRIGHT, 10);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(page, wxID_ANY, "Disabled warning codes:"), 0, wxBOTTOM, 4);
    // wxLC_EDIT_LABELS is what allows a code to be typed in place, and EditLabel below depends on
    // it. Single selection means the remove button handles one row at a time.
    s.warnings = new wxListView(page, wxID_ANY, wxDefaultPosition, wxSize(160, 200),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS, wxDefaultValidator,
                                "maskedWarnings");
    s.warnings->AppendColumn("cod. warning", wxLIST_FORMAT_LEFT, 150);
    for (const std::wstring& warning : s.values.maskedWarnings)
        s.warnings->InsertItem(s.warnings->GetItemCount(), warning);
    right->Add(s.warnings, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    s.addWarning = new wxButton(page, wxID_ANY, "+", wxDefaultPosition, wxSize(40, -1), 0, wxDefaultValidator,
                                "addWarning");
    s.removeWarning = new wxButton(page, wxID_ANY, "-", wxDefaultPosition, wxSize(40, -1), 0, wxDefaultValidator,
                                   "removeWarning");
    buttons->Add(s.addWarning, 0, wxRIGHT, 4);
    buttons->Add(s.removeWarning);
    right->Add(buttons, 0, wxTOP, 4);
    top->Add(right, 0, wxEXPAND);
    s.addWarning->Bind(wxEVT_BUTTON, [&s](wxCommandEvent&) {
        // The new row goes to the end with a placeholder text and its label editor opens at once,
        // so the user types over it. The list itself is the only store for the codes: Pull reads
        // whatever text each row holds when called.
        const long row = s.warnings->InsertItem(s.warnings->GetItemCount(), prjopt::kWarningPlaceholder);
        s.warnings->Select(row);
        s.warnings->SetFocus();
        s.warnings->EditLabel(row);
    });
    s.removeWarning->Bind(wxEVT_BUTTON, [&s](wxCommandEvent&) {
        const long row = s.warnings->GetFirstSelected();
        // GetFirstSelected gives -1 when no row is selected, and the click then does nothing.
        if (row >= 0)
            s.warnings->DeleteItem(row);
    });
    Finish(page, top);
    book->AddPage(page, "Code generation");
}

void BuildOutput(Sheet& s, wxBookCtrlBase* book)
{
    wxPanel* page = Page(book, "buildOutput");
    auto* top = new wxBoxSizer(wxVERTICAL);
    s.listing = Check(page, top, "Generate &listing file", "listing", s.values.listing);
    s.targetFiles = Check(page, top, "Create &downloadable target files", "targetFiles", s.values.targetFiles);
    s.exp = Check(page, top, "Generate &EXP file", "exp", s.values.exp);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "Target files");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1, 1);
    const char* labels[] = {"PLC &application:", "&Source code:", "Debug s&ymbols:"};
    const char* nameIds[] = {"applicationName", "sourceName", "debugName"};
    const wxBitmap icon = wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, wxSize(16, 16));
    for (int i = 0; i < 3; ++i) {
        s.names[i] = Edit(group->GetStaticBox(), s.values.names[std::size_t(i)], nameIds[i], 0, 260);
        // The icon's window name is built from the edit's name, for example "applicationName"
        // gives "applicationNameWarning". The icon is a child of the static box like the edit
        // beside it, and starts hidden until a check fails.
        s.nameWarnings[i] = new wxStaticBitmap(group->GetStaticBox(), wxID_ANY, icon, wxDefaultPosition,
                                               wxSize(16, 16), 0, (std::string(nameIds[i]) + "Warning").c_str());
        s.nameWarnings[i]->SetToolTip("Invalid or duplicated file name");
        s.nameWarnings[i]->Hide();
        Row(group->GetStaticBox(), grid, labels[i], s.names[i], s.nameWarnings[i]);
        // Typing hides only this name's icon, as its verdict is out of date; the names are checked
        // again when the field loses the focus. The new layout is needed because a hidden window
        // takes no room in a sizer.
        s.names[i]->Bind(wxEVT_TEXT, [&s, i](wxCommandEvent&) {
            s.nameWarnings[i]->Hide();
            s.names[i]->GetParent()->GetParent()->Layout();
        });
        s.names[i]->Bind(wxEVT_KILL_FOCUS, [&s](wxFocusEvent& event) {
            // Focus events must be skipped so that the native control still does its own focus
            // handling, such as removing the caret.
            event.Skip();
            s.CheckNames(false);
        });
    }
    group->Add(grid, 0, wxEXPAND | wxALL, 6);
    top->Add(group, 0, wxEXPAND | wxTOP, 8);
    s.targetFiles->Bind(wxEVT_CHECKBOX, [&s](wxCommandEvent&) { s.Enable(); });
    Finish(page, top);
    book->AddPage(page, "Build output");
}

void BuildDownload(Sheet& s, wxBookCtrlBase* book)
{
    wxPanel* page = Page(book, "download");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* source = new wxStaticBoxSizer(wxVERTICAL, page, "Source code");
    wxWindow* box = source->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1, 1);
    s.sourceTime = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, kTimes, 0, wxDefaultValidator,
                                "sourceTime");
    // The stored number is used directly as the index into kTimes, and Pull reads it back the same
    // way with GetSelection.
    s.sourceTime->SetSelection(s.values.sourceTime);
    Row(box, grid, "Download &time:", s.sourceTime);
    s.protect = new wxCheckBox(box, wxID_ANY, "&Protect with password", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "protect");
    s.protect->SetValue(s.values.protect);
    // The empty spacer fills the label column, so the check box lines up with the fields in the
    // second column and the password row below starts in the first.
    grid->AddSpacer(0);
    grid->Add(s.protect);
    s.password = Edit(box, s.values.password, "password", wxTE_PASSWORD);
    Row(box, grid, "Pass&word:", s.password);
    source->Add(grid, 0, wxEXPAND | wxALL, 6);
    top->Add(source, 0, wxEXPAND | wxBOTTOM, 10);
    auto* symbols = new wxStaticBoxSizer(wxVERTICAL, page, "Debug symbols");
    auto* grid2 = new wxFlexGridSizer(2, 6, 8);
    grid2->AddGrowableCol(1, 1);
    s.symbolsTime = new wxChoice(symbols->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, kTimes, 0,
                                 wxDefaultValidator, "symbolsTime");
    s.symbolsTime->SetSelection(s.values.symbolsTime);
    Row(symbols->GetStaticBox(), grid2, "Download t&ime:", s.symbolsTime);
    symbols->Add(grid2, 0, wxEXPAND | wxALL, 6);
    top->Add(symbols, 0, wxEXPAND);
    s.protect->Bind(wxEVT_CHECKBOX, [&s](wxCommandEvent&) {
        // Unticking the box wipes the typed password before Enable runs, so the enabling rules and
        // a later Pull both see an empty one. Ticking the box again starts with an empty field.
        if (!s.protect->GetValue())
            s.password->Clear();
        s.Enable();
    });
    Finish(page, top);
    book->AddPage(page, "Download");
}

void BuildDebug(Sheet& s, wxBookCtrlBase* book)
{
    wxPanel* page = Page(book, "debug");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    s.watchRefresh = Edit(page, s.values.watchRefresh, "watchRefresh", 0, 80);
    Row(page, grid, "Polling period for debug functions (ms)", s.watchRefresh);
    s.watchMaxArray = Edit(page, s.values.watchMaxArray, "watchMaxArray", 0, 80);
    Row(page, grid, "Number of displayed array elements\nwithout alert message", s.watchMaxArray);
    s.watchVarRefresh = Edit(page, s.values.watchVarRefresh, "watchVarRefresh", 0, 80);
    Row(page, grid, "Polling period between more variables (ms)", s.watchVarRefresh);
    top->Add(grid, 0, wxBOTTOM, 10);
    s.autoSaveWatch = Check(page, top, "&Autosave watch list", "autoSaveWatchList", s.values.autoSaveWatch);
    s.memoryDump = Check(page, top, "Enable &memory dump  (%MW<address> syntax)", "memoryDump", s.values.memoryDump);
    s.watchFBLocals =
        Check(page, top, "&Watch internal variables of function blocks", "watchFBLocalVars", s.values.watchFBLocals);
    Finish(page, top);
    book->AddPage(page, "Debug");
}

void BuildEvents(Sheet& s, wxBookCtrlBase* book)
{
    wxPanel* page = Page(book, "buildEvents");
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The table pairs each text with the CValues member it is loaded from and the Sheet pointer
    // Pull later reads, so all three command fields are built by the same loop.
    const struct {
        const char* label;
        const char* name;
        std::wstring CValues::*member;
        wxTextCtrl* Sheet::*keep;
    } edits[] = {{"P&ost-build commands:", "postBuild", &CValues::postBuild, &Sheet::postBuild},
                 {"P&re-download commands:", "preDownload", &CValues::preDownload, &Sheet::preDownload},
                 {"Post-&download commands:", "postDownload", &CValues::postDownload, &Sheet::postDownload}};
    for (const auto& edit : edits) {
        top->Add(new wxStaticText(page, wxID_ANY, edit.label), 0, wxBOTTOM, 2);
        // wxHSCROLL turns off line wrapping, so a long command stays on one visible line and line
        // breaks are only those the user typed.
        wxTextCtrl* text = Edit(page, s.values.*edit.member, edit.name, wxTE_MULTILINE | wxHSCROLL, 400);
        text->SetMinSize(wxSize(400, 50));
        top->Add(text, 1, wxEXPAND | wxBOTTOM, 6);
        s.*edit.keep = text;
    }
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "Environment variables");
    // Two lines and the scroll bar's room (GTK's least for a text with scroll bars is 48 pixels: less, and it warns).
    auto* vars = new wxTextCtrl(group->GetStaticBox(), wxID_ANY, prjopt::kEnvironmentVariables, wxDefaultPosition,
                                wxSize(400, 56), wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator,
                                "environmentVariables");
    group->Add(vars, 1, wxEXPAND | wxALL, 4);
    top->Add(group, 0, wxEXPAND);
    Finish(page, top);
    book->AddPage(page, "Build events");
}

} // namespace

// Both hooks are static and so shared by every sheet. An empty maker leaves the tab out; an empty
// reader leaves the cross-reference values unchanged on storing.
std::function<wxWindow*(wxWindow*, bool, std::uint32_t)> CPrjPSOptions::s_crossRefPage;
std::function<void(wxWindow*, bool&, unsigned long&)> CPrjPSOptions::s_crossRefValues;

int CPrjPSOptions::DoModal()
{
    if (!m_manager)
        return kDlgCancel;
    // Declared before the dialog on purpose of lifetime: locals are destroyed in reverse order, so
    // the controls and their handlers, which refer to this object, go first.
    Sheet s;
    s.support = prjopt::LoadSupport(*m_manager, m_manager->GetCustomerViewOptions().DisableSourceCodePassword(),
                                    m_customisationFlags);
    // The order matters: Load needs the support flags, and the General page's rules adjust the
    // loaded values before any control is created from them, so the pages open with the adjusted
    // state.
    s.values = prjopt::Load(*m_manager, s.support);
    prjopt::ApplyGeneralPageRules(s.values, s.support);

    wxPropertySheetDialog sheet;
    sheet.Create(m_parent, wxID_ANY, m_caption.empty() ? wxString("Project options") : wxString(m_caption),
                 wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "projectOptions");
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    BuildGeneral(s, book);
    BuildCode(s, book);
    BuildOutput(s, book);
    BuildDownload(s, book);
    BuildDebug(s, book);
    BuildEvents(s, book);
    if (s_crossRefPage) {
        // The page gets its starting values as arguments because its controls are unknown to
        // Sheet. A null result adds no tab, so the book then has six pages.
        s.crossRef = s_crossRefPage(book, s.values.crossReference, std::uint32_t(s.values.crossReferenceOptions));
        if (s.crossRef)
            book->AddPage(s.crossRef, "Cross Reference");
    }
    // First run of the enabling rules, possible only now that all the controls Pull reads exist.
    s.Enable();
    // A start page outside the book is ignored and the first page stays selected. For example 3
    // opens Download, while 6 works only when the cross-reference tab was added.
    if (m_startPage >= 0 && m_startPage < static_cast<int>(book->GetPageCount()))
        book->SetSelection(static_cast<std::size_t>(m_startPage));
    sheet.CreateButtons(wxOK | wxCANCEL | wxAPPLY);
    sheet.LayoutDialog();
    // Wide enough for the seven tabs side by side.
    sheet.SetSize(wxSize(std::max(sheet.GetSize().x, sheet.FromDIP(860)), sheet.GetSize().y));
    sheet.SetMinSize(sheet.GetSize());
    // The texts in the user's language, when a dictionary is loaded.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&sheet));
    sheet.CentreOnParent();

    bool applied = false;
    prjopt::CApplyHost host;
    // The question is a child of the sheet, so it stays in front of it; any answer but OK counts
    // as a refusal.
    host.confirm = [&sheet](const std::wstring& text) {
        return wxMessageBox(text, sheet.GetTitle(), wxOK | wxCANCEL | wxICON_WARNING, &sheet) == wxOK;
    };
    // An empty path is skipped and a failed deletion is ignored through the error code, so a
    // locked file raises no exception and does not stop the storing.
    host.removeFile = [](const std::wstring& path) {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(std::filesystem::path(path), ignored);
    };
    // The reload runs once the sheet is closed: it replaces the project the pages were loaded from.
    bool reloadPending = false;
    host.saveAndReload = [&reloadPending] { reloadPending = true; };
    // OK and Apply store only when the build output names pass; a failing name keeps the sheet open with
    // its warning icon shown.
    auto apply = [&]() -> bool {
        if (!s.CheckNames(true)) {
            // Brings the Build output page to the front, as the failing name may lie on a page
            // that is not shown. The number 2 is its place in the order of the Build calls in this
            // method.
            book->SetSelection(2);
            return false;
        }
        CValues v = s.Pull(true);
        // Fills in the two values Pull leaves as loaded. It must come before prjopt::Apply, which
        // receives the finished set.
        if (s.crossRef && s_crossRefValues)
            s_crossRefValues(s.crossRef, v.crossReference, v.crossReferenceOptions);
        m_result = static_cast<int>(prjopt::Apply(v, s.support, *m_manager, host));
        applied = true;
        return true;
    };
    // This handler does not skip the event, so the dialog's own OK handling never runs and the
    // sheet closes only through EndModal here, after a successful apply. Cancel has no handler of
    // its own and keeps the default behaviour.
    sheet.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            if (apply())
                sheet.EndModal(wxID_OK);
        },
        wxID_OK);
    sheet.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            // Apply normally leaves the sheet open for more edits. With a reload pending it closes
            // the sheet, since the project behind the pages is about to be replaced.
            if (apply() && reloadPending)
                sheet.EndModal(wxID_OK);
        },
        wxID_APPLY);
    int answer = wxID_CANCEL;
    if (m_run) {
        sheet.Show();
        answer = m_run(sheet);
        // The hook's OK takes the same path as the button, including the name check; if that
        // fails, the answer becomes Cancel, because no user is there to correct the name.
        if (answer == wxID_OK && !apply())
            answer = wxID_CANCEL;
        sheet.Hide();
    } else {
        answer = sheet.ShowModal();
    }
    sheet.Hide();
    // Runs after the sheet is hidden and as the last step that may touch the project; the return
    // below reads only local variables. Without a callback the pending reload is dropped here.
    if (reloadPending && m_reload)
        m_reload();
    // An Apply followed by Cancel still answers kDlgOk: answer is wxID_CANCEL but applied is true,
    // and the caller must learn that values were stored.
    return answer == wxID_OK || applied ? kDlgOk : kDlgCancel;
}
