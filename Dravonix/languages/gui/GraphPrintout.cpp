/*
 * Prints a graphic body through the wxWidgets print classes. The bound menu commands build a new
 * printer for the document's current engine each time, so that font, declarations and names are
 * those of the moment, and wrap it in a CGraphPrintout. The framework calls OnPreparePrinting
 * first; the page count found there decides what HasPage, GetPageInfo and OnPrintPage answer.
 */
#include "Dravonix/languages/gui/GraphPrintout.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/printdlg.h>

#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/languages/GraphPrint.h"
#include "Dravonix/languages/LD2Manager.h"
#include "Dravonix/languages/LDManager.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "Dravonix/languages/sfc/SFCPrintManager.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/text/gui/ListingPrintout.h"
#include "QeLogging/AltTrace.h"
#include "QeTranslator/PlcProgram.h"
#include "os/gui/WxPrintDC.h"

CGraphPrintout::CGraphPrintout(std::shared_ptr<CFBDPrintManager> printer, const wxString& title)
    : wxPrintout(title), m_printer(std::move(printer))
{
}

void CGraphPrintout::OnPreparePrinting()
{
    m_pages = m_printer->Paginate(*MeasurePrintLayout(*this));
    TracePreviewPages(*this, std::max(1, m_pages));
}

// A body of no pages still reports the range 1 to 1, while HasPage(1) answers false.
void CGraphPrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to)
{
    *minPage = *from = 1;
    *maxPage = *to = std::max(1, m_pages);
}

bool CGraphPrintout::OnPrintPage(int page)
{
    if (!HasPage(page))
        return false;
    const auto context = MapPrintLayout(*this);
    if (!context)
        return false;
    // The framework counts pages from 1 and the printer from 0: page 3 is index 2.
    m_printer->PrintPage(*context, page - 1);
    return true;
}

std::shared_ptr<CFBDPrintManager> MakeGraphPrinter(wxDocument& document, CGraphManager& engine)
{
    std::shared_ptr<CFBDPrintManager> printer;
    // The engine's class picks the printer; one that is neither of the ladder kinds nor SFC gets
    // the base printer.
    if (dynamic_cast<CLDManager*>(&engine))
        printer = std::make_shared<CLDPrintManager>();
    else if (dynamic_cast<CLD2Manager*>(&engine))
        printer = std::make_shared<CLD2PrintManager>();
    else if (dynamic_cast<CSFCManager*>(&engine))
        printer = std::make_shared<CSFCPrintManager>();
    else
        printer = std::make_shared<CFBDPrintManager>();
    // The engine goes in first, as TakeEngineFont takes no argument and reaches it through the
    // printer. It is lent as a raw pointer and must outlive the printing.
    printer->SetEngine(&engine);
    printer->TakeEngineFont();
    std::wstring listing, name;
    engine.GetProgramListing(listing);
    engine.GetProgramName(name);
    printer->SetDeclarations(listing);
    printer->SetDescription(name);
    std::wstring project, pouName, type;
    if (auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr)
        project = frame->GetPrjName();
    if (auto* pou = dynamic_cast<CPOUDocument*>(&document)) {
        if (CPlcObject* object = pou->GetPLCObject()) {
            pouName = object->GetName();
            type = object->TypeName();
        }
    }
    // Used without a PLC object, or when the object has no name.
    if (pouName.empty())
        pouName = document.GetUserReadableName().ToStdWstring();
    printer->SetDocInfo(nullptr, project, type, pouName);
    return printer;
}

void BindGraphPrinting(wxDocument& document, std::function<CGraphManager*()> engine)
{
    // The engine is asked for at each command, not captured, as it may be missing or replaced by
    // then. The document may be captured by reference because the handler is bound to the document
    // itself.
    auto command = [&document, engine](wxCommandEvent& event) {
        CGraphManager* current = engine();
        if (!current) {
            event.Skip();
            return;
        }
        auto printer = MakeGraphPrinter(document, *current);
        ApplyPageSetup(*printer);
        const wxString title = document.GetUserReadableName();
        wxWindow* parent = document.GetFirstView() ? document.GetFirstView()->GetFrame() : nullptr;
        wxPrintDialogData data(ListingPageSetup().GetPrintData());
        if (event.GetId() == ID_FILE_PRINT) {
            wxPrinter wxprinter(&data);
            CGraphPrintout printout(printer, title);
            // The chosen print data go back to the shared page setup only after a successful
            // print; a cancelled dialog leaves the setup alone.
            if (wxprinter.Print(parent, &printout, true)) {
                ListingPageSetup().SetPrintData(wxprinter.GetPrintDialogData().GetPrintData());
                AltTraceInN(2, L"Printed %ls: %d pages", title.ToStdWstring(), printout.Pages());
            }
            return;
        }
        // The preview owns and deletes both printouts, so they are on the heap: one draws the
        // screen pages, the other prints from the preview. Both share the printer, which lives as
        // long as either.
        ShowPrintPreview(new wxPrintPreview(new CGraphPrintout(printer, title), new CGraphPrintout(printer, title), &data),
                         parent, title, "printPreview");
    };
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}) {
        document.Bind(wxEVT_MENU, command, id);
        document.Bind(wxEVT_UPDATE_UI, [engine](wxUpdateUIEvent& e) { e.Enable(engine() != nullptr); }, id);
    }
}
