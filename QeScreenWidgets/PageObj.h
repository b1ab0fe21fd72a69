#pragma once
// The design-time object behind every control of an HMI page in the page editor (and behind the page itself:
// the page frame and the frame set). A page window owns one per control; it draws, hit-tests, moves and
// resizes them. The property grid reads and writes their properties through CPropDataIntf, and each object
// writes its state back into the page model object it edits (its CPageCodeObj, not owned).
//
// Positions and sizes are in page units (pixels of the target display); the window shows a page unit as
// GetGridDimension() window pixels. Nothing is computed or reported while the object has no view interface.
#include <cstdint>
#include <string>

#include "QeHmiModel/PropProtocol.h"
#include "QeScreenWidgets/PageObjIntf.h"
#include "QeScreenWidgets/PropMng.h"
#include "os/DrawContext.h"

namespace skevora {
using qe::CDC;

// The type bits (GetType).
enum PageObjType : WORD {
    PAGEOBJ_TYPE_FRAMESET = 0x0001,
    PAGEOBJ_TYPE_FRAME = 0x0002,
    PAGEOBJ_TYPE_CHART = 0x0004,
    PAGEOBJ_TYPE_TREND = 0x0008,
    PAGEOBJ_TYPE_TEXTBOX = 0x0010,
    PAGEOBJ_TYPE_PROGRESS = 0x0020,
    PAGEOBJ_TYPE_LINE = 0x0040,
    PAGEOBJ_TYPE_RECT = 0x0080,
    PAGEOBJ_TYPE_IMAGE = 0x0100,
    PAGEOBJ_TYPE_ANIMATION = 0x0200,
    PAGEOBJ_TYPE_BUTTON = 0x0400,
    PAGEOBJ_TYPE_EDIT = 0x0800,
    PAGEOBJ_TYPE_STATIC = 0x1000,
    PAGEOBJ_TYPE_CUSTOM = 0x2000,
    PAGEOBJ_TYPE_CHECKBOX = 0x4000,
    PAGEOBJ_TYPE_COMBOBOX = 0x8000,
};

// The handles of an object (IsPointAlongBorder, IsBordElemResizable, Resize, AlignPosition).
enum BorderElem : WORD {
    BORDER_NONE = 0,
    BORDER_TOPLEFT = 1,
    BORDER_TOP = 2,
    BORDER_TOPRIGHT = 4,
    BORDER_RIGHT = 8,
    BORDER_BOTTOMRIGHT = 16,
    BORDER_BOTTOM = 32,
    BORDER_BOTTOMLEFT = 64,
    BORDER_LEFT = 256,
    BORDER_LINE_START = 512,
    BORDER_LINE_END = 1024,
};
// All eight corners and edges of a box.
inline constexpr WORD kBoxHandles = 0x17F;

class CPageObj : public CPropDataIntf {
public:
    CPageObj();
    ~CPageObj() override;
    CPageObj(const CPageObj&) = delete;
    CPageObj& operator=(const CPageObj&) = delete;

    // --- the property protocol ---
    int GetPropertiesNum(int group) override;
    int GetPropertyType(int group, int index) override;
    std::wstring GetPropertyName(int group, int index) override;
    std::wstring GetTranslatedPropertyName(int group, int index) override;
    std::wstring GetPropertyValue(const std::wstring& name) override;
    std::wstring GetPropertyValue(int group, int index) override;
    std::wstring GetPropertyValuesList(const std::wstring& name) override;
    // "Name" is checked (CheckName), "XPos"/"YPos" validated against the page or the frame set's bands, and
    // "XDim"/"YDim" must be at least 1 and keep the object on the page; a refused value answers false and
    // changes nothing. An accepted value is stored, written into the model, and the view updated.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    bool CanEditProperty(const std::wstring& name) override;
    bool CanEditWhenBrowse(const std::wstring& name) override;
    qe::VARENUM GetPropertyValueType(int group, int index) override;

    // --- the object's own ---
    // Window rectangle (x·gx, y·gy, (x+width)·gx, (y+height)·gy); nothing without a view interface.
    virtual void RecalculateRect();
    virtual void Draw(CDC* dc);
    virtual void* GetDataPtr() { return m_data; }
    virtual void SetDataPtr(void* data) { m_data = data; }
    virtual std::uint32_t GetData() { return std::uint32_t(reinterpret_cast<std::uintptr_t>(m_data)); }
    virtual void SetData(std::uint32_t data) { m_data = reinterpret_cast<void*>(std::uintptr_t(data)); }
    // The window point lies in the window rectangle (right and bottom excluded).
    virtual bool IsPointInObj(CPoint point);
    // The handle under the window point; false (element 0) for none or without a view interface.
    virtual bool IsPointAlongBorder(CPoint point, WORD& element);
    virtual bool IsBordElemResizable(WORD element);
    virtual bool IsSelected() { return m_selected; }
    virtual void Select(bool selected, bool flag2);
    bool GetSelectFlag2() const { return m_selectFlag2; }
    // Moves the object (page units), writes the position into the model and tells the view.
    virtual void SetPosition(CPoint point);
    virtual void SetPosition(long x, long y) { SetPosition(CPoint(int(x), int(y))); }
    virtual CPoint GetPosition() { return {m_x, m_y}; }
    virtual int GetLeftPosX() { return m_x; }
    virtual int GetTopPosY() { return m_y; }
    virtual int GetRightPosX() { return m_x + m_width - 1; }
    virtual int GetBottomPosY() { return m_y + m_height - 1; }
    // Moves the object so that the side (BORDER_LEFT, _RIGHT, _TOP, _BOTTOM) lies at the value.
    virtual void AlignPosition(WORD side, int value);
    // Drags a handle to the page point; false when the move is refused (past the opposite side, off the page).
    virtual bool Resize(WORD element, CPoint point);
    // False for a size below 1.
    virtual bool SetHeight(int height);
    virtual bool SetWidth(int width);
    virtual void SetName(const wchar_t* name) { m_name = name ? name : L""; }
    virtual std::wstring GetName() { return m_name; }
    virtual void Update();
    // Links the model object this object edits (not owned) and takes its data.
    virtual void SetCodeObjData(CPageCodeObj* model);
    // Writes the object's state into its model object.
    virtual void UpdateCodeObjData() {}
    virtual CPageCodeObj* GetCodeObjData() { return m_model; }
    virtual int GetOrder() { return m_order; }
    virtual void SetOrder(int order) { m_order = order; }
    virtual WORD GetType() { return m_type; }
    // Hooks around a change of a property of the page (the parent): before and after.
    virtual void PreParentChangeProperty(CPageObj* parent);
    virtual void ParentChangeProperty(CPageObj* parent);
    // The name follows the naming rules and no other control of the current page has it.
    virtual bool CheckName();
    // A drag to a new position (page units): the nearest valid position; false without a page.
    virtual bool ValidateObjMove(CPoint newPos, CPoint& valid);
    // A typed coordinate: the value the object may take; false (valid unset) when the frame set has no band
    // that holds the object.
    virtual bool ValidateObjMove(bool horizontal, int value, int& valid);
    virtual void SetDimension(CSize size);
    virtual CSize GetDimension() { return {m_width, m_height}; }
    // The area the object paints (controls widen it for borders and handles).
    virtual CRect GetRect() { return m_rect; }
    virtual CRect GetControlRect() { return m_rect; }
    virtual void SetViewInterface(CPageObjIntf* view) { m_view = view; }
    virtual void SetPropInterface(CPropIntf* values);

    CPageObjIntf* GetViewInterface() const { return m_view; }
    CPropIntf* GetPropInterface() const { return m_values; }
    // True when the text equals none of the keywords of the old page source (case-sensitive).
    static bool CheckKeywords(const std::wstring& text);
    // The property manager, for the page window and the tests.
    CPropMng& Properties() { return m_props; }

protected:
    virtual void Initialize(long count, const OBJ_PROP* rows);
    // Property of group 0 by name (any letter case); null when unknown.
    virtual CPageObjProp* GetProperty(const wchar_t* name);
    // Binds the property of that key to the field (and the object as its owner); nothing for an unknown key.
    void Bind(const wchar_t* key, PropField field);
    // Binds "XPos", "YPos", "XDim", "YDim", "Name" and "Description" where the table has them.
    void BindGeometry();
    // The rows "XPos"/"YPos" and more refreshed (written into the model), then the view's UpdateProperties.
    void RefreshRows(std::initializer_list<const wchar_t*> keys);
    // The base part of the model exchange: name, position, size, z-order, description. The model's name is
    // taken always, or only where the object has none yet (a name given before it is kept).
    enum class TakeName { Always, WhenUnnamed };
    void TakeGeometry(const CPageCodeObj& model, TakeName name);
    void GiveGeometry(CPageCodeObj& model);
    // Writes an event's code into the model; an empty code adds no event the model did not have.
    static void WriteEventCode(CPageCodeObj& model, const wchar_t* event, const std::wstring& code);
    // The current page when it is a page or the frame set.
    CPageCodeWnd* EditedPage();
    // The document's font of that name; null without a view or font.
    CPageObjFont* FindFont(const std::wstring& name);
    // The area a control paints with its border: appearance 1 and 2 grow it by 3 pixels, appearance 0 by the
    // border points in cells (any other id too when growOtherIds).
    CRect HitRect(int appearanceId, int borderPoints, bool growOtherIds);
    // The drop-target flag of the row of that name.
    bool RowIsDropTarget(const std::wstring& name);
    // The view's id of an appearance name; 0 without a view.
    int AppearanceIdOf(const std::wstring& appearance);
    // A width or height set in whole cells of the font (cell 0 without one): refused below 1, else the count
    // (at least 1) refreshed as the row, the size a multiple of the cell (as given without a view or font)
    // and the rectangle recalculated.
    bool SetCellSize(std::int32_t& size, int value, int cell, std::int32_t& count, const wchar_t* row);
    // The view's inks of a boxed control's back, text and border, with whether the back is transparent.
    struct BoxInks {
        COLORREF back = 0, text = 0, border = 0;
        bool transparent = false;
    };
    BoxInks ViewInks(COLORREF back, COLORREF text, COLORREF border);
    // Saves the DC, draws a box's back and frame (draw::DrawBoxFrame) and clips to its inside; the saved state
    // the caller restores.
    int BeginBox(CDC* dc, int appearanceId, const BoxInks& inks, int borderPoints);
    CSize Grid();
    CPropMng& PropManager() { return m_props; }

    CPageObjIntf* m_view = nullptr;
    CPropIntf* m_values = nullptr;
    bool m_selected = false;
    bool m_selectFlag2 = false;
    bool m_reloadPending = true;
    std::wstring m_name;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    CRect m_rect;
    void* m_data = nullptr;
    WORD m_type = 0;
    std::int32_t m_order = 0;
    CPropMng m_props;
    CPageCodeObj* m_model = nullptr;
    // The "Description" row of the controls that have one (the model's DESC).
    std::wstring m_description;
};

} // namespace skevora
