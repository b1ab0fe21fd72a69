/*
 * Prints and previews listings by letting a shared print manager lay out its pages in fixed units,
 * whatever the output device. Both commands first copy the session's margins into the manager.
 * Then wx calls OnPreparePrinting, which counts the pages on a measuring context, and OnPrintPage,
 * which draws one page on the real context scaled to the paper. The count has to come first, since
 * HasPage and GetPageInfo rely on it.
 */
#include "text/gui/ListingPrintout.h"

#include <wx/dcmemory.h>
#include <wx/printdlg.h>

#include "QeLogging/AltTrace.h"
#include "os/gui/WxPrintDC.h"
#include "text/model/ILPrintManager.h"

namespace {
// The page of a printout in layout units; A4 portrait when its context does not know its paper.
qe::DeviceCaps LayoutPage(wxPrintout& printout)
{
    int widthMm = 0, heightMm = 0;
    printout.GetPageSizeMM(&widthMm, &heightMm);
    if (widthMm <= 0 || heightMm <= 0) {
        // A context that does not know its paper (none in the toolkit's printers): A4 portrait.
        widthMm = 210;
        heightMm = 297;
    }
    qe::DeviceCaps page;
    page.logPixelsX = page.logPixelsY = kPrintLayoutDpi;
    // The whole sheet counts as printable. Adding 0.5 rounds to the nearest unit: at 600 to the
    // inch, 210 mm is 4960.6 and gives 4961, 297 mm gives 7016.
    page.horzRes = page.physicalWidth = int(widthMm * kPrintLayoutDpi / 25.4 + 0.5);
    page.vertRes = page.physicalHeight = int(heightMm * kPrintLayoutDpi / 25.4 + 0.5);
    return page;
}

// A screen context of one pixel that measures in layout units (its fonts are made at the layout's resolution).
struct MeasureBitmap {
    // Must be declared before memory, which is constructed from it.
    wxBitmap bitmap{1, 1};
    wxMemoryDC memory{bitmap};
};
// MeasureBitmap has to be the first base, so that memory exists before CWxPrintDC receives it and
// is destroyed after it.
class CMeasureDC : private MeasureBitmap, public qe::CWxPrintDC {
public:
    explicit CMeasureDC(const qe::DeviceCaps& page) : qe::CWxPrintDC(memory, page) {}
};
} // namespace

std::unique_ptr<qe::CWxPrintDC> MapPrintLayout(wxPrintout& printout)
{
    wxDC* dc = printout.GetDC();
    if (!dc)
        return nullptr;
    const qe::DeviceCaps page = LayoutPage(printout);
    // Scales the context so that one layout page covers the paper; this must precede any drawing.
    printout.FitThisSizeToPaper(wxSize(page.horzRes, page.vertRes));
    return std::make_unique<qe::CWxPrintDC>(*dc, page);
}

std::unique_ptr<qe::CDC> MeasurePrintLayout(wxPrintout& printout)
{
    return std::make_unique<CMeasureDC>(LayoutPage(printout));
}

CListingPrintout::CListingPrintout(std::shared_ptr<CILPrintManager> printer, const wxString& title)
    : wxPrintout(title), m_printer(std::move(printer))
{
}

void CListingPrintout::OnPreparePrinting()
{
    m_pages = m_printer->CountPages(*MeasurePrintLayout(*this));
    TracePreviewPages(*this, m_pages);
}

void CListingPrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to)
{
    *minPage = *from = 1;
    *maxPage = *to = m_pages;
}

bool CListingPrintout::OnPrintPage(int page)
{
    if (!HasPage(page))
        return false;
    const auto context = MapPrintLayout(*this);
    if (!context)
        return false;
    // wx counts pages from 1, the manager from 0: page 1 is passed as 0.
    m_printer->PrintPage(*context, page - 1);
    return true;
}

wxPageSetupDialogData& ListingPageSetup()
{
    // Built on first use and shared from then on. The margins are millimetres: left 20, top 15,
    // right 15, bottom 15.
    static wxPageSetupDialogData data = [] {
        wxPageSetupDialogData d;
        d.SetMarginTopLeft(wxPoint(20, 15));
        d.SetMarginBottomRight(wxPoint(15, 15));
        return d;
    }();
    return data;
}

void ApplyPageSetup(CPrintManager& printer)
{
    const wxPageSetupDialogData& data = ListingPageSetup();
    printer.SetMargins(data.GetMarginTopLeft().x, data.GetMarginTopLeft().y, data.GetMarginBottomRight().x,
                       data.GetMarginBottomRight().y);
}

bool PrintListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title)
{
    // Margins move the page breaks, so they are set before Print has the pages counted.
    ApplyPageSetup(*printer);
    wxPrintDialogData data(ListingPageSetup().GetPrintData());
    wxPrinter wxprinter(&data);
    CListingPrintout printout(printer, title);
    const bool done = wxprinter.Print(parent, &printout, true);
    // Print returns false for a cancelled dialog as well as for an error; the session's settings
    // then stay as they were.
    if (done) {
        ListingPageSetup().SetPrintData(wxprinter.GetPrintDialogData().GetPrintData());
        AltTraceInN(2, L"Printed %ls: %d pages", title.ToStdWstring(), printout.Pages());
    }
    return done;
}

bool ShowPrintPreview(wxPrintPreview* preview, wxWindow* parent, const wxString& title, const wxString& name)
{
    if (!preview->IsOk()) {
        // The frame created below takes over the preview; on this path there is none, so it is
        // deleted here.
        delete preview;
        return false;
    }
    // Tall enough for a whole A4 page at the preview's first zoom on a screen of 1024 lines.
    auto* frame = new wxPreviewFrame(preview, parent ? wxGetTopLevelParent(parent) : nullptr,
                                     title + " - Print Preview", wxDefaultPosition, wxSize(800, 900));
    frame->SetName(name);
    frame->Initialize();
    frame->Show();
    return true;
}

void TracePreviewPages(const wxPrintout& printout, int pages)
{
    if (printout.IsPreview())
        AltTraceInN(2, L"Print preview of %ls: %d pages", printout.GetTitle().ToStdWstring(), pages);
}

void PreviewListing(wxWindow* parent, const std::shared_ptr<CILPrintManager>& printer, const wxString& title)
{
    ApplyPageSetup(*printer);
    wxPrintDialogData data(ListingPageSetup().GetPrintData());
    // The first printout is for the screen, the second for printing from the preview frame. Each
    // holds a share of the printer, which keeps it alive after this function returns.
    ShowPrintPreview(new wxPrintPreview(new CListingPrintout(printer, title), new CListingPrintout(printer, title), &data),
                     parent, title, "printPreview");
}

void RunPageSetup(wxWindow* parent)
{
    // GTK's page setup is transient for the parent's own widget: a top-level window, never the editor inside it.
    wxPageSetupDialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, &ListingPageSetup());
    // Cancel leaves the session's paper and margins unchanged.
    if (dialog.ShowModal() == wxID_OK)
        ListingPageSetup() = dialog.GetPageSetupDialogData();
}
