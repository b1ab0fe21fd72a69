/*
 * Prints a whole project as one job by building a flat list of pages and then printing them by
 * index. Prepare walks the POUs and the global variables, loads each into the printer of its kind
 * to learn its page count, and appends one entry per page. PrintJobPage looks an entry up, loads
 * its object again unless it is the one already loaded, and prints. A printer is shared by the
 * objects of its kind and holds one at a time, so Prepare has to come first and the load state has
 * to be tracked. CProjectPrintout drives both steps for wx, while the printer settings live for
 * the session and are shared by printing, preview and the options sheet.
 */
#include "Dravonix/projectui/gui/ProjectPrint.h"

#include <algorithm>
#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/printdlg.h>
#include <wx/propdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/app.h>
#include <wx/bookctrl.h>

#include "Dravonix/languages/GraphPrint.h"
#include "Dravonix/languages/sfc/SFCPrintManager.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "os/gui/WxPrintDC.h"
#include "text/gui/ListingPrintout.h"

namespace {
// Lies outside the values KindOf returns (-1 to 5), so an entry for the variable table cannot be
// mistaken for a POU.
constexpr int kVariables = 100;
constexpr std::uint32_t kMaskPous = 0x200C8;

std::wstring Today()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    wchar_t text[32] = {};
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 2 and tm_year 100 print as month 03
    // and year 2000.
    std::swprintf(text, 32, L"%02d/%02d/%d", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900);
    return text;
}
} // namespace

// ---- CVARPrintManager

CVARPrintManager::CVARPrintManager()
{
    SetVersionText(L"1.00");
    SetDateText(Today());
    m_decorate = true;
    m_flag3 = true;
    SetLineNumbering(false);
}

// The texts are cleared before the base class counts. Both Prepare and PrintJobPage get here
// through LoadGlobals, so the two layouts start from the same state.
int CVARPrintManager::CountPages(qe::CDC& dc)
{
    // A variable table has no declarations or description of its own.
    SetDeclarations(L"");
    SetDescription(L"");
    return CILPrintManager::CountPages(dc);
}

// ---- CPrintingDialog

CPrintingDialog::CPrintingDialog(wxWindow* parent, const wxString& project)
    : wxDialog(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Printing"))
{
    SetName("printingDialog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Printing POU"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
    // With wxST_NO_AUTORESIZE the label keeps its width when SetLabel changes the text, so names
    // of different length stay centred and the dialog needs no new layout.
    m_object = new wxStaticText(this, 513, "", wxDefaultPosition, wxSize(260, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    sizer->Add(m_object, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    sizer->Add(new wxStaticText(this, wxID_ANY, "of project"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
    sizer->Add(new wxStaticText(this, 515, project, wxDefaultPosition, wxSize(260, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE),
               0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    m_page = new wxStaticText(this, 517, "", wxDefaultPosition, wxSize(260, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    sizer->Add(m_page, 0, wxALL | wxEXPAND, 12);
    // A job runs to its end; Cancel closes the progress window only.
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // The event is not skipped, so wxDialog's own cancel handling does not run. The hidden window
    // stays alive, because Print still holds it and goes on updating it for later pages.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    sizer->Add(cancel, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void CPrintingDialog::SetObject(const wxString& name)
{
    m_object->SetLabel(name);
}

void CPrintingDialog::SetPage(int page, int pages)
{
    m_page->SetLabel(wxString::Format("Page:%d of %d", page, pages));
    // Repaints at once instead of waiting for the event loop, which the running job may keep from
    // getting to the paint event.
    Update();
}

// ---- CPrjPrintManager

CPrjPrintManager::CPrjPrintManager()
    : m_text(std::make_unique<CILPrintManager>()), m_fbd(std::make_unique<CFBDPrintManager>()),
      m_ld(std::make_unique<CLDPrintManager>()), m_ld2(std::make_unique<CLD2PrintManager>()), m_sfc(std::make_unique<CSFCPrintManager>()),
      m_vars(std::make_unique<CVARPrintManager>())
{
}

// Defined here because the header only forward-declares most of the printer classes, and
// unique_ptr needs the complete types to delete them.
CPrjPrintManager::~CPrjPrintManager() = default;

// Maps a POU's language to the kind number stored in the page entries. IL and ST share kind 0, and
// 3 is not used. AddPou drops a POU whose kind is negative.
int CPrjPrintManager::KindOf(const CPlcProgram& pou)
{
    switch (pou.GetLanguage()) {
    case TYSRC_IL:
    case TYSRC_ST: return 0;
    case TYSRC_FBD: return 1;
    case TYSRC_LD: return 2;
    case TYSRC_SFC: return 4;
    case TYSRC_LD2: return 5;
    default: return -1; // embedded and external code have no body to print
    }
}

// The pointer is borrowed from the manager. A kind without a printer gives null, which LoadObject
// turns into 0 pages and PrintJobPage into no output.
CPrintManager* CPrjPrintManager::PrinterOf(int kind)
{
    switch (kind) {
    case 0: return m_text.get();
    case 1: return m_fbd.get();
    case 2: return m_ld.get();
    case 4: return m_sfc.get();
    case 5: return m_ld2.get();
    case kVariables: return m_vars.get();
    default: return nullptr;
    }
}

std::vector<CPlcProgram*> CPrjPrintManager::ProjectPOUs() const
{
    std::vector<CPlcProgram*> pous;
    if (!m_project)
        return pous;
    CPrjSymbols symbols(m_project);
    symbols.SetFiltObjType(kMaskPous);
    symbols.SetFiltSymLoc(SYMLOC_PROJECT);
    // The list is freed on return while the POU pointers go on into the page entries, so the
    // objects must belong to the project and not to this list.
    std::unique_ptr<CPlcObjList> list(symbols.Query(L"*", L"Print POUs"));
    if (!list)
        return pous;
    for (CPlcObject* object : *list)
        if (auto* pou = dynamic_cast<CPlcProgram*>(object))
            pous.push_back(pou);
    return pous;
}

// Runs once per POU while the page list is built and again when its pages print, so both runs must
// feed the printer the same input or the page counts would no longer match. m_project must be set.
// The declarations, description and source go in before CountPages, which lays them out.
int CPrjPrintManager::LoadObject(qe::CDC& dc, int kind, CPlcProgram* pou)
{
    CPrintManager* printer = PrinterOf(kind);
    if (!printer || !pou)
        return 0;
    if (kind == 5) {
        // Structured ladder's call boxes take their pins from the project and the POU's instances.
        m_ld2->SetProject(m_project);
        m_ld2->SetProgram(pou);
    }
    // The cast picks out the printers derived from CFBDPrintManager. If the engine cannot be
    // created, the result is 0 pages and the POU gets no entries in the job.
    if (auto* graphic = dynamic_cast<CFBDPrintManager*>(printer)) {
        // A fresh engine of the printer's own for every graphic POU.
        if (!graphic->CreateEngine())
            return 0;
        graphic->SetReleaseLine(m_release);
        graphic->SetAuthorLine(m_author);
        graphic->SetNoteLine(m_note);
    }
    CVarsString declarations;
    declarations.SetPlcProgram(pou, true);
    printer->SetDeclarations(declarations.GetText());
    // An encoded POU still hands over its declarations and description, but its body is replaced
    // by an empty source. That call is needed, since the shared printer could otherwise keep the
    // source of the POU before it.
    if (pou->isEncoded()) {
        printer->SetDescription(pou->GetDescription() + L"\nENCRYPTED CODE\n");
        printer->SetSource(L"");
    } else {
        printer->SetDescription(pou->GetDescription());
        printer->SetSource(pou->GetSourceText());
    }
    const int pages = printer->CountPages(dc);
    printer->SetDocInfo(&m_project->GetWorkspace().GetUsrDef(), m_project->GetWorkspace().GetPrjName(), pou->TypeName(),
                        pou->GetName());
    // The text printer gets the three header lines here, as the graphic branch above does not
    // cover it.
    if (kind == 0) {
        m_text->SetReleaseLine(m_release);
        m_text->SetAuthorLine(m_author);
        m_text->SetNoteLine(m_note);
    }
    return pages;
}

int CPrjPrintManager::LoadGlobals(qe::CDC& dc)
{
    // Without global variables the answer is 0, so Prepare adds no entries and the job ends with
    // the last POU.
    const std::wstring text = m_project->GetGlobalVarsString();
    if (text.empty())
        return 0;
    m_vars->SetSource(text);
    const int pages = m_vars->CountPages(dc);
    m_vars->SetDocInfo(&m_project->GetWorkspace().GetUsrDef(), m_project->GetWorkspace().GetPrjName(), L"Variables",
                       L"");
    return pages;
}

// Loads the POU to count its pages and adds one entry for each. A POU of 3 pages gives entries
// with page 0, 1 and 2, all with pages 3. For a chart it then recurses through AddList, so nested
// code lands directly behind the chart that uses it.
void CPrjPrintManager::AddPou(qe::CDC& dc, CPlcProgram* pou)
{
    const int kind = KindOf(*pou);
    if (kind < 0)
        return;
    const int pages = LoadObject(dc, kind, pou);
    for (int page = 0; page < pages; ++page)
        m_entries.push_back({kind, pou, page, pages});
    if (kind == 4) {
        // The chart's action and transition code follows it.
        std::vector<std::unique_ptr<CPlcObjList>> lists;
        // Both lists are copied before either is walked. An action or transition that is itself a
        // chart would load m_sfc again, and the lists it hands out would then no longer be those
        // of this chart.
        for (const CPlcObjList* list : {m_sfc->GetActions(), m_sfc->GetTransitions()})
            if (list) {
                auto copy = std::make_unique<CPlcObjList>();
                copy->CopyIn(*list);
                lists.push_back(std::move(copy));
            }
        for (auto& list : lists) {
            // Recursion may append to m_nested and move its elements, but each list sits on the
            // heap behind its unique_ptr, so the reference given to AddList stays valid. The
            // copies are kept until the next Prepare.
            m_nested.push_back(std::move(list));
            AddList(dc, *m_nested.back());
        }
    }
}

void CPrjPrintManager::AddList(qe::CDC& dc, const CPlcObjList& list)
{
    for (CPlcObject* object : list)
        if (auto* pou = dynamic_cast<CPlcProgram*>(object))
            AddPou(dc, pou);
}

int CPrjPrintManager::Prepare(qe::CDC& dc)
{
    m_entries.clear();
    m_nested.clear();
    // m_loaded points into m_entries, so it must be reset whenever that list is cleared. The reset
    // also forces a load for the first page printed, as counting leaves each printer holding the
    // last object it counted.
    m_loaded = nullptr;
    if (!m_project)
        return 0;
    // The session's page setup (paper margins) holds for every printer of the job.
    for (CPrintManager* printer : {static_cast<CPrintManager*>(m_text.get()), static_cast<CPrintManager*>(m_fbd.get()),
                                   static_cast<CPrintManager*>(m_ld.get()), static_cast<CPrintManager*>(m_ld2.get()),
                                   static_cast<CPrintManager*>(m_sfc.get()), static_cast<CPrintManager*>(m_vars.get())})
        ApplyPageSetup(*printer);
    CWorkspaceFileSystem& workspace = m_project->GetWorkspace();
    // These lines have to be built before the POUs are walked, since LoadObject passes them to the
    // printers.
    m_release = L"Release : " + workspace.GetRelease();
    m_author = L"Author : " + workspace.GetAuthor();
    m_note = L"Note : " + workspace.GetNote();
    for (CPlcProgram* pou : ProjectPOUs())
        AddPou(dc, pou);
    const int globals = LoadGlobals(dc);
    for (int page = 0; page < globals; ++page)
        m_entries.push_back({kVariables, nullptr, page, globals});
    // Two POUs of 2 and 3 pages and one page of variables give 6, with indexes 0 to 5 for
    // PrintJobPage.
    return int(m_entries.size());
}

void CPrjPrintManager::PrintJobPage(qe::CDC& dc, int index, qe::CDC* measure)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    const PageEntry& entry = m_entries[std::size_t(index)];
    // Pages print in order: an object is set up again when its first page comes (the printers keep one object).
    const bool same = m_loaded && m_loaded->kind == entry.kind && m_loaded->pou == entry.pou;
    // Take two ST POUs, A with 2 pages and B with 1. After Prepare the text printer holds B, so
    // index 0 loads A, index 1 reuses it and index 2 loads B. Jumping back to index 0, as a
    // preview can, loads A again.
    if (!same) {
        qe::CDC& layout = measure ? *measure : dc;
        if (entry.kind == kVariables)
            LoadGlobals(layout);
        else
            LoadObject(layout, entry.kind, entry.pou);
        // The pointer stays good because m_entries does not change between one Prepare and the
        // next.
        m_loaded = &entry;
    }
    // The callback is empty unless Print has set it, so a preview reports nothing. Entries count
    // pages from 0, the callback from 1.
    if (m_progress)
        m_progress(entry.pou ? entry.pou->GetName() : std::wstring(L"Variables"), entry.page + 1, entry.pages);
    if (CPrintManager* printer = PrinterOf(entry.kind))
        printer->PrintPage(dc, entry.page);
}

// ---- the printout

CProjectPrintout::CProjectPrintout(CPrjPrintManager& manager, const wxString& title)
    : wxPrintout(title), m_manager(manager)
{
}

// wx calls this before it asks for the page range, so m_pages is known by then. The measuring
// context is kept in a member because OnPrintPage needs it for as long as pages are printed.
void CProjectPrintout::OnPreparePrinting()
{
    m_measure = MeasurePrintLayout(*this);
    m_pages = m_manager.Prepare(*m_measure);
    TracePreviewPages(*this, std::max(1, m_pages));
}

// An empty job still reports the range 1 to 1, as wx expects at least one page, but HasPage(1) is
// then false and nothing is drawn.
void CProjectPrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to)
{
    *minPage = *from = 1;
    *maxPage = *to = std::max(1, m_pages);
}

bool CProjectPrintout::OnPrintPage(int page)
{
    // wx numbers pages from 1 and the job from 0, hence page - 1 below. Returning false makes wx
    // stop the job.
    if (!HasPage(page))
        return false;
    const auto context = MapPrintLayout(*this);
    if (!context)
        return false;
    // Each object is laid out again as it was for the page list: on the measuring context.
    m_manager.PrintJobPage(*context, page - 1, m_measure.get());
    return true;
}

namespace {
wxPrintData& SessionPrintData()
{
    // Built on first use, so wx is already running by then. Callers get a reference and assign
    // through it, and the settings last until the program ends.
    static wxPrintData data = [] {
        wxPrintData d;
        d.SetPaperId(wxPAPER_A4);
        return d;
    }();
    return data;
}
} // namespace

bool CPrjPrintManager::Print(wxWindow* parent)
{
    if (!m_project)
        return false;
    const wxString project = m_project->GetWorkspace().GetPrjName();
    wxPrintDialogData data(SessionPrintData());
    data.EnablePageNumbers(false);
    data.EnableSelection(false);
    data.EnablePrintToFile(true);
    data.SetAllPages(true);
    wxPrinter printer(&data);
    std::unique_ptr<CPrintingDialog> progress;
    // The dialog is created with the first page, so it does not appear if the user cancels the
    // print dialog. The lambda captures locals of this method by reference and must not outlive
    // it.
    m_progress = [&](const std::wstring& object, int page, int pages) {
        if (!progress) {
            progress = std::make_unique<CPrintingDialog>(parent, project);
            progress->Show();
        }
        progress->SetObject(object);
        progress->SetPage(page, pages);
    };
    CProjectPrintout printout(*this, project);
    // Keeps the user from starting another command in the parent window while the job is using the
    // shared printers and page list.
    if (parent)
        parent->Disable();
    // The last argument makes wx show its print dialog first. Print returns after the last page, a
    // cancel or an error.
    const bool done = printer.Print(parent, &printout, true);
    if (parent)
        parent->Enable();
    // Must be cleared before returning, as the callback refers to locals of this call and a later
    // preview would run it.
    m_progress = nullptr;
    // A top-level wx window is deleted later by wx itself after Destroy, so the unique_ptr has to
    // give it up or it would be deleted twice.
    if (progress)
        progress->Destroy(), progress.release();
    // The chosen settings are remembered only after a job that went through. A cancelled job shows
    // no message, since the box is limited to wxPRINTER_ERROR.
    if (done) {
        SessionPrintData() = printer.GetPrintDialogData().GetPrintData();
        AltTraceInN(2, L"Printed %ls: %d pages", project.ToStdWstring(), printout.Pages());
    } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        wxMessageBox("Unable to print the project.", wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                     wxOK | wxICON_ERROR, parent);
    return done;
}

void CPrjPrintManager::Preview(wxWindow* parent)
{
    if (!m_project)
        return;
    const wxString project = m_project->GetWorkspace().GetPrjName();
    wxPrintDialogData data(SessionPrintData());
    // The preview owns both printouts, one for the screen and one for printing from the preview.
    // Both refer to this manager and share its page list, so the manager must outlive the preview
    // window.
    ShowPrintPreview(new wxPrintPreview(new CProjectPrintout(*this, project), new CProjectPrintout(*this, project), &data),
                     parent, project, "projectPrintPreview");
}

bool CPrjPrintManager::Config(wxWindow* parent)
{
    // The sheet's result is not passed on: the answer is true whether it was closed with OK or
    // Cancel.
    CPMPSPrintOption::Run(parent);
    return true;
}

// ---- the print options sheet

int CPMPSPrintOption::Run(wxWindow* parent)
{
    // The sheet lives on the stack and is run modally, so the button handler below can hold a
    // reference to it. The panels and controls made with new are its children and go with it.
    wxPropertySheetDialog sheet;
    sheet.Create(parent, wxID_ANY, "Print option");
    sheet.SetName("printOptions");
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    // General: printer setup; page setup is not offered here.
    auto* general = new wxPanel(book);
    auto* gs = new wxBoxSizer(wxVERTICAL);
    auto* setup = new wxButton(general, 531, "Print setup");
    setup->Bind(wxEVT_BUTTON, [&sheet](wxCommandEvent&) {
        wxPageSetupDialogData data(SessionPrintData());
        wxPageSetupDialog dialog(&sheet, &data);
        // OK in the setup dialog takes effect at once for later prints and previews. Cancelling
        // the options sheet afterwards does not undo it.
        if (dialog.ShowModal() == wxID_OK)
            SessionPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
    });
    auto* page = new wxButton(general, 533, "Page setup");
    page->Disable();
    gs->Add(setup, 0, wxALL, 8);
    gs->Add(page, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    general->SetSizer(gs);
    book->AddPage(general, "General", true);
    for (const char* caption : {"Cover page", "Header/Footer", "POU"})
        book->AddPage(new wxPanel(book), caption);
    // Params: lists and buttons without behaviour, the database field combo.
    auto* params = new wxPanel(book);
    // Three columns with gaps of 4 and 6: list, buttons, list. The spacer fills the middle cell of
    // the caption row so that each caption stands above its list.
    auto* ps = new wxFlexGridSizer(3, 4, 6);
    ps->Add(new wxStaticText(params, wxID_ANY, "Available columns"));
    ps->AddSpacer(1);
    ps->Add(new wxStaticText(params, wxID_ANY, "Selected columns"));
    ps->Add(new wxListBox(params, 524, wxDefaultPosition, wxSize(160, 140)), 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(params, 528, ">>", wxDefaultPosition, wxSize(48, -1)), 0, wxBOTTOM, 6);
    buttons->Add(new wxButton(params, 530, "<<", wxDefaultPosition, wxSize(48, -1)));
    ps->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    ps->Add(new wxListBox(params, 526, wxDefaultPosition, wxSize(160, 140)), 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(params, wxID_ANY, "Database field selection"), 0, wxLEFT | wxTOP, 8);
    auto* fields = new wxChoice(params, 540);
    for (const char* item : {"Parameters", "Read only parameters", "System parameters", "System variables", "Enums",
                             "Alarms", "Menus", "Expressions"})
        fields->Append(item);
    fields->SetSelection(0);
    outer->Add(fields, 0, wxALL | wxEXPAND, 8);
    outer->Add(ps, 1, wxALL | wxEXPAND, 8);
    params->SetSizer(outer);
    book->AddPage(params, "Params");
    sheet.CreateButtons(wxOK | wxCANCEL);
    sheet.LayoutDialog();
    return sheet.ShowModal();
}

// ---- the menu

void AppendProjectPrintMenu(wxFrame& frame, wxMenu& file, std::function<CPrjManager*()> project)
{
    auto* menu = new wxMenu;
    menu->Append(kCmdPrintProject, "&Print project...", "Print every POU and the global variables of the project");
    menu->Append(kCmdPrintProjectPreview, "Print pre&view", "Show the project's pages as they will be printed");
    menu->Append(kCmdPrintOptions, "Print &options...", "Printer setup and print options");
    file.AppendSubMenu(menu, "Project printin&g", "Print the whole project");
    // One manager serves all three commands. The handlers hold it by shared_ptr, so it lives as
    // long as they stay bound to the frame.
    auto manager = std::make_shared<CPrjPrintManager>();
    frame.Bind(wxEVT_MENU, [&frame, manager, project](wxCommandEvent&) {
        // The project is asked for at each command, not when the menu is built, so the one current
        // at that moment is printed. A null project makes Print return false without a dialog.
        manager->SetProject(project());
        manager->Print(&frame);
    }, kCmdPrintProject);
    frame.Bind(wxEVT_MENU, [&frame, manager, project](wxCommandEvent&) {
        manager->SetProject(project());
        manager->Preview(&frame);
    }, kCmdPrintProjectPreview);
    frame.Bind(wxEVT_MENU, [&frame, manager](wxCommandEvent&) { manager->Config(&frame); }, kCmdPrintOptions);
    // Printing and preview are enabled only while a project is open. The options command needs no
    // project and is left out.
    for (int id : {kCmdPrintProject, kCmdPrintProjectPreview})
        frame.Bind(wxEVT_UPDATE_UI, [project](wxUpdateUIEvent& e) {
            CPrjManager* prj = project();
            e.Enable(prj && prj->IsOpen());
        }, id);
}
