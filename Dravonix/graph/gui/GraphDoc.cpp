/*
 * Connects a graphic POU editor's views to the engine that holds its networks. Edits go to the
 * engine, and those that are to count pass through SetModifiedFlag, which also pushes the undo
 * snapshot; views learn of changes through SendHint. Saving writes the engine's body into the POU
 * and takes the variables' working copy along, while closing without saving stores that copy back
 * and points the engine at the resulting POU. An engine has to be set before the editing calls,
 * which otherwise report a program error or return a failure value. Dialogs and project data are
 * reached through the main frame.
 */
#include "Dravonix/graph/gui/GraphDoc.h"

#include <algorithm>
#include <ctime>

#include <wx/app.h>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

// Lets wxWidgets create the document by class at run time, which needs a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CGraphDoc, CPOUDocument);

namespace {
constexpr const char* kSource = "GraphDoc";

// Null before the application object exists and whenever the top window is of another class, so
// each caller has to test the result.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}
CPrjManager* Manager()
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetPrjManager() : nullptr;
}
} // namespace

// The networks go while the engine and the document's other members still exist; the engine itself
// is destroyed after this body.
CGraphDoc::~CGraphDoc()
{
    if (m_engine)
        m_engine->DeleteAllNetworks();
}

// Takes ownership. The engine gets this document as its callback, through which it can declare
// instances and report parse errors; null leaves the document without an engine.
void CGraphDoc::SetEngine(std::unique_ptr<CGraphManager> engine)
{
    m_engine = std::move(engine);
    if (m_engine)
        m_engine->SetDocCallback(this);
}

void CGraphDoc::SendHint(int hint, void* data)
{
    CDocHint update(hint, data);
    // The null sender means that no view is skipped. The hint lives on the stack, so a view must
    // not keep it or its data after the call.
    UpdateAllViews(nullptr, &update);
}

// --- framework operations ---

void CGraphDoc::SetModifiedFlag(bool modified)
{
    if (!m_engine) {
        ProgramError(kSource, __LINE__, L"modified without an engine");
        return;
    }
    CPOUDocument::SetModifiedFlag(modified);
    if (modified)
        ++m_editCount;
    // The snapshot is pushed after the edit, once for each call with true, so a caller that wants
    // one undo step for several changes must mark once at the end. While an undo is applied none
    // is pushed, though the edit count still grows.
    if (modified && !m_applyingUndo)
        m_engine->PushUndoSnapshot();
}

bool CGraphDoc::OnNewDocument()
{
    if (!CPOUDocument::OnNewDocument())
        return false;
    // Emptied so that undo cannot step back into content from before the new document.
    if (m_engine)
        m_engine->GetUndoList().RemoveAll();
    return true;
}

// True lets the close go on. Without a POU, without edits or in a read-only project there is no
// question and the close proceeds.
bool CGraphDoc::OnSaveModified()
{
    if (!m_engine) {
        ProgramError(kSource, __LINE__, L"save question without an engine");
        return false;
    }
    CPlcProgram* pou = m_engine->GetPlcProgram();
    if (!pou || !IsModified() || IsProjectReadOnly())
        return true;
    const std::wstring text = FormatTranslatedString(graphstr::kSaveChanges, nullptr, pou->GetName());
    const int answer = AskSaveChanges(text, !m_closeCannotAbort);
    // When the close cannot be aborted, Cancel is not offered, and such an answer would be handled
    // like No below.
    if (answer == qe::shell::kIdCancel && !m_closeCannotAbort)
        return false;
    if (answer == qe::shell::kIdYes) {
        // A save that fails keeps the edits: the close stops where it can.
        return SaveBodyToPou() || m_closeCannotAbort;
    }
    // The edits are given up: the variables' copy is stored back first, and only then is the POU
    // asked for, because engine and document must both point at the object that the variables
    // document holds afterwards.
    StoreVarsWorkingCopy();
    if (CPlcProgram* restored = VarsPou()) {
        m_engine->SetPlcProgram(restored);
        SetPLCObject(restored);
    }
    CPOUDocument::SetModifiedFlag(false);
    return true;
}

bool CGraphDoc::CanSave() const
{
    return IsModified() && !IsProjectReadOnly();
}

bool CGraphDoc::Save()
{
    if (!CanSave())
        return false;
    OnFileSave();
    // OnFileSave returns nothing, so success is read from the modified flag, which a failed save
    // leaves set.
    return !IsModified();
}

// --- saving ---

void CGraphDoc::OnFileSave()
{
    wxLogTrace("graph", "Entering CGraphDoc::OnFileSave");
    SaveBodyToPou();
}

// Shared by the save command and the close question. An unmodified document skips writing the body
// but still takes the variables' copy, sets the date and sends the message. True therefore means
// that no step stopped the save, not that a body was written.
bool CGraphDoc::SaveBodyToPou()
{
    if (!m_engine) {
        ProgramError(kSource, __LINE__, L"save without an engine");
        return false;
    }
    CPlcProgram* pou = m_engine->GetPlcProgram();
    if (!pou)
        return false;
    if (IsModified()) {
        std::wstring body;
        if (!m_engine->SaveBody(body)) {
            // Nothing was saved: the document stays modified, no working copy, no date, no message.
            ShowError(L"The diagram of " + pou->GetName() + L" could not be saved.");
            return false;
        }
        // The text is in the POU before the hint goes out, so a view that reacts to it already
        // reads the new body.
        pou->SetSourceText(body);
        SendHint(graphhint::kBodySaved, nullptr);
        CPOUDocument::SetModifiedFlag(false);
    }
    // The working copy belongs to the variables document's POU, so it is taken only when that is
    // the POU being saved. A mismatch is reported, but the save goes on.
    if (pou == VarsPou())
        TakeVarsWorkingCopy();
    else
        ProgramError("PLCVarsDocument", __LINE__, L"the saved POU is not the variables' POU");
    pou->SetLastModifiedDate(std::time(nullptr));
    SendFrameMessage(graphmsg::WM_POU_SAVED, 1, reinterpret_cast<std::intptr_t>(pou));
    return true;
}

bool CGraphDoc::ApplyUndo(bool undo, bool parse)
{
    if (!m_engine) {
        ProgramError(kSource, __LINE__, L"undo without an engine");
        return false;
    }
    // The snapshot is owned here and handed to the views as a bare pointer, so they must finish
    // with it before SendHint returns.
    std::unique_ptr<CPlcFBDCode> code(m_engine->TakeUndoSnapshot(undo, parse));
    if (!code)
        return false;
    SendHint(graphhint::kUndoApplied, code.get());
    // An undo or redo leaves the document modified, but pushing a snapshot for it would record the
    // step itself as a new edit.
    m_applyingUndo = true;
    SetModifiedFlag(true);
    m_applyingUndo = false;
    UpdateTitle();
    return true;
}

// --- networks ---

#define QE_GRAPHDOC_ENGINE(failure)                                                                                    \
    if (!m_engine) {                                                                                                   \
        ProgramError(kSource, __LINE__, L"no engine");                                                                 \
        return failure;                                                                                                \
    }

CNetworkWnd* CGraphDoc::AddNetwork(void* parent, int insertKind, int width, int height)
{
    QE_GRAPHDOC_ENGINE(nullptr)
    return m_engine->AddNetwork(parent, insertKind, width, height, 1, true);
}

bool CGraphDoc::DeleteNetwork(CNetworkWnd* network)
{
    QE_GRAPHDOC_ENGINE(false)
    if (!network)
        return true;
    // The active network is reset before the delete so that the engine is not left with an active
    // network that is gone. This goes straight to the engine, so the document sends no
    // kActiveNetwork hint.
    if (network == m_engine->GetActiveNetwork())
        m_engine->SetActiveNetwork(nullptr);
    return m_engine->DeleteNetwork(network);
}

bool CGraphDoc::SetActiveNetwork(CNetworkWnd* network, const qe::CRect* rect)
{
    QE_GRAPHDOC_ENGINE(false)
    CNetworkWnd* before = m_engine->GetActiveNetwork();
    const bool done = m_engine->SetActiveNetwork(network, rect);
    // The former network had to be read before the call; choosing the same network again sends no
    // hint.
    if (network != before)
        SendHint(graphhint::kActiveNetwork, network);
    return done;
}

bool CGraphDoc::RemoveBlock(CNetworkWnd* network, CGraphBlock* block, bool cleanUp, int mark)
{
    QE_GRAPHDOC_ENGINE(false)
    const bool done = m_engine->RemoveBlock(network, block, cleanUp);
    // Each marking pushes a snapshot, so a caller that groups several removals can pass another
    // value and mark once itself.
    if (done && mark == 1)
        SetModifiedFlag(true);
    return done;
}

bool CGraphDoc::AddConnection(CNetworkWnd* network, CConnection* wire, int flag)
{
    QE_GRAPHDOC_ENGINE(false)
    if (!wire)
        return false;
    // The one flag serves twice: it is handed to the engine and decides whether the edit is
    // marked. Only the value 1 counts as set.
    const bool done = m_engine->AddConnection(network, wire, flag == 1);
    if (done && flag == 1)
        SetModifiedFlag(true);
    return done;
}

bool CGraphDoc::RemoveConnection(CNetworkWnd* network, CConnection* wire, int cleanUp, int mark)
{
    QE_GRAPHDOC_ENGINE(false)
    if (!network)
        network = m_engine->GetActiveNetwork();
    // Null stands for the active network, and this test catches the case where there is none
    // either.
    if (!network)
        return false;
    const bool done = m_engine->RemoveConnection(network, wire, cleanUp);
    if (done && mark == 1)
        SetModifiedFlag(true);
    return done;
}

bool CGraphDoc::AddCrossConnection(CNetworkWnd* network, CCrossConnection* junction, int flag)
{
    QE_GRAPHDOC_ENGINE(false)
    const bool done = m_engine->AddCrossConnection(network, junction, flag == 1);
    if (done && flag == 1)
        SetModifiedFlag(true);
    return done;
}

bool CGraphDoc::FinishConnection(CConnection* wire, const ConnectionEnd& end)
{
    QE_GRAPHDOC_ENGINE(false)
    CNetworkWnd* network = m_engine->GetActiveNetwork();
    // The wire's owner is m_ownerIntf when one is set and the engine otherwise;
    // ConnectTouchingPins picks the owner the same way.
    if (!m_engine->FinishConnection(network, m_ownerIntf ? m_ownerIntf : m_engine.get(), wire, end))
        return false;
    SetModifiedFlag(true);
    CleanupNetwork(network);
    return true;
}

void CGraphDoc::CleanupNetwork(CNetworkWnd* network)
{
    QE_GRAPHDOC_ENGINE()
    if (!network)
        network = m_engine->GetActiveNetwork();
    if (!network)
        return;
    m_engine->CleanupNetwork(network);
    // Validation comes second so that it judges the wires as the cleanup left them.
    ValidateNetwork(network);
}

void CGraphDoc::ValidateNetwork(CNetworkWnd* network)
{
    QE_GRAPHDOC_ENGINE()
    if (network && m_engine->ValidateNetwork(network))
        SendHint(graphhint::kNetworkValidated, network);
}

bool CGraphDoc::DeleteBrokenWires(CNetworkWnd* network, bool mark)
{
    QE_GRAPHDOC_ENGINE(false)
    if (!network)
        network = m_engine->GetActiveNetwork();
    CConnectionList* wires = network ? m_engine->GetConnectionList(network) : nullptr;
    if (!wires)
        return false;
    // Cleared before wires go, so that the selection cannot refer to a removed one.
    m_engine->ClearSelection();
    bool went = false;
    for (int i = wires->GetSize() - 1; i >= 0; --i) {
        CConnection* wire = wires->GetAt(i);
        if (wire && wire->HasError() && m_engine->RemoveConnection(network, wire, 0)) {
            went = true;
            CleanupNetwork(network);
            // Cleanup may take further wires, so the index is pulled back into the shorter list.
            // With i = 4 and 3 wires left, i becomes 3 and the loop's decrement goes on at 2, the
            // last valid index.
            i = std::min(i, wires->GetSize());
        }
    }
    // Marked once after the loop, so one undo step covers all the wires removed.
    if (went && mark)
        SetModifiedFlag(true);
    return went;
}

// The pin must lie exactly on the grid point of a wire end; the source is tried before the
// destination. False means the pin already has a wire or neither end lies there.
bool CGraphDoc::AttachPinToWireEnd(CGraphPin* pin, CConnection* wire)
{
    if (!pin || !wire) {
        ProgramError(kSource, __LINE__, L"pin or wire missing");
        return false;
    }
    if (pin->GetConnection())
        return false;
    const qe::CPoint at = pin->GetGridPos();
    for (ConnectionEnd* end : {&wire->Source(), &wire->Destination()}) {
        if (end->point != at)
            continue;
        // The end is already taken: this returns true without attaching the pin, so a caller that
        // needs to know must compare the pin's connection.
        if (end->object)
            return true;
        wire->AttachPin(*end, pin);
        wire->Validate();
        return true;
    }
    return false;
}

namespace {
// The block's indexed pins, followed by EN and ENO when the engine treats the block as having
// them; a missing one of the two is left out.
std::vector<CGraphPin*> OfferedPins(CGraphManager& engine, CGraphBlock* block)
{
    std::vector<CGraphPin*> pins;
    for (int i = 0; i < block->GetPinCount(); ++i)
        pins.push_back(block->GetPin(i));
    if (engine.IsEnabBlock(block))
        if (auto* enab = dynamic_cast<CGraphEnabBlock*>(block))
            for (CGraphPin* pin : {enab->GetEnPin(), enab->GetEnoPin()})
                if (pin)
                    pins.push_back(pin);
    return pins;
}
} // namespace

// Joins a placed block to what it touches: first its free pins take dangling wire ends, then the
// pins still free are wired to pins of other blocks at the same point. The result speaks only of
// the first part, and the document is not marked here.
bool CGraphDoc::AutoConnectBlock(CNetworkWnd* network, CGraphBlock* block)
{
    if (!network || !block || !m_engine) {
        ProgramError(kSource, __LINE__, L"network, block or engine missing");
        return false;
    }
    if (auto* enab = dynamic_cast<CGraphEnabBlock*>(block);
        enab && m_engine->IsEnabBlock(block) && enab->GetEnPin() && !enab->GetEnoPin()) {
        ProgramError(kSource, __LINE__, L"EN without ENO");
        return false;
    }
    const std::vector<CGraphPin*> pins = OfferedPins(*m_engine, block);
    bool attached = false;
    if (CConnectionList* wires = m_engine->GetConnectionList(network))
        for (CConnection* wire : wires->Items())
            if (wire->IsDangling())
                for (CGraphPin* pin : pins)
                    if (!pin->GetConnection() && AttachPinToWireEnd(pin, wire))
                        attached = attached || pin->GetConnection() == wire;
    bool made = false;
    // The loop runs over a copy of the list, so a change to the block list while wires are added
    // cannot invalidate it.
    if (CGraphBlockList* blocks = m_engine->GetBlockList(network))
        for (CGraphBlock* other : std::vector<CGraphBlock*>(blocks->Items()))
            if (other != block)
                ConnectTouchingPins(other, block, made);
    return attached;
}

// Makes a wire for each free pin that shares its grid point with a free pin of the other block.
// True with made unset means that nothing touched. On failure the wires already added stay, and
// made tells whether there were some.
bool CGraphDoc::ConnectTouchingPins(CGraphBlock* block, CGraphBlock* other, bool& made)
{
    made = false;
    if (!block || !other || !m_engine)
        return false;
    CNetworkWnd* network = block->GetNetwork();
    for (CGraphPin* pin : OfferedPins(*m_engine, block)) {
        if (pin->GetConnection())
            continue;
        const qe::CPoint at = pin->GetGridPos();
        CGraphPin* facing = other->PinAtGridPos(at.x, at.y);
        if (!facing || facing->GetConnection() || facing == pin)
            continue;
        auto* wire = new CConnection;
        wire->SetOwner(m_ownerIntf ? m_ownerIntf : m_engine.get());
        wire->SetNetwork(network);
        if (!wire->Connect(pin, facing) || !m_engine->AddConnection(network, wire, true)) {
            // The engine has not accepted the wire, so it is still owned here.
            delete wire;
            return false;
        }
        wire->Validate();
        made = true;
    }
    return true;
}

void CGraphDoc::SelectInRect(const qe::CRect& rect, int clearFirst)
{
    QE_GRAPHDOC_ENGINE()
    m_engine->SelectInRect(m_engine->GetActiveNetwork(), rect, clearFirst);
    SendHint(graphhint::kRectSelection, nullptr);
}

bool CGraphDoc::CopyNetwork(CNetworkWnd* network, bool cut)
{
    QE_GRAPHDOC_ENGINE(false)
    if (!network) {
        ProgramError(kSource, __LINE__, L"copy of no network");
        return false;
    }
    return m_engine->CopyNetwork(network, cut);
}

bool CGraphDoc::CopySelection(bool cut)
{
    QE_GRAPHDOC_ENGINE(false)
    return m_engine->CopySelection(cut);
}

// The caller receives a newly allocated list. The rows of the variables document are added first,
// so a context variable whose name is already present is left out and a method's own variable
// hides the function block's.
CPlcObjList* CGraphDoc::GetLocalSymbols(bool withContext)
{
    auto* list = new CPlcObjList(true);
    auto* pou = dynamic_cast<CPlcProgram*>(GetPLCObject());
    if (CPLCVarsDocument* vars = GetVarsData())
        for (int row = 0; row < vars->GetRowCount(); ++row)
            if (CPlcVar* var = vars->GetVariableAtRow(row))
                list->AddTail(var);
    // A method sees its function block's variables too; a function block every variable of its own.
    CPlcProgram* context = nullptr;
    if (withContext && pou && pou->GetObjType() == PLCOBJ_METHOD)
        context = dynamic_cast<CPlcProgram*>(pou->GetOwner());
    else if (withContext && pou && pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        context = pou;
    if (context)
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
            for (CPlcObject* var : context->GetVarList(PlcVarListKind(kind)))
                if (!list->FindEl(var->GetName()))
                    list->AddTail(var);
    return list;
}

std::wstring CGraphDoc::GetPouTypeName() const
{
    return GetPLCObject() ? GetPLCObject()->TypeName() : std::wstring();
}

bool CGraphDoc::IsNameUsed(const std::wstring& name, CNetworkWnd* network) const
{
    if (!m_engine) {
        ProgramError(kSource, __LINE__, L"no engine");
        // Without an engine the name cannot be checked, so it counts as taken.
        return true;
    }
    return m_engine->IsNameUsed(name, true, network);
}

bool CGraphDoc::HitConnectPoint(CNetworkWnd* network, int x, int y)
{
    if (!network || !m_engine) {
        ProgramError(kSource, __LINE__, L"connection point without network or engine");
        return false;
    }
    return m_engine->HitConnectPoint(network, x, y, m_connectEnd);
}

void CGraphDoc::NameUnnamedInstance(CPlcObject* pou, const std::wstring& name)
{
    if (!pou) {
        ProgramError(kSource, __LINE__, L"no POU to name an instance of");
        return;
    }
    if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        if (CPLCVarsDocument* vars = GetVarsData())
            vars->NameUnnamedInstance(pou, name);
}

bool CGraphDoc::IsConstant(const std::wstring& text)
{
    if (text.empty())
        return false;
    CPPlcConst reader;
    // The reader's result is an object to be freed; only whether there is one matters here.
    std::unique_ptr<CPlcVar> constant(reader.GetConst(text));
    return constant != nullptr;
}

// False also when the name is not declared locally. Both type names are case-transformed first, so
// a difference in case alone is no difference.
bool CGraphDoc::IsLocalOfOtherType(const std::wstring& name, const std::wstring& typeName) const
{
    CPLCVarsDocument* vars = GetVarsData();
    if (!vars)
        return false;
    const int row = vars->FindVariable(name);
    CPlcVar* var = row >= 0 ? vars->GetVariableAtRow(row) : nullptr;
    return var && CPlcObject::CaseTransformString(var->GetTypeName()) != CPlcObject::CaseTransformString(typeName);
}

void CGraphDoc::ClearLiveValues()
{
    if (!m_engine)
        return;
    for (CNetworkWnd* network : m_engine->GetNetworkList())
        for (CGraphBlock* block : *m_engine->GetBlockList(network)) {
            block->SetState(0);
            if (auto* box = dynamic_cast<CGraphSmallBlock*>(block))
                box->SetLiveValue(L"");
            // Laid out last, so that the layout works from the cleared value.
            block->Relayout(network);
        }
}

void CGraphDoc::ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps)
{
    // Cleared first, so that without an SFC parent the caller gets an empty list and not its old
    // entries.
    steps.clear();
    if (m_sfcParent)
        m_sfcParent->ListActionSteps(action, steps);
}

std::wstring CGraphDoc::ChooseStep(const std::vector<std::wstring>& steps)
{
    return m_sfcParent ? m_sfcParent->ChooseStep(steps) : std::wstring();
}

// --- CGraphManagerDocIntf ---

void CGraphDoc::DeclareInstance(const std::wstring& typeName, const std::wstring& name)
{
    CPLCVarsDocument* vars = GetVarsData();
    // Leaves quietly when nothing may be declared or the name exists, so a repeated request does
    // not add a second variable.
    if (IsReadOnly() || !vars || vars->SymbolExists(name))
        return;
    CPrjManager* manager = Manager();
    CPlcObject* type = manager ? manager->FindObj(typeName.c_str(), nullptr, GetPLCObject(), 0x40, false) : nullptr;
    if (type)
        vars->NewVariable(type, false, true, &name);
}

bool CGraphDoc::IsXmlProjectExt(const std::wstring& ext, const std::wstring& xmlExt)
{
    // The lengths must match before std::equal runs, as it reads as many characters from the
    // second string as the first one has. An empty extension does not match, even against an empty
    // one.
    return !ext.empty() && ext.size() == xmlExt.size() &&
           std::equal(ext.begin(), ext.end(), xmlExt.begin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

bool CGraphDoc::IsXmlProject() const
{
    return IsXmlProjectExt(ProjectExt(), CCustomOption::GetPlcPrjFileExt());
}

void CGraphDoc::ReportParseError(const std::wstring& text)
{
    ShowError(text);
}

// --- the shell ---

int CGraphDoc::AskSaveChanges(const std::wstring& text, bool cancelAllowed)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return qe::shell::kIdNo;
    return frame->AskBox(text, (cancelAllowed ? qe::shell::kMbYesNoCancel : qe::shell::kMbYesNo) |
                                   qe::shell::kMbIconQuestion);
}

bool CGraphDoc::IsProjectReadOnly() const
{
    CPrjManager* manager = Manager();
    // Without a project manager the project counts as writable.
    return manager && manager->IsReadOnly();
}

std::wstring CGraphDoc::ProjectExt() const
{
    CPrjManager* manager = Manager();
    return manager ? manager->GetWorkspace().GetExt() : std::wstring();
}

void CGraphDoc::ShowError(const std::wstring& text)
{
    if (CMainFrame* frame = Frame())
        frame->AskBox(text, qe::shell::kMbOk | qe::shell::kMbIconError);
}

CPlcProgram* CGraphDoc::VarsPou() const
{
    // Asked anew at each call, because the variables document may hold another POU after its
    // working copy was stored back.
    return GetVarsData() ? GetVarsData()->GetPOU() : nullptr;
}

bool CGraphDoc::TakeVarsWorkingCopy()
{
    return GetVarsData() && GetVarsData()->TakeWorkingCopy();
}

bool CGraphDoc::StoreVarsWorkingCopy()
{
    return GetVarsData() && GetVarsData()->StoreWorkingCopy();
}
