#pragma once
// Printing of the graphic editors' bodies: a wxPrintout over a graphic printer (CFBDPrintManager and its kinds)
// that lends it the document's engine, and the document's Print (57607) and Print Preview (57609) commands.
#include <functional>
#include <memory>

#include <wx/print.h>

class CFBDPrintManager;
class CGraphManager;
class wxDocument;
class wxEvtHandler;

class CGraphPrintout : public wxPrintout {
public:
    CGraphPrintout(std::shared_ptr<CFBDPrintManager> printer, const wxString& title);
    void OnPreparePrinting() override;
    bool HasPage(int page) override { return page >= 1 && page <= m_pages; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override;
    bool OnPrintPage(int page) override;
    int Pages() const { return m_pages; }

private:
    std::shared_ptr<CFBDPrintManager> m_printer;
    int m_pages = 0;
};

// A printer (the LD one for a ladder engine) lent the engine, with the POU's texts and the project's names.
std::shared_ptr<CFBDPrintManager> MakeGraphPrinter(wxDocument& document, CGraphManager& engine);
// The document answers Print and Print Preview with its engine's printer.
void BindGraphPrinting(wxDocument& document, std::function<CGraphManager*()> engine);
