#pragma once
// A page of an HMI project: a window of the controller's display with its attributes, one control list
// per kind, its events and key actions. Its script (event procedures and variables) lives in the page
// procedure manager's module of the page's name, not here. Stored as a "PAGE" element.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiModel/PageCodeObj.h"

class CPageCodeWnd : public CPageCodeObj {
public:
    CPageCodeWnd();
    ~CPageCodeWnd() override;

    // Normalises the flag texts (see NormaliseFlags), then writes the attribute "name", "ATTRIBUTES",
    // "OBJECTS", "EVENTS", "ACTIONS" and, when the manager holds a module of the page's name, "SCRIPT".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    void TransformInTemplate(CPagePlcModule* module) override;
    // False when "OBJECTS", "EVENTS" or "ACTIONS" is missing, an object fails to read or the script does
    // not load. With a manager the page's module is created and receives the script.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    CPageCodeObj* CreateCopy() const override;
    // Accepts a page or a frame set; the copies of the objects belong to this page.
    bool CopyData(const CPageCodeObj* source) override;
    using CPageCodeObj::operator=;
    // The base assignment, then what CopyData copies; the copies belong to this page.
    CPageCodeWnd& operator=(const CPageCodeWnd& source);

    // In page coordinates: the page less a band of 3 pixels all round.
    virtual bool IsPointInCodeWnd(qe::CPoint point) const;
    // Both corners' x in 0..width-1 and y in 0..height-1.
    virtual bool IsRectInCodeWnd(const qe::CRect& rect) const;
    // True when every control lies inside the page.
    virtual bool ValidatePage() const;

    // Numbers the controls' z-order 1, 2, 3 ... in the default drawing order.
    void AttribDefOrder();
    bool ExistsLocalKey(std::int32_t keyCode) const;
    // Position of the edit field in "EditList", -1 when none.
    int GetEditIndex(const std::wstring& name) const;
    // The n-th edit field's name (n from 1); empty otherwise.
    std::wstring GetEditName(int n) const;
    // The list holding objects of the kind, or null for kinds no page list holds.
    CPageCodeObjList* GetListForKind(PAGEObjType kind);
    // The ten control lists in the iterator's order ("ActionList" is not one of them).
    static constexpr int ControlListCount = 10;
    CPageCodeObjList* GetControlList(int index) const;

    std::int32_t m_spareWnd = 0;
    std::wstring m_font;
    std::uint32_t m_backColour = 1;
    std::uint32_t m_colour = 0;
    // Not 0 makes the page a message page, never modal.
    std::int32_t m_messageId = 0;
    std::int32_t m_charGridWidth = 6;
    std::int32_t m_charGridHeight = 8;
    std::wstring m_titleBar = L"No";
    std::wstring m_border = L"No";
    std::wstring m_caption;
    std::wstring m_sysMenu = L"No";
    std::wstring m_style = L"Flat";
    // 0 fills the area inside the frame set, 1 keeps its size and is moved into it.
    std::uint16_t m_windowMode = 0;
    std::wstring m_modal = L"No";
    // Written by the HMI code generator; -1 until then.
    std::int32_t m_pageId = -1;

    CPageCodeObjList m_staticList{L"StaticList"};
    CPageCodeObjList m_editList{L"EditList"};
    CPageCodeObjList m_textboxList{L"TextboxList"};
    CPageCodeObjList m_comboBoxList{L"ComboBoxList"};
    CPageCodeObjList m_buttonList{L"ButtonList"};
    CPageCodeObjList m_checkBoxList{L"CheckBoxList"};
    CPageCodeObjList m_customControlList{L"CustomControlList"};
    CPageCodeObjList m_animationList{L"AnimationList"};
    CPageCodeObjList m_chartList{L"ChartList"};
    CPageCodeObjList m_progressList{L"ProgressList"};
    CPageCodeObjList m_actionList{L"ActionList"};
    // Elements of "OBJECTS" the reader does not know (a control kind of a newer designer), each with the name of
    // the container it stood in (empty: "OBJECTS" itself) and its XML as read: written back as they came.
    std::vector<std::pair<std::string, std::string>> m_keptElements;

protected:
    // "MODAL" "No" for a message page, an empty one "Yes"; empty title bar and system menu "No", empty
    // border "Yes".
    void NormaliseFlags();
    // The thirteen containers of "OBJECTS", in their order.
    void SerializeObjects(pugi::xml_document& doc, pugi::xml_node objects);
    // The lists from "OBJECTS" (each emptied first); false at the first list that fails.
    bool ParseObjects(pugi::xml_document& doc, pugi::xml_node objects);
    // Keeps (and notes) the elements of "OBJECTS" that no list reads.
    void KeepUnknownElements(pugi::xml_node objects);
    // Copies the attributes and replaces every list (events included) by copies owned by owner.
    void CopyPage(const CPageCodeWnd& source, CPageCodeObj* owner);
    void SetOwnerOfObjects();
    bool IsControlInside(const qe::CRect& page, const CPageCodeObj& control, int dx, int dy) const;
    // Left and top inclusive, right and bottom exclusive.
    static bool InHalfOpen(const qe::CRect& rect, qe::CPoint point)
    {
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
    }
};

// Walks the controls of one page: "StaticList", "EditList", "TextboxList", "ComboBoxList", "ButtonList",
// "CheckBoxList", "CustomControlList", "AnimationList", "ChartList", "ProgressList". The page must outlive it
// and keep its lists unchanged during the walk.
class CPageCodeWndControlIterator {
public:
    explicit CPageCodeWndControlIterator(const CPageCodeWnd& page);
    void GoToStart();
    // The next control, null after the last (until GoToStart).
    CPageCodeObj* GetNextControl();

private:
    const CPageCodeWnd* m_page;
    int m_listIndex = 0;
    const CPageCodeObjList* m_list = nullptr;
    std::list<CPageCodeObj*>::const_iterator m_position;
    bool m_inList = false;
};
