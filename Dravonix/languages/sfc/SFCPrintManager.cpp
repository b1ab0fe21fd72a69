#include "Dravonix/languages/sfc/SFCPrintManager.h"

#include <algorithm>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "Dravonix/languages/sfc/SFCPrint.h"

CSFCPrintManager::~CSFCPrintManager()
{
    SetEngine(nullptr);
}

std::unique_ptr<CGraphManager> CSFCPrintManager::NewEngine()
{
    return std::make_unique<CSFCManager>();
}

void CSFCPrintManager::SetActions(const CPlcObjList* list)
{
    m_actions.reset();
    if (!list)
        return;
    m_actions = std::make_unique<CPlcObjList>();
    m_actions->CopyIn(*list);
}

void CSFCPrintManager::SetTransitions(const CPlcObjList* list)
{
    m_transitions.reset();
    if (!list)
        return;
    m_transitions = std::make_unique<CPlcObjList>();
    m_transitions->CopyIn(*list);
}

bool CSFCPrintManager::LoadBody(const std::wstring& text, void* parent)
{
    auto* engine = dynamic_cast<CSFCManager*>(m_engine);
    if (!engine)
        return CFBDPrintManager::LoadBody(text, parent);
    CFBDPrintManager::LoadBody(L"", parent); // keeps the text, empties the chart
    engine->GetActions().Reset();
    engine->GetTransitions().Reset();
    const bool loaded = engine->OpenBody(text, parent);
    if (!parent)
        engine->RenumberNetworks(1);
    SetActions(&engine->GetActions());
    SetTransitions(&engine->GetTransitions());
    return loaded;
}

double CSFCPrintManager::ComputeFitScale()
{
    m_scale = 1.0;
    if (!m_engine || m_engine->GetNetworkCount() == 0)
        return m_scale;
    CNetworkWnd* chart = m_engine->GetNetworkAt(0);
    int columns = 0, rows = 0;
    chart->GetContentsExtent(columns, rows);
    sfcprint::FitInput in;
    in.fitToPage = GetFitToPage();
    in.networkCount = m_engine->GetNetworkCount();
    // Steps reach four cells right of their column.
    in.chartWidth = chart->GetRightmostColumn() + 4;
    in.chartHeight = rows;
    in.cell = std::max(GetCellSize().cx, GetCellSize().cy);
    in.pageWidth = BodyRect().Width();
    in.bodyHeight = BodyRect().Height();
    in.footerHeight = 0; // the body already ends above the title block
    m_scale = sfcprint::FitScale(in);
    if (in.fitToPage)
        m_scale = ReadableScale(m_scale, m_scale / 0.9, GetDrawFontTenths());
    return m_scale;
}

void CSFCPrintManager::DrawBlock(qe::CDC& dc, CGraphBlock& block)
{
    // A step's texts are drawn in the font in force: the chart's font at the engine's own (screen) size, which
    // the network's mapping scales onto the paper. The page's number font in force before is in the page's
    // units and the mapping enlarged it again (steps printed at 50 points, cut to "I...").
    qe::CFont font;
    font.CreatePointFont(GetDrawFontTenths(), GetDrawFontFace(), nullptr);
    qe::CFont* old = dc.SelectObject(&font);
    block.DrawForPrint(&dc, 0);
    dc.SelectObject(old);
}
