#pragma once
// CPropertiesWnd: the property grid's window. It shows one property group of a page object in two columns
// (display name, value), edits a value in place (an edit, an edit with a ".." browse button, a drop-down list,
// or the colour picker of a colour property), accepts text dropped onto a property and tells its parent about
// every change with a wxEVT_PROP_GRID_NOTIFY event (the codes of PropGridNotify, the control id and the item).
//
// The behaviour is CPropertiesGrid's (QeInspector/PropertiesGrid.h); this window paints it into a back buffer
// through a memory context, routes mouse, keys, wheel and scroll bar to it and keeps its editors and pickers.
// The editors talk to the grid as their messages say: posted (queued to the event loop) or sent (called at once).
#include <functional>
#include <memory>
#include <string>

#include <wx/window.h>

#include "QeInspector/PropertiesGrid.h"

namespace qe {
class CBackBuffer;
}

namespace skevora {
class CEditProp;
class CEditMix;
class CComboProp;

// The notification to the parent: GetId() the control id, GetInt() the code, GetExtraLong() the item.
wxDECLARE_EVENT(wxEVT_PROP_GRID_NOTIFY, wxCommandEvent);

class CPropertiesWnd : public wxWindow, private CPropGridView {
public:
    static constexpr int kEditId = 31001;
    static constexpr int kListId = 31003;
    static constexpr int kBrowseEditId = 31005;

    CPropertiesWnd();
    ~CPropertiesWnd() override;

    // Creates the window (with a vertical scroll bar and a border) and keeps `id` as the control id.
    bool Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id);

    // ---- binding (CPropertiesGrid)
    void SetPropGridIntf(CPropGridIntf* host) { m_grid.SetPropGridIntf(host); }
    void SetGroupID(int group) { m_grid.SetGroupID(group); }
    bool SetObject(CPropDataIntf* object) { return m_grid.SetObject(object); }
    void UpdateItems() { m_grid.UpdateItems(); }
    bool IsAccessible() const { return m_grid.IsAccessible(); }

    // ---- items
    int InsertItem(const PV_ITEM* item, int redraw) { return m_grid.InsertItem(item, redraw); }
    int InsertItems(int count, const PV_ITEM* items) { return m_grid.InsertItems(count, items); }
    int GetItem(PV_ITEM* item) const { return m_grid.GetItem(item); }
    int SetItem(PV_ITEM* item) { return m_grid.SetItem(item); }
    int DeleteItem(int index) { return m_grid.DeleteItem(index); }
    int DeleteAllItems(bool redraw) { return m_grid.DeleteAllItems(redraw); }
    int GetItemCount() const { return m_grid.GetItemCount(); }
    int GetCurSel() const { return m_grid.GetCurSel(); }
    int SetCurSel(int index) { return m_grid.SetCurSel(index); }
    int GetItemFromPt(const wxPoint& point) const { return m_grid.GetItemFromPt({point.x, point.y}); }

    // ---- drag and drop of text (the window's drop target calls these)
    bool ShowDropIndicator(const wxPoint& point) { return m_grid.ShowDropIndicator({point.x, point.y}); }
    void HideDropIndicator() { m_grid.HideDropIndicator(); }
    bool DoDrop(const std::wstring& text, const wxPoint& point) { return m_grid.DoDrop(text, {point.x, point.y}); }

    // How F1 reaches the application's help: the object's keyword and the command 256. The designer installs
    // its host's help; without a handler F1 shows nothing.
    using HelpHandler = std::function<bool(const std::wstring& keyword, unsigned command)>;
    static HelpHandler SetHelpHandler(HelpHandler handler);

    CPropertiesGrid& Grid() { return m_grid; }
    const CPropertiesGrid& Grid() const { return m_grid; }
    // The editor windows (null before their first use).
    CEditProp* Edit() const { return m_edit; }
    CEditMix* BrowseEdit() const { return m_browse; }
    CComboProp* List(bool editable) const { return editable ? m_editableList : m_fixedList; }

private:
    friend class CEditProp;
    friend class CEditMix;
    friend class CComboProp;
    friend class CGridPicker;

    // CPropGridView
    qe::CSize ClientSize() const override;
    void Invalidate(const qe::CRect* area) override;
    void SetScrollBar(int minimum, int maximum, int page, int position) override;
    void FocusGrid() override;
    void CaptureMouse(bool capture) override;
    void SetSizingCursor(bool sizing) override;
    void InvertColumnLine(int x, int bottom) override;
    int ScreenHeight() const override;
    void Notify(int code, int item) override;
    bool ShowHelp(const std::wstring& keyword) override;
    void HideEditors() override;
    bool ShowEdit(const qe::CRect& rect, const std::wstring& text) override;
    bool ShowList(bool editable, const qe::CRect& rect, const std::vector<std::wstring>& shown, int selection,
                  const std::wstring& text) override;
    void SelectListEntry(bool editable, int entry) override;
    int ListSelection(bool editable) const override;
    bool ShowBrowseEdit(const qe::CRect& rect, const std::wstring& text, bool editable) override;
    std::unique_ptr<CPropPicker> CreatePicker(int controlId, const qe::CRect& rect,
                                              const PickerSettings& settings) override;

    void OnPaint();
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSysColourChanged();
    static PropGridColours SystemColours();

    CPropertiesGrid m_grid{*this};
    std::unique_ptr<qe::CBackBuffer> m_buffer;
    CEditProp* m_edit = nullptr;
    CEditMix* m_browse = nullptr;
    CComboProp* m_editableList = nullptr;
    CComboProp* m_fixedList = nullptr;
    bool m_sizingCursor = false;
    wxSize m_lastSize;
    bool m_sizePending = false;

    // Made by its class name too (wxCreateDynamicObject("CPropertiesWnd")), as hosts that create windows by name do.
    wxDECLARE_DYNAMIC_CLASS(CPropertiesWnd);
};

} // namespace skevora
