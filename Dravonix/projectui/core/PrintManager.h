#pragma once
// The base of the IDE's printers: page geometry from the device and the margins, three fonts (main text,
// second, header and footer), the header texts, the page frame with its header (project, object and type) and
// footer ("Page n/m"), and the column measure of a text with tabs. Drawing goes to a qe::CDC in device units, so
// the same code prints through wx (qe::CWxPrintDC) and is tested on a recording context.
#include <string>

#include "os/DrawContext.h"
#include "os/Gdi.h"

class CPrintManager {
public:
    CPrintManager();
    virtual ~CPrintManager() = default;

    // ---- what is printed
    void SetFirstHeaderText(const std::wstring& text) { m_firstHeader = text; }
    void SetSecondHeaderText(const std::wstring& text) { m_secondHeader = text; }
    const std::wstring& GetFirstHeaderText() const { return m_firstHeader; }
    const std::wstring& GetSecondHeaderText() const { return m_secondHeader; }
    virtual bool SetSource(const std::wstring& text) = 0;
    // The header's fields: project, object name, object type.
    void SetDocInfo(const std::wstring& project, const std::wstring& object, const std::wstring& type);

    // ---- pages
    virtual int CountPages(qe::CDC& dc) = 0;
    virtual void PrintPage(qe::CDC& dc, int page) = 0;

    // ---- geometry: margins in millimetres from the paper's edges (never inside the unprintable border)
    void SetMargins(int left, int top, int right, int bottom);
    int MarginLeft() const { return m_margins.left; }
    int MarginTop() const { return m_margins.top; }
    int MarginRight() const { return m_margins.right; }
    int MarginBottom() const { return m_margins.bottom; }
    // Computes the text rectangle (device units) of a page on the context: inside the margins, below the header
    // band and above the footer band.
    void ComputeLayout(qe::CDC& dc);
    const qe::CRect& TextRect() const { return m_text; }
    const qe::CRect& PageRect() const { return m_page; }

    // ---- fonts: point sizes in tenths and faces, made for a context's resolution
    void SetMainFont(const std::wstring& face, int tenths) { m_mainFace = face, m_mainTenths = tenths; }
    void SetSecondFont(const std::wstring& face, int tenths) { m_secondFace = face, m_secondTenths = tenths; }
    void SetThirdFont(const std::wstring& face, int tenths) { m_thirdFace = face, m_thirdTenths = tenths; }
    int MainFontTenths() const { return m_mainTenths; }
    qe::CFont& MainFont(qe::CDC& dc);
    qe::CFont& ThirdFont(qe::CDC& dc);

    // The width of a text in columns with tabs expanded to multiples of tabSize.
    static int GetTextColumns(const std::wstring& text, int tabSize);
    static std::wstring ExpandTabs(const std::wstring& text, int tabSize);

    // The frame, header and footer of a page (zero-based) of pages.
    void DrawPageFrame(qe::CDC& dc, int pages, int page);

protected:
    std::wstring m_firstHeader, m_secondHeader;
    std::wstring m_project, m_object, m_type;
    std::wstring m_dateText;

private:
    qe::CRect m_margins{20, 15, 15, 15};
    qe::CRect m_text, m_page;
    std::wstring m_mainFace = L"Courier New", m_secondFace = L"Courier New", m_thirdFace = L"Arial";
    int m_mainTenths = 90, m_secondTenths = 90, m_thirdTenths = 80;
    qe::CFont m_mainFont, m_thirdFont;
};
