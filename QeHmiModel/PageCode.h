#pragma once
// The HMI page project: pages, the frame set around them, the project's key actions, the page settings,
// the languages and the resources (enumerations, string table, image lists, sets, font styles,
// expressions), read from and written to the page resources document under its root "PRJ_RESOURCES".
// The page manager creates it, sets the class-wide file version and target definition before documents
// are read or written, and hands it to the HMI code generator, the page widgets and the designer, which
// read the public members directly. Used from one thread at a time.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeHmiModel/PageStringTable.h"

class CPageErrors;
class CPagePlcModule;
class CPageProcManager;
class CPlcErrors;
class CPlcObjList;
class CTargetDefIntf;

class CPageCode {
public:
    // Language name (letter case counts) to language id.
    using LanguageMap = std::unordered_map<std::wstring, std::int32_t>;
    // Language ids a project may use: the ids index arrays of names (GetLangList).
    static constexpr std::int32_t MaxLanguageId = 1023;
    // Files of this version or older hold palette indices where newer ones hold colour words.
    static constexpr int LastPaletteVersion = 20131010;
    // The file version this model writes; texts it wrote without a version (page snapshots, the clipboard,
    // template files) are read under it.
    static constexpr int WriterVersion = 20181002;
    // The name that addresses the frame set in AddPageObj.
    static constexpr const wchar_t* FrameSetName = L"Frame set";

    CPageCode();
    ~CPageCode();
    CPageCode(const CPageCode&) = delete;
    CPageCode& operator=(const CPageCode&) = delete;

    // Resource flags to their defaults, frame set disabled, pages and project actions deleted; enumerations,
    // image lists, sets, font styles and expressions emptied. Languages, string table, page settings and the
    // frame set's own fields and controls stay.
    void Reset();

    // ---- pages
    CPageCodeWnd* GetPage(int index);
    // The first page of that name.
    CPageCodeWnd* GetPage(const std::wstring& name);
    int GetPagesNum() const { return int(m_pages.GetCount()); }
    // Removes and deletes the page; false when it is not in the list.
    bool RemovePage(CPageCodeWnd* page);
    // Adds the control to its kind's list on the named page ("Frame set" for the frame set). False for a
    // null object, an empty or unknown page name, or a kind no page list holds (a program error).
    bool AddPageObj(const std::wstring& pageName, const std::wstring& unused, CPageCodeObj* object);
    // Removes and deletes the control from its kind's list; true also when it was not there. False for a
    // null page or object, or a kind no page list holds (a program error).
    bool RemovePageObj(CPageCodeWnd* page, CPageCodeObj* object);
    bool RemovePageObj(CPageCodeWnd*, const std::wstring&) { return false; }
    CPageCodeObj* GetPageObj(CPageCodeWnd*, int) { return nullptr; }
    CPageCodeObj* GetPageObj(CPageCodeWnd*, const std::wstring&) { return nullptr; }
    // A new empty action owned by the caller; null when memory is exhausted.
    CPageCodeAction* CreateAction();
    // The factory: a new object of the kind (owned by the caller), or null for kinds it does not make
    // (0, 1, 3, 13, 21 and unknown codes). Buttons follow the button control version.
    static CPageCodeObj* CreatePageObj(PAGEObjType kind);
    CPageCodeInfo* GetPagesInfo() { return &m_pagesInfo; }
    bool GetFrameSetEnable() const { return m_frameSetEnabled; }
    void SetFrameSetEnable(bool enabled) { m_frameSetEnabled = enabled; }

    // ---- geometry
    qe::CRect GetScreenArea() const;
    // The screen less the frame set's margins.
    qe::CRect GetClientArea() const;
    // Places the frame set over the screen and fits each page into the client area by its window mode.
    void ResizePages();

    // ---- languages
    // False for an id outside 0..MaxLanguageId, an empty name, a name or id already used, or when the string
    // table or the enumerations refuse it (nothing changes then).
    bool AddLanguage(std::int32_t id, const std::wstring& name);
    bool RemoveLanguage(std::int32_t id);
    bool RemoveLanguage(const std::wstring& name);
    bool GetLangID(const std::wstring& name, std::int32_t& id) const;
    std::wstring GetLangName(std::int32_t id) const;
    // Sets names[id] to each language's name; the array grows as needed, other elements stay.
    void GetLangList(std::vector<std::wstring>& names) const;
    LanguageMap& GetLanguages() { return m_languages; }
    int GetNumLanguages() const { return int(m_languages.size()); }

    // ---- the page resources document
    // Writes every part under the root ("LANGUAGES" ... "EXPRESSIONS"); pages write their "SCRIPT" from the
    // manager's modules.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node root, CPageProcManager* procs = nullptr);
    // Reads the document below the root. False at the first part that fails; a damaged document (bad
    // language ids, actions without numeric "id" or "key", ...) also answers false, with the reason in the
    // error list when one is given. The project is then partly filled.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors, CPageProcManager* procs);
    void SerializeXMLResources(pugi::xml_document& doc, pugi::xml_node root) const;
    // Present attributes of "RESOURCES" set their flags; others stay. True (false for a damaged document).
    bool ParseXMLResources(pugi::xml_document& doc, pugi::xml_node root, CPlcErrors* errors = nullptr);
    // The root's "version" attribute (empty when absent).
    static std::wstring ParseXMLVersion(pugi::xml_document& doc, pugi::xml_node root);
    // Makes the root's version (0 when absent or not a number) the class-wide file version. True.
    static bool ParseXMLVersionAndSet(pugi::xml_document& doc, pugi::xml_node root);
    // A new object of the kind read from the element; null when the element is null, the kind has no class,
    // or the object does not read (a damaged element too, with the reason in the error list when given).
    static CPageCodeObj* GenControlFromXML(pugi::xml_document& doc, pugi::xml_node element, PAGEObjType kind,
                                           CPageProcManager* procs, CPlcErrors* errors = nullptr);
    // Appends one object per element the path selects below the parent. False for a null parent or at the
    // first object that does not read (those before stay in the list).
    static bool GenControlListFromXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* path,
                                      PAGEObjType kind, CPageCodeObjList& list, CPageProcManager* procs,
                                      CPlcErrors* errors = nullptr);
    static void SerControlInXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* elementName,
                                CPageCodeObj* object, CPageProcManager* procs);
    // One element per object of the kind, in list order.
    static void SerControlListInXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* elementName,
                                    PAGEObjType kind, const CPageCodeObjList& list, CPageProcManager* procs);

    // ---- class-wide settings
    static int GetVersion();
    static void SetVersion(int version);
    // Not owned; may be null.
    static void SetTargetDefIntf(CTargetDefIntf* target);
    static CTargetDefIntf* GetTargetDefIntf();

    // ---- events and script code
    // Buttons of the pages with an "OnClick" procedure get it as "OnPress" instead; true when one did.
    bool ConvertEventsFromOnClickToOnPress();
    bool HasAlmostOneOnPressEvents() const;
    // The IEC text of the variables (global, retained, constant sections) and the procedures.
    static std::wstring GenerateScriptCode(CPlcObjList* variables, CPlcObjList* procedures);
    // Parses the text and, without errors, replaces both lists by its variables and procedures. An empty
    // text leaves them and answers true; null lists answer false.
    static bool LoadScriptCode(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text,
                               CPlcErrors* errors);
    // A variable declared again in a script: its name and the line (from 1) of the second declaration.
    struct ScriptDuplicate {
        std::wstring name;
        int line = 0;
    };
    // The same; with duplicates given, a script whose only errors are second declarations of global variables
    // reads too: each second declaration is kept as a variable of its own after the others, and named there.
    static bool LoadScriptCode(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text,
                               CPlcErrors* errors, std::vector<ScriptDuplicate>* duplicates);
    // LoadScriptCode; on failure the user-interaction callback may correct the text and ask for another try.
    static bool LoadScriptCodeWithRetry(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text);
    // Reads a page's or the project's script into its module, noting for the page reader's collector what it had
    // to keep aside (CReadNotes): second declarations are kept as variables of their own; a script that does not
    // read, unless the user-interaction callback has it corrected, stays in the module as written (its variables
    // and procedures not read), so that the next save writes it back. True in all three cases.
    static bool LoadModuleScript(CPagePlcModule& module, const std::wstring& text);
    // The script a save writes for the module: a script kept as written, then what the module holds.
    static std::wstring GenerateModuleScript(CPagePlcModule& module);
    // The name when the module holds it (and its array index, when that names something), or a numeric
    // constant when allowed; empty otherwise.
    static std::wstring GetTemplateVar(const std::wstring& name, CPagePlcModule* module, bool constantAllowed);
    static void TransformControlListinTemplate(PAGEObjType kind, CPageCodeObjList& list, CPagePlcModule* module);

    // ---- members, read directly by the owner and the tools
    CPageCodeFrameset m_frameset;
    CPageCodeObjList m_pages{L"Pages"};
    CPageCodeObjList m_actions{L"Actions"};
    CPageCodeInfo m_pagesInfo;
    CPageEnums m_enums;
    CPageStringTable m_stringTable;
    CPageImgListManager m_imageLists;
    CPageSetManager m_sets;
    CFontStylesManager m_fontStyles;
    CExpressionsManager m_expressions;
    std::int32_t m_screenWidth = 0;
    std::int32_t m_screenHeight = 0;
    bool m_stringsEnumsOnTarget = false;
    bool m_bitmapsOnTarget = false;
    bool m_fontsOnTarget = false;
    bool m_downloadOnlyUsedBitmaps = true;
    bool m_spareFlag = false;
    bool m_downloadChangedBitmapsOnly = true;
    bool m_downloadUsedFontChars = false;
    LanguageMap m_languages;
    bool m_frameSetEnabled = false;

private:
    void SerializeLanguages(pugi::xml_document& doc, pugi::xml_node root);
    bool ParseLanguages(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors);
    bool ParseDocument(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors, CPageProcManager* procs);
};

// Sets the class-wide file version for a scope and puts the earlier one back when it ends.
class CPageCodeVersionScope {
public:
    explicit CPageCodeVersionScope(int version) : m_saved(CPageCode::GetVersion()) { CPageCode::SetVersion(version); }
    ~CPageCodeVersionScope() { CPageCode::SetVersion(m_saved); }
    CPageCodeVersionScope(const CPageCodeVersionScope&) = delete;
    CPageCodeVersionScope& operator=(const CPageCodeVersionScope&) = delete;

private:
    int m_saved;
};
