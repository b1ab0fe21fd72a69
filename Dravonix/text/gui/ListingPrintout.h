#pragma once
// Printing of the text views: a wxPrintout that lets a listing printer (CILPrintManager) count and draw its pages
// on qe::CWxPrintDC, and the three commands of a view: Print (57607), Print Preview (57609) and Page Setup
// (57606, wx's dialog; its margins are the printers' margins for the rest of the session).
#include <memory>

#include <wx/print.h>

class CILPrintManager;
class CPrintManager;
class wxWindow;
namespace qe {
class CDC;
class CWxPrintDC;
}

// The page every printout of the IDE lays out and prints: the paper in units of kPrintLayoutDpi to the inch,
// mapped onto the printout's context (a printer, a PostScript or PDF file, the preview's picture) by the
// context's scale. The printers' page geometry, fonts and page breaks are then the same whatever prints, so the
// preview shows the pages as they print, at the listing's own font size.
inline constexpr int kPrintLayoutDpi = 600;
// Maps the printout's context onto its paper; call at the start of OnPrintPage. The drawing context on it, null
// without a context.
std::unique_ptr<qe::CWxPrintDC> MapPrintLayout(wxPrintout& printout);
// A context of the page's size and resolution that measures text for the page breaks (OnPreparePrinting): the
// same for the preview's small picture and the printer, so both break the pages alike.
std::unique_ptr<qe::CDC> MeasurePrintLayout(wxPrintout& printout);

inline constexpr int ID_FILE_PRINT = 57607, ID_FILE_PRINT_PREVIEW = 57609, ID_FILE_PRINT_SETUP = 57606;

class CListingPrintout : public wxPrintout {
public:
    CListingPrintout(std::shared_ptr<CILPrintManager> printer, const wxString& title);
    void OnPreparePrinting() override;
    bool HasPage(int page) override { return page >= 1 && page <= m_pages; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override;
    bool OnPrintPage(int page) override;
    int Pages() const { return m_pages; }

private:
    std::shared_ptr<CILPrintManager> m_printer;
    int m_pages = 1;
};

// The session's page setup (paper and margins) and print settings.
wxPageSetupDialogData& ListingPageSetup();
// The margins of the page setup into the printer (a listing's, a diagram's, the project job's).
void ApplyPageSetup(CPrintManager& printer);
// The preview frame over a preview made with two printouts (the window's name given for the tests), shown.
// False, with the preview deleted, when it could not be made.
bool ShowPrintPreview(wxPrintPreview* preview, wxWindow* parent, const wxString& title, const wxString& name);
// For a printout of a preview, at the end of its OnPreparePrinting: the trace (level 2) names the page count.
// (The preview counts the pages when it draws its first page, after its frame stands.)
void TracePreviewPages(const wxPrintout& printout, int pages);
bool PrintListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title);
void PreviewListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title);
void RunPageSetup(wxWindow* parent);
