#pragma once
// The base of every item of an HMI page project (page, frame set, control, event, action, page settings),
// its kinds and the named, owning list that holds such items. Used by the page manager, the HMI code
// generator, the page widgets, the page source parser and the designer, which read the public fields
// directly.
//
// Names of objects and events compare with letter case everywhere.
#include <cstdint>
#include <list>
#include <string>

#include <pugixml.hpp>

#include "os/Gdi.h"

class CPageCodeObj;
class CPageCodeWnd;
class CPagePlcModule;
class CPageProcManager;

// Kind of a page code object; also the kind stored in error records and named in location texts.
enum PAGEObjType : std::int32_t {
    PAGEOBJ_INFO = 0,     // page settings (CPageCodeInfo)
    PAGEOBJ_FRAMESET = 1, // CPageCodeFrameset
    PAGEOBJ_WND = 2,      // a page, CPageCodeWnd
    PAGEOBJ_GROUP = 3,    // named in messages only
    PAGEOBJ_EDIT = 4,     // "EditList"
    PAGEOBJ_STRING = 5,   // static text, "StaticList"
    PAGEOBJ_BUTTON = 6,   // "ButtonList"
    PAGEOBJ_IMAGE = 7,    // "StaticList"
    PAGEOBJ_LINE = 8,     // "StaticList"
    PAGEOBJ_RECT = 9,     // "StaticList"
    PAGEOBJ_EVENT = 10,   // an object's "EventsList"
    PAGEOBJ_ACTION = 11,  // a page's "ActionList" or the project's actions
    PAGEOBJ_CUSTOM = 12,  // "CustomControlList"
    PAGEOBJ_IMGLIST = 13, // named in messages only
    PAGEOBJ_ANIMATION = 14,
    PAGEOBJ_CHART = 15, // "ChartList"
    PAGEOBJ_TREND = 16, // "ChartList"
    PAGEOBJ_TEXTBOX = 17,
    PAGEOBJ_PROGRESS = 18,
    PAGEOBJ_CHECKBOX = 19,
    PAGEOBJ_COMBOBOX = 20,
    PAGEOBJ_EXPRESSION = 21, // named in messages only
};

// A named list of page code objects with a cursor for walks by increasing index. An owning list (the
// default) deletes its objects when it is reset or destroyed; a list made with notOwner leaves them alone
// on destruction (Reset deletes them in either case).
class CPageCodeObjList {
public:
    using Position = std::list<CPageCodeObj*>::iterator;

    explicit CPageCodeObjList(const wchar_t* name = nullptr, bool notOwner = false);
    ~CPageCodeObjList();
    CPageCodeObjList(const CPageCodeObjList&) = delete;
    // CopyList (source, no owner).
    CPageCodeObjList& operator=(const CPageCodeObjList& source);

    const std::wstring& GetName(const wchar_t* ignored = nullptr) const;
    // A null name leaves the name unchanged.
    void SetName(const wchar_t* name);
    bool IsOwner() const { return !m_notOwner; }

    std::size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    CPageCodeObj* GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
    CPageCodeObj* GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // The object at the index, or null past the end. Walking 0, 1, 2 ... is linear; an index below the
    // cursor restarts from the top. The index is 16 bits wide, as stored lists never hold more.
    CPageCodeObj* operator[](std::uint16_t index);
    // Cursor walk: GoTop, then GetNext until null.
    void GoTop();
    CPageCodeObj* GetNext();
    // The first object of that name from the top (the cursor stands on it); null and the cursor off when none.
    CPageCodeObj* FindEl(const std::wstring& name);
    // The object when it is in the list, else null.
    CPageCodeObj* Find(const CPageCodeObj* object) const;

    // Adding takes ownership for an owning list. Null objects are not added.
    void AddTail(CPageCodeObj* object);
    void AddHead(CPageCodeObj* object);
    // Appends (prepends) the pointers of the other list, which keeps them: for a working list made with
    // notOwner over objects another list owns.
    void AddTail(const CPageCodeObjList& other);
    void AddHead(const CPageCodeObjList& other);
    // Takes the first object out (the caller owns it); null for an empty list.
    CPageCodeObj* RemoveHead();
    // Takes the object out, deleting it when asked; the cursor goes to the top. False when absent.
    bool Remove(CPageCodeObj* object, bool destroy);
    // Deletes every object (whatever the ownership) and empties the list.
    void Reset();
    // Reset, then copies (CreateCopy) of the source's objects in order; null copies are skipped. A given
    // owner becomes the owner of every copy. True.
    bool CopyList(const CPageCodeObjList& source, CPageCodeObj* owner);
    // Moves the source's objects to the end of this list, in order; the source is left empty. True.
    bool MoveList(CPageCodeObjList& source);

private:
    void CursorOff();

    std::list<CPageCodeObj*> m_items;
    bool m_notOwner = false;
    std::wstring m_name;
    int m_cursorIndex = -1;
    Position m_cursor;
};

class CPageCodeObj {
public:
    CPageCodeObj();
    CPageCodeObj(const CPageCodeObj&) = delete;
    virtual ~CPageCodeObj();

    // Writes the object into the element its caller created (the page settings and the frame set create
    // their own element below it). Only pages use the procedure manager (their "SCRIPT").
    virtual void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs);
    // Replaces variable references of a page made from a template by those the module holds.
    virtual void TransformInTemplate(CPagePlcModule* module);
    // Reads the object from its element; false when a required part is missing or fails.
    virtual bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs);
    // A new object of the same class filled from this one (owned by the caller); null when not copyable.
    virtual CPageCodeObj* CreateCopy() const;
    // Takes over the source's data; false for a source of another kind.
    virtual bool CopyData(const CPageCodeObj* source);
    // The code (procedure name) of the first event of that name; empty when none.
    virtual std::wstring GetEventCode(const std::wstring& eventName) const;
    // Deletes every event of that name.
    virtual void RemoveEventCode(const std::wstring& eventName);
    // Gives the first event of that name the code, or appends a new event.
    virtual void SetEventCode(const std::wstring& eventName, const std::wstring& code);
    // The name becomes base (less a trailing "_<digits>") + "_" + number: Button_12 and 3 give Button_3.
    virtual void SetOrderName(const std::wstring& base, int number);
    virtual bool IsEmpty() const;
    // Inclusive corners: (x, y, x + width - 1, y + height - 1).
    virtual qe::CRect GetObjectRect() const;
    // The colour reader of the document: a path to an integer child element, or (fromAttribute) the name
    // of an attribute of the element. Files of version 20131010 or older hold palette indices, converted
    // through the target definition (1 without one; -1 stays -1, no colour).
    virtual std::uint32_t GetRGBColorFromNodeOrAttribute(pugi::xml_node element, const wchar_t* name,
                                                         std::uint32_t defaultColour, bool fromAttribute) const;
    // The same reader for the integer child element a reader has found already (null: the default).
    std::uint32_t GetRGBColorFromChild(pugi::xml_node child, std::uint32_t defaultColour) const;
    // Copies the base fields (owner, kind, name, geometry, spare, z-order, description) and replaces the
    // events by copies owned by this object.
    virtual CPageCodeObj& operator=(const CPageCodeObj& source);

    void* GetCodeGenData() const { return m_codeGenData; }
    void SetCodeGenData(void* data) { m_codeGenData = data; }

    // The 42 keywords of the old text page source, null-terminated.
    static const wchar_t* const* GetKeywords();
    static std::wstring GetIndentString(int count);

    CPageCodeObj* m_owner = nullptr;
    PAGEObjType m_kind = PAGEOBJ_INFO;
    std::wstring m_name;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 25;
    std::int32_t m_height = 8;
    std::int32_t m_spare = -1;
    std::int32_t m_zOrder = 0;
    std::wstring m_description;
    CPageCodeObjList m_events{L"EventsList"};
    // Numbered by the HMI code generator; -1 until then.
    std::int32_t m_controlHandle = -1;
    // The page a background control belongs to, set by the HMI code generator.
    CPageCodeWnd* m_parentPage = nullptr;

private:
    void* m_codeGenData = nullptr;
};
