/*
 * Prints a wxPrintout to a temporary PostScript file without showing a dialog, then runs ps2pdf
 * through the shell to make the PDF and deletes the temporary file. The printer talks to a
 * wrapper, which copies its own context and page geometry into the caller's printout before
 * forwarding the calls that need them. The call blocks until the conversion has ended.
 */
#include "os/gui/PrintToPdf.h"

#include <cstdlib>

#include <wx/dcps.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/prntbase.h>

namespace qe {
namespace {
// Hands every call to the printout it wraps, with the page geometry and a font set first.
class FontFirstPrintout : public wxPrintout {
public:
    explicit FontFirstPrintout(wxPrintout& inner) : wxPrintout(inner.GetTitle()), m_inner(inner) {}

    void OnPreparePrinting() override
    {
        Share();
        m_inner.OnPreparePrinting();
    }
    void OnBeginPrinting() override
    {
        Share();
        m_inner.OnBeginPrinting();
    }
    void OnEndPrinting() override { m_inner.OnEndPrinting(); }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        Share();
        m_inner.GetPageInfo(minPage, maxPage, fromPage, toPage);
    }
    bool HasPage(int page) override { return m_inner.HasPage(page); }
    bool OnPrintPage(int page) override
    {
        Share();
        if (wxDC* dc = GetDC())
            dc->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)));
        return m_inner.OnPrintPage(page);
    }

private:
    // wxPostScriptPrinter sets the context and sizes on the wrapper alone, so without this copy
    // the inner printout would lay out its pages with no context and no page size. HasPage and
    // OnEndPrinting do not refresh it and rely on what earlier calls copied.
    void Share()
    {
        m_inner.SetDC(GetDC());
        int w = 0, h = 0;
        GetPageSizePixels(&w, &h);
        m_inner.SetPageSizePixels(w, h);
        GetPageSizeMM(&w, &h);
        m_inner.SetPageSizeMM(w, h);
        GetPPIScreen(&w, &h);
        m_inner.SetPPIScreen(w, h);
        GetPPIPrinter(&w, &h);
        m_inner.SetPPIPrinter(w, h);
        m_inner.SetPaperRectPixels(GetPaperRectPixels());
    }
    wxPrintout& m_inner;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
} // namespace

bool PrintToPdf(wxPrintout& printout, const std::filesystem::path& pdf, std::string* error)
{
    const std::filesystem::path ps = pdf.string() + ".ps";
    wxPrintData data;
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(wxString::FromUTF8(ps.string()));
    data.SetPaperId(wxPAPER_A4);
    data.SetOrientation(wxPORTRAIT);
    wxPrintDialogData dialogData(data);
    // The printer clamps the range to the printout's pages; a range left at 0 would print none.
    dialogData.SetAllPages(true);
    dialogData.SetFromPage(1);
    dialogData.SetToPage(32000);
    wxPostScriptPrinter printer(&dialogData);
    FontFirstPrintout wrapper(printout);
    if (!printer.Print(nullptr, &wrapper, false)) {
        if (error)
            *error = "printing to PostScript failed";
        return false;
    }
    const std::string command = "ps2pdf " + Quote(ps.string()) + " " + Quote(pdf.string()) + " 2>&1";
    const int rc = std::system(command.c_str());
    std::error_code ec;
    // Runs before the result is judged, so a failed conversion leaves no PostScript behind; the
    // error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(ps, ec);
    if (rc != 0 || !std::filesystem::exists(pdf)) {
        // The number is the raw status from std::system: on Linux an exit code of 1 shows as 256.
        if (error)
            *error = "ps2pdf failed (" + std::to_string(rc) + ")";
        return false;
    }
    return true;
}
} // namespace qe
