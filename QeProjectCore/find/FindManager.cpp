/*
 * Runs one search at a time over the project's objects and keeps the matches as records of an
 * error list. FindInPrj stores the pattern and options in members, checks the pattern, picks the
 * objects and sends them to SearchObject, which branches by kind down to the text tests. Hits go
 * to the recorder, which builds a source reference and adds it to the engine, querying the same
 * symbol lookup again when it must name an object's origin. ShowResults then lists the records in
 * the pane, and GetResultsXML can turn them into a document until the next search resets them.
 */
#include "QeProjectCore/find/FindManager.h"

#include <filesystem>
#include <regex>

#include "QeBase/ProgramError.h"
#include "QeBase/Utils.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

using prj::CFindManagerUtils;

namespace {
constexpr const char* kSource = "FindManager";
constexpr unsigned kMsgFindTitle = 20086;
constexpr unsigned kMsgFindCount = 20087;
// The one row of the engine's message table.
const PLCERR_TAB kFindTable[] = {{PLCERR_MAKECODE(1, 'S'), L"Find"}};

// The declared variable lists of a POU that a search looks at, in the model's order.
std::vector<PlcVarListKind> SearchedLists(const CPlcProgram& pou)
{
    // Both the name search and the description search take their lists from here, so a list added
    // for a POU kind is covered by both. Any other kind is an internal error and gives no lists.
    switch (pou.GetObjType()) {
    case PLCOBJ_PROGRAM:
        return {PLCVARLIST_LOCAL, PLCVARLIST_TEMP, PLCVARLIST_CONSTANT, PLCVARLIST_EXTERNAL};
    case PLCOBJ_FUNCTIONBLOCK:
        return {PLCVARLIST_LOCAL,  PLCVARLIST_TEMP,  PLCVARLIST_CONSTANT, PLCVARLIST_INPUT,
                PLCVARLIST_OUTPUT, PLCVARLIST_INOUT, PLCVARLIST_EXTERNAL};
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
        return {PLCVARLIST_LOCAL, PLCVARLIST_TEMP, PLCVARLIST_CONSTANT, PLCVARLIST_INPUT};
    default:
        ProgramError(kSource, __LINE__);
        return {};
    }
}

std::wstring LibraryTitle(const std::wstring& file)
{
    // Drops folder and extension: "Libs/Motion.lib" gives "Motion".
    return std::filesystem::path(file).stem().wstring();
}
} // namespace

// ---- recorder

bool CFindResultRecorder::Holds(CPlcObject* object, int location, const std::wstring& module)
{
    // The filters are set on the shared lookup and not put back, so whoever queries next must
    // reset them first, as FindInPrj does.
    m_symbols->ResetFilters();
    m_symbols->SetFiltSymLoc(location);
    m_symbols->SetFiltModName(module);
    // The query accepts everything in that location, and the object is then looked for by its
    // address, so another object with the same name does not count.
    std::unique_ptr<CPlcObjList> list(m_symbols->Query(L"*", L"", [](CPlcObject*) { return true; }));
    bool found = false;
    if (list)
        for (CPlcObject* o : *list)
            found = found || o == object;
    return found;
}

// Asks the locations in a fixed order, target, each library, then resources, and the first one
// holding the object names it. What none of them holds belongs to the project.
std::wstring CFindResultRecorder::Category(CPlcObject* object, bool& external, const wchar_t* targetText,
                                           const wchar_t* projectText)
{
    // Set up front so that each early return below reports an external object; only the way to the
    // end clears it. Without a project manager no location is asked and the object counts as the
    // project's.
    external = true;
    if (m_symbols->GetPrjManager()) {
        if (Holds(object, SYMLOC_TARGET, {}))
            return targetText;
        const CWorkspaceFileSystem& workspace = m_symbols->GetPrjManager()->GetWorkspace();
        for (int i = 0; i < workspace.GetNumLibs(); ++i) {
            const std::wstring file = workspace.GetLibraryFileName(i);
            if (Holds(object, SYMLOC_LIBRARY, file))
                return LibraryTitle(file) + L" library";
        }
        if (Holds(object, SYMLOC_AUXSRC, {}))
            return L"Resources";
    }
    external = false;
    return projectText;
}

void CFindResultRecorder::AddTextResult(CPlcObject* owner, std::uint32_t line, std::uint32_t offset,
                                        std::size_t patternLength, const std::wstring& snippet)
{
    CSourceRef ref;
    ref.SetObject(owner);
    ref.SetPathName(owner->GetFullObjPath());
    // Places in a POU body count lines from 0.
    ref.SetLine(owner->IsPOU() ? int(line) - 1 : int(line));
    // The end lies one past the last character: offset 40 with a pattern of 3 characters gives the
    // range 40 to 43.
    ref.SetRange(int(offset), int(offset + patternLength));
    m_engine->AddFind(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, snippet.c_str(),
                      ref.GetPathName().c_str());
}

// The record stands for the POU as a whole, so it sets neither a line nor a code reference.
void CFindResultRecorder::AddProgramResult(CPlcObject* pou)
{
    CSourceRef ref;
    ref.SetObject(pou);
    ref.SetPathName(pou->GetFullObjPath());
    m_engine->AddFind(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, pou->GetName().c_str());
}

void CFindResultRecorder::AddVariableResult(CPlcObject* var)
{
    bool external = false;
    const std::wstring text = Category(var, external, L"Target vars", L"Global vars");
    CSourceRef ref;
    ref.SetObject(var);
    ref.SetSourceName(var->GetName());
    ref.SetCodeRef(L"", true);
    ref.SetExternal(external);
    m_engine->AddFindVar(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, text.c_str());
}

// The reference points at the variable, while code reference and path name the block that declares
// it, so the record leads to the right declaration list.
void CFindResultRecorder::AddBlockVariableResult(CPlcObject* var, CPlcObject* owner)
{
    CSourceRef ref;
    ref.SetObject(var);
    ref.SetCodeRef(owner->GetName(), true);
    ref.SetPathName(owner->GetFullObjPath());
    m_engine->AddFindVar(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, L"Block variable");
}

void CFindResultRecorder::AddDeclarationTextResult(CPlcObject* owner, std::uint32_t line, const std::wstring& snippet)
{
    CSourceRef ref;
    ref.SetObject(owner);
    ref.SetPathName(owner->GetFullObjPath());
    // The line is kept counting from 1 even when the owner is a POU, unlike a place in its body;
    // the declaration flag below tells the two apart.
    ref.SetLine(int(line));
    ref.SetDeclText(true);
    m_engine->AddFindHeaderVar(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, snippet.c_str());
}

void CFindResultRecorder::AddTypeResult(CPlcObject* type)
{
    bool external = false;
    const std::wstring text = Category(type, external, L"Target types", L"Definitions");
    CSourceRef ref;
    ref.SetObject(type);
    ref.SetCodeRef(L"", false);
    ref.SetExternal(external);
    m_engine->AddFind(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, text.c_str());
}

void CFindResultRecorder::AddEnumMemberResult(CPlcObject* enumeration, const std::wstring& member)
{
    // The reference holds the enumeration, since a member is passed here only by name; the source
    // name says which member was meant.
    CSourceRef ref;
    ref.SetObject(enumeration);
    ref.SetSourceName(member);
    ref.SetCodeRef(L"", true);
    m_engine->AddFind(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, member.c_str());
}

void CFindResultRecorder::AddTypeReferenceResult(CPlcObject* type)
{
    bool external = false;
    // Called for the external flag alone; the returned text is dropped, which is why both texts
    // are empty.
    Category(type, external, L"", L"");
    CSourceRef ref;
    ref.SetObject(type);
    ref.SetCodeRef(type->GetDescription(), true);
    ref.SetExternal(external);
    m_engine->AddFindType(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref);
}

void CFindResultRecorder::AddDescriptionResult(CPlcObject* object)
{
    bool external = false;
    // As for type references, only the external flag is wanted here; the record shows the
    // description on one line instead of an origin.
    Category(object, external, L"", L"");
    CSourceRef ref;
    ref.SetObject(object);
    ref.SetPathName(object->GetFullObjPath());
    ref.SetExternal(external);
    m_engine->AddFindDescr(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref,
                           object->GetSingleLineDescription().c_str());
}

// ---- engine

CFindManager::CFindManager(CPrjSymbols* symbols, COutWindow* window)
    : m_window(window), m_symbols(symbols), m_recorder(symbols, this)
{
    // Without a find pane (command-line runs) the finds are kept but not shown.
    if (!symbols)
        ProgramError(kSource, __LINE__);
    // Starts with an empty list, so the results can be asked for before the first search.
    Reset();
    // The table's one code, number 1 with letter S, is the same pair as kFindNumber and
    // kFindLetter, which the recorder gives with its finds. Change them together.
    SetErrTab(kFindTable, std::size(kFindTable));
}

// Tests one text with the pattern and options of the current search. FindInPrj has already stopped
// patterns that do not compile, so callers below it need no handling for them.
bool CFindManager::Matches(const std::wstring& text) const
{
    return CFindManagerUtils::FindStringInText(m_pattern, text, m_wholeWord, m_matchCase);
}

int CFindManager::FindInPrj(const std::wstring& text, bool matchCase, bool wholeWord, prj::SearchFlags flags,
                            int location, const CPlcObjList* objects, const std::wstring& title)
{
    // Counted before anything can fail, so a search with a bad pattern also gets a new result set
    // id, in step with the earlier finds being dropped.
    ++m_searchCount;
    m_matchCase = matchCase;
    m_wholeWord = wholeWord;
    m_flags = flags;
    m_pattern = text;
    Reset();
    if (!m_symbols) {
        ProgramError(kSource, __LINE__);
        return 0;
    }
    // A pattern that is no regular expression is the user's mistake: said in the pane, nothing found.
    try {
        // The compiled pattern is thrown away. The call is here to raise the error once, before
        // the first object is touched, rather than in the middle of the search.
        CFindManagerUtils::MkRegexPattern(utils::ToStdString(text), wholeWord, matchCase);
    } catch (const std::regex_error& e) {
        ShowResults(title, L"Invalid search pattern \"" + text + L"\": " + utils::ToCString(e.what()));
        return 0;
    }

    // Collects the object kinds for the query as a bit mask. Variables stands for whole variable
    // groups here, which SearchObject then opens.
    std::uint32_t kinds = 0;
    const std::pair<prj::SearchFlags, std::uint32_t> kindOfFlag[] = {
        {prj::Programs, PLCOBJ_PROGRAM},   {prj::FunctionBlocks, PLCOBJ_FUNCTIONBLOCK},
        {prj::Functions, PLCOBJ_FUNCTION}, {prj::Variables, PLCOBJ_VARGROUP},
        {prj::Methods, PLCOBJ_METHOD},     {prj::Macros, PLCOBJ_MACRO},
    };
    for (const auto& [flag, kind] : kindOfFlag)
        if (Has(flag))
            kinds |= kind;

    std::unique_ptr<CPlcObjList> queried;
    const CPlcObjList* searched = objects;
    // An empty list counts the same as no list: the project is queried by location and kind.
    if (!objects || objects->GetCount() == 0) {
        m_symbols->ResetFilters();
        m_symbols->SetFiltSymLoc(location);
        m_symbols->SetFiltObjType(kinds);
        // Hidden objects are left out by this query only; objects handed in by the caller are
        // searched whether hidden or not.
        queried.reset(m_symbols->Query(L"*", L"", [](CPlcObject* o) { return !o->IsHidden(); }));
        // queried owns the list and searched merely points to it, so queried has to outlive the
        // copy made below.
        searched = queried.get();
    }
    if (searched) {
        // The queries of the recorder reuse the lookup: the list is taken whole before the first find.
        const std::vector<CPlcObject*> all(searched->begin(), searched->end());
        for (CPlcObject* object : all) {
            // A null entry here ends the whole search: the finds so far are dropped and the pane
            // is left as it was. In the nested lists a null entry is only reported and skipped.
            if (!object) {
                ProgramError(kSource, __LINE__);
                Reset();
                return 0;
            }
            SearchObject(object);
            // SearchObject does nothing for a base type, so this is the place where its name is
            // tested.
            if (object->GetObjType() == PLCOBJ_BASETYPE && Has(prj::FindInTypes))
                FindTypeReferences(object);
            if (Has(prj::FindInDescriptions))
                FindInDescriptions(object);
        }
    }
    ShowResults(title);
    return NumFinds();
}

// Sends an object to the search that fits its kind. Kinds without a case, base types among them,
// are passed over quietly because a caller's list may hold anything.
void CFindManager::SearchObject(CPlcObject* object)
{
    switch (object->GetObjType()) {
    case PLCOBJ_VAR:
        if (Matches(object->GetName()))
            m_recorder.AddVariableResult(object);
        break;
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
        FindInProgram(static_cast<CPlcProgram*>(object));
        break;
    case PLCOBJ_MACRO: {
        auto* macro = static_cast<CPlcMacro*>(object);
        // Parameters are reported as block variables with the macro as their owner, separately
        // from matches in its source text.
        FindInVarList(macro->GetParameters(), macro);
        FindInSourceText(macro->GetSourceText(), macro);
        break;
    }
    case PLCOBJ_ENUM: {
        // Members count by their whole name only, in any letter case.
        auto* enumeration = static_cast<CPlcEnum*>(object);
        for (std::size_t i = 0; i < enumeration->GetElemCount(); ++i) {
            const std::wstring& member = enumeration->GetElement(i)->GetName();
            // ToUpperAscii changes its argument in place, hence the copies. The pattern is
            // compared as plain text and the match options are not used: "red" finds the member
            // Red, but "re" and "re.*" do not.
            std::wstring a = member, b = m_pattern;
            CPlcObject::ToUpperAscii(a);
            CPlcObject::ToUpperAscii(b);
            if (a == b)
                m_recorder.AddEnumMemberResult(enumeration, member);
        }
        // Tested apart from the members, so one enumeration can give member records and a type
        // record in the same search.
        if (Matches(object->GetName()))
            m_recorder.AddTypeResult(object);
        break;
    }
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_INTERFACE:
        if (Matches(object->GetName()))
            m_recorder.AddTypeResult(object);
        break;
    case PLCOBJ_VARGROUP: {
        auto* group = static_cast<CPlcVarGroup*>(object);
        // While the declaration text is active it is searched instead of the variable list, never
        // both, so one declaration is not found in two forms.
        if (group->GetIECDeclaration().GetIECDeclarationActive())
            FindInDeclarationText(group->GetIECDeclaration().GetIECDeclarationString(), group);
        else
            FindInVarList(group->GetVarList(), group);
        break;
    }
    default:
        break;
    }
}

// Searches a POU in three steps: the body by its language, the declarations, and last the name.
// Graphic bodies are read into a model, IL and ST are searched as text.
void CFindManager::FindInProgram(CPlcProgram* pou)
{
    // An encoded POU is left before all three steps, so not even its name or its variables are
    // found here.
    if (pou->isEncoded())
        return;
    switch (pou->GetLanguage()) {
    case TYSRC_IL:
    case TYSRC_ST:
        FindInSourceText(pou->GetSourceText(), pou);
        break;
    case TYSRC_FBD:
    case TYSRC_LD:
        FindInFBD(pou, pou->GetLanguage() == TYSRC_LD);
        break;
    case TYSRC_LD2:
        FindInLD2(pou);
        break;
    case TYSRC_SFC:
        FindInSFC(pou);
        break;
    // Such a body is not searched, but the POU's declarations and name still are, and no error is
    // raised as it is for an unknown language.
    case TYSRC_EMBEDDED:
    case TYSRC_EXTERNAL:
        break;
    default:
        ProgramError(kSource, __LINE__);
        break;
    }
    FindInDeclarations(pou);
    // An exact comparison outside Matches, which ignores the options and takes the pattern
    // literally: "Main" finds the POU Main but neither MAIN nor MainLoop.
    if (m_pattern == pou->GetName())
        m_recorder.AddProgramResult(pou);
}

void CFindManager::FindInDeclarations(CPlcProgram* pou)
{
    const CPlcVarIECDeclaration& decl = pou->GetIECDeclaration();
    // As with variable groups, the active text takes the place of the lists, and its finds carry a
    // line instead of a variable.
    if (decl.GetIECDeclarationActive()) {
        FindInDeclarationText(decl.GetIECDeclarationString(), pou);
        return;
    }
    for (PlcVarListKind kind : SearchedLists(*pou))
        FindInVarList(pou->GetVarList(kind), pou);
}

void CFindManager::FindInVarList(const CPlcObjList& list, CPlcObject* owner)
{
    for (CPlcObject* entry : list) {
        if (!entry) {
            ProgramError(kSource, __LINE__);
            continue;
        }
        if (entry->GetObjType() != PLCOBJ_VAR)
            continue;
        auto* var = static_cast<CPlcVar*>(entry);
        // Name and declared type are tested on their own, so one variable can give two records:
        // without whole words, "Timer" finds Timer1 of type Timer twice.
        if (Matches(var->GetName()))
            m_recorder.AddBlockVariableResult(var, owner);
        if (Matches(CPlcSource::DeclTypeText(*var)))
            m_recorder.AddBlockVariableResult(var, owner);
    }
}

void CFindManager::FindInDeclarationText(const std::wstring& text, CPlcObject* owner)
{
    // Both results run in parallel: entry i of snippets belongs to the line in entry i of lines.
    auto [lines, snippets] = CFindManagerUtils::FindStringsInText(m_pattern, text, m_wholeWord, m_matchCase);
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_recorder.AddDeclarationTextResult(owner, lines[i], snippets[i]);
}

void CFindManager::FindInSourceText(const std::wstring& text, CPlcObject* owner)
{
    std::vector<std::uint32_t> offsets, lines;
    std::vector<std::wstring> snippets;
    // This overload fills three parallel lists, one entry for each match, so a line with two
    // matches gives two records with different offsets.
    CFindManagerUtils::FindStringInText(m_pattern, text, m_wholeWord, m_matchCase, offsets, lines, snippets);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        m_recorder.AddTextResult(owner, lines[i], offsets[i], m_pattern.size(), snippets[i]);
}

void CFindManager::FindTypeReferences(CPlcObject* object)
{
    // Whole words are forced whatever the user chose; otherwise a search for INT would also report
    // the types DINT and UINT.
    if (CFindManagerUtils::FindStringInText(m_pattern, object->GetName(), true, m_matchCase))
        m_recorder.AddTypeReferenceResult(object);
}

void CFindManager::MatchDescription(CPlcObject* object)
{
    // Objects without a description are left out first, so a pattern that can match an empty text
    // does not report them all.
    if (!object->GetDescription().empty() && Matches(object->GetDescription()))
        m_recorder.AddDescriptionResult(object);
}

// Decides by kind and flags whether an object's description is searched. The flags matter here
// even after the query, because a list given by the caller was not filtered by kind.
void CFindManager::FindInDescriptions(CPlcObject* object)
{
    using namespace prj;
    switch (object->GetObjType()) {
    case PLCOBJ_VAR:
    case PLCOBJ_VARGROUP:
        // For a group this tests its own description only; the variables in it are not visited
        // from here.
        if (Has(Variables))
            MatchDescription(object);
        return;
    case PLCOBJ_ENUM:
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_INTERFACE:
        if (Has(UserTypes))
            MatchDescription(object);
        return;
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD: {
        // Picks the flag belonging to the POU's own kind, so that the test below can weigh it
        // together with Variables.
        const SearchFlags own = object->GetObjType() == PLCOBJ_PROGRAM         ? Programs
                                : object->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? FunctionBlocks
                                : object->GetObjType() == PLCOBJ_FUNCTION      ? Functions
                                                                               : Methods;
        if (!Has(own | Variables))
            return;
        // Leaves out the descriptions of the function and of its variables; its body and names
        // have already been searched by SearchObject.
        if (object->GetObjType() == PLCOBJ_FUNCTION && static_cast<CPlcFunction*>(object)->IsSkippedByFind())
            return;
        FindInDeclDescriptions(static_cast<CPlcProgram*>(object));
        MatchDescription(object);
        return;
    }
    case PLCOBJ_MACRO: {
        auto* macro = static_cast<CPlcMacro*>(object);
        // Another language is reported as an internal error, but the descriptions are searched all
        // the same, since they do not depend on the source text.
        if (macro->GetLanguage() != TYSRC_IL && macro->GetLanguage() != TYSRC_ST)
            ProgramError(kSource, __LINE__);
        FindInDescriptionList(macro->GetParameters());
        MatchDescription(object);
        return;
    }
    case PLCOBJ_BASETYPE:
    case PLCOBJ_RESERVED10:
    case PLCOBJ_LABEL:
    case PLCOBJ_TASK:
    case PLCOBJ_OPERATOR:
        // These kinds are expected here and simply have no description search, unlike the unknown
        // ones below, which raise an error.
        return;
    default:
        // An unknown kind is reported and still tested, so its description is not lost from the
        // results.
        ProgramError(kSource, __LINE__);
        MatchDescription(object);
        return;
    }
}

void CFindManager::FindInDeclDescriptions(CPlcProgram* pou)
{
    // With an active declaration text the variable lists are not consulted, just as in
    // FindInDeclarations, which searches that text instead.
    if (pou->GetIECDeclaration().GetIECDeclarationActive())
        return;
    for (PlcVarListKind kind : SearchedLists(*pou))
        FindInDescriptionList(pou->GetVarList(kind));
}

void CFindManager::FindInDescriptionList(const CPlcObjList& list)
{
    for (CPlcObject* entry : list) {
        if (!entry) {
            ProgramError(kSource, __LINE__);
            continue;
        }
        // The declared variables of an object in scope are searched with it.
        if (entry->GetObjType() == PLCOBJ_VAR)
            MatchDescription(entry);
        else if (entry->GetObjType() != PLCOBJ_MACRO || Has(prj::Variables | prj::Macros))
            FindInDescriptions(entry);
    }
}

// Ends a search, whether it ran through or stopped at an invalid pattern; in that case the failure
// line stands between the title and a count of 0.
void CFindManager::ShowResults(const std::wstring& title, const std::wstring& failure)
{
    if (m_window) {
        m_window->Clear();
        m_window->AddText(qe::store::FormatString(kMsgFindTitle, title));
        if (!failure.empty())
            m_window->AddText(failure + L"\n");
        // GetNextErrorString steps on from the current record, so the list is set to its start
        // first and then read exactly GetCount times.
        GoTop();
        for (std::size_t i = 0; i < GetCount(); ++i)
            m_window->AddText(GetNextErrorString() + L"\n");
        m_window->AddText(qe::store::FormatString(kMsgFindCount, NumFinds()));
    }
    // Done with or without a pane, so that a scope object set for this search does not carry over
    // into the next use of the lookup.
    if (m_symbols)
        m_symbols->m_scopeObject = nullptr;
}

// Builds a new document from the current records on each call. The six groups are created first,
// so they are present, in this order, even when they hold nothing.
std::unique_ptr<CXmlDocument> CFindManager::GetResultsXML() const
{
    namespace x = qe::xml;
    auto doc = std::make_unique<CXmlDocument>();
    pugi::xml_node root = doc->append_child("findResults");
    pugi::xml_node programs = root.append_child("programs");
    pugi::xml_node blocks = root.append_child("functionBlocks");
    pugi::xml_node functions = root.append_child("functions");
    pugi::xml_node variables = root.append_child("variables");
    pugi::xml_node descriptions = root.append_child("descriptions");
    pugi::xml_node userTypes = root.append_child("userTypes");
    std::int32_t id = 0;
    for (const auto& record : m_records) {
        // The number is taken before a record can be skipped, so the id remains the record's
        // index: if the second of three records has no link, the ids written are 0 and 2.
        const std::int32_t number = id++;
        enuPLCObjType kind;
        std::wstring module, second, name;
        if (!record->HasLink() || !CPlcObject::GetSIDInfo(record->link, kind, module, second, name))
            continue;
        // Starting value for kinds the switch does not name, such as methods, macros and variable
        // groups. The kind comes from the link and not from the sort of find, so a match in a
        // program's description is listed under programs.
        pugi::xml_node group = descriptions;
        switch (kind) {
        case PLCOBJ_VAR:
            group = variables;
            break;
        case PLCOBJ_PROGRAM:
            group = programs;
            break;
        case PLCOBJ_FUNCTIONBLOCK:
            group = blocks;
            break;
        case PLCOBJ_FUNCTION:
            group = functions;
            break;
        case PLCOBJ_ENUM:
        case PLCOBJ_STRUCT:
        case PLCOBJ_SUBRANGE:
        case PLCOBJ_TYPEDEF:
            group = userTypes;
            break;
        default:
            break;
        }
        pugi::xml_node result = group.append_child("findResult");
        x::SetAttribute(result, L"id", number);
        x::SetAttribute(result, L"name", name);
        const CSourceRef& ref = record->ref;
        // In code reference mode srcline holds a text, for example "3$FB:T1" for a graphic block,
        // so readers of the document cannot count on a number.
        if (ref.IsCodeRefMode()) {
            x::SetAttribute(result, L"srcline", ref.GetCodeRef());
        } else {
            // The line within the searched text, from 1 (body places count from 0 in the reference).
            const bool bodyPlace = record->findKind == PLCFIND_TEXT && !record->detail.empty() && ref.GetObject() &&
                                   ref.GetObject()->IsPOU();
            // Undoes the step of AddTextResult: a match on the first line of a POU body is stored
            // as 0 and written as 1, while other lines are written unchanged.
            x::SetAttribute(result, L"srcline", std::uint32_t(ref.GetLine() + (bodyPlace ? 1 : 0)));
        }
        // A record without a text of its own falls back to the engine's message for its code, and
        // to an empty text when there is none.
        const wchar_t* table = FindMessageText(record->number, record->letter);
        x::SetAttribute(result, L"text",
                        record->argument.empty() ? std::wstring(table ? table : L"") : record->argument);
    }
    return doc;
}

std::wstring CFindManager::GetResultsXMLString() const
{
    // The document is a temporary that lives to the end of this statement, so the node and the
    // formatted characters stay valid until ToWide has returned.
    return qe::xml::ToWide(qe::xml::FormatNode(*GetResultsXML(), false, true).c_str());
}
