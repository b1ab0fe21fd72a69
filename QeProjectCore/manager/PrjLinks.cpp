// Symbol and listing file names, the symbol tables, PLC links as source references, and the forwarding of
// find in project and cross reference.
#include <memory>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/MessageRows.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/Parser.h"
#include "QeBase/TokString.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"

namespace {
constexpr unsigned kMsgDone = 20003;
constexpr unsigned kMsgLoadingSymbols = 20029;
constexpr unsigned kMsgLoadingTargetSymbols = 20061;
constexpr unsigned kMsgNotLoaded = 20137;
// Object kinds that ResolveSourceRefObj accepts when it looks for the source unit behind a
// reference.
constexpr std::uint32_t kMaskPous = PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION | PLCOBJ_METHOD; // 0x200C8
// Kinds searched for the owner in a link such as "MAIN.count". Macros are included here and
// methods are not, the reverse of kMaskPous.
constexpr std::uint32_t kMaskVarOwners =
    PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION | PLCOBJ_MACRO; // 0x8C8

// The first object a lookup finds for the name, or null.
CPlcObject* FirstFound(CPrjSymbols& symbols, const std::wstring& name, const wchar_t* listName)
{
    // The list is freed on return while the object found in it is handed on, so this relies on the
    // list holding references and not owning its objects.
    std::unique_ptr<CPlcObjList> list(symbols.Query(name, listName));
    return list && !list->IsEmpty() ? list->GetHead() : nullptr;
}

// Text up to the first separator, or the whole text when there is none: "MAIN/3" cut at '/' gives
// "MAIN".
std::wstring Before(const std::wstring& text, wchar_t separator)
{
    const std::size_t at = text.find(separator);
    return at == std::wstring::npos ? text : text.substr(0, at);
}
} // namespace

// ---- file names

namespace {
// The simulation suffix replaces the normal one instead of being added to it, so both variants can
// lie side by side in the same folder.
std::wstring FileName(const CWorkspaceFileSystem& workspace, bool fullPath, bool simulation, const wchar_t* suffix,
                      const wchar_t* simulationSuffix)
{
    return (fullPath ? workspace.GetBaseName() : workspace.GetPrjName()) + (simulation ? simulationSuffix : suffix);
}
} // namespace

// For a project named Plant the short form is "Plant.sym.xml", or "Plant.sym.simul" in simulation;
// with fullPath the workspace's base name takes the place of the project name.
std::wstring CPrjManager::GetSymFilename(bool fullPath) const
{
    return FileName(m_workspace, fullPath, m_simulation, L".sym.xml", L".sym.simul");
}

std::wstring CPrjManager::GetTargSymFilename(bool fullPath) const
{
    return FileName(m_workspace, fullPath, m_simulation, L".syt.xml", L".syt.simul");
}

std::wstring CPrjManager::GetLstFilename(bool fullPath) const
{
    return FileName(m_workspace, fullPath, m_simulation, L".lst", L".lst.simul");
}

// ---- symbol tables

namespace {
// A table loaded from a file with a new address generator of the processor plug-in (kept in generator for
// the table's life); its own errors join the list when debug information is asked for. Null when it does
// not load.
std::unique_ptr<CSymbolTable> LoadTable(CPrjManager& manager, const std::wstring& file, bool debugInfo,
                                        std::unique_ptr<CAddressGen>& generator)
{
    auto table = std::make_unique<CSymbolTable>();
    table->SetCaseSensitive(CPlcObject::GetCaseSensitivity());
    // The generator is created before loading because LoadFile works with it. It stays local until
    // the load has succeeded.
    std::unique_ptr<CAddressGen> fresh(manager.CreateAddressGen(false, false));
    const bool loaded = table->LoadFile(file, fresh.get());
    // This comes before the test of loaded, so the errors of a file that failed to load are
    // reported as well.
    if (!table->GetErrors().IsEmpty() && debugInfo) {
        std::size_t rows = 0;
        const PLCERR_TAB* texts = CSymbolTable::GetErrTab(rows);
        // The table's message texts are handed to the error manager ahead of the errors
        // themselves.
        qe::emitter::AddMessageRows(*manager.GetErrorManager(), texts, rows);
        manager.GetErrorManager()->AddErrors(table->GetErrors());
    }
    if (!loaded)
        return nullptr;
    // The assignment destroys the generator the caller held before. Both callers have deleted
    // their old table by then, so no table is left using it; after a failed load the old generator
    // simply stays in place.
    generator = std::move(fresh);
    return table;
}
} // namespace

// Without force, a table that is already loaded is kept and the file is not read again. Otherwise
// the result tells whether a table exists after the attempt.
bool CPrjManager::LoadSymbolTable(bool force)
{
    if (!force && m_symbolTable)
        return true;
    const std::wstring file = GetSymFilename(true);
    WriteOutput(qe::store::FormatString(kMsgLoadingSymbols, file), true);
    // The old table goes before the load, because LoadTable replaces the generator it was loaded
    // with. A failed load therefore leaves no table rather than an outdated one.
    delete m_symbolTable;
    m_symbolTable = nullptr;
    const bool debugInfo = m_workspace.GetCompilerOptions().IsDebugInfo();
    if (std::unique_ptr<CSymbolTable> table = LoadTable(*this, file, debugInfo, m_symbolTableGen)) {
        m_symbolTable = table.release();
        WriteOutput(qe::store::LoadString(kMsgDone), true);
    } else {
        WriteOutput(qe::store::LoadString(kMsgNotLoaded) + L"\n", true);
    }
    return m_symbolTable != nullptr;
}

// Does for the target's table what LoadSymbolTable does for the project's, and also rebuilds the
// debug table that stands on top of it.
bool CPrjManager::LoadTargetSymbolTable(bool force)
{
    if (!force && m_targetSymbolTable)
        return true;
    const std::wstring file = GetTargSymFilename(true);
    WriteOutput(qe::store::FormatString(kMsgLoadingTargetSymbols, file), true);
    // Sent before the first table is deleted, so that listeners can let go of symbols they hold.
    // Each path from here on reaches the matching end event.
    SendPrjEvent(prj::PRJEVT_SYMBOLS_UPDATE_BEGIN);
    // The debug table wraps the target table: it goes first.
    delete m_debugSymbolTable;
    m_debugSymbolTable = nullptr;
    // The rebuild table may be the very same object as the target table; the pointer is cleared so
    // that it does not dangle after the delete below. A separate rebuild table is left alone.
    if (m_rebuildSymbolTable == m_targetSymbolTable)
        m_rebuildSymbolTable = nullptr;
    delete m_targetSymbolTable;
    m_targetSymbolTable = nullptr;
    const bool debugInfo = m_workspace.GetCompilerOptions().IsDebugInfo();
    if (std::unique_ptr<CSymbolTable> table = LoadTable(*this, file, debugInfo, m_targetSymbolTableGen)) {
        m_targetSymbolTable = table.release();
        WriteOutput(qe::store::LoadString(kMsgDone), true);
        // Relocatable symbols need the wrapper that also gets the manager; otherwise a plain proxy
        // is enough. Both take the target table by reference, so neither may outlive it.
        if (m_targetSymbolTable->ContainsRelocatableSymbols())
            m_debugSymbolTable = new CRelocatedSymbolTable(*m_targetSymbolTable, this);
        else
            m_debugSymbolTable = new CProxySymbolTable(*m_targetSymbolTable);
    } else {
        WriteOutput(qe::store::LoadString(kMsgNotLoaded) + L"\n", true);
    }
    // Sent after a failed load too, when both the target and the debug table are null.
    SendPrjEvent(prj::PRJEVT_SYMBOLS_UPDATE_END);
    return m_targetSymbolTable != nullptr;
}

void CPrjManager::LoadSymbolTables()
{
    LoadSymbolTable(true);
    LoadTargetSymbolTable(true);
}

// ---- PLC links

CSourceRef* CPrjManager::ResolvePLCLink(const wchar_t* link)
{
    if (!link)
        return nullptr;
    // Separators come back as tokens of their own, and the index arithmetic below counts on that.
    CParser parser(nullptr, 0, L'\'', L'\\');
    for (const wchar_t* separator : {L":", L"^", L"#", L"\u00A7"})
        parser.AddTokSep(separator);
    parser.Parse(link);
    const int count = parser.GetSize();
    // The shortest link has four tokens: the kind, two colons and the object.
    if (count < 4 || parser[1].text != L":")
        return nullptr;
    // The part between the colons may be left out. With K standing for the kind, "K::MAIN" splits
    // into K, ":", ":", MAIN and the object is token 3; "K:part:MAIN" has one token more and the
    // object is token 4. The middle part is checked for its place only and not used further.
    int objectIndex = 3;
    if (parser[2].text != L":") {
        if (parser[3].text != L":" || count < 5)
            return nullptr;
        objectIndex = 4;
    }
    const std::wstring object = parser[objectIndex].text;
    std::wstring tail;
    bool codeRef = false;
    bool marker = false;
    bool hasTail = false;
    if (objectIndex + 1 < count) {
        const std::wstring& kind = parser[objectIndex + 1].text;
        // Only "#" or "^" may follow the object, and something must stand behind it: "K::MAIN#" is
        // refused.
        if ((kind != L"#" && kind != L"^") || objectIndex + 2 >= count)
            return nullptr;
        codeRef = kind == L"^";
        hasTail = true;
        // The rest of the link is joined again, since the tokenizer may have split it at
        // separators. The section sign is kept in the tail and also sets the marker.
        for (int i = objectIndex + 2; i < count; ++i) {
            tail += parser[i].text;
            if (parser[i].text == L"\u00A7")
                marker = true;
        }
    }
    const enuPLCObjType kind = CPlcObject::GetObjTypeFromSID(parser[0].text);
    if (kind == 0)
        return nullptr;
    // Objects are searched by the link's own kind unless the name has to be found through its
    // owner, in which case the mask is replaced below.
    std::uint32_t mask = kind;
    std::wstring searchName = object;
    std::wstring nameInfo;
    std::wstring methodName;
    if (kind == PLCOBJ_VAR) {
        // A bare "count" is searched as a variable. For "MAIN.count" the owner MAIN is searched
        // and "count" becomes the name info; parts after the second are not used.
        CTokString parts(object, L".");
        if (parts.GetTokenCount() == 1) {
            nameInfo = parts.GetToken(0);
            searchName = nameInfo;
        } else if (parts.GetTokenCount() >= 2) {
            searchName = parts.GetToken(0);
            nameInfo = parts.GetToken(1);
            mask = kMaskVarOwners;
        }
    } else if (kind == PLCOBJ_METHOD) {
        // A method is reached through its function block: for "Motor.Run" the search is for Motor,
        // and Run is picked from its methods further down.
        CTokString parts(object, L".");
        mask = PLCOBJ_FUNCTIONBLOCK;
        methodName = parts.GetToken(1);
        if (parts.GetTokenCount() >= 2)
            searchName = parts.GetToken(0);
    }
    // With a path such as "MAIN/3" only MAIN is searched, whatever name was chosen above. The full
    // text is still stored as the path name at the end.
    if (object.find(L'/') != std::wstring::npos)
        searchName = Before(object, L'/');

    CPrjSymbols symbols(this);
    symbols.SetFiltObjType(mask);
    // The project is asked first and the libraries only if it has no match, so a project object
    // hides a library object of the same name.
    symbols.SetFiltSymLoc(SYMLOC_PROJECT);
    CPlcObject* found = FirstFound(symbols, searchName, L"SID query on MAIN module");
    if (!found) {
        symbols.SetFiltSymLoc(SYMLOC_LIBRARY);
        found = FirstFound(symbols, searchName, L"SID query on libraries");
    }
    if (!found)
        return nullptr;
    if (kind == PLCOBJ_METHOD) {
        // The search returned the block, not the method. If the object is no function block or has
        // no such method, the link does not resolve.
        auto* block = dynamic_cast<CPlcFunctionBlock*>(found);
        found = block ? block->GetMethods().FindElNoCase(methodName) : nullptr;
        if (!found)
            return nullptr;
    }
    auto reference = std::make_unique<CSourceRef>();
    reference->SetObject(found);
    reference->SetMarker(marker);
    // One position at most is stored, in this order: the variable name, the code position after
    // "^", the line after "#". A variable link with a name info thus ignores its tail.
    if (!nameInfo.empty()) {
        reference->SetNameInfo(nameInfo);
    } else if (codeRef) {
        reference->SetCodeRef(tail, true);
    } else if (hasTail) {
        reference->SetLine(static_cast<int>(std::wcstol(tail.c_str(), nullptr, 10)));
    }
    reference->SetPathName(object);
    // The caller owns the reference.
    return reference.release();
}

bool CPrjManager::GoToPLCLink(const std::wstring& link)
{
    std::unique_ptr<CSourceRef> reference(ResolvePLCLink(link.c_str()));
    if (!reference)
        return false;
    // Listeners get the bare address, and the reference is deleted when this method returns, so
    // they must copy what they want to keep.
    SendPrjEvent(prj::PRJEVT_GOTO_LINK, reinterpret_cast<long>(reference.get()));
    return true;
}

// Fills in the object of a reference that so far has only a name. If nothing is found, the
// reference is left unchanged and the result is false.
bool CPrjManager::ResolveSourceRefObj(CSourceRef& reference)
{
    if (reference.GetObject())
        return true;
    std::wstring name = reference.GetPathName().empty() ? reference.GetSourceName() : reference.GetPathName();
    std::wstring path = name;
    // "MAIN/NET1" is searched as MAIN and leaves "NET1" as the path name; without a slash the
    // whole name serves as both.
    if (const std::size_t slash = name.find(L'/'); slash != std::wstring::npos) {
        path = name.substr(slash + 1);
        name = name.substr(0, slash);
    }
    CPrjSymbols symbols(this);
    symbols.SetFiltObjType(kMaskPous);
    if (CPlcObject* found = FirstFound(symbols, name, L"Error string")) {
        reference.SetObject(found);
        reference.SetPathName(path);
    }
    return reference.GetObject() != nullptr;
}

// ---- find in project and cross reference

int CPrjManager::FindInPrj(const std::wstring& text, bool matchCase, bool wholeWord, unsigned flags, int location,
                           const CPlcObjList* objects, const std::wstring& scope)
{
    SendPrjEvent(prj::PRJEVT_SHOW_OUTPUT, OUTWND_FIND);
    // Both objects are created at the first search and then reused. The symbols come first because
    // the find manager is given a plain pointer to them.
    if (!m_findResults) {
        m_findSymbols = std::make_unique<CPrjSymbols>(this);
        m_findResults = std::make_unique<CFindManager>(m_findSymbols.get(), m_findWindow);
    }
    return m_findResults->FindInPrj(text, matchCase, wholeWord, prj::SearchFlags(flags), location, objects, scope);
}

bool CPrjManager::OpenFindResult(int index)
{
    // The index counts from 0, and results can be reached only in sequence: index 2 takes three
    // GetNext calls from the top. Running out of records means the index is too high.
    if (!m_findResults || index < 0)
        return false;
    m_findResults->GoTop();
    const PLCERRREC* record = nullptr;
    for (int i = 0; i <= index; ++i)
        if (!(record = m_findResults->GetNext()))
            return false;
    // A result without a link still counts as opened.
    if (record->HasLink())
        GoToPLCLink(record->link);
    return true;
}

int CPrjManager::GetTotFindResults() const
{
    // Before the first search there is no find manager, and this getter and the next two answer 0
    // or an empty string.
    return m_findResults ? m_findResults->NumFinds() : 0;
}

int CPrjManager::GetCurFindResultsID() const
{
    return m_findResults ? m_findResults->GetResultSetId() : 0;
}

std::wstring CPrjManager::GetFindResults_XMLString() const
{
    return m_findResults ? m_findResults->GetResultsXMLString() : std::wstring();
}

void CPrjManager::ReloadCrossReference()
{
    bool loaded;
    // The first call creates the query and loads it, later calls reload it. The object is kept
    // even if loading fails, so the next call takes the reload path. Listeners are told only of a
    // success.
    if (m_crossReference) {
        loaded = m_crossReference->Reload();
    } else {
        m_crossReference = new CCrossReferenceQuery(this);
        loaded = m_crossReference->Load();
    }
    if (loaded)
        SendPrjEvent(prj::PRJEVT_XREF_RELOADED);
}

void CPrjManager::GetAllSymbolsName(std::map<std::wstring, bool>& names)
{
    // Until ReloadCrossReference has run once there is no query, and this method and the next two
    // leave the caller's containers as they were.
    if (m_crossReference)
        m_crossReference->GetAllSymbolsName(names);
}

void CPrjManager::GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                           const std::wstring& context)
{
    if (m_crossReference)
        m_crossReference->GetAllReferencesFromName(references, name, context);
}

void CPrjManager::GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts, bool flag)
{
    if (m_crossReference)
        m_crossReference->GetAllContextFromName(name, contexts, flag);
}

// ---- profile switches of the editors

bool CPrjManager::GetTooltipEnable() const
{
    // Tooltips are on unless the profile turns them off, and stay off during live debugging
    // whatever the profile says. The three switches below are off by default.
    return !m_liveDebug && qe::Profile::Application().GetInt(L"Settings", L"EnableTooltip", 1) != 0;
}

bool CPrjManager::GetAutoQueryReferenceEnable() const
{
    return qe::Profile::Application().GetInt(L"CrossReference", L"AutoFindSymbols", 0) != 0;
}

bool CPrjManager::GetAutoPropViewEnable() const
{
    return qe::Profile::Application().GetInt(L"ObjectPropertiesWindow", L"AutoShowProperties", 0) != 0;
}

bool CPrjManager::GetUseAutoDeclOfVar() const
{
    return qe::Profile::Application().GetInt(L"Settings", L"AutoDeclarationOfVars", 0) != 0;
}
