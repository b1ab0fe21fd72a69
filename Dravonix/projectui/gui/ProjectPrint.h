#pragma once
// Printing the whole project as one job: every POU with the printer of its language (IL and ST with the text
// printer, FBD, LD, LD2 and SFC with the graphic printers, an SFC chart followed by its action and transition code),
// then the global variables, all pages on the common page frame. CPrjPrintManager lays the job out on a drawing
// context (a page list over the printers) and prints page by page, so that wx's printout, its preview and the
// tests' PDF all print the same pages. CPrintingDialog shows which POU and page are printing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/print.h>

#include "Dravonix/text/model/ILPrintManager.h"

class CFBDPrintManager;
class CLDPrintManager;
class CLD2PrintManager;
class CSFCPrintManager;
class CPlcObjList;
class CPlcProgram;
class CPrjManager;
class wxStaticText;
class wxWindow;
class wxMenu;
class wxFrame;

// The printer of variable tables: the text printer without line numbers, version "1.00", today's date as
// dd/mm/yyyy.
class CVARPrintManager : public CILPrintManager {
public:
    CVARPrintManager();
    int CountPages(qe::CDC& dc) override;
};

// The progress of a project print job (modeless): "Printing POU" name "of project" project, and the page.
class CPrintingDialog : public wxDialog {
public:
    CPrintingDialog(wxWindow* parent, const wxString& project);
    void SetObject(const wxString& name);
    void SetPage(int page, int pages);

private:
    wxStaticText* m_object = nullptr;
    wxStaticText* m_page = nullptr;
};

class CPrjPrintManager {
public:
    // One page of the job: the printer that prints it, the object it belongs to and its index there.
    struct PageEntry {
        int kind = 0; // 0 text, 1 FBD, 2 LD, 4 SFC, 5 LD2, 100 variables
        CPlcProgram* pou = nullptr;
        int page = 0;
        int pages = 0;
    };

    CPrjPrintManager();
    virtual ~CPrjPrintManager();
    void SetProject(CPrjManager* project) { m_project = project; }
    CPrjManager* GetProject() const { return m_project; }

    // ---- the job on a drawing context
    // Lays the whole project out on the context; answers the page count (0 without a project).
    int Prepare(qe::CDC& dc);
    // Prints page index (zero-based) of the last Prepare; each object is laid out again on `measure` (the
    // context Prepare had) when given, else on the printing context.
    void PrintJobPage(qe::CDC& dc, int index, qe::CDC* measure = nullptr);
    const std::vector<PageEntry>& JobPages() const { return m_entries; }
    // Told the object and page before each page prints.
    std::function<void(const std::wstring& object, int page, int pages)> m_progress;

    // ---- the commands
    // Print dialog, progress dialog, the job on the chosen printer. False when cancelled or nothing printed.
    bool Print(wxWindow* parent);
    void Preview(wxWindow* parent);
    // The print options sheet.
    bool Config(wxWindow* parent);

    // The POUs of the project in the order they print (programs, function blocks, functions, methods of the
    // project itself).
    std::vector<CPlcProgram*> ProjectPOUs() const;
    // The header lines of the job.
    const std::wstring& ReleaseLine() const { return m_release; }

private:
    // Sets the language's printer up for the POU (declarations, description or "ENCRYPTED CODE", body, pages,
    // frame texts); answers its page count, 0 for a language that does not print.
    int LoadObject(qe::CDC& dc, int kind, CPlcProgram* pou);
    int LoadGlobals(qe::CDC& dc);
    void AddList(qe::CDC& dc, const CPlcObjList& list);
    void AddPou(qe::CDC& dc, CPlcProgram* pou);
    CPrintManager* PrinterOf(int kind);
    static int KindOf(const CPlcProgram& pou);

    CPrjManager* m_project = nullptr;
    std::unique_ptr<CILPrintManager> m_text;
    std::unique_ptr<CFBDPrintManager> m_fbd;
    std::unique_ptr<CLDPrintManager> m_ld;
    std::unique_ptr<CLD2PrintManager> m_ld2;
    std::unique_ptr<CSFCPrintManager> m_sfc;
    std::unique_ptr<CVARPrintManager> m_vars;
    std::wstring m_release, m_author, m_note;
    std::vector<PageEntry> m_entries;
    // The nested code of the charts printed (copies kept for the job).
    std::vector<std::unique_ptr<CPlcObjList>> m_nested;
    const PageEntry* m_loaded = nullptr;
};

// The job as a wx printout.
class CProjectPrintout : public wxPrintout {
public:
    CProjectPrintout(CPrjPrintManager& manager, const wxString& title);
    void OnPreparePrinting() override;
    bool HasPage(int page) override { return page >= 1 && page <= m_pages; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override;
    bool OnPrintPage(int page) override;
    int Pages() const { return m_pages; }

private:
    CPrjPrintManager& m_manager;
    int m_pages = 0;
    std::unique_ptr<qe::CDC> m_measure; // the context the job was laid out on
};

// The print options sheet "Print option": General (Print setup; Page setup disabled), Cover page,
// Header/Footer, POU, Params. It keeps no settings.
class CPMPSPrintOption {
public:
    static int Run(wxWindow* parent);
};

// File > "Project printing": Print project, preview and print options, on the frame's project.
void AppendProjectPrintMenu(wxFrame& frame, wxMenu& file, std::function<CPrjManager*()> project);
inline constexpr int kCmdPrintProject = 33480, kCmdPrintProjectPreview = 33481, kCmdPrintOptions = 33482;
