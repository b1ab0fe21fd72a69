#pragma once
// Printing of the text views: a wxPrintout that lets a listing printer (CILPrintManager) count and draw its pages
// on qe::CWxPrintDC, and the three commands of a view: Print (57607), Print Preview (57609) and Page Setup
// (57606, wx's dialog; its margins are the printers' margins for the rest of the session).
#include <memory>

#include <wx/print.h>

class CILPrintManager;
class wxWindow;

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
// The margins of the page setup into the printer.
void ApplyPageSetup(CILPrintManager& printer);
bool PrintListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title);
void PreviewListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title);
void RunPageSetup(wxWindow* parent);
