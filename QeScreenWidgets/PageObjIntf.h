#pragma once
// The three callback interfaces of the page widgets and the property row of a control's table. The page editor
// of the HMI designer implements CPageObjIntf (the page document's services) and CPageEventIntf (what the page
// window tells its view); CPropIntf (value lists) lives with the property protocol in QeHmiModel/PropProtocol.h.
// Page objects skip every service call while they have no CPageObjIntf.
#include <cstdint>
#include <string>

#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PropProtocol.h"
#include "os/Clipboard.h"
#include "os/Gdi.h"

class CPageCodeObj;
class CPageCodeWnd;
class CPageEnum;
class CPageImgList;
class CPageObjBitmap;
class CPageObjFont;
class CPlcObjList;

namespace skevora {
using qe::COLORREF;
using qe::CPoint;
using qe::CRect;
using qe::CSize;
using UINT = unsigned int;
using WORD = std::uint16_t;

class CPageObj;

// One property row of a control's table (eight fields in this order).
struct OBJ_PROP {
    std::int32_t group;       // 1 properties, 2 events, 3 description
    const wchar_t* name;      // the key every call uses
    std::int32_t valueType;   // a VARENUM: 2, 3, 8, 18, 19 in the tables
    std::int32_t kind;        // editor kind (CPropDataIntf::GetPropertyType)
    std::int32_t listCount;   // entries of the row's own value list
    std::int32_t dropTarget;  // 1: dropped text may land here
    const PROP_VAL* list;     // the row's own value list, null when listCount is 0
    std::uint32_t nameId;     // string id of the display name, 0: the key is shown
};

// What a set element reference ("#Set(3)") stands for, as the page document resolves it.
struct SetElemInfo {
    std::wstring name;
    std::wstring type;
    std::wstring alignment;
    std::wstring format;
    std::wstring maximum;
    std::wstring minimum;
    std::wstring selectable;
    std::wstring visible;
};
struct SetElemLimits {
    std::wstring format;
    std::wstring minimum;
    std::wstring maximum;
    std::wstring alignment;
    std::wstring visible;
    std::wstring selectable;
};

// Services of the page document to its page objects, 43 operations in this order. The current page is the
// page model object the page window shows. Strings are wide; pointers answered belong to the document.
class CPageObjIntf {
public:
    virtual CPageObjFont* GetFont(const wchar_t* name) = 0;
    virtual CPageObjBitmap* GetBitmap(const wchar_t* name) = 0;
    virtual CPageImgList* GetImageList(const wchar_t* name) = 0;
    // The page (kind 2) or the frame set (kind 1) being edited; null when none.
    virtual CPageCodeWnd* GetCurrentPage() = 0;
    virtual CPropIntf* GetPropIntf() = 0;
    // Tests whether the pages take a new frame-set margin and applies it; false (after a message) when not.
    virtual bool ResizeChildWnd(const wchar_t* name, int value) = 0;
    // No other page has this name (exact case).
    virtual bool IsNameUnique(const wchar_t* name) = 0;
    // No other page has this message id.
    virtual bool IsIdUnique(int id) = 0;
    virtual bool IsTouchScrSupp() = 0;
    virtual bool HasJoyPad() = 0;
    virtual bool UseTransparency() = 0;
    // The target's screen in page units.
    virtual CSize GetScreenDim() = 0;
    // Window pixels per page unit.
    virtual CSize GetGridDimension() = 0;
    // The nearest character-cell corner of a page point (the point itself without a page window).
    virtual CPoint GetNearGridPoint(CPoint point) = 0;
    // The page window's Update (modified).
    virtual void UpdateView(bool modified) = 0;
    // The property grid reads the object's values again.
    virtual void UpdateProperties(CPageObj* object) = 0;
    // Answers the colour unchanged; stores whether it is the project's transparent colour when asked.
    virtual COLORREF IsTransparentColor(COLORREF colour, bool* transparent) = 0;
    virtual COLORREF GetTransparentColor() = 0;
    virtual COLORREF GetGridColor() = 0;
    virtual CPageObjFont* GetTitleBarFont() = 0;
    virtual COLORREF GetTitleBarColor() = 0;
    virtual COLORREF GetTitleBarBackColor() = 0;
    // The current page's background colour, 0 when none.
    virtual COLORREF GetPageBkgndColor() = 0;
    // Lets the user pick a value for the property; true and the value when confirmed.
    virtual bool BrowseValue(CPageObj* object, const std::wstring& name, std::wstring& value) = 0;
    // A string resource's text in the current language.
    virtual std::wstring SearchResString(const wchar_t* id) = 0;
    virtual CPageEnum* FindPagesEnum(const wchar_t* name) = 0;
    virtual bool IsExplicitNameOfParam(const std::wstring& text) = 0;
    // The target's key and action names; null when none.
    virtual CPageCodeActionIntf* GetActionIntf() = 0;
    // The target's appearance id of a name (-1 when unknown) and the name of an id.
    virtual int GetAppearanceID(const wchar_t* name) = 0;
    virtual std::wstring GetAppearanceName(int id) = 0;
    // -1 without a page manager.
    virtual int GetCurrLanguage() = 0;
    // IEC type name of a variable or parameter reference; empty when unknown.
    virtual std::wstring GetVarType(const std::wstring& name) = 0;
    // Minimum, maximum and format of a device parameter reference; false when it is none.
    virtual bool GetParamLimits(const std::wstring& name, std::wstring& minimum, std::wstring& maximum,
                                std::wstring& format) = 0;
    virtual CPlcObjList* GetGlobVarsList() = 0;
    virtual CPlcObjList* GetTargetVarsList() = 0;
    virtual CPlcObjList* GetExpoVarsList() = 0;
    virtual CPlcObjList* GetPageLocalVars(CPageCodeObj* page) = 0;
    // The frame set's bands changed: the designer rebuilds its views of the current page.
    virtual bool NotifyFramesetChanged() = 0;
    // A set element reference resolved; false when the text names none.
    virtual bool GetSetElemInfo(const std::wstring& name, SetElemInfo& info) = 0;
    // For an element of a "STRINGS" set its resource text (or the element's name); empty otherwise.
    virtual std::wstring GetSetElemText(const std::wstring& reference) = 0;
    virtual bool GetSetElemLimits(const std::wstring& name, SetElemLimits& limits) = 0;
    // The example text of one of the target's custom formats; empty when unknown.
    virtual std::wstring GetCustomFormat(const std::wstring& name) = 0;
    // Gives the object this selection order and shifts the following selectable objects where they collide.
    virtual void SetSelectionOrder(CPageObj* object, int order) = 0;

    virtual ~CPageObjIntf() = default;
};

// What the page window tells its view, nine operations in this order.
class CPageEventIntf {
public:
    // Left double click; object: the one under the point or null.
    virtual void OnObjDblClick(UINT flags, int x, int y, CPageObj* object) = 0;
    // Left button down and up; object: the one that becomes current (null for several, the frame object for
    // none). Answering another object cancels the window's handling of the following button up.
    virtual CPageObj* OnObjClick(UINT flags, int x, int y, CPageObj* object) = 0;
    virtual void OnPropertiesChanged(CPageObj* object) = 0;
    // Asked before an object is deleted; false keeps it.
    virtual bool CanDeleteObj(CPageObj* object) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual bool CanDropData(const qe::DataObject& data) = 0;
    virtual int DropData(const qe::DataObject& data, int x, int y) = 0;
    // After the page window handled a key.
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) = 0;
    // The frame object reported a change of the page size during the window's Update.
    virtual void OnPageSizeChanged() = 0;

    virtual ~CPageEventIntf() = default;
};

} // namespace skevora
