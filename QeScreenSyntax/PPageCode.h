#pragma once
// CPPageCode reads an old text page source (".pag", Windows-1252) into a page project model. The grammar is a
// set of state tables matched by the parser framework; one handler per section turns what it matched into
// model objects:
//
//   LANGUAGES LANG: 1, "English" END_LANGUAGES
//   STRINGTABLE LANG: 1 IDS_OK: "OK" END_LANG END_STRINGTABLE
//   PAGES_INFO FIRSTPAGE: Main LANGUAGE: 1 EVENT GlobalTimer: Tick END_EVENT PAGES_INFO_END
//   ACTION 13, 2, "Next" END_ACTION
//   COLOR: 3, 4                      attribute statements: colours go through the target definition
//
// It reads the project sections (attribute statements, project actions, the project information with its
// global timer, languages, the string table, enumerations, image lists) and the
// pages and frame set with their attributes, actions, events and control blocks (PPageControls.cpp). A
// failed parse returns false and leaves the objects finished before the failure in the model; the object
// under construction is deleted.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QeSyntax/CodeParser.h"
#include "QeSyntax/MsgParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/StateParser.h"

class CPlcErrors;
class CPageCode;
class CPageCodeObj;
class CPageEnums;
class CPageImgList;
class CPageImgListManager;
class CPageCodeWnd;
struct TChartTrack;
class CPageCodeObjList;
class CPageCodeAction;
class CPageCodeEvent;
class CPageCodeInfo;
class CTargetDefIntf;

// The drawing attributes that attribute statements change and that new objects take.
struct AttributeSet {
    std::int32_t backColour = 0;      // 25
    std::int32_t foreColour = 1;      // 26
    std::int32_t selectColour1 = 0;   // 51
    std::int32_t selectColour2 = 0;   // 52
    std::uint16_t messageId = 0;      // 58
    std::int16_t borderWidth = 0;     // 59
    std::int32_t borderColour = 1;    // 60
    std::wstring fontName;            // 27
    std::wstring dataType = L"UNDEF"; // 57
    std::wstring style;               // 68
    std::wstring windowModeText = L"No"; // 100
    std::int16_t windowMode = 0;      // 99
    friend bool operator==(const AttributeSet&, const AttributeSet&) = default;
};

namespace qe::pag {
// Leading decimal integer (a sign may lead); 0 when the text starts with no number; clamped to 32 bits.
std::int32_t ToInt(const std::wstring& text);
// A colour index of an attribute statement as the target's colour word (the index itself without target).
std::int32_t ToColour(const std::wstring& text);
// Without every leading and trailing double quote.
std::wstring StripQuotes(const std::wstring& text);
// Without blanks, tabs and double quotes at both ends.
std::wstring StripBlanksAndQuotes(const std::wstring& text);
// Whether the state name the framework gives (may be null) is the expected one.
inline bool IsState(const wchar_t* name, std::wstring_view expected)
{
    return name && expected == name;
}
} // namespace qe::pag

// Attribute statements ("COLOR: 3, 4", "FONT: Arial", ...) of one scope.
class CPPageCodeAttr : public CStateParser {
public:
    AttributeSet m_attributes;

    CStateParser* GetStateParser(const wchar_t* name) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    // The colour of an index through the target definition.
    std::int32_t Colour(const std::wstring& text) const;
};

// A handler that builds the objects of a list one at a time: its item state creates the object (unless one
// is under construction), the item's end appends it to the bound list with the bound owner, a failed item
// deletes it.
template <class Object> class CPPageItemHandler : public CStateParser {
public:
    ~CPPageItemHandler() override = default;
    void Bind(CPageCodeObjList* list, CPageCodeObj* owner)
    {
        m_list = list;
        m_owner = owner;
    }
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;

protected:
    explicit CPPageItemHandler(const wchar_t* itemState) : m_itemState(itemState) {}
    virtual std::unique_ptr<Object> Create() = 0;

    std::unique_ptr<Object> m_item; // under construction

private:
    std::wstring m_itemState;
    CPageCodeObjList* m_list = nullptr;
    CPageCodeObj* m_owner = nullptr;
};

// Events ("EVENT name: code ... END_EVENT").
class CPPageCodeEvent : public CPPageItemHandler<CPageCodeEvent> {
public:
    CPPageCodeEvent() : CPPageItemHandler(L"pageEvent") {}
    bool StateElem(const std::wstring& text, int element) override;

protected:
    std::unique_ptr<CPageCodeEvent> Create() override;
};

// Actions ("ACTION key, id, "text" ... END_ACTION").
class CPPageCodeAction : public CPPageItemHandler<CPageCodeAction> {
public:
    explicit CPPageCodeAction(CPageCode& model) : CPPageItemHandler(L"pageAction"), m_model(model) {}
    bool StateElem(const std::wstring& text, int element) override;

protected:
    std::unique_ptr<CPageCodeAction> Create() override;

private:
    CPageCode& m_model;
};

// PAGES_INFO: the first page, the current language, the title bar and the global timer event.
class CPPagesInfo : public CStateParser {
public:
    explicit CPPagesInfo(CPageCode& model);
    ~CPPagesInfo() override;
    CStateParser* GetStateParser(const wchar_t* name) override;
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    void SubStateDone(const wchar_t* name, bool succeeded) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    CPageCode& m_model;
    std::unique_ptr<CPageCodeInfo> m_info; // under construction
    std::unique_ptr<CPageCodeObjList> m_events;
    CPPageCodeEvent m_eventHandler;
};

// LANGUAGES: a block that defines languages replaces the model's languages.
class CPPageLangTab : public CStateParser {
public:
    explicit CPPageLangTab(CPageCode& model) : m_model(model) {}
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    CPageCode& m_model;
    std::map<std::wstring, std::int32_t> m_languages; // name -> id
    std::int32_t m_id = 0;
    std::wstring m_name;
};

// STRINGTABLE: replaces the model's string table.
class CPPageStrTab : public CStateParser {
public:
    explicit CPPageStrTab(CPageCode& model) : m_model(model) {}
    void TabFailure(const wchar_t* name) override;
    void TokenMatched(const wchar_t* text, bool matched) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    CPageCode& m_model;
    std::int32_t m_language = -1;
    std::wstring m_id;
};

// ENUMS: the block's enumerations replace the model's.
class CPPageEnums : public CStateParser {
public:
    explicit CPPageEnums(CPageCode& model);
    ~CPPageEnums() override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    void TokenMatched(const wchar_t* text, bool matched) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    CPageCode& m_model;
    std::unique_ptr<CPageEnums> m_collector;
    std::int32_t m_language = -1;
    std::int32_t m_enumId = 0;
    std::wstring m_enumName;
    std::int32_t m_value = 0;
};

// IMAGE_LIST blocks: the lists of one run of blocks are appended to the model's image lists.
class CPPageImgList : public CStateParser {
public:
    explicit CPPageImgList(CPageCode& model);
    ~CPPageImgList() override;
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    CPageCode& m_model;
    std::unique_ptr<CPageImgListManager> m_collected;
    std::unique_ptr<CPageImgList> m_list; // the entries of the current IMAGE_LIST
    std::wstring m_name;
    std::wstring m_image;
    std::wstring m_init;
    std::wstring m_end;
};

// One kind of control block of a page (STATIC, GROUP, BUTTONS, CUSTOM_CTRLS, ANIMATIONS, CHARTS, PROGRESS_BARS): its
// items become controls in the page's lists, in source order, taking the attribute set in force when they
// begin; attribute statements inside the block change that set for the items after them.
class CPPageBlock : public CStateParser {
public:
    enum class ItemKind { String, Image, Line, Rect, Edit, TextBox, Custom, Animation, Progress, Button, Chart, Trend };
    struct ItemRow {
        const wchar_t* state;
        ItemKind kind;
    };

    CPPageBlock(CPageCode& model, const wchar_t* blockState, std::initializer_list<ItemRow> items);
    ~CPPageBlock() override;
    // The set new controls take: the page handler puts the page-level set here on entry where the block
    // kind takes it; the animations and progress bars keep theirs for the whole source.
    AttributeSet m_attributes;
    void BindPage(CPageCodeWnd* page) { m_page = page; }

    CStateParser* GetStateParser(const wchar_t* name) override;
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    void SubStateDone(const wchar_t* name, bool succeeded) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    const ItemRow* FindItem(const wchar_t* state) const;
    CPageCodeObjList* ListFor(ItemKind kind) const;

    CPageCode& m_model;
    std::wstring m_blockState;
    std::vector<ItemRow> m_items;
    CPageCodeWnd* m_page = nullptr;
    CPPageCodeAttr m_blockAttr;
    CPPageCodeEvent m_events;
    CPPageCodeAction m_actions;
    std::unique_ptr<CPageCodeObjList> m_buttonActions; // a button's actions, of which the first is kept
    std::unique_ptr<CPageCodeObj> m_control;           // under construction
    ItemKind m_kind = ItemKind::String;
    // The TRACK rows of charts: what a row does not give keeps the previous row's value.
    std::unique_ptr<TChartTrack> m_track;
    std::int32_t m_trackSlot = -1;
};

// PAGE and FRAMESET: the page (or frame set) with its attribute statements, actions and events. Controls
// are not read yet: a block of controls fails the page.
class CPPageCodeWnd : public CStateParser {
public:
    explicit CPPageCodeWnd(CPageCode& model);
    ~CPPageCodeWnd() override;
    // The set in force at the page's start (the file-level set).
    AttributeSet m_attributes;

    CStateParser* GetStateParser(const wchar_t* name) override;
    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    void Begin(std::unique_ptr<CPageCodeWnd> object);

    CPageCode& m_model;
    std::unique_ptr<CPageCodeWnd> m_page; // under construction: a page or a frame set
    bool m_isFrameSet = false;
    CPPageCodeAttr m_pageAttr;            // page-level attribute statements
    CPPageCodeAction m_actions;
    CPPageCodeEvent m_events;
    CPPageBlock m_static;
    CPPageBlock m_group;
    CPPageBlock m_buttons;
    CPPageBlock m_customs;
    CPPageBlock m_animations;
    CPPageBlock m_charts;
    CPPageBlock m_bars;
};

class CPPageCode : public CStateParser {
public:
    CPPageCode();
    // Fills `code`, which stays the caller's.
    CPPageCode(CPageCode* code, bool external);
    ~CPPageCode() override;
    CPPageCode(const CPPageCode&) = delete;
    CPPageCode& operator=(const CPPageCode&) = delete;

    // The parse fills `code`, which the caller owns.
    void SetExtCode(CPageCode* code);
    // The model filled (the parser's own when none was given), null before the first parse.
    CPageCode* GetCode() const { return m_code; }
    // The target definition that converts the colours of attribute statements (process-wide, not owned).
    static void SetTargetDefIntf(CTargetDefIntf* target);
    static CTargetDefIntf* GetTargetDefIntf();

    // Reads the file as Windows-1252 text and parses it; false when it cannot be read (the model untouched).
    bool ParseFile(const std::wstring& path);
    // Parses a whole source; false on the first fault (the error sink keeps the parser's code and position).
    bool ParseCode(const std::wstring& text);
    const CMsgParser& GetErrorSink() const { return m_sink; }
    // The fault of the last parse as one error of the list: the framework's code with class 'C' at the line
    // an editor shows (counted from 1) of `sourceName`, with the framework's reason ("\"Second\" found where
    // \":\" was expected"); a file that could not be read is C4 naming the file. Nothing after a parse that
    // succeeded.
    void ReportFault(CPlcErrors& errors, const std::wstring& sourceName) const;

    // Colours of attribute statements the target has no code for (the target answered a negative code,
    // which is stored as answered): how many, the first index and where it stands.
    struct UnconvertedColours {
        int count = 0;
        std::int32_t firstIndex = 0;
        CSourceRef firstAt;
    };
    const UnconvertedColours& GetUnconvertedColours() const { return m_unconverted; }
    // Called by the attribute handlers while this object drives the parse.
    void NoteUnconvertedColour(std::int32_t index, const CSourceRef& at);
    // The attributes set by the statements at file level (the defaults before the first parse).
    AttributeSet GetFileAttributes() const { return m_attr ? m_attr->m_attributes : AttributeSet(); }

    CStateParser* GetStateParser(const wchar_t* name) override;

private:
    void CreateHandlers();

    CPageCode* m_code = nullptr;
    std::unique_ptr<CPageCode> m_ownCode;
    bool m_external = false;
    bool m_unreadable = false;  // the last ParseFile could not read its file
    bool m_failed = false;      // the last parse answered false
    std::wstring m_unreadablePath;
    UnconvertedColours m_unconverted;
    CMsgParser m_sink;
    CParser m_tokenizer;
    CCodeParser m_parser;
    std::unique_ptr<CPPageCodeAttr> m_attr;
    std::unique_ptr<CPPageCodeWnd> m_pages;
    std::unique_ptr<CPPageCodeAction> m_actions;
    std::unique_ptr<CPPagesInfo> m_info;
    std::unique_ptr<CPPageEnums> m_enums;
    std::unique_ptr<CPPageStrTab> m_strings;
    std::unique_ptr<CPPageLangTab> m_languages;
    std::unique_ptr<CPPageImgList> m_imageLists;
};
