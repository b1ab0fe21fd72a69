#pragma once
// The interfaces between the editing engine, the diagram objects and the view:
//   CGraphViewIntf         what objects, network windows and hit windows ask of the engine (cell size, font,
//                          colours, device context) and the events they hand it; the engine implements it
//                          and passes the events on to the view;
//   CGraphManagerViewIntf  the view's side, implemented by the graphic view (every operation does nothing
//                          here, so that a view or a test overrides only what it serves);
//   CGraphPaneIntf         the network grid pane that block hit windows lie in (GraphHitWnd.h).
// All of it is toolkit-free: points are pixels, device contexts are qe::CDC.
#include <cstdint>
#include <string>

#include "Dravonix/graph/GraphObj.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "os/DrawContext.h"

class CGraphBlock;
class CGraphObj;
class CGraphPin;
class CNetworkWnd;
class CNetworkGrid; // the network's grid window (GUI)
class CPlcObject;
namespace qe {
class CBitmap;
}

// The 41 colour getters of the engine: name (the profile key) and field of the settings record, in the
// record's order.
#define QE_GRAPH_COLOR_GETTERS(X)                                                                                      \
    X(ActiveColor, m_activeColor)                                                                                      \
    X(ActivePosColor, m_activePosColor)                                                                                \
    X(BkgndColor, m_bkgndColor)                                                                                        \
    X(BkgndGridColor, m_bkgndGridColor)                                                                                \
    X(BlockColor, m_blockColor)                                                                                        \
    X(BreakpointColor, m_breakpointColor)                                                                              \
    X(CommentColor, m_commentColor)                                                                                    \
    X(ConnectColor, m_connectColor)                                                                                    \
    X(ErrorColor, m_errorColor)                                                                                        \
    X(FalseColor, m_falseColor)                                                                                        \
    X(GridColor, m_gridColor)                                                                                          \
    X(HeaderTextColor, m_headerTextColor)                                                                              \
    X(IdleColor, m_idleColor)                                                                                          \
    X(LightActiveColor, m_lightActiveColor)                                                                            \
    X(NetworkTextColor, m_networkTextColor)                                                                            \
    X(ObjectColor, m_objectColor)                                                                                      \
    X(ObjectLDColor, m_objectLDColor)                                                                                  \
    X(SelConnectionColor, m_selConnectionColor)                                                                        \
    X(SelTextColor, m_selTextColor)                                                                                    \
    X(SFCBlockColor, m_sfcBlockColor)                                                                                  \
    X(SFCSelTransColor, m_sfcSelTransColor)                                                                            \
    X(SFCTransColor, m_sfcTransColor)                                                                                  \
    X(TextColor, m_textColor)                                                                                          \
    X(TrackConnectionColor, m_trackConnectionColor)                                                                    \
    X(TriggerColor, m_triggerColor)                                                                                    \
    X(UpdatableObjColor, m_updatableObjColor)                                                                          \
    X(VarColor, m_varColor)                                                                                            \
    X(LiveDebugValueColor, m_liveDebugValueColor)                                                                      \
    X(SourceTextEditorDefColor, m_srcDefColor)                                                                         \
    X(SourceTextEditorBkgColor, m_srcBkgColor)                                                                         \
    X(SourceTextEditorTetxtColor, m_srcTextColor)                                                                      \
    X(SourceTextEditorKeywordColor, m_srcKeywordColor)                                                                 \
    X(SourceTextEditorCommentColor, m_srcCommentColor)                                                                 \
    X(SourceTextEditorNumberColor, m_srcNumberColor)                                                                   \
    X(SourceTextEditorLineNumberColor, m_srcLineNumberColor)                                                           \
    X(SourceTextEditorLineNumberBkgColor, m_srcLineNumberBkgColor)                                                     \
    X(SourceTextEditorSmartSelTextColor, m_srcSmartSelTextColor)                                                       \
    X(SourceTextEditorSmartSelTextBkgColor, m_srcSmartSelTextBkgColor)                                                 \
    X(SourceTextEditorSmartSelBkgColor, m_srcSmartSelBkgColor)                                                         \
    X(SourceTextEditorSelTextColor, m_srcSelTextColor)                                                                 \
    X(SourceTextEditorSelTextBkgColor, m_srcSelTextBkgColor)

// The view as the engine calls it, in the view's slot order (0 .. 26). Points of block events are in
// block-window pixels or screen pixels as each line says; grid events carry the grid pane's points.
class CGraphManagerViewIntf {
public:
    virtual ~CGraphManagerViewIntf() = default;
    // 0: the networks changed (hide all, renumber, scroll sizes, arrange).
    virtual void RebuildLayout() {}
    // An object is about to be deleted: the view forgets it (dragged, hovered, tracked).
    virtual void OnObjectRemoved(CGraphObj*) {}
    // 1: left button on a network's bottom border (screen point).
    virtual void TrackNetworkHeight(CNetworkWnd*, qe::CPoint, int /*modify*/) {}
    // 2, 3: a device context of the view, handed back after use.
    virtual qe::CDC* GetViewDC() { return nullptr; }
    virtual void ReleaseViewDC(qe::CDC*) {}
    // 4: the bitmap resource of an operator block's symbol, 0 for none.
    virtual int GetOperatorBitmap(CGraphObj*) { return 0; }
    // 5: an annotation text of an object (empty).
    virtual void GetObjectAnnotation(std::wstring& text, const std::wstring& /*identifier*/) { text.clear(); }
    // 6 .. 11: a block's hit window.
    virtual void OnObjectLButtonUp(CGraphBlock*, qe::CPoint /*screen*/) {}
    virtual void OnObjectLButtonDown(CGraphBlock*, qe::CPoint /*block window*/) {}
    virtual void EditObject(CGraphBlock*, qe::CPoint /*block window*/) {}
    virtual void OnObjectContextMenu(CGraphBlock*, qe::CPoint /*screen*/) {}
    virtual void OnObjectNotify(CGraphBlock*, int /*code*/) {}
    // Answers 1 when it set the cursor.
    virtual int SetObjectCursor(CGraphBlock*, CGraphPin*) { return 0; }
    // 12: a data tip over an object (screen point).
    virtual void ShowDataTip(CGraphObj*, qe::CPoint) {}
    // 13 .. 15: a network's header.
    virtual void OnHeaderClick(CNetworkWnd*, qe::CPoint) {}
    virtual void OnHeaderDblClick(CNetworkWnd*, qe::CPoint) {}
    virtual void ShowNetworkMenu(CNetworkWnd*, qe::CPoint) {}
    // 16 .. 26: a network's grid.
    virtual void OnGridLButtonUp(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual void OnGridRButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual void OnGridLButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual void OnGridLButtonDblClk(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual void ShowGridMenu(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual void OnGridKeyDown(CNetworkWnd*, CNetworkGrid*, unsigned /*key*/) {}
    virtual void OnGridMouseMove(CNetworkWnd*, CNetworkGrid*, qe::CPoint) {}
    virtual bool SetGridCursor(CNetworkWnd*, CNetworkGrid*, qe::CPoint) { return false; }
    virtual bool CanDrop(CNetworkWnd*, CNetworkGrid*, qe::CPoint) { return false; }
    virtual bool DropObject(CNetworkWnd*, CNetworkGrid*, CPlcObject*, qe::CPoint /*screen*/) { return false; }
    virtual void OnDropLeave(CNetworkWnd*, CNetworkGrid*) {}
};

// The document's side of the engine; the graphic document implements it.
class CGraphManagerDocIntf {
public:
    virtual ~CGraphManagerDocIntf() = default;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual bool IsReadOnly() const = 0;
    // A pasted function block's instance: declared in the POU when the document is writable and the name is
    // no symbol yet (the type is the function block's name).
    virtual void DeclareInstance(const std::wstring& typeName, const std::wstring& name)
    {
        (void)typeName;
        (void)name;
    }
    // The SFC document declares the variable; nothing here.
    virtual void DeclareVariable(const std::wstring& name) { (void)name; }
    // The project is stored as a single-file XML project (bodies are then written in the XML form).
    virtual bool IsXmlProject() const { return false; }
    // A body that does not parse, when the caller asked for a report (a message box in the IDE).
    virtual void ReportParseError(const std::wstring& text) { (void)text; }
};

// What the diagram objects, network windows and hit windows ask of the engine.
class CGraphViewIntf {
public:
    virtual ~CGraphViewIntf() = default;

    // Grid and header events, passed on to the view's operations 13 .. 26 (nothing, or 0, without a view).
    virtual void OnHeaderClick(CNetworkWnd*, qe::CPoint) = 0;
    virtual void OnHeaderDblClick(CNetworkWnd*, qe::CPoint) = 0;
    virtual void ShowNetworkMenu(CNetworkWnd*, qe::CPoint) = 0;
    virtual void OnGridLButtonUp(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual void OnGridRButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual void OnGridLButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual void OnGridLButtonDblClk(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual void ShowGridMenu(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual void OnGridKeyDown(CNetworkWnd*, CNetworkGrid*, unsigned key) = 0;
    virtual void OnGridMouseMove(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual bool SetGridCursor(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual bool CanDrop(CNetworkWnd*, CNetworkGrid*, qe::CPoint) = 0;
    virtual bool DropObject(CNetworkWnd*, CNetworkGrid*, CPlcObject*, qe::CPoint) = 0;
    virtual void OnDropLeave(CNetworkWnd*, CNetworkGrid*) = 0;
    // Block events of the hit windows, passed on to the view's operations 6 .. 11.
    virtual void OnBlockLButtonUp(CGraphBlock*, qe::CPoint screen) = 0;
    virtual void OnBlockLButtonDown(CGraphBlock*, qe::CPoint blockWindow) = 0;
    virtual void OnBlockLButtonDblClk(CGraphBlock*, qe::CPoint blockWindow) = 0;
    virtual void OnBlockContextMenu(CGraphBlock*, qe::CPoint screen) = 0;
    virtual void OnBlockNotify(CGraphBlock*, int code) = 0;
    virtual int OnBlockSetCursor(CGraphBlock*, CGraphPin*) = 0;
    // A data tip over an object (screen point); nothing in the base engine.
    virtual void ShowObjectTip(CGraphObj*, qe::CPoint screen) = 0;

    // Two by two grid cells with the grid dots (BuildGridBitmap).
    virtual const qe::CBitmap& GetGridBitmap() const = 0;
    virtual const qe::CFont* GetEngineFont() const = 0;
    // (cell width, cell height) in pixels.
    virtual qe::CSize GetGridCellSize() const = 0;
    virtual bool IsGridVisible() const = 0;
    // The bottom border of a network dragged: passed on to the view's operation 1.
    virtual void OnNetworkResize(CNetworkWnd*, qe::CPoint screen, int modify) = 0;
    // The drawing font (the printer's while printing).
    virtual const qe::CFont* GetFont() const = 0;
    virtual double GetZoom() const = 0;
    virtual int GetFontDim() const = 0;
    virtual std::wstring GetFontName() const = 0;
    virtual int GetOperatorBitmapId(CGraphObj*) = 0;
    virtual void GetObjectText(std::wstring& text, const std::wstring& identifier) = 0;
    // A device context of the view for measuring and rendering; null without a view. Hand it back with
    // ReleaseDC.
    virtual qe::CDC* GetDC() = 0;
    virtual void ReleaseDC(qe::CDC*) = 0;

    // The colours of the engine's settings, named after their profile keys.
#define QE_GRAPH_COLOR_GETTER_DECL(name, member) virtual std::uint32_t name() const = 0;
    QE_GRAPH_COLOR_GETTERS(QE_GRAPH_COLOR_GETTER_DECL)
#undef QE_GRAPH_COLOR_GETTER_DECL

    // A selected header's colour: 0x00FF9933 in the dark theme, otherwise each channel lowered by 64 (not
    // below 0).
    virtual std::uint32_t TintColor(std::uint32_t color) const = 0;
    // The icon SFC action boxes draw; null in the base.
    virtual const void* GetActionIcon() const = 0;
    virtual enuGraphEditorKind GetEditorKind() const = 0;
};
