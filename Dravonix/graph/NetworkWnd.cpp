#include "Dravonix/graph/NetworkWnd.h"

#include <algorithm>

#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphManager.h"

CNetworkWnd::~CNetworkWnd() = default;

bool CNetworkWnd::Create(void*, CGraphViewIntf* viewIntf, CGraphManager* engine, int, int, int columns, int rows, int,
                         bool visible, bool headerShown)
{
    if (!engine)
        return false;
    m_engine = engine;
    m_viewIntf = viewIntf;
    m_columns = columns;
    m_rows = rows;
    m_blocks = engine->GetBlockList(this);
    m_wires = engine->GetConnectionList(this);
    m_junctions = engine->GetCrossConnectionList(this);
    m_headerShown = headerShown;
    m_visible = visible;
    return true;
}

void CNetworkWnd::SetGridSize(int columns, int rows)
{
    const bool ld2 = m_viewIntf && m_viewIntf->GetEditorKind() == GRAPHEDITOR_LD2;
    m_columns = columns;
    m_rows = std::max(rows, ld2 ? 2 : 5);
}

void CNetworkWnd::SetActive(bool selected)
{
    if (m_headerSelected == selected)
        return;
    m_headerSelected = selected;
    m_current = true;
    RepaintHeader();
    InvalidateArea(nullptr);
}
