#pragma once
// The property grid's behaviour without a window: the items of one property group of a bound object, their
// layout in rows of two columns (display name, value), painting onto a drawing context, selection, the column
// border dragged with the mouse, scrolling, the in-place editors' protocol, colour pickers and dropped text.
//
// The grid keeps no value of its own: every value shown is read from the bound object (CPropDataIntf) when an
// item is painted, and every change goes back through SetPropertyValue. The window that shows the grid
// (QeInspector/gui/PropertiesWnd.h) implements CPropGridView: it draws the editors, pickers and the inverted
// column line, and tells the grid's parent about changes. Tests drive the grid with a fake view, a fake object
// and the recording drawing context.
//
// User-interface thread only. While a change is applied (an edit, a list choice, a colour) IsAccessible() is
// false, so that whatever the change sets off meanwhile (the object's reports, the parent's handler) can tell.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/PropProtocol.h"
#include "QeInspector/ColorChoice.h"
#include "QeInspector/PropValuesList.h"
#include "os/DrawContext.h"

class CDictionaryMng;
class CPropGridIntf;

namespace skevora {

// Item types: the editor a property gets (CPropDataIntf::GetPropertyType).
enum PropItemType : int {
    kPropEdit = 1,
    kPropEditableList = 2,
    kPropFixedList = 4,
    kPropColour = 8,
    kPropBrowse = 64,
    kPropColourTransparent = 128,
};
constexpr bool IsColourItem(int type)
{
    return type == kPropColour || type == kPropColourTransparent;
}

// Notification codes to the grid's parent (with the control id and the current selection).
enum PropGridNotify : int {
    kNotifyColourChanged = 1,
    kNotifyValueCommitted = 2,
    kNotifyContextMenu = 4,
};

// The editors' messages to the grid, by their codes.
enum PropEditorCode : int {
    kEditorCommit = 1,
    kEditorCancel = 2,
    kEditorBrowse = 5,
    kListBackspace = 6,
    kListSelected = 10,
    kListTextChanged = 11,
};

// The item record of the exported item functions.
enum PvItemMask : std::uint32_t {
    PVIF_TYPE = 0x1,
    PVIF_TEXT = 0x2, // name and display name
    PVIF_VALUE = 0x4,
    PVIF_NUMBER = 0x8,
    PVIF_DATA = 0x10,
};
struct PV_ITEM {
    std::uint32_t mask = 0;
    std::int32_t index = 0;
    std::uint32_t reserved1 = 0, reserved2 = 0;
    std::uint32_t dropTarget = 0;
    std::uint32_t type = 0;
    wchar_t* name = nullptr; // GetItem: the caller's buffer of bufferLength characters
    wchar_t* displayName = nullptr;
    std::int32_t bufferLength = 0;
    wchar_t* valueText = nullptr;
    std::uint32_t reserved3 = 0;
    std::uint32_t number = 0;
    std::uint32_t itemData = 0;
    std::uint32_t valueType = 0;
};

// A colour item's picker as the window made it.
class CPropPicker {
public:
    virtual ~CPropPicker() = default;
    // Places the picker; an empty rectangle hides it (its item is scrolled away).
    virtual void Move(const qe::CRect& rect) = 0;
    virtual std::uint32_t GetColour() const = 0;
    virtual void SetColour(std::uint32_t colour) = 0;
};

// The grid's eight system colours, as COLORREF.
struct PropGridColours {
    qe::COLORREF buttonFace = qe::RGB(240, 240, 240);
    qe::COLORREF windowText = qe::RGB(0, 0, 0);
    qe::COLORREF window = qe::RGB(255, 255, 255);
    qe::COLORREF highlightText = qe::RGB(255, 255, 255);
    qe::COLORREF highlight = qe::RGB(0, 120, 215);
    qe::COLORREF inactiveCaptionText = qe::RGB(0, 0, 0);
    qe::COLORREF inactiveCaption = qe::RGB(191, 205, 219);
    qe::COLORREF grayText = qe::RGB(109, 109, 109);
};

// What the grid asks of the window that shows it.
class CPropGridView {
public:
    virtual qe::CSize ClientSize() const = 0;
    // Repaint the area (null: all of it); painting calls CPropertiesGrid::Paint.
    virtual void Invalidate(const qe::CRect* area) = 0;
    virtual void SetScrollBar(int minimum, int maximum, int page, int position) = 0;
    virtual void FocusGrid() = 0;
    virtual void CaptureMouse(bool capture) = 0;
    virtual void SetSizingCursor(bool sizing) = 0;
    // The inverted vertical line of a column-border drag, drawn (or, drawn again, taken away) from y 0 to `bottom`.
    virtual void InvertColumnLine(int x, int bottom) = 0;
    virtual int ScreenHeight() const = 0;
    // Sends the notification to the parent (synchronously).
    virtual void Notify(int code, int item) = 0;
    // Passes a help keyword to the application's help (command value 256); false when there is no help.
    virtual bool ShowHelp(const std::wstring& keyword) = 0;

    // The editors: one at a time is shown over the current item's value. False when it cannot be made.
    virtual void HideEditors() = 0;
    virtual bool ShowEdit(const qe::CRect& rect, const std::wstring& text) = 0;
    // The drop-down list of type 2 (editable: its edit field shows `text`) or 4, with its entries shown
    // (translated or not, as given) and `selection` selected (-1 none).
    virtual bool ShowList(bool editable, const qe::CRect& rect, const std::vector<std::wstring>& shown, int selection,
                          const std::wstring& text) = 0;
    virtual void SelectListEntry(bool editable, int entry) = 0;
    virtual int ListSelection(bool editable) const = 0;
    virtual bool ShowBrowseEdit(const qe::CRect& rect, const std::wstring& text, bool editable) = 0;

    // A new picker for a colour item at its first layout; null when it cannot be made. `controlId` is the item's
    // position at that moment; the picker reports by calling CPropertiesGrid::OnPickerColour with itself.
    virtual std::unique_ptr<CPropPicker> CreatePicker(int controlId, const qe::CRect& rect,
                                                      const PickerSettings& settings) = 0;

protected:
    ~CPropGridView() = default;
};

// One listed property.
struct CPropertiesItem {
    int index = 0;
    int type = 0;
    std::wstring value;
    std::wstring name;
    std::wstring displayName;
    std::uint32_t itemData = 0;
    qe::CRect nameArea, valueArea;
    std::uint32_t number = 0;
    bool dropTarget = false;
    int valueType = 0;
    std::unique_ptr<CPropPicker> picker;
};

class CPropertiesGrid {
public:
    static constexpr int kInitialNameWidth = 120;
    static constexpr int kMinNameWidth = 5;
    static constexpr int kRowPadding = 6;
    static constexpr int kPickerWidth = 75;
    static constexpr int kHelpCommand = 256;

    explicit CPropertiesGrid(CPropGridView& view);
    ~CPropertiesGrid();
    CPropertiesGrid(const CPropertiesGrid&) = delete;
    CPropertiesGrid& operator=(const CPropertiesGrid&) = delete;

    // Window creation: the colours, the font and the height of "A" in it (measured on `dc`).
    void Create(const PropGridColours& colours, const qe::LOGFONT& font, qe::CDC& dc);
    void SetColours(const PropGridColours& colours) { m_colours = colours; }
    const qe::LOGFONT& Font() const { return m_font.LogFont(); }

    // ---- binding
    void SetPropGridIntf(CPropGridIntf* host) { m_host = host; }
    CPropGridIntf* GetPropGridIntf() const { return m_host; }
    void SetGroupID(int group) { m_group = group; }
    int GetGroupID() const { return m_group; }
    // Binds the object (null: none) and lists the properties of the group. Always true. The grid keeps the object's
    // life token (CPropDataIntf::LifeToken): an object destroyed while bound is let go, never called.
    bool SetObject(CPropDataIntf* object);
    // The bound object while it lives, else null.
    CPropDataIntf* GetObject() const;
    // Repaints, which reads every shown value again.
    void UpdateItems();
    bool IsAccessible() const { return m_accessible; }

    // ---- items (positions outside the items answer 0, or -1 from GetItemFromPt)
    int InsertItem(const PV_ITEM* item, int redraw);
    int InsertItems(int count, const PV_ITEM* items);
    int GetItem(PV_ITEM* item) const;
    int SetItem(PV_ITEM* item);
    int DeleteItem(int index);
    int DeleteAllItems(bool redraw);
    int GetItemCount() const { return int(m_items.size()); }
    int GetCurSel() const { return m_selection; }
    int SetCurSel(int index);
    int GetItemFromPt(qe::CPoint point) const;
    const CPropertiesItem* Item(int index) const;

    // ---- layout and painting
    void CalculateItemsArea();
    void Paint(qe::CDC& dc);
    int RowHeight() const { return m_textHeight + kRowPadding; }
    int TextHeight() const { return m_textHeight; }
    int NameColumnWidth() const { return m_nameWidth; }
    int TopIndex() const { return m_topIndex; }
    bool IsEditing() const { return m_editing; }
    bool IsDraggingColumn() const { return m_dragging; }
    int DragX() const { return m_dragX; }
    const CPickButtonsList& PickButtons() const { return m_pickButtons; }

    // ---- mouse and keys (client coordinates)
    void OnLButtonDown(qe::CPoint point);
    void OnLButtonDblClk(qe::CPoint point);
    void OnLButtonUp(qe::CPoint point);
    void OnMouseMove(qe::CPoint point);
    // The right button or the context-menu key: notification 4.
    void OnContextMenu();
    // Enter, Escape, Up and Down; false for other keys.
    enum class Key { Enter, Escape, Up, Down };
    bool OnKey(Key key);
    // F1: false without an object; else the object's help keyword goes to the view.
    bool OnHelp();

    // ---- scrolling
    enum class Scroll { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack };
    void OnVScroll(Scroll kind, int thumb = 0);
    // A wheel turn: lines = delta x linesPerNotch / 120, up for a positive delta.
    void OnMouseWheel(int delta, int linesPerNotch);
    void OnSize();
    void OnSettingChange() { CalculateItemsArea(); }

    // ---- editors
    // Opens the current item's editor (`show`) or hides every editor; `editable` makes a browse edit writable.
    void EnableControl(bool show, bool editable);
    // From the edit (type 1): commit with its text, or cancel.
    void OnEditMsg(int code, const std::wstring& text);
    // From the browse edit (type 64): commit with its text, cancel, or browse (`text` in and out; 1 when a
    // value was chosen, else 0).
    long OnEditMixMsg(int code, std::wstring* text);
    // From the drop-down lists (types 2 and 4). With the close of Enter in the editable list, `typed` is its
    // text: one that is none of the entries is committed (typing there would be lost otherwise).
    void OnComboMsg(int code, const std::wstring* typed = nullptr);
    // The entries the open list holds (untranslated).
    const std::vector<PropListEntry>& ListEntries() const { return m_listEntries; }

    // ---- colours
    // A picker chose a colour (or its transparent cell); for the item that owns the picker.
    void OnPickerColour(const CPropPicker* picker, bool transparent);
    void ChangeColor(int item, bool transparent);

    // ---- drag and drop of text
    // During a drag: selects the item under the point; true when it accepts dropped text.
    bool ShowDropIndicator(qe::CPoint point);
    void HideDropIndicator();
    // Drops the text on the item under the point; false when no item accepting text is there or no object.
    bool DoDrop(const std::wstring& text, qe::CPoint point);

private:
    CPropertiesItem* Current();
    // The bound object while it lives; one destroyed since it was bound is let go here (rows and editors cleared).
    CPropDataIntf* Object();
    bool SplitterHit(qe::CPoint point) const;
    std::wstring Translate(const std::wstring& text) const;
    void OpenEditor(bool editable);
    // Commits a list's text into the current item; notification 2 whatever the object answers.
    void CommitText(const std::wstring& text);
    void Refresh(const qe::CRect* area = nullptr) { m_view.Invalidate(area); }
    // The editor rectangle of types 2 and 4.
    qe::CRect ListRect(const qe::CRect& valueArea, int entries) const;

    CPropGridView& m_view;
    std::vector<CPropertiesItem> m_items;
    CPropDataIntf* m_object = nullptr;
    std::weak_ptr<const void> m_objectLife;
    int m_group = 0;
    CPropGridIntf* m_host = nullptr;
    int m_selection = -1;
    int m_topIndex = 0;
    int m_nameWidth = kInitialNameWidth;
    int m_textHeight = 0;
    bool m_accessible = true;
    bool m_editing = false;
    bool m_splitterHover = false;
    bool m_dragging = false;
    int m_dragX = 0;
    PropGridColours m_colours;
    qe::CFont m_font;
    CDictionaryMng* m_dictionary = nullptr;
    CPickButtonsList m_pickButtons;
    std::vector<PropListEntry> m_listEntries;
    bool m_listEditable = false;
};

} // namespace skevora
