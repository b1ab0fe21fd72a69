#include "text/gui/ListingPrintout.h"

#include <wx/printdlg.h>

#include "os/gui/WxPrintDC.h"
#include "text/model/ILPrintManager.h"

CListingPrintout::CListingPrintout(std::shared_ptr<CILPrintManager> printer, const wxString& title)
    : wxPrintout(title), m_printer(std::move(printer))
{
}

void CListingPrintout::OnPreparePrinting()
{
    if (wxDC* dc = GetDC()) {
        qe::CWxPrintDC context(*dc);
        m_pages = m_printer->CountPages(context);
    }
}

void CListingPrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to)
{
    *minPage = *from = 1;
    *maxPage = *to = m_pages;
}

bool CListingPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page))
        return false;
    // A preview draws on a screen context scaled to the paper: the printer's pixels are mapped onto it.
    if (IsPreview()) {
        int paperW = 0, paperH = 0;
        GetPageSizePixels(&paperW, &paperH);
        FitThisSizeToPaper(wxSize(paperW, paperH));
    }
    qe::CWxPrintDC context(*dc);
    m_printer->PrintPage(context, page - 1);
    return true;
}

wxPageSetupDialogData& ListingPageSetup()
{
    static wxPageSetupDialogData data = [] {
        wxPageSetupDialogData d;
        d.SetMarginTopLeft(wxPoint(20, 15));
        d.SetMarginBottomRight(wxPoint(15, 15));
        return d;
    }();
    return data;
}

void ApplyPageSetup(CILPrintManager& printer)
{
    const wxPageSetupDialogData& data = ListingPageSetup();
    printer.SetMargins(data.GetMarginTopLeft().x, data.GetMarginTopLeft().y, data.GetMarginBottomRight().x,
                       data.GetMarginBottomRight().y);
}

bool PrintListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title)
{
    ApplyPageSetup(*printer);
    wxPrintDialogData data(ListingPageSetup().GetPrintData());
    wxPrinter wxprinter(&data);
    CListingPrintout printout(printer, title);
    const bool done = wxprinter.Print(parent, &printout, true);
    if (done)
        ListingPageSetup().SetPrintData(wxprinter.GetPrintDialogData().GetPrintData());
    return done;
}

void PreviewListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title)
{
    ApplyPageSetup(*printer);
    wxPrintDialogData data(ListingPageSetup().GetPrintData());
    auto* preview = new wxPrintPreview(new CListingPrintout(printer, title), new CListingPrintout(printer, title), &data);
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(parent), title + " - Print Preview",
                                     wxDefaultPosition, wxSize(800, 900));
    frame->SetName("printPreview");
    frame->Initialize();
    frame->Show();
}

void RunPageSetup(wxWindow* parent)
{
    wxPageSetupDialog dialog(parent, &ListingPageSetup());
    if (dialog.ShowModal() == wxID_OK)
        ListingPageSetup() = dialog.GetPageSetupDialogData();
}
