#pragma once
// The base of the IDE's printers. It keeps the page geometry of the printer (printable width W and height H, the
// unprintable margins mx and my), three fonts (main: body and header; second: title block; third: the language
// printers' own), the texts of the page frame, and draws the frame every printed page shares: an outer rectangle,
// a centred header line and a title block at the bottom with project, object, release, author, note, version,
// date and page. The language printers override SetSource, CountPages and PrintPage; a print job calls
// SetDeclarations, SetDescription, SetSource, CountPages, SetDocInfo, then PrintPage for every page.
//
// Drawing goes to a qe::CDC in device units, so the same code prints through wx (qe::CWxPrintDC) and is tested on
// a recording context. The header band is 200 and the title block 500 units high on a 600 dpi printer; other
// resolutions get the same physical heights. Font heights are tenths of a point (the device's resolution
// applied), so that a page looks alike on every printer.
#include <string>

#include "os/DrawContext.h"
#include "os/Gdi.h"

class CPrjUserDef;

class CPrintManager {
public:
    CPrintManager();
    virtual ~CPrintManager() = default;
    CPrintManager(const CPrintManager&) = delete;
    CPrintManager& operator=(const CPrintManager&) = delete;

    // ---- what is printed
    // The declarations and the description printed before a body; each answers its copy.
    virtual std::wstring SetDeclarations(const std::wstring& text)
    {
        m_firstHeader = text;
        return m_firstHeader;
    }
    virtual std::wstring SetDescription(const std::wstring& text)
    {
        m_secondHeader = text;
        return m_secondHeader;
    }
    void SetFirstHeaderText(const std::wstring& text) { m_firstHeader = text; }
    void SetSecondHeaderText(const std::wstring& text) { m_secondHeader = text; }
    const std::wstring& GetFirstHeaderText() const { return m_firstHeader; }
    const std::wstring& GetSecondHeaderText() const { return m_secondHeader; }
    virtual bool SetSource(const std::wstring& text) = 0;
    // The frame's texts from the project's user data (may be null): the release, author and note lines, the
    // image, a version and a date when the user data has them. The type is kept in upper case; the header
    // title becomes the type with blanks as "_", a blank and the object's name.
    virtual void SetDocInfo(const CPrjUserDef* user, const std::wstring& project, const std::wstring& type,
                            const std::wstring& object);
    // The same without user data (the text views' order: project, object, type).
    void SetDocInfo(const std::wstring& project, const std::wstring& object, const std::wstring& type);

    // ---- pages
    virtual int CountPages(qe::CDC& dc) = 0;
    virtual void PrintPage(qe::CDC& dc, int page) = 0;
    // The printer's setup (the print options sheet); the window half sets the hook.
    virtual bool Config();

    // ---- geometry
    // Margins in millimetres from the paper's edges, for the views' Page setup; once set they take the place of
    // the unprintable margins (never inside the printable area's edge).
    void SetMargins(int left, int top, int right, int bottom);
    void ClearMargins() { m_userMargins = false; }
    int MarginLeft() const { return m_margins.left; }
    int MarginTop() const { return m_margins.top; }
    int MarginRight() const { return m_margins.right; }
    int MarginBottom() const { return m_margins.bottom; }
    // The printer's page: printable size, unprintable margins and resolution (dots per inch).
    void SetPageGeometry(int width, int height, int mx, int my, int dpi = 600);
    // W, H, mx = (physical width - W) / 2 and my likewise (or the margins set), and the resolution from the
    // context; then the layout.
    void ReadPageGeometry(qe::CDC& dc);
    // The rectangles of the page from W, H, mx and my (table below); answers the title block's height.
    //   frame (mx, my, W - mx, H - my); header (mx, my, W - mx, my + 200); body (mx, my + 200, W - mx,
    //   H - my - 500); title block (mx, H - my - 500, W - mx, H - my).
    int ComputeLayout();
    // ReadPageGeometry.
    void ComputeLayout(qe::CDC& dc) { ReadPageGeometry(dc); }
    int PageWidth() const { return m_width; }
    int PageHeight() const { return m_height; }
    int OffsetX() const { return m_mx; }
    int OffsetY() const { return m_my; }
    int Dpi() const { return m_dpi; }
    const qe::CRect& FrameRect() const { return m_frame; }
    const qe::CRect& HeaderRect() const { return m_header; }
    const qe::CRect& BodyRect() const { return m_body; }
    const qe::CRect& TitleBlockRect() const { return m_titleBlock; }
    // The views' names: the frame and the body.
    const qe::CRect& PageRect() const { return m_frame; }
    const qe::CRect& TextRect() const { return m_body; }
    // Device units for a length given in units of a 600 dpi printer.
    int Units(int units600) const;

    // ---- fonts: tenths of a point and faces, made for a context's resolution
    virtual void SetMainFont(const std::wstring& face, int tenths);
    void SetSecondFont(const std::wstring& face, int tenths) { m_secondFace = face, m_secondTenths = tenths; }
    void SetThirdFont(const std::wstring& face, int tenths) { m_thirdFace = face, m_thirdTenths = tenths; }
    void CopyMainFont(const qe::CFont* font);
    void CopySecondFont(const qe::CFont* font);
    void CopyThirdFont(const qe::CFont* font);
    void SetFontHeight(int tenths) { m_mainTenths = tenths; }
    int MainFontTenths() const { return m_mainTenths; }
    int SecondFontTenths() const { return m_secondTenths; }
    int ThirdFontTenths() const { return m_thirdTenths; }
    const std::wstring& MainFontFace() const { return m_mainFace; }
    qe::CFont& MainFont(qe::CDC& dc);
    qe::CFont& SecondFont(qe::CDC& dc);
    qe::CFont& ThirdFont(qe::CDC& dc);
    // The main font scaled by the factor (its description saved first); the character cell is then the larger
    // side of "A" in it, on the context when one is given. RestoreMainFont puts the saved description back.
    void ScaleMainFont(double factor, qe::CDC* dc = nullptr);
    void RestoreMainFont(qe::CDC* dc = nullptr);
    // A printer's own font (tenths) scaled by the factor the same way; answers the larger side of "A" in it.
    static int ScaleFont(int& tenths, double factor, qe::CDC& dc, const std::wstring& face);
    // The character cell of the main font (measured by ScaleMainFont, RestoreMainFont or MeasureCell).
    qe::CSize GetCharSize() const { return m_cell; }
    void MeasureCell(qe::CDC& dc);
    virtual void SetScale(double scale) { m_scale = scale; }
    virtual double GetScale() const { return m_scale; }

    // ---- frame texts
    void SetVersionText(const std::wstring& text) { m_version = text; }
    void SetDateText(const std::wstring& text) { m_date = text; }
    void SetReleaseLine(const std::wstring& text) { m_release = text; }
    void SetAuthorLine(const std::wstring& text) { m_author = text; }
    void SetNoteLine(const std::wstring& text) { m_note = text; }
    const std::wstring& GetVersionText() const { return m_version; }
    const std::wstring& GetDateText() const { return m_date; }
    const std::wstring& GetReleaseLine() const { return m_release; }
    const std::wstring& GetAuthorLine() const { return m_author; }
    const std::wstring& GetNoteLine() const { return m_note; }
    const std::wstring& GetProjectName() const { return m_project; }
    const std::wstring& GetObjectName() const { return m_object; }
    const std::wstring& GetObjectType() const { return m_type; }
    const std::wstring& GetHeaderTitle() const { return m_title; }
    const std::wstring& GetImageRef() const { return m_image; }
    // The flags: decoration drawn (on), and two for the language printers (off, on).
    bool m_decorate = true, m_flag2 = false, m_flag3 = true;

    // ---- text measures
    // The width of a text in columns with tabs expanded to multiples of tabSize.
    static int GetTextColumns(const std::wstring& text, int tabSize);
    // Characters other than tabs plus four for every tab.
    static int GetTextColumns(const std::wstring& text);
    static std::wstring ExpandTabs(const std::wstring& text, int tabSize);
    // Today's date in the user's short format.
    static std::wstring GetPrintDate();

    // ---- the page frame
    // Frame, decoration (when on), header, title block (through DrawFooter); page is zero-based.
    int DrawPage(qe::CDC& dc, int pages, int page);
    void DrawPageFrame(qe::CDC& dc, int pages, int page) { DrawPage(dc, pages, page); }
    virtual void DrawFrame(qe::CDC& dc);
    virtual void DrawHeader(qe::CDC& dc);
    virtual int DrawFooter(qe::CDC& dc, int pages, int page);
    virtual void DrawTitleBlock(qe::CDC& dc, int pages, int page);
    virtual void DrawDecoration(qe::CDC&, int, int) {}
    virtual void DrawImage(qe::CDC&, const qe::CRect&, const std::wstring&) {}

protected:
    std::wstring m_firstHeader, m_secondHeader; // declarations, description
    std::wstring m_project, m_object, m_type, m_title;
    std::wstring m_version, m_date, m_release, m_author, m_note, m_image;
    double m_scale = 1.0;

private:
    qe::CRect m_margins{20, 15, 15, 15};
    bool m_userMargins = false;
    int m_width = 0, m_height = 0, m_mx = 0, m_my = 0, m_dpi = 600;
    qe::CRect m_frame, m_header, m_body, m_titleBlock;
    std::wstring m_mainFace = L"Courier New", m_secondFace = L"Courier New", m_thirdFace = L"Arial";
    int m_mainTenths = 90, m_secondTenths = 90, m_thirdTenths = 80;
    int m_savedMainTenths = 0;
    qe::CSize m_cell{1, 1};
    qe::CFont m_mainFont, m_secondFont, m_thirdFont;
};
