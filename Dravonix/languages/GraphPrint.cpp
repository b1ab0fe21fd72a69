#include "Dravonix/languages/GraphPrint.h"

#include <algorithm>
#include <cmath>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/FBDManager.h"
#include "Dravonix/languages/LD2Manager.h"
#include "os/Profile.h"

namespace {
// The screen resolution the engines lay their networks out for.
constexpr int kScreenDpi = 96;
} // namespace

CFBDPrintManager::CFBDPrintManager()
{
    SetVersionText(L"1.00");
    SetDateText(GetPrintDate());
    // The listing and header at 8 points (the fit scale, kept where text reads, changes them with the networks),
    // the title block at 8.
    SetMainFont(L"Courier New", 80);
    SetSecondFont(L"Courier New", 80);
    SetThirdFont(L"Courier New", 48);
}

CFBDPrintManager::~CFBDPrintManager()
{
    SetEngine(nullptr);
}

void CFBDPrintManager::SetEngine(CGraphManager* engine)
{
    if (m_ownedEngine) {
        ReleaseEngine();
        m_ownedEngine->DeleteAllNetworks();
        m_ownedEngine.reset();
    }
    m_engine = engine;
    m_owned = false;
}

std::unique_ptr<CGraphManager> CFBDPrintManager::NewEngine()
{
    return std::make_unique<CFBDManager>();
}

bool CFBDPrintManager::CreateEngine(CGraphManagerViewIntf* view, CGraphManagerDocIntf* doc)
{
    SetEngine(nullptr);
    std::unique_ptr<CGraphManager> engine = NewEngine();
    if (!engine)
        return false;
    // The networks of a printer's engine are plain objects: no window hosts them.
    engine->SetViewCallback(view ? view : &m_plainView);
    engine->SetDocCallback(doc);
    m_ownedEngine = std::move(engine);
    m_engine = m_ownedEngine.get();
    m_owned = true;
    TakeEngineFont();
    return true;
}

bool CFBDPrintManager::LoadBody(const std::wstring& text, void* parent)
{
    m_body = text;
    if (!m_engine)
        return false;
    m_engine->DeleteAllNetworks();
    const bool loaded = m_engine->LoadBody(text, parent);
    if (!parent)
        m_engine->RenumberNetworks(1);
    return loaded;
}

void CFBDPrintManager::SetDrawFont(const std::wstring& face, int tenths)
{
    m_drawFace = face;
    m_drawTenths = std::max(1, tenths);
}

void CFBDPrintManager::TakeEngineFont()
{
    if (m_engine)
        SetDrawFont(m_engine->GetFontName(), m_engine->GetFontDim());
}

int CFBDPrintManager::Digits(int count)
{
    int digits = 1;
    for (int n = std::max(0, count); n >= 10; n /= 10)
        ++digits;
    return digits;
}

int CFBDPrintManager::NetworkRows(CNetworkWnd& network) const
{
    int columns = 0, rows = network.GetGridSize().cy;
    network.GetContentsExtent(columns, rows);
    return std::max(1, rows);
}

double CFBDPrintManager::FitScale(bool fitToPage, int networks, int rows, int columns, qe::CSize cell, int bodyWidth,
                                  int bodyHeight, int reserve)
{
    if (!fitToPage || networks <= 0 || cell.cx <= 0 || cell.cy <= 0)
        return 1.0;
    const int digits = Digits(networks);
    double byHeight = 0, byWidth = 0;
    if (rows > 0)
        byHeight = double(bodyHeight) / (double(cell.cy) * rows);
    if (columns > 0)
        byWidth = double(bodyWidth - cell.cx * digits - reserve) / (double(cell.cx) * columns);
    double quotient;
    if (rows > 0 && columns > 0)
        quotient = std::min(byHeight, byWidth);
    else if (rows > 0)
        quotient = byHeight;
    else if (columns > 0)
        quotient = byWidth;
    else
        return 1.0;
    const double scale = 0.9 * quotient;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

double CFBDPrintManager::ComputeFitScale()
{
    m_scale = 1.0;
    if (!m_engine)
        return m_scale;
    int rows = 0, columns = 0;
    for (CNetworkWnd* network : m_engine->GetNetworkList()) {
        rows = std::max(rows, NetworkRows(*network));
        columns = std::max(columns, network->GetRightmostColumn());
    }
    m_scale = FitScale(m_fitToPage, m_engine->GetNetworkCount(), rows, columns, m_cell, BodyRect().Width(),
                       BodyRect().Height(), Units(100));
    // FitScale keeps a tenth of the room free: the room is its scale without that.
    if (m_fitToPage)
        m_scale = ReadableScale(m_scale, m_scale / 0.9, m_drawTenths);
    return m_scale;
}

double CFBDPrintManager::ReadableScale(double fit, double room, int drawTenths)
{
    if (drawTenths <= 0 || !std::isfinite(fit) || fit <= 0)
        return fit;
    const double most = 95.0 / drawTenths, least = 65.0 / drawTenths;
    double scale = std::min(fit, most);
    if (scale < least && std::isfinite(room))
        scale = std::max(scale, std::min(least, room));
    return scale;
}

void CFBDPrintManager::WrapLine(const std::wstring& line, int& rows)
{
    if (GetTextColumns(line) <= m_charsPerLine) {
        m_lines.push_back(line);
        ++rows;
        return;
    }
    // Greedy pieces: characters are taken while the piece's columns (a tab 4) still fit.
    std::wstring piece;
    int columns = 0;
    for (wchar_t c : line) {
        const int width = c == L'\t' ? kTabSize : 1;
        if (columns + width > m_charsPerLine && !piece.empty()) {
            m_lines.push_back(piece);
            ++rows;
            piece.clear();
            columns = 0;
        }
        piece += c;
        columns += width;
    }
    m_lines.push_back(piece);
    ++rows;
}

namespace {
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != L'\r')
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
} // namespace

int CFBDPrintManager::Paginate(qe::CDC& dc)
{
    m_pages.clear();
    m_lines.clear();
    if (!m_engine)
        return 0;
    ReadPageGeometry(dc);
    // The engine's cell on the device at the engine's own size, then scaled to fit.
    m_factor = double(std::max(1, Dpi())) / kScreenDpi;
    const qe::CSize screenCell = m_engine->GetGridCellSize();
    m_cell = qe::CSize(std::max(1, int(std::lround(screenCell.cx * m_factor))),
                       std::max(1, int(std::lround(screenCell.cy * m_factor))));
    ComputeFitScale();
    m_cell = qe::CSize(std::max(1, int(std::lround(screenCell.cx * m_factor * m_scale))),
                       std::max(1, int(std::lround(screenCell.cy * m_factor * m_scale))));
    m_drawTenths = std::max(1, m_drawTenths);
    ScaleMainFont(m_scale, &dc);

    // The text: heading lines (one empty line stands for none) in the main font, then the listing in the second
    // font, each wrapped to the body and each row as high as the font it is written in. A rule under the
    // heading and one under the text keep the gap a line leaves above the next (the font's internal leading).
    qe::CFont* old = dc.SelectObject(&MainFont(dc));
    const qe::CSize a = dc.GetTextExtent(L"A");
    qe::TEXTMETRIC metrics;
    m_headingGap = dc.GetTextMetrics(&metrics) ? std::max(1, int(metrics.tmInternalLeading)) : 1;
    dc.SelectObject(&SecondFont(dc));
    const qe::CSize b = dc.GetTextExtent(L"A");
    m_listingGap = dc.GetTextMetrics(&metrics) ? std::max(1, int(metrics.tmInternalLeading)) : 1;
    dc.SelectObject(old);
    m_char = qe::CSize(std::max(1, int(a.cx)), std::max(1, int(a.cy)));
    m_listingChar = qe::CSize(std::max(1, int(b.cx)), std::max(1, int(b.cy)));
    m_charsPerLine = std::max(1, (BodyRect().Width() - m_char.cx) / m_char.cx);
    const int bodyHeight = BodyRect().Height();
    std::vector<std::wstring> heading = SplitLines(GetSecondHeaderText());
    if (heading.empty())
        heading.emplace_back();
    m_headingLines = int(heading.size());
    std::vector<std::wstring> listing = SplitLines(GetFirstHeaderText());
    PageRecord page;
    int used = 0; // the height taken on the page so far (the text's, then the networks')
    auto placeLine = [&](const std::wstring& line, int rowHeight) {
        const int before = int(m_lines.size());
        int added = 0;
        WrapLine(line, added);
        // A line that no longer fits (with the gap above the rule under the text) opens the next page.
        if (used > 0 && used + added * rowHeight + m_listingGap > bodyHeight) {
            page.textHeight = used + m_listingGap;
            m_pages.push_back(page);
            page = PageRecord{before, -1, 0};
            used = 0;
        }
        if (page.firstLine < 0)
            page.firstLine = before;
        used += added * rowHeight;
    };
    for (const std::wstring& line : heading)
        placeLine(line, m_char.cy);
    // The heading and the listing keep apart by their rule.
    const int headingRows = int(m_lines.size());
    m_headingLines = headingRows;
    used += m_headingGap;
    m_charsPerLine = std::max(1, (BodyRect().Width() - m_listingChar.cx) / m_listingChar.cx);
    for (const std::wstring& line : listing)
        placeLine(line, m_listingChar.cy);
    page.textHeight = used + m_listingGap;

    // The networks follow where the text ended.
    used = page.textHeight;
    const std::vector<CNetworkWnd*>& networks = m_engine->GetNetworkList();
    for (int i = 0; i < int(networks.size()); ++i) {
        const int height = std::min(bodyHeight, NetworkRows(*networks[std::size_t(i)]) * m_cell.cy);
        if (used + height > bodyHeight && (used > 0 || page.firstNetwork >= 0)) {
            m_pages.push_back(page);
            page = PageRecord{-1, i, 0};
            used = 0;
        }
        if (page.firstNetwork < 0)
            page.firstNetwork = i;
        used += height;
    }
    m_pages.push_back(page);
    RestoreMainFont(&dc);
    return int(m_pages.size());
}

void CFBDPrintManager::DrawBlock(qe::CDC& dc, CGraphBlock& block)
{
    // Blocks print in lines and text: the screen keeps their bodies as cached pictures, which a printer would
    // get as blurred pixels without their texts.
    qe::CRect body = block.GetBodyRect();
    if (block.GetType() == 13 || body.IsRectEmpty()) { // labels stand in the network's header
        if (block.GetType() != 13)
            block.Draw(&dc, 0);
        return;
    }
    for (CGraphPin* pin : block.GetAllPins())
        pin->Draw(&dc, 0);
    body.OffsetRect(block.GetPixelPos().x, block.GetPixelPos().y);
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CBrush white(qe::RGB(255, 255, 255));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&white);
    dc.Rectangle(body);
    qe::CFont* oldFont = block.GetBlockFont() ? dc.SelectObject(const_cast<qe::CFont*>(block.GetBlockFont())) : nullptr;
    dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));
    qe::CRect text = body;
    const int type = block.GetType();
    const bool call = type == 2 || type == 3 || type == 10 || type == 24;
    if (call && m_engine)
        text.bottom = std::min(body.bottom, body.top + m_engine->GetGridCellSize().cy * 2);
    dc.DrawText(block.GetText(), &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_NOPREFIX);
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CFBDPrintManager::DrawNetwork(qe::CDC& dc, CNetworkWnd& network, qe::CPoint origin)
{
    const int saved = dc.SaveDC();
    dc.SetMapMode(qe::MM_ISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(1000, 1000);
    const int extent = std::max(1, int(std::lround(1000 * DeviceFactor())));
    dc.SetViewportExt(extent, extent);
    dc.SetViewportOrg(origin);
    if (CGraphBlockList* blocks = network.GetBlockList())
        for (CGraphBlock* block : blocks->Items())
            DrawBlock(dc, *block);
    if (CConnectionList* wires = network.GetConnectionList())
        for (CConnection* wire : wires->Items())
            wire->DrawConnection(&dc);
    if (CCrossConnectionList* junctions = network.GetCrossConnectionList())
        for (CCrossConnection* junction : junctions->Items())
            junction->Draw(&dc, 0);
    dc.RestoreDC(saved);
}

void CFBDPrintManager::PrintPage(qe::CDC& dc, int page)
{
    if (!m_engine || page < 0 || page >= int(m_pages.size()))
        return;
    dc.SetMapMode(qe::MM_TEXT);
    dc.SetViewportOrg(0, 0);
    DrawPage(dc, int(m_pages.size()), page);
    const qe::CRect body = BodyRect();
    const PageRecord& record = m_pages[std::size_t(page)];
    qe::CPen pen(qe::PS_SOLID, std::max(1, Units(3)), qe::RGB(0, 0, 0));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));

    // The text part.
    ScaleMainFont(m_scale, &dc);
    qe::CFont* oldFont = dc.SelectObject(&MainFont(dc));
    const int tabs[] = {kTabSize * m_char.cx};
    const int listingTabs[] = {kTabSize * m_listingChar.cx};
    if (record.firstLine >= 0) {
        // The page's lines end where the next page's begin.
        int end = int(m_lines.size());
        for (std::size_t p = std::size_t(page) + 1; p < m_pages.size(); ++p)
            if (m_pages[p].firstLine >= 0) {
                end = m_pages[p].firstLine;
                break;
            }
        if (record.firstLine >= m_headingLines)
            dc.SelectObject(&SecondFont(dc));
        int y = body.top;
        for (int i = record.firstLine; i < end; ++i) {
            const bool listing = i >= m_headingLines;
            const int left = body.left + (listing ? m_listingChar.cx : m_char.cx);
            dc.TabbedTextOut(left, y, m_lines[std::size_t(i)], 1, listing ? listingTabs : tabs, left);
            y += listing ? m_listingChar.cy : m_char.cy;
            if (i + 1 == m_headingLines) {
                y += m_headingGap;
                dc.MoveTo(body.left, y);
                dc.LineTo(body.right, y);
                dc.SelectObject(&SecondFont(dc));
            }
        }
        dc.MoveTo(body.left, body.top + record.textHeight);
        dc.LineTo(body.right, body.top + record.textHeight);
    }

    // The networks up to the next page's first.
    if (record.firstNetwork >= 0) {
        int last = m_engine->GetNetworkCount();
        for (std::size_t p = std::size_t(page) + 1; p < m_pages.size(); ++p)
            if (m_pages[p].firstNetwork >= 0) {
                last = m_pages[p].firstNetwork;
                break;
            }
        qe::CFont numberFont;
        numberFont.CreatePointFont(std::max(1, int(GetDrawFontTenths() * m_scale)), GetDrawFontFace(), &dc);
        dc.SelectObject(&numberFont);
        const int numberWidth = m_cell.cx * Digits(m_engine->GetNetworkCount());
        int y = body.top + record.textHeight;
        for (int i = record.firstNetwork; i < last; ++i) {
            CNetworkWnd* network = m_engine->GetNetworkAt(i);
            if (!network)
                continue;
            const int height = std::min(body.Height(), NetworkRows(*network) * m_cell.cy);
            qe::CRect number(body.left, y, body.left + numberWidth, y + height);
            dc.DrawText(std::to_wstring(network->GetNumber()), &number, 37);
            dc.MoveTo(body.left, y + height);
            dc.LineTo(body.right, y + height);
            dc.MoveTo(body.left + numberWidth, y);
            dc.LineTo(body.left + numberWidth, y + height);
            DrawNetwork(dc, *network, qe::CPoint(body.left + numberWidth, y));
            y += height;
        }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    RestoreMainFont(&dc);
}

// ---- LD

class CLDPrintManager::Providing {
public:
    explicit Providing(CLDPrintManager& printer) : m_printer(printer)
    {
        m_engine = dynamic_cast<CLDManager*>(printer.GetEngine());
        if (!m_engine)
            return;
        printer.m_screenCell = m_engine->GetGridCellSize();
        m_engine->SetScaleProvider(&printer);
        printer.m_providing = true;
    }
    ~Providing()
    {
        if (!m_engine)
            return;
        m_engine->SetScaleProvider(nullptr);
        m_printer.m_providing = false;
    }

private:
    CLDPrintManager& m_printer;
    CLDManager* m_engine = nullptr;
};

CLDPrintManager::~CLDPrintManager()
{
    SetEngine(nullptr);
}

std::unique_ptr<CGraphManager> CLDPrintManager::NewEngine()
{
    return std::make_unique<CLDManager>();
}

void CLDPrintManager::ReleaseEngine()
{
    if (auto* engine = dynamic_cast<CLDManager*>(m_ownedEngine.get()))
        engine->SetScaleProvider(nullptr);
}

int CLDPrintManager::Paginate(qe::CDC& dc)
{
    Providing providing(*this);
    return CFBDPrintManager::Paginate(dc);
}

void CLDPrintManager::PrintPage(qe::CDC& dc, int page)
{
    Providing providing(*this);
    CFBDPrintManager::PrintPage(dc, page);
}

void CLDPrintManager::DrawBlock(qe::CDC& dc, CGraphBlock& block)
{
    // Rails, contacts and coils have a print drawing in lines and text; blocks print as on screen.
    if (!dynamic_cast<CLDElement*>(&block) && !dynamic_cast<CGraphPwrRail*>(&block)) {
        block.Draw(&dc, 0);
        return;
    }
    block.DrawForPrint(&dc, 0);
}

// ---- LD2

CLD2PrintManager::~CLD2PrintManager()
{
    SetEngine(nullptr);
}

std::unique_ptr<CGraphManager> CLD2PrintManager::NewEngine()
{
    auto engine = std::make_unique<CLD2Manager>(&qe::Profile::Application(), m_project);
    engine->SetProject(m_project);
    return engine;
}

bool CLD2PrintManager::CreateEngine(CGraphManagerViewIntf* view, CGraphManagerDocIntf* doc)
{
    if (!CFBDPrintManager::CreateEngine(view, doc))
        return false;
    // The model lays its networks out with the texts measured on the view's context (a recording one here).
    CGraphManagerViewIntf* measuring = view ? view : &m_plainView;
    m_engine->SetMeasureContext(measuring->GetViewDC());
    m_engine->SetPlcProgram(m_program);
    return true;
}

void CLD2PrintManager::DrawBlock(qe::CDC& dc, CGraphBlock& block)
{
    // Contacts, coils and rails have a print drawing in lines and text (the wires carry the leads); call boxes,
    // variables and the other blocks print in lines and text.
    if (dynamic_cast<CLDElement*>(&block) || dynamic_cast<CGraphPwrRail*>(&block)) {
        block.DrawForPrint(&dc, 0);
        if (!m_engine || !dynamic_cast<CLDElement*>(&block))
            return;
        // The leads across the element's cells on its row line, and a coil's end bar.
        const qe::CSize cell = m_engine->GetGridCellSize();
        const qe::CPoint grid = block.GetGridPos();
        const int y = grid.y * cell.cy, left = grid.x * cell.cx, right = block.GetRight() * cell.cx;
        // The print drawing's symbol takes the element's first cell and a half (as a ladder element's does).
        const int symbolLeft = left + cell.cx / 2, symbolRight = left + cell.cx * 3 / 2;
        qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
        qe::CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(left, y);
        dc.LineTo(symbolLeft, y);
        dc.MoveTo(symbolRight, y);
        dc.LineTo(right, y);
        if (dynamic_cast<CGraphCoil*>(&block)) {
            dc.MoveTo(right, y - 5);
            dc.LineTo(right, y + 6);
        }
        dc.SelectObject(old);
    } else {
        CFBDPrintManager::DrawBlock(dc, block);
    }
}

bool CLD2PrintManager::CreateManager(CGraphManagerViewIntf* view, CGraphManagerDocIntf* doc)
{
    return CreateEngine(view, doc);
}

void CLD2PrintManager::SetProgram(CPlcProgram* program)
{
    m_program = program;
    if (m_engine)
        m_engine->SetPlcProgram(program);
}

bool IsCallBlockType(int type)
{
    return ld2::IsCallType(type);
}
