#include "os/gui/PrintToPdf.h"

#include <gtest/gtest.h>
#include <wx/print.h>

#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/gui/WxPrintDC.h"

namespace {
class TwoPages : public wxPrintout {
public:
    TwoPages() : wxPrintout("two pages") {}
    bool HasPage(int page) override { return page >= 1 && page <= 2; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = 2;
    }
    // An A4 page in tenths of a millimetre, mapped isotropically as the editors print.
    bool OnPrintPage(int page) override
    {
        qe::CWxPrintDC dc(*GetDC());
        dc.SetMapMode(qe::MM_ISOTROPIC);
        dc.SetWindowExt(2100, 2970);
        dc.SetViewportExt(dc.GetDeviceCaps(qe::HORZRES), dc.GetDeviceCaps(qe::VERTRES));
        qe::CFont font;
        qe::LOGFONT lf;
        lf.lfHeight = -50; // 5 mm
        std::wcscpy(lf.lfFaceName, L"Arial");
        font.CreateFontIndirect(lf);
        dc.SelectObject(&font);
        dc.SetBkMode(qe::TRANSPARENT);
        dc.Rectangle(100, 100, 2000, 2870);
        dc.TextOut(200, 200, L"Seite " + std::to_wstring(page) + L" von 2");
        return true;
    }
};
} // namespace

TEST(PrintToPdf, EveryPageReachesThePdf)
{
    TempFolder dir;
    const auto pdf = dir.path() / "out.pdf";
    TwoPages printout;
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    const std::string info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'").output;
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << "A4: " << info;
    const std::string text = qetest::RunPumping("pdftotext '" + pdf.string() + "' -").output;
    EXPECT_NE(text.find("Seite 1 von 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 2 von 2"), std::string::npos) << text;
}
