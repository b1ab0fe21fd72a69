/*
 * Keeps a Sequential Function Chart, the code objects of its actions and transitions, and the
 * nested documents that edit this code in step with the POU, the views and the project tree.
 * Opening resolves the path to a live POU or a plain file, parses the body, gives the parsed code
 * to the engine and broadcasts the result, from which a view or else the document builds the
 * chart. The engine holds the two code lists, and the document adds hints, tree items and the
 * modified flag around each change. Saving works from the inside out: nested code goes into its
 * objects first, then the chart body that carries it. Without a main frame the document still
 * works, but has no tree, project manager or code templates.
 */
#include "Dravonix/languages/gui/SFCDoc.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/app.h>
#include <wx/listbox.h>

#include "Dravonix/languages/gui/GraphPrintout.h"
#include "Dravonix/languages/gui/SFCDialogs.h"
#include "Dravonix/languages/gui/SFCDocManager.h"
#include "Dravonix/languages/gui/SFCView.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSFCDoc, CGraphDoc);

namespace sfcstr {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {kStepPattern, L"Step%d"},
    {kSfcSuffix, L".$$SFC$$"},
    {kTransitionResult, L"Transition result"},
    {kDuplicatePaste, L"There is a graphic block or a code block with a duplicate name\nChange the name and try again."},
    {kCodeOpened, L"The document is opened\nClose the editor before changing the name"},
    {kDeleteCode, L"Delete also the associated code?"},
    {kCannotInsert, L"Unable to insert this object in the SFC scheme"},
    {kCannotDelete, L"Unable to delete the selected objects.\nThe associated code is opened or modified"},
};
// The registration hangs on the initializer of a constant, so it runs once for the program; the
// value true has no meaning of its own.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();
} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return LoadTranslatedString(id);
}
} // namespace sfcstr

namespace {
constexpr const char* kSource = "SFCDoc.cpp";

// Null when there is no application object or its top window is not a main frame. Callers must
// test the result, because a chart can also be opened without the shell.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// Compares the last characters of the text with the tail after lowering both. For "12.$$sfc$$" (10
// characters) and ".$$SFC$$" (8) the comparison starts at index 2, the dot, and succeeds. An empty
// tail matches nothing.
bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail)
{
    if (tail.empty() || text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i]))
            return false;
    return true;
}

// Only these three kinds may carry a chart. OnOpenDocument relies on this answer when it casts the
// object to CPlcProgram without a further check.
bool IsChartPouKind(const CPlcObject& object)
{
    const auto type = object.GetObjType();
    return type == PLCOBJ_PROGRAM || type == PLCOBJ_FUNCTIONBLOCK || type == PLCOBJ_FUNCTION;
}

// "Step%d" with the number (the first "%d" of the pattern; appended when there is none).
std::wstring FormatPattern(const std::wstring& pattern, int n)
{
    std::wstring text = pattern;
    const auto at = text.find(L"%d");
    // A pattern without "%d" must still yield a different name for each number: NextStepName
    // counts up until a name is free and would otherwise test the same name forever.
    if (at == std::wstring::npos)
        return text + std::to_wstring(n);
    return text.replace(at, 2, std::to_wstring(n));
}

// Copies the pointers, not the objects, so the caller can walk the result while the list itself
// changes. A null list gives an empty vector.
std::vector<CPlcObject*> ListItems(const CPlcObjList* list)
{
    return list ? std::vector<CPlcObject*>(list->begin(), list->end()) : std::vector<CPlcObject*>();
}
} // namespace

CSFCDoc::CSFCDoc() : m_codeDocs(std::make_unique<CSFCDocManager>())
{
    // The engine is set up through the local pointer because SetEngine takes it over by move; from
    // then on it is reached through GetSFCEngine.
    auto engine = std::make_unique<CSFCManager>();
    engine->SetCopyRename(true);
    // Pasted code goes through the document's name check and is attached as new code is.
    engine->SetCodeNameCheck([this](const std::wstring& name) { return IsFreeForPastedCode(name); });
    engine->SetCodeAttach([this](CPlcProgram* code, bool transition) {
        return transition ? AddTransitionCode(code) : AddActionCode(code);
    });
    engine->SetViewCallback(&m_quietView);
    SetEngine(std::move(engine));
    BindGraphPrinting(*this, [this] { return GetEngine(); }); // Print and Print Preview
    // Without a frame m_tree stays null and no templates or project manager are set, which is why
    // later code tests ProjectTree before each use.
    if (CMainFrame* frame = Frame()) {
        m_codeDocs->CreateTemplates(this, wxDocManager::GetDocumentManager());
        if (CPrjManager* manager = frame->GetPrjManager())
            GetSFCEngine()->SetProjectManager(manager);
        if (CWorkspaceObj* tree = frame->GetProjectTree())
            m_tree = &tree->Tree();
    }
}

CSFCDoc::~CSFCDoc()
{
    // Nested documents go before the engine whose code objects they edit.
    m_codeDocs.reset();
    // The tree holds this document's address since SetTreeItem. OnCloseDocument lets go of it too,
    // but only while a tree item is set, so it is done here for every way the document can end.
    if (m_tree)
        m_tree->UnregisterSfcDocument(this);
}

// --- the shell ---

CPlcObject* CSFCDoc::ObjectOfPath(const std::wstring& path) const
{
    CMainFrame* frame = Frame();
    return frame ? frame->ObjectOfDocPath(path) : nullptr;
}

// An empty path is the answer for a null code object as well as for a missing frame;
// FindCodeDocument and OpenCodeDocument both treat it as "cannot be opened".
std::wstring CSFCDoc::CodePath(CPlcObject* code) const
{
    CMainFrame* frame = Frame();
    return frame && code ? frame->GetObjectDocPath(code) : std::wstring();
}

CWorkspaceObjIntf* CSFCDoc::ProjectTree() const
{
    return m_tree;
}

// Without a frame or a project manager there are no project names to collide with, so the answer
// is false and CheckCodeName counts the name as free.
bool CSFCDoc::IsProjectSymbol(const std::wstring& name) const
{
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    return manager && manager->FindObj(name.c_str(), nullptr, GetPLCObject(), 0xFFFFFFFF, false) != nullptr;
}

bool CSFCDoc::ReadPlainFile(const std::wstring& path, std::wstring& text) const
{
    // A chart body larger than this is no body: refused before it is read.
    constexpr std::uintmax_t kMaxBody = 64u << 20;
    std::error_code error;
    const std::filesystem::path file(WideToUtf8String(path));
    // The size is asked only of a regular file. If that query fails, it sets the error and returns
    // the largest possible value, so either test refuses the file. A file of exactly 64 MiB still
    // passes.
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > kMaxBody || error)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // All bytes are collected before the conversion, so no UTF-8 sequence is split. An empty file
    // inserts nothing and leaves an empty text, which OpenChart takes as a blank chart.
    bytes << in.rdbuf();
    text = qe::Utf8ToWide(bytes.str());
    return true;
}

// The answer comes back through the code object itself: whoever handles the hint fills in its name
// and language, and NewCode reads them afterwards.
void CSFCDoc::AskNewCode(CPlcProgram* code, bool transition)
{
    Notify(transition ? sfchint::kNewTransition : sfchint::kNewAction, code, true);
}

CPrjManager* CSFCDoc::GetPrjManager()
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetPrjManager() : nullptr;
}

// The data pointer reaches the views only; the tree gets just the hint number and this document.
// Several callers pass the address of a local variable, so a handler must not keep the pointer
// after it returns.
void CSFCDoc::Notify(int hint, void* data, bool tree)
{
    SendHint(hint, data);
    if (tree)
        if (CWorkspaceObjIntf* projectTree = ProjectTree())
            projectTree->OnUpdate(hint, this);
}

// --- opening ---

bool CSFCDoc::OnOpenDocument(const wxString& path)
{
    // Reset first and set again only at the end of a successful open, so a failed open reports
    // Nothing even if an earlier one had succeeded.
    m_openedAs = OpenedAs::Nothing;
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"SFC document without engine");
        return false;
    }
    const std::wstring file = path.ToStdWstring();
    // The object table is asked only for paths with the pseudo suffix. A path with the suffix that
    // names no live object falls through to the plain file branch like any other path.
    CPlcObject* object = EndsWithNoCase(file, sfcstr::Text(sfcstr::kSfcSuffix)) ? ObjectOfPath(file) : nullptr;
    if (!object || !IsChartPouKind(*object)) {
        // Not a live POU: an SFC body in a plain file.
        std::wstring text;
        // The chart is opened with a null POU. The engine then has no program, so OnSaveModified
        // lets the document close without a question and SaveBodyToObject refuses to write.
        if (!ReadPlainFile(file, text) || !OpenChart(nullptr, text))
            return false;
        SetFilename(path, true);
        m_openedAs = OpenedAs::PlainFile;
        return true;
    }
    auto* pou = static_cast<CPlcProgram*>(object);
    // A language mismatch is only reported; the open goes on and the text is parsed as a chart all
    // the same.
    if (pou->GetLanguage() != TYSRC_SFC)
        ProgramError(kSource, __LINE__, L"SFC document of a POU in another language: " + pou->GetName());
    if (Frame())
        CPOUDocument::DoOpenDocument(path); // title and the variables' working copy
    // The POU is set before OpenChart, because the hints sent there reach views that may ask the
    // document for its POU.
    SetPLCObject(pou);
    SetFilename(path, true);
    if (!OpenChart(pou, pou->GetSourceText()))
        return false;
    m_openedAs = OpenedAs::Pou;
    // An item that is already set is kept. If the tree does not know the POU, the item stays 0 and
    // code added later gets no tree entries.
    if (!m_treeItem)
        if (CWorkspaceObjIntf* tree = ProjectTree())
            if (const TreeItem item = tree->FindItem(pou, 0)) {
                SetTreeItem(item);
                tree->SelectObject(pou);
            }
    return true;
}

// Runs in a fixed order: bind the engine to the POU, parse, take over the code objects, let the
// views build the chart, build it here if none did, then reset undo and the modified flag. False
// means the text did not parse or a network could not be built.
bool CSFCDoc::OpenChart(CPlcProgram* pou, const std::wstring& text)
{
    CSFCManager* engine = GetSFCEngine();
    engine->SetPlcProgram(pou);
    engine->SetXmlProject(IsXmlProject());
    m_loadedObjects = false;
    std::unique_ptr<CPlcSFCParsingResult> result;
    // A new POU has no body yet: the chart starts empty.
    const bool blank = std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
    if (!blank) {
        // The parse result belongs to this function and ends with it, so handlers of the hints
        // below must take what they need during the call. For a blank text it stays null, and the
        // hint carries that null.
        result.reset(engine->ParseText(text, true));
        if (!result || !result->GetSFCCode())
            return false;
        // The code objects move to the engine before the first hint, so that views and tree
        // already find them in the document's lists.
        TakeOverParsedCode(*result, pou);
        // A network counts only if it has a step or a transition. A body that parses into empty
        // networks therefore leaves the flag false, just like a blank text.
        for (CPlcObject* network : result->GetSFCCode()->GetNetworks())
            if (!static_cast<CPlcSFCNetwork*>(network)->GetSteps().IsEmpty() ||
                !static_cast<CPlcSFCNetwork*>(network)->GetTransitions().IsEmpty())
                m_loadedObjects = true;
    }
    Notify(sfchint::kBodyParsed, result.get(), true);
    // Without a view that built the chart the document builds it.
    if (result && engine->GetNetworkCount() == 0)
        for (CPlcObject* network : result->GetSFCCode()->GetNetworks())
            if (!engine->NetworkFromModel(static_cast<CPlcSFCNetwork*>(network), nullptr)) {
                ShowError(engine->GetLastError());
                return false;
            }
    // A local copy is sent because the hint carries a bool pointer; the member keeps what the
    // parse found.
    bool loaded = m_loadedObjects;
    SendHint(sfchint::kInitialUpdate, &loaded);
    // Whatever was recorded while the chart was being built is dropped, so undo cannot go back to
    // a half-built chart.
    engine->GetUndoList().RemoveAll();
    // The view's first snapshot (the chart as opened) is what the first undo returns to.
    if (engine->GetNetworkCount() > 0)
        engine->PushUndoSnapshot();
    // A chart that opened empty in a view keeps its modified state, since the view may just have
    // given it an initial step. The base version is called because this class's own would also
    // remove broken wires and go through the graph document.
    if (loaded || !GetFirstView())
        CPOUDocument::SetModifiedFlag(false);
    return true;
}

// Makes the POU the owner of each parsed program in both lists and then passes the lists on to the
// engine. For a plain file the owner is null.
void CSFCDoc::TakeOverParsedCode(CPlcSFCParsingResult& result, CPlcObject* pou)
{
    for (CPlcObjList* list : {&result.GetActions(), &result.GetTransitions()})
        for (CPlcObject* code : *list)
            if (code->GetObjType() == PLCOBJ_PROGRAM)
                code->SetOwner(pou);
    GetSFCEngine()->TakeOverCode(result);
}

// --- code objects ---

CPlcObjList* CSFCDoc::GetActions()
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"actions without engine");
        return nullptr;
    }
    return &GetSFCEngine()->GetActions();
}

CPlcObjList* CSFCDoc::GetTransitions()
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"transitions without engine");
        return nullptr;
    }
    return &GetSFCEngine()->GetTransitions();
}

// Unlike GetActions, this reports no error without an engine, and it returns a copy instead of the
// engine's live list.
std::vector<CPlcObject*> CSFCDoc::Actions() const
{
    return GetEngine() ? ListItems(&GetSFCEngine()->GetActions()) : std::vector<CPlcObject*>();
}

std::vector<CPlcObject*> CSFCDoc::Transitions() const
{
    return GetEngine() ? ListItems(&GetSFCEngine()->GetTransitions()) : std::vector<CPlcObject*>();
}

void CSFCDoc::NewAction()
{
    NewCode(false);
}

void CSFCDoc::NewTransition()
{
    NewCode(true);
}

void CSFCDoc::NewCode(bool transition)
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"new code without engine");
        return;
    }
    if (IsReadOnly())
        return;
    // The object starts with no language and no name. If either is still unset after the question,
    // the user cancelled, and the unique_ptr frees the object on return.
    auto code = std::make_unique<CPlcProgram>(L"", kNoLanguage);
    AskNewCode(code.get(), transition);
    if (code->GetLanguage() == kNoLanguage || code->GetName().empty())
        return; // cancelled: nothing made, nothing modified
    // Ownership is released first because a successful add puts the object into the engine's list.
    // An add that returns false has not touched the list, so the object is still ours to delete.
    CPlcProgram* made = code.release();
    if (!(transition ? AddTransitionCode(made) : AddActionCode(made)))
        delete made;
}

// On true the engine's list holds the code; on false nothing has changed and the caller still owns
// it. The object enters the list before the hint goes out, so that a handler looking it up by name
// finds it.
bool CSFCDoc::AddActionCode(CPlcProgram* code)
{
    if (!code || code->GetObjType() != PLCOBJ_PROGRAM || !GetEngine())
        return false;
    code->SetOwner(GetPLCObject());
    GetSFCEngine()->GetActions().AddTail(code);
    Notify(sfchint::kActionAttached, code, true);
    SetModifiedFlag(true);
    // Tree entries are added only when the chart has an item of its own. Group 0 holds actions and
    // group 1 transitions, the same numbers SetTreeItem uses.
    if (CWorkspaceObjIntf* tree = ProjectTree(); tree && m_treeItem)
        tree->AddSfcCodeItems(m_treeItem, 0, code);
    return true;
}

// Works like AddActionCode, but also declares a BOOL variable with the name of the code to hold
// the transition's result, and sends no attach hint.
bool CSFCDoc::AddTransitionCode(CPlcProgram* code)
{
    if (!code || code->GetObjType() != PLCOBJ_PROGRAM || !GetEngine())
        return false;
    code->SetOwner(GetPLCObject());
    GetSFCEngine()->GetTransitions().AddTail(code);
    AddTransitionVariable(code->GetName());
    SetModifiedFlag(true);
    if (CWorkspaceObjIntf* tree = ProjectTree(); tree && m_treeItem)
        tree->AddSfcCodeItems(m_treeItem, 1, code);
    return true;
}

void CSFCDoc::AddTransitionVariable(const std::wstring& name)
{
    // This description is also the mark by which IsFreeForPastedCode later recognises the
    // variable. A variable stored with a different wording is taken for an ordinary one and keeps
    // its name occupied.
    const std::wstring comment = sfcstr::Text(sfcstr::kTransitionResult);
    // The variables document is used only if it edits this very POU. The extra test for a POU
    // matters for a plain file, where both sides are null and would compare as equal.
    if (CPLCVarsDocument* vars = GetVarsData(); vars && vars->GetPOU() == GetPLCObject() && GetPLCObject()) {
        // A symbol that already exists is left as it is, whatever its type, so attaching code
        // again does not declare the name twice.
        if (!vars->SymbolExists(name)) {
            CPlcVar var(name, L"BOOL");
            vars->AddVariable(&var, &comment, true);
        }
        return;
    }
    // Without the variables part (a plain file, the tests) the POU's own list takes it.
    auto* pou = dynamic_cast<CPlcProgram*>(GetPLCObject());
    if (!pou || pou->GetVarList(PLCVARLIST_LOCAL).FindEl(name))
        return;
    auto* var = new CPlcVar(name, L"BOOL");
    var->SetDescription(comment);
    var->SetOwner(pou);
    pou->GetVarList(PLCVARLIST_LOCAL).AddTail(var);
}

// The first rule that applies decides. An invalid name gives 2 even without an engine, while -1
// appears only once the name has passed the first two tests.
int CSFCDoc::CheckCodeName(const std::wstring& name, bool refusePouName)
{
    if (!CPlcObject::CheckName(name))
        return 2;
    if (refusePouName && GetPLCObject() && GetPLCObject()->GetName() == name)
        return 1;
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"name check without engine");
        return -1;
    }
    // Actions and transitions share one set of names, regardless of case: with an action "Fill", a
    // transition "FILL" is refused too.
    if (GetSFCEngine()->GetActions().FindElNoCase(name) || GetSFCEngine()->GetTransitions().FindElNoCase(name))
        return 1;
    // A local symbol of the POU (its variables part, else its own lists) or one of the project.
    if (CPLCVarsDocument* vars = GetVarsData(); vars && vars->GetPOU() && vars->GetPOU() == GetPLCObject()) {
        if (vars->SymbolExists(name))
            return 1;
    } else if (auto* pou = dynamic_cast<CPlcProgram*>(GetPLCObject())) {
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
            if (pou->GetVarList(PlcVarListKind(kind)).FindElNoCase(name))
                return 1;
    }
    return IsProjectSymbol(name) ? 1 : 0;
}

// Example: transition T1 is cut and its variable T1 stays. CheckCodeName answers 1, no code is
// called T1, and the variable carries the result description, so the paste may keep the name. A
// variable T1 with a description of its own refuses it.
bool CSFCDoc::IsFreeForPastedCode(const std::wstring& name)
{
    const int answer = CheckCodeName(name, true);
    if (answer == 0)
        return true;
    // An invalid name (2) or a missing engine (-1) is refused at once; only "in use" gets the
    // closer look, and only if no code object has the name.
    if (answer != 1 || FindCodeByName(name))
        return false;
    // A transition's own result variable (left behind when its code was cut) does not keep the name.
    auto* pou = dynamic_cast<CPlcProgram*>(GetPLCObject());
    CPlcObject* var = pou ? pou->GetVarList(PLCVARLIST_LOCAL).FindElNoCase(name) : nullptr;
    return var && var->GetDescription() == sfcstr::Text(sfcstr::kTransitionResult);
}

// An object that is no program becomes null in the cast, and the add methods refuse null, so the
// result is false and the caller keeps the object.
bool CSFCDoc::AddCode(CPlcObject* code, bool action)
{
    auto* program = dynamic_cast<CPlcProgram*>(code);
    return action ? AddActionCode(program) : AddTransitionCode(program);
}

// A null code counts as deleted. When the engine refuses, the result is false and the chart is not
// marked modified.
bool CSFCDoc::DeleteCode(CPlcProgram* code)
{
    if (!code)
        return true;
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"code deleted without engine");
        return false;
    }
    if (!GetSFCEngine()->DeleteCode(code))
        return false;
    SetModifiedFlag(true);
    return true;
}

void CSFCDoc::DeleteCode(CPlcObject* code)
{
    DeleteCode(dynamic_cast<CPlcProgram*>(code));
}

// An open document is recognised by its path alone, so the path built here must equal the one
// OpenCodeDocument used.
bool CSFCDoc::FindCodeDocument(CPlcProgram* code) const
{
    const std::wstring path = CodePath(code);
    return !path.empty() && m_codeDocs->FindDocumentByPath(path);
}

bool CSFCDoc::FindCodeDocument(CPlcObject* code) const
{
    return FindCodeDocument(dynamic_cast<CPlcProgram*>(code));
}

// Opens the code by its path and then adapts the document to this chart: read-only state, link to
// the parent chart, the opened hint and the title. The steps are repeated on every call, so a
// document that was already open takes on the chart's current state as well.
wxDocument* CSFCDoc::OpenCodeDocument(CPlcProgram* code, TreeItem item)
{
    if (!code)
        return nullptr;
    const std::wstring path = CodePath(code);
    if (path.empty())
        return nullptr;
    wxDocument* opened = m_codeDocs->OpenDocumentFile(path);
    auto* pouDoc = dynamic_cast<CPOUDocument*>(opened);
    if (!pouDoc)
        return nullptr;
    pouDoc->SetReadOnly(IsReadOnly());
    if (auto* graph = dynamic_cast<CGraphDoc*>(pouDoc))
        graph->SetSfcParent(this);
    CDocHint hint(sfchint::kCodeOpened, nullptr);
    pouDoc->UpdateAllViews(nullptr, &hint);
    pouDoc->UpdateTitle();
    // Only code that is itself a chart needs a tree item, because it lists its own actions and
    // transitions beneath it. Without an item from the caller the tree is searched.
    if (auto* chart = dynamic_cast<CSFCDoc*>(pouDoc); chart && code->GetLanguage() == TYSRC_SFC) {
        if (!item)
            if (CWorkspaceObjIntf* tree = ProjectTree())
                item = tree->FindItem(code, 0);
        if (item)
            chart->SetTreeItem(item);
    }
    return pouDoc;
}

bool CSFCDoc::OpenCodeDocument(CPlcObject* code, TreeItem item)
{
    return OpenCodeDocument(dynamic_cast<CPlcProgram*>(code), item) != nullptr;
}

// Ignores case and looks through the actions first. Entries that are not programs are passed over.
CPlcProgram* CSFCDoc::FindCodeByName(const std::wstring& name) const
{
    if (!GetEngine())
        return nullptr;
    for (CPlcObjList* list : {&GetSFCEngine()->GetActions(), &GetSFCEngine()->GetTransitions()})
        if (CPlcObject* code = list->FindElNoCase(name); code && code->GetObjType() == PLCOBJ_PROGRAM)
            return static_cast<CPlcProgram*>(code);
    return nullptr;
}

bool CSFCDoc::OpenCodeByName(const std::wstring& name, TreeItem item)
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"code opened without engine");
        return false;
    }
    CPlcProgram* code = FindCodeByName(name);
    return code && OpenCodeDocument(code, item) != nullptr;
}

// Each call drops the first part of the path and opens the second. For "Main/Act1/Inner" the rest
// is "Act1/Inner" and Act1 is opened; its chart gets "Act1/Inner", drops "Act1" and opens Inner. A
// path without a slash names no code and gives false.
bool CSFCDoc::ShowFoundInCode(const std::wstring& path, wxView** shownIn)
{
    const auto slash = path.find(L'/');
    if (path.empty() || slash == std::wstring::npos)
        return false;
    const std::wstring rest = path.substr(slash + 1);
    const auto next = rest.find(L'/');
    const std::wstring name = rest.substr(0, next);
    CPlcProgram* code = FindCodeByName(name);
    wxDocument* opened = code ? OpenCodeDocument(code, 0) : nullptr;
    if (!opened)
        return false;
    // More parts follow, so the opened code must be a chart itself. The rest is passed on with
    // this code's name in front, as the callee drops one part.
    if (next != std::wstring::npos) {
        auto* chart = dynamic_cast<CSFCDoc*>(opened);
        return chart && chart->ShowFoundInCode(rest, shownIn);
    }
    wxView* view = opened->GetFirstView();
    if (!view)
        return false;
    if (shownIn)
        *shownIn = view;
    if (wxWindow* frame = view->GetFrame())
        frame->SetFocus();
    return true;
}

// --- modified state and saving ---

void CSFCDoc::SetModifiedFlag(bool modified)
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"modified without engine");
        return;
    }
    // Runs when the flag is cleared as well as when it is set. Code here that wants to change the
    // flag alone calls the CPOUDocument version instead.
    if (CNetworkWnd* network = GetEngine()->GetActiveNetwork())
        DeleteBrokenWires(network, false);
    CGraphDoc::SetModifiedFlag(modified);
}

// The result says whether nested code is modified now, not whether this call changed something.
// The member remembers that the chart was already told; saving the code or discarding the changes
// resets it.
bool CSFCDoc::PropagateCodeModified()
{
    if (!m_codeDocs->IsAnyModified())
        return false;
    if (m_codeModified)
        return true;
    m_codeModified = true;
    if (IsModified()) {
        SendFrameMessage(WM_DOC_MODIFIED, 0, 1);
    } else {
        // The chart's own flag (the frame is told once); no undo step: the diagram did not change.
        CPOUDocument::SetModifiedFlag(true);
    }
    return true;
}

bool CSFCDoc::OnSaveModified()
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"save question without engine");
        return false;
    }
    CPlcProgram* pou = GetSFCEngine()->GetPlcProgram();
    // No program behind the chart, as with a plain file, means there is nothing to save into, so
    // the close goes on without a question.
    if (!pou)
        return true;
    if (IsProjectReadOnly())
        return true;
    PropagateCodeModified();
    // The nested documents ask before the chart does, and a refusal there stops the whole close.
    // Their changes were passed on to the chart just before, so the chart's own question follows
    // for them too.
    if (!m_codeDocs->SaveAllModified())
        return false;
    if (IsModified()) {
        const std::wstring text = FormatTranslatedString(sfcstr::kSaveChanges, nullptr, pou->GetName());
        const int answer = AskSaveChanges(text, !m_forcedClose);
        // In a forced close a cancel does not stop here; it falls into the branch for No below and
        // the changes are discarded.
        if (answer == qe::shell::kIdCancel && !m_forcedClose)
            return false;
        if (answer == qe::shell::kIdYes) {
            SaveBodyToObject();
        } else {
            // No: the POU's variables and body as they were saved last.
            StoreVarsWorkingCopy();
            // Storing the working copy can leave a different POU object in place. Engine and
            // document must both switch to it, or they would go on using the previous one.
            if (CPlcProgram* restored = VarsPou()) {
                GetSFCEngine()->SetPlcProgram(restored);
                SetPLCObject(restored);
            }
            m_codeModified = false;
            CPOUDocument::SetModifiedFlag(false);
        }
    }
    // A save that wrote nothing keeps the edits: the close stops where it can.
    return !IsModified() || m_forcedClose;
}

// Writes nothing and returns true when neither chart nor nested code has changed. Without a
// program behind the chart it returns false.
bool CSFCDoc::SaveBodyToObject()
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"save without engine");
        return false;
    }
    CPlcProgram* pou = GetSFCEngine()->GetPlcProgram();
    if (!pou)
        return false;
    PropagateCodeModified();
    if (!m_codeModified && !IsModified())
        return true;
    if (m_codeModified) {
        // The code bodies go into their objects first: the chart's text carries them.
        if (!m_codeDocs->SaveAllSilently())
            return false;
        m_codeModified = false;
    }
    return SaveBodyToPou();
}

// A read-only project makes this fail, whereas OnSaveModified lets the close go on in that case. A
// write that leaves the document modified also counts as failed.
bool CSFCDoc::Save()
{
    if (IsProjectReadOnly())
        return false;
    PropagateCodeModified();
    if (!IsModified() && !m_codeModified)
        return true;
    return SaveBodyToObject() && !IsModified();
}

bool CSFCDoc::OnCloseDocument()
{
    // The nested documents close first, every one of them: none may outlive the chart their template
    // points to. Where they still hold changes they are asked Yes or No.
    m_codeDocs->CloseAllDocuments(true);
    if (CWorkspaceObjIntf* tree = ProjectTree(); tree && m_treeItem) {
        // Clearing the item also keeps any later code change from adding entries below a node this
        // document has given up.
        tree->ClearItem(m_treeItem);
        tree->UnregisterSfcDocument(this);
        m_treeItem = 0;
    }
    return CGraphDoc::OnCloseDocument();
}

bool CSFCDoc::OnObjectChanged(CPlcObject* object)
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"object change without engine");
        return false;
    }
    if (!object)
        return false;
    // The name only finds the candidate; the pointers must match too, so an object of the same
    // name from another chart is not claimed.
    if (object == GetPLCObject() || FindCodeByName(object->GetName()) == object) {
        SetModifiedFlag(true);
        return true;
    }
    return false;
}

void CSFCDoc::SetReadOnly(bool readOnly)
{
    CGraphDoc::SetReadOnly(readOnly);
    // Passes on the state the base reports after the call rather than the argument, so the nested
    // documents follow what really applies to the chart.
    m_codeDocs->SetReadOnly(IsReadOnly());
}

// --- chart services ---

std::wstring CSFCDoc::NextStepName(int& counter)
{
    std::wstring pattern = sfcstr::Text(sfcstr::kStepPattern);
    if (pattern.empty())
        pattern = L"Step%d";
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"step name without engine");
        return FormatPattern(pattern, counter);
    }
    // Example: with Step1 and Step2 in the chart and a counter of 1, the loop stops at 3, "Step3"
    // is returned and the counter is left at 4 for the next call.
    while (FindStep(FormatPattern(pattern, counter)))
        ++counter;
    return FormatPattern(pattern, counter++);
}

// Searches every network and compares names exactly, including case. Other blocks are skipped by
// the cast.
CSFCGraphAction* CSFCDoc::FindStep(const std::wstring& name)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine)
        return nullptr;
    for (int i = 0; i < engine->GetNetworkCount(); ++i)
        if (CGraphBlockList* blocks = engine->GetBlockList(engine->GetNetworkAt(i)))
            for (CGraphBlock* block : *blocks)
                if (auto* step = dynamic_cast<CSFCGraphAction*>(block); step && step->GetName() == name)
                    return step;
    return nullptr;
}

// Finds a step, transition or other chart block, but only in the first network, unlike FindStep.
CSFCGraphBlock* CSFCDoc::FindElement(const std::wstring& name)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine || engine->GetNetworkCount() == 0)
        return nullptr;
    if (CGraphBlockList* blocks = engine->GetBlockList(engine->GetNetworkAt(0)))
        for (CGraphBlock* block : *blocks)
            if (auto* sfc = dynamic_cast<CSFCGraphBlock*>(block); sfc && sfc->GetName() == name)
                return sfc;
    return nullptr;
}

CGraphBlockList* CSFCDoc::GetBlockList(CNetworkWnd* network)
{
    return GetEngine() && network ? GetEngine()->GetBlockList(network) : nullptr;
}

std::wstring CSFCDoc::GetPouName()
{
    return GetPLCObject() ? GetPLCObject()->GetName() : std::wstring();
}

bool CSFCDoc::UndoRedo(bool undo)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine)
        return false;
    // A null result means there is no snapshot to go to in this direction, and nothing has been
    // changed.
    std::unique_ptr<CPlcSFCParsingResult> result(engine->LoadSnapshot(undo));
    if (!result)
        return false;
    // The code objects stay the chart's: a snapshot holds only the diagram.
    Notify(sfchint::kUndoApplied, result.get(), true);
    // The hint above lets a view replace the chart. Without a view, or if the engine still has no
    // network, the document rebuilds it from the snapshot.
    if (!GetFirstView() || engine->GetNetworkCount() == 0)
        engine->RebuildFromSnapshot(*result, nullptr);
    // The base version is used because the flag set through the graph document would record an
    // undo step for the undo itself.
    CPOUDocument::SetModifiedFlag(true);
    UpdateTitle();
    return true;
}

// Needs an engine, which DeleteSelection has checked. The code names must be gathered while the
// blocks still exist; a step can contribute two, its N code and its P code.
void CSFCDoc::CloseCodeOfSelection()
{
    CSFCManager* engine = GetSFCEngine();
    std::vector<std::wstring> names;
    for (int i = 0; i < engine->GetSelectionCount(); ++i) {
        if (auto* step = dynamic_cast<CSFCGraphAction*>(engine->GetSelected(i))) {
            if (step->HasCode())
                names.push_back(step->GetCodeName());
            if (step->HasPCode())
                names.push_back(step->GetPCodeName());
        } else if (auto* transition = dynamic_cast<CSFCGraphTransition*>(engine->GetSelected(i))) {
            transition->CollectCodeConditionNames(names);
        }
    }
    for (wxDocument* doc : m_codeDocs->Documents()) {
        auto* pou = dynamic_cast<CPOUDocument*>(doc);
        CPlcObject* object = pou ? pou->GetPLCObject() : nullptr;
        if (object && std::find(names.begin(), names.end(), object->GetName()) != names.end())
            doc->DeleteAllViews(); // its own save question; a refusal keeps it open
    }
}

bool CSFCDoc::DeleteSelection(bool withCode)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"deletion without engine");
        return false;
    }
    if (withCode)
        CloseCodeOfSelection();
    // Stops the deletion while any nested code is still modified, including a document that
    // refused to close just before. This also holds when the code itself is to be kept.
    if (PropagateCodeModified())
        return false;
    if (!engine->DeleteSelection(withCode))
        return false;
    SetModifiedFlag(true);
    if (withCode) {
        int value = 2;
        Notify(sfchint::kStepsChanged, &value, true);
    }
    return true;
}

bool CSFCDoc::SelectionHasCode() const
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"selection without engine");
        return false;
    }
    return GetSFCEngine()->SelectionHasCode();
}

void CSFCDoc::NotifyStepsChanged(int value)
{
    Notify(sfchint::kStepsChanged, &value, true);
}

CPlcObjList* CSFCDoc::GetLocalVariableList()
{
    return GetLocalSymbols(false);
}

std::wstring CSFCDoc::GetObjectPath() const
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"object path without engine");
        return {};
    }
    const CPlcProgram* pou = GetEngine()->GetPlcProgram();
    return pou ? pou->GetFullObjPath() : std::wstring();
}

// Appends to the vector without clearing it. A step that uses the action as both N and P code is
// listed once.
void CSFCDoc::GetActionSteps(const std::wstring& action, std::vector<std::wstring>& steps)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine)
        return;
    for (int i = 0; i < engine->GetNetworkCount(); ++i)
        if (CGraphBlockList* blocks = engine->GetBlockList(engine->GetNetworkAt(i)))
            for (CGraphBlock* block : *blocks)
                if (auto* step = dynamic_cast<CSFCGraphAction*>(block);
                    step && ((step->HasCode() && step->GetCodeName() == action) ||
                             (step->HasPCode() && step->GetPCodeName() == action)))
                    steps.push_back(step->GetName());
}

// Counts steps, not uses: one step with the action as both N and P code gives 1 and is not shared,
// two steps give 2 and are.
bool CSFCDoc::IsActionShared(const std::wstring& action)
{
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"shared action without engine");
        return false;
    }
    std::vector<std::wstring> steps;
    GetActionSteps(action, steps);
    return steps.size() > 1;
}

void CSFCDoc::ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps)
{
    steps.clear();
    GetActionSteps(action, steps);
}

std::wstring CSFCDoc::ChooseStep(const std::vector<std::wstring>& steps)
{
    // A list that is empty or holds only empty names offers no choice, so the dialog is not shown.
    // The caller sees the same empty string as after a cancel.
    if (std::none_of(steps.begin(), steps.end(), [](const std::wstring& step) { return !step.empty(); }))
        return {};
    wxWindow* parent = GetFirstView() ? GetFirstView()->GetFrame() : nullptr;
    CSFCDlgMulAssoc dialog(parent);
    // The dialog works on the caller's vector through this pointer, which stays valid because the
    // call below is modal.
    dialog.m_steps = &steps;
    return dialog.DoModal() == wxID_OK ? dialog.m_chosen : std::wstring();
}

bool CSFCDoc::ShowActionStep(const std::wstring& action)
{
    std::vector<std::wstring> steps;
    GetActionSteps(action, steps);
    // Unnamed steps cannot be found again by name. Removing them first also avoids a needless
    // question: an empty name and "S2" leave one step, which is shown directly.
    std::erase(steps, std::wstring());
    if (steps.empty())
        return false;
    const std::wstring chosen = steps.size() == 1 ? steps.front() : ChooseStep(steps);
    CSFCGraphAction* step = chosen.empty() ? nullptr : FindStep(chosen);
    auto* view = dynamic_cast<CSFCView*>(GetFirstView());
    return step && view && view->ShowBlock(step);
}

void CSFCDoc::CollectCodeDocuments(std::vector<wxDocument*>& documents) const
{
    m_codeDocs->CollectCodeDocuments(documents);
}

void CSFCDoc::SetTreeItem(TreeItem item)
{
    CWorkspaceObjIntf* tree = ProjectTree();
    // The same item again is ignored, so the tree is not filled a second time. Rebind, by
    // contrast, only swaps the handle and leaves the tree's contents alone.
    if (!tree || item == m_treeItem)
        return;
    m_treeItem = item;
    tree->RegisterSfcDocument(item, this);
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"tree item without engine");
        return;
    }
    tree->FillItems(item, 0, Actions(), false);
    tree->FillItems(item, 1, Transitions(), false);
}

// Only nested code documents come from a CSFCDocTemplate, whose owner is the chart that made it;
// for a POU's own chart the cast gives null.
CSFCDoc* CSFCDoc::GetParentChart() const
{
    auto* docTemplate = dynamic_cast<CSFCDocTemplate*>(GetDocumentTemplate());
    return docTemplate ? docTemplate->GetOwner() : nullptr;
}

void CSFCDoc::DeclareInstance(const std::wstring& typeName, const std::wstring& name)
{
    // A chart declares nothing by itself.
    ProgramError(kSource, __LINE__, L"SFC chart asked to declare " + typeName + L" " + name);
}

void CSFCDoc::RemoveVariable(const std::wstring& name)
{
    CPLCVarsDocument* vars = GetVarsData();
    // While the declarations are being edited as text, the variable list is left alone and the
    // call does nothing.
    if (!vars || vars->IsDeclarationTextActive())
        return;
    // Views and tree are told only if a variable was really deleted; the hint does not say which
    // one.
    if (vars->DeleteVariable(name))
        Notify(sfchint::kVariableRemoved, nullptr, true);
}
