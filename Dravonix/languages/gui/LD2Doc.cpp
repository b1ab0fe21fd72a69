/*
 * Keeps an open LD2 body as a model tree in m_code, beside an engine whose windows point into that
 * tree. Opening finds the POU or plain file and ends in LoadText, which parses the text, replaces
 * the tree and takes the first undo snapshot. The object and pin edits let the engine or the block
 * change the tree and then call NetworkChanged, which tells the views and marks the document
 * modified. Whenever m_code is replaced, the engine must be given the new pointer, and the old
 * tree may go only when no window needs it.
 */
#include "Dravonix/languages/gui/LD2Doc.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/gui/GraphDocSupport.h"
#include "Dravonix/languages/gui/GraphPrintout.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLD2Doc, CGraphDoc);
wxDEFINE_EVENT(EVT_LD2_REBUILD, wxCommandEvent);

namespace {
constexpr const char* kSource = "LD2Doc";
} // namespace

CLD2Doc::CLD2Doc()
{
    CPrjManager* project = nullptr;
    if (CMainFrame* frame = graphdoc::MainFrame())
        project = frame->GetPrjManager();
    SetEngine(std::make_unique<CLD2Manager>(nullptr, project));
    // The engine is fetched when a command runs, so the binding holds no pointer to it.
    BindGraphPrinting(*this, [this] { return GetEngine(); }); // Print and Print Preview
}

CLD2Doc::~CLD2Doc()
{
    // The engine's windows point into the code: they go first.
    if (CLD2Manager* engine = GetLD2Engine()) {
        engine->DeleteAllNetworks();
        // m_code is destroyed right after this body, while the engine, held by the base class,
        // still exists; it must not keep a pointer to the dead code.
        engine->SetCode(nullptr);
    }
}

CPlcObject* CLD2Doc::ObjectOfPath(const std::wstring& path) const
{
    return graphdoc::ObjectOfDocPath(path);
}

bool CLD2Doc::ReadPlainFile(const std::wstring& path, std::wstring& text) const
{
    // A body larger than this is no body: refused before it is read.
    constexpr std::uintmax_t kMaxBody = 64u << 20;
    // With an error code the calls report a failure instead of throwing. A missing file or a
    // directory is refused, and so is a size that cannot be read; a file of exactly 64 MiB
    // (67,108,864 bytes) is still accepted.
    std::error_code error;
    const std::filesystem::path file(WideToUtf8String(path));
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > kMaxBody || error)
        return false;
    return graphdoc::ReadUtf8File(path, text);
}

void CLD2Doc::ShowLoadError(const std::wstring& text)
{
    wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_ERROR);
}

void CLD2Doc::PostRebuild()
{
    for (wxObject* item : GetViews()) {
        auto* view = static_cast<wxView*>(item);
        // wxQueueEvent takes ownership of the event, so each view needs one of its own. The views
        // handle it later from the event loop, after the save has returned.
        auto* event = new wxCommandEvent(EVT_LD2_REBUILD);
        event->SetInt(1);
        wxQueueEvent(view, event);
    }
}

bool CLD2Doc::OnOpenDocument(const wxString& path)
{
    CLD2Manager* engine = GetLD2Engine();
    if (!engine) {
        ProgramError(kSource, 36, L"LD2 document without engine");
        return false;
    }
    const std::wstring file = path.ToStdWstring();
    // Only a path with the suffix is looked up. The object must also be of a POU kind, because it
    // is cast to CPlcProgram below without a further check.
    CPlcObject* object = graphdoc::EndsWithNoCase(file, kSuffix) ? ObjectOfPath(file) : nullptr;
    if (!object || !graphdoc::IsPouKind(*object)) {
        // A plain file holding an LD2 body.
        std::wstring text;
        // The file name is set only after the body was loaded, so a refused file does not become
        // the document's name.
        if (!ReadPlainFile(file, text) || !LoadText(text))
            return false;
        SetFilename(path, true);
        return true;
    }
    auto* pou = static_cast<CPlcProgram*>(object);
    // Reported but not refused: the text is still loaded, and the reader decides whether it is an
    // LD2 body.
    if (pou->GetLanguage() != TYSRC_LD2)
        ProgramError(kSource, 68, L"LD2 document of a POU in another language: " + pou->GetName());
    if (graphdoc::MainFrame())
        CPOUDocument::DoOpenDocument(path); // title and the variables' working copy
    // The document and the engine know the POU before LoadText runs, so that it can be reached
    // while the windows are built.
    SetPLCObject(pou);
    SetFilename(path, true);
    engine->SetPlcProgram(pou);
    return LoadText(pou->GetSourceText());
}

bool CLD2Doc::LoadText(const std::wstring& text)
{
    CLD2Manager* engine = GetLD2Engine();
    std::wstring error;
    std::unique_ptr<CPlcLD2Code> code = ld2::LoadLD2Code(text, error);
    // Nothing was replaced yet: after a failed read the former tree and its windows are still in
    // place.
    if (!code) {
        ShowLoadError(kLoadError + error);
        return false;
    }
    // The windows point into the old tree, which the assignment below destroys, so they are
    // deleted first. The engine gets the new pointer straight afterwards.
    engine->DeleteAllNetworks();
    m_code = std::move(code);
    engine->SetCode(m_code.get());
    // A new body shows one rung to start from (not a change of the POU): it is in the code before the view
    // makes the windows, so that the view shows it as it shows a loaded rung.
    if (m_code->GetNetworks().empty())
        m_code->InsertNetwork(NewStartingRung(), 0);
    // Numbered after the starting rung went in, so that it has its number when the views build
    // their windows.
    m_code->RenumerateNetworks();
    SendHint(graphhint::kBodyParsed, m_code.get());
    EnsureWindows();
    // The undo list starts again with the loaded body as its only snapshot, so undo cannot lead
    // back to a body that was open before.
    engine->GetUndoList().RemoveAll();
    engine->PushUndoSnapshot();
    // Comes last, so that a modified flag set by the steps above is cleared.
    Modify(false);
    return true;
}

void CLD2Doc::EnsureWindows()
{
    CLD2Manager* engine = GetLD2Engine();
    const auto& networks = m_code->GetNetworks();
    // The count alone is not enough: three windows for three networks would pass even if one
    // belonged to another tree, so each network must also find its window. One miss has the engine
    // show the whole code again.
    bool shown = engine->GetNetworkCount() == int(networks.size());
    for (CPlcLD2Network* network : networks)
        shown = shown && engine->FindWindow(network);
    if (!shown)
        engine->ShowCode(m_code.get(), nullptr);
}

std::wstring CLD2Doc::GetObjectPath() const
{
    if (!GetEngine()) {
        ProgramError(kSource, 160, L"object path without engine");
        return {};
    }
    const CPlcProgram* pou = GetEngine()->GetPlcProgram();
    return pou ? pou->GetFullObjPath() : std::wstring();
}

bool CLD2Doc::SaveBody()
{
    CLD2Manager* engine = GetLD2Engine();
    if (!engine) {
        ProgramError(kSource, 172, L"save without engine");
        return false;
    }
    // A body from a plain file has no POU to be written to; it is neither saved nor rebuilt here.
    if (!engine->GetPlcProgram())
        return false;
    // The graphic document's save: a body the model cannot write is reported and nothing else happens.
    const bool saved = IsModified() ? SaveBodyToPou() : true;
    if (engine->GetShowComments())
        PostRebuild();
    return saved;
}

bool CLD2Doc::Save()
{
    if (IsProjectReadOnly())
        return false;
    // The answer comes from the modified flag and not from SaveBody's result, so an unmodified
    // body counts as saved although nothing was written.
    SaveBody();
    return !IsModified();
}

// Null without an engine; the edits take a null network as a refusal.
CPlcLD2Network* CLD2Doc::ModelOf(CNetworkWnd* window) const
{
    return GetLD2Engine() ? GetLD2Engine()->GetModelNetwork(window) : nullptr;
}

void CLD2Doc::NetworkChanged(CNetworkWnd* window, CPlcLD2Object* select)
{
    // The hint is a local passed by address, so a view must use it during the call and not keep
    // the pointer.
    LD2ChangeHint hint{window, select};
    SendHint(graphhint::kLd2NetworkChanged, &hint);
    SetModifiedFlag(true);
}

// --- edits ---

bool CLD2Doc::InsertSeriesContact(CNetworkWnd* window, CPlcLD2Object* target, int position, const wchar_t* name)
{
    // The inserts below follow this pattern: find the window's model network, let the engine
    // change the tree, and call NetworkChanged only when it returned an object. A refused insert
    // thus sends no hint and does not mark the document modified. The new object is passed on to
    // be selected.
    CPlcLD2Network* network = ModelOf(window);
    if (!network)
        return false;
    CPlcLD2Object* made = GetLD2Engine()->NewSeriesContact(network, target, position, name);
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertParallelContact(CNetworkWnd* window, CPlcLD2Object* target, int position)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made = network ? GetLD2Engine()->NewParallelContact(network, target, position) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertCoil(CNetworkWnd* window, CPlcLD2Object* target, const wchar_t* name)
{
    CPlcLD2Network* network = ModelOf(window);
    // A coil is added to an assignment and not to the target itself, so the target's assignment is
    // looked up first; a target without one is refused. Returns, jumps and branches do the same.
    CPlcLD2Assignment* assignment = network ? ld2::FindAssignment(network, target) : nullptr;
    CPlcLD2Object* made = assignment ? GetLD2Engine()->NewCoil(network, assignment, name) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertFunctionBlock(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcProgram* type,
                                  const std::wstring& instance)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made =
        network ? GetLD2Engine()->NewFunctionBlock(network, target, position, type, instance) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertFunction(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcProgram* function)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made = network ? GetLD2Engine()->NewFunction(network, target, position, function) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertMethod(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcObject* method,
                           const std::wstring& callName)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made =
        network ? GetLD2Engine()->NewMethod(network, target, position, method, callName) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertOperator(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcOperator* op)
{
    // Tested before the switch, which reads the operator's code.
    if (!op)
        return false;
    switch (op->GetOperatorCode()) {
    case OPT_RET:
        // The position is dropped here and for the jump: both go to the target's assignment, so
        // there is no side of the target to choose.
        return InsertReturn(window, target);
    case OPT_JMP:
        return InsertJump(window, target);
    case OPT_S:
    case OPT_R:
        return false;
    default:
        break;
    }
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made = network ? GetLD2Engine()->NewOperator(network, target, position, op) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertConstant(CNetworkWnd* window, CPlcLD2Pin* pin)
{
    CPlcLD2Network* network = ModelOf(window);
    // Constants, variables and expressions are attached to a pin, so a missing pin is refused just
    // as a missing network is.
    CPlcLD2Object* made = network && pin ? GetLD2Engine()->NewConstant(network, pin) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertVariable(CNetworkWnd* window, CPlcLD2Pin* pin, const wchar_t* name)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made = network && pin ? GetLD2Engine()->NewVariable(network, pin, name) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertExpression(CNetworkWnd* window, CPlcLD2Pin* pin)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Object* made = network && pin ? GetLD2Engine()->NewExpression(network, pin) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertReturn(CNetworkWnd* window, CPlcLD2Object* target)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Assignment* assignment = network ? ld2::FindAssignment(network, target) : nullptr;
    CPlcLD2Object* made = assignment ? GetLD2Engine()->NewReturn(network, assignment) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertJump(CNetworkWnd* window, CPlcLD2Object* target)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Assignment* assignment = network ? ld2::FindAssignment(network, target) : nullptr;
    CPlcLD2Object* made = assignment ? GetLD2Engine()->NewJump(network, assignment) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::InsertBranch(CNetworkWnd* window, CPlcLD2Object* target)
{
    CPlcLD2Network* network = ModelOf(window);
    CPlcLD2Assignment* assignment = network ? ld2::FindAssignment(network, target) : nullptr;
    // Unlike a return or a jump, a branch needs the target as well as its assignment.
    CPlcLD2Object* made = assignment ? GetLD2Engine()->NewBranch(network, assignment, target) : nullptr;
    if (!made)
        return false;
    NetworkChanged(window, made);
    return true;
}

bool CLD2Doc::AddInputPin(CNetworkWnd* window, CPlcLD2Object* block)
{
    // The call type test must come before the cast to CPlcLD2ExeObject, as only such blocks have
    // pins to add.
    if (!block || !ld2::IsCallType(block->GetType()) || !ModelOf(window))
        return false;
    auto* box = static_cast<CPlcLD2ExeObject*>(block);
    const auto& inputs = box->GetInputPins();
    // The new pin is BOOL if the last input is; a block without inputs gets a pin that is not
    // BOOL. This is read before the pin is added, since afterwards the last input would be the new
    // one.
    const bool isBool = !inputs.empty() && inputs.back()->IsBool();
    // The enable input is not counted in the name: three input pins with enable pins give 3 + 1 -
    // 1, so IN3, and two inputs without them give IN3 too.
    const std::wstring name = L"IN" + std::to_wstring(inputs.size() + 1 - (box->HasEnablePins() ? 1 : 0));
    CPlcLD2Pin* pin = box->AddInputPin(name, isBool);
    if (!pin)
        return false;
    pin->SetID(name);
    NetworkChanged(window, block);
    return true;
}

bool CLD2Doc::RemoveInputPin(CNetworkWnd* window, CPlcLD2Object* block)
{
    if (!block || !ld2::IsCallType(block->GetType()) || !ModelOf(window))
        return false;
    auto* box = static_cast<CPlcLD2ExeObject*>(block);
    // Only the last input can go. The empty test comes first because back() on an empty list is
    // undefined; a pin the block will not delete leaves the document unchanged.
    if (box->GetInputPins().empty() || !box->DeleteInputPin(box->GetInputPins().back()))
        return false;
    NetworkChanged(window, block);
    return true;
}

bool CLD2Doc::SetOutputLine(CNetworkWnd* window, CPlcLD2Object* block, CPlcLD2Pin* pin)
{
    // The pin must belong to this very block, otherwise the loop would clear one block's outputs
    // and the flag would be set on another's.
    if (!block || !pin || !ld2::IsCallType(block->GetType()) || pin->IsInput() || !pin->IsBool() ||
        pin->GetOwnerBox() != block)
        return false;
    // All outputs are cleared before one is set, so the block never carries the power flow on
    // through two pins.
    for (CPlcLD2Pin* out : static_cast<CPlcLD2ExeObject*>(block)->GetOutputPins())
        out->SetOutputLine(false);
    pin->SetOutputLine(true);
    NetworkChanged(window, block);
    return true;
}

CPlcLD2Network* CLD2Doc::NewStartingRung()
{
    auto* network = new CPlcLD2Network;
    auto* assignment = new CPlcLD2Assignment;
    // The assignment joins the network first, because the engine is then asked to insert the
    // contact and the coil into that network by way of it.
    network->AddAssignment(assignment);
    GetLD2Engine()->NewSeriesContact(network, assignment, 1, L"?");
    GetLD2Engine()->NewCoil(network, assignment, L"?");
    return network;
}

CNetworkWnd* CLD2Doc::InsertNetwork(void* parent, int position, CPlcLD2Network* network)
{
    CLD2Manager* engine = GetLD2Engine();
    if (!engine || !m_code)
        return nullptr;
    // Read before AddNetwork, so that the position is measured from the network that was active
    // before the new window was made.
    CNetworkWnd* active = engine->GetActiveNetwork();
    CNetworkWnd* window = engine->AddNetwork(parent, position, 0, 0, 1, true);
    // Without a window the network passed in was not taken over and still belongs to the caller.
    if (!window)
        return nullptr;
    if (!network)
        network = NewStartingRung();
    engine->SetModelNetwork(window, network);
    const auto& list = m_code->GetNetworks();
    CPlcLD2Network* activeModel = active ? engine->GetModelNetwork(active) : nullptr;
    const auto activeAt = std::find(list.begin(), list.end(), activeModel);
    // The bottom is the default. With three networks and the second active, top gives 0, before
    // gives 1, after gives 2 and bottom gives 3. With no active network, before gives 0 and after
    // gives 3.
    int at = int(list.size());
    if (position == GRAPHINSERT_TOP || (position == GRAPHINSERT_BEFORE_ACTIVE && activeAt == list.end()))
        at = 0;
    else if (position == GRAPHINSERT_BEFORE_ACTIVE)
        at = int(activeAt - list.begin());
    else if (position == GRAPHINSERT_AFTER_ACTIVE && activeAt != list.end())
        at = int(activeAt - list.begin()) + 1;
    m_code->InsertNetwork(network, at);
    // The model is numbered once the list is complete and before the layout; the engine's windows
    // are then renumbered from 1 to match.
    m_code->RenumerateNetworks();
    engine->LayoutNetwork(window);
    engine->RenumberNetworks(1);
    SetModifiedFlag(true);
    return window;
}

bool CLD2Doc::UndoRedo(bool undo)
{
    CLD2Manager* engine = GetLD2Engine();
    if (!engine) {
        ProgramError(kSource, 575, L"undo without engine");
        return false;
    }
    // The engine hands over a new tree, which belongs to this function until the swap below.
    std::unique_ptr<CPlcLD2Code> code(engine->RestoreSnapshot(undo));
    if (!code)
        return false; // no step, or a text the model could not read (reported by the engine)
    code->RenumerateNetworks();
    // The views get the new tree through the hint, since m_code still holds the old one at this
    // point.
    SendHint(graphhint::kUndoApplied, code.get());
    // Called by the CPOUDocument name, so an override in a class below it does not run; the title
    // and the frame's message are therefore handled here.
    CPOUDocument::SetModifiedFlag(true);
    UpdateTitle();
    SendFrameMessage(graphmsg::WM_DOC_MODIFIED, 0, 1);
    // A swap and not an assignment: the old tree moves into the local and lives until the function
    // returns, by which time the engine and the windows have changed to the new one.
    std::swap(m_code, code);
    engine->SetCode(m_code.get());
    EnsureWindows();
    return true;
}

bool CLD2Doc::DeleteSelection(bool)
{
    CLD2Manager* engine = GetLD2Engine();
    if (!engine) {
        ProgramError(kSource, 258, L"delete without engine");
        return false;
    }
    // The neighbour is looked up before the deletion, while the selected object still has its
    // place in the network. With several objects selected, or one of another kind, nothing is
    // selected afterwards.
    CPlcLD2Object* select = nullptr;
    if (engine->GetSelectionCount() == 1) {
        CGraphObj* only = engine->GetSelected(0);
        CGraphObj* next = nullptr;
        if (only->GetType() == FBDOBJ_CONTACT) {
            // The directions are 0 left, 1 above, 2 right and 3 below.
            next = FindLD2Neighbour(*engine, only, 2, false);
            if (!next)
                next = FindLD2Neighbour(*engine, only, 0, false);
        } else if (only->GetType() == FBDOBJ_COIL) {
            next = FindLD2Neighbour(*engine, only, 1, false);
            if (!next)
                next = FindLD2Neighbour(*engine, only, 3, false);
        }
        // Kept as a model object, because the network is laid out again before the selection is
        // made.
        select = LD2ModelOf(next);
    }
    // Read now, as the selection is gone after the deletion. With nothing selected, the active
    // network is reported as changed instead if the engine still deletes something.
    CNetworkWnd* window = engine->GetSelectionCount() > 0 ? engine->GetSelected(0)->GetNetwork() : nullptr;
    if (!engine->DeleteSelection())
        return false;
    NetworkChanged(window ? window : engine->GetActiveNetwork(), select);
    return true;
}
