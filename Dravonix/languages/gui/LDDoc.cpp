/*
 * Opens a ladder body, from a POU of the project or from a plain file, and loads it into the LD
 * engine that the document creates for itself. Both ways meet in LoadText, which parses the text,
 * lets the views build the networks and builds them itself if there are none afterwards. After
 * that, each modification and each switch to another network has the engine rebuild that network's
 * main line. Questions about the main line are passed on to the engine.
 */
#include "Dravonix/languages/gui/LDDoc.h"

#include <memory>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "Dravonix/languages/gui/GraphPrintout.h"
#include "Dravonix/languages/gui/GraphDocSupport.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLDDoc, CGraphDoc);

namespace {
constexpr const char* kSource = "LDDoc";

} // namespace

CLDDoc::CLDDoc()
{
    auto engine = std::make_unique<CLDManager>();
    engine->SetCopyRename(true);
    engine->SetRailsForNewNetworks(true);
    // Goes through the virtual ShowRuleMessage, so a derived class can receive the refusals
    // instead of a box. The engine is configured completely before SetEngine takes it over.
    engine->ShowMessage = [this](unsigned id) { ShowRuleMessage(id); };
    SetEngine(std::move(engine));
    // The engine is looked up when printing asks for it and not captured here.
    BindGraphPrinting(*this, [this] { return GetEngine(); }); // Print and Print Preview
}

void CLDDoc::ShowRuleMessage(unsigned id)
{
    wxMessageBox(LoadTranslatedString(id), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                 wxOK | wxICON_EXCLAMATION);
}

bool CLDDoc::OnNewDocument()
{
    return CGraphDoc::OnNewDocument();
}

void CLDDoc::SetModifiedFlag(bool modified)
{
    CLDManager* engine = GetLDEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"modified without an engine");
        return;
    }
    // The base sets the flag and takes the undo snapshot before the main line is rebuilt. The
    // rebuild also runs when the flag is cleared.
    CGraphDoc::SetModifiedFlag(modified);
    engine->RebuildMainLine(engine->GetActiveNetwork());
}

bool CLDDoc::SetActiveNetwork(CNetworkWnd* network, bool)
{
    CLDManager* engine = GetLDEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"network activated without an engine");
        return false;
    }
    // Must be read before the engine switches, otherwise the comparison below would no longer see
    // the old network.
    CNetworkWnd* before = engine->GetActiveNetwork();
    const bool done = engine->SetActiveNetwork(network);
    // Hint and rebuild depend on the requested network being another one; the engine's answer is
    // just the return value.
    if (network != before) {
        SendHint(graphhint::kActiveNetwork, nullptr);
        engine->RebuildMainLine(network);
    }
    return done;
}

CGraphBlock* CLDDoc::GetFirstUnselectedBlock() const
{
    CLDManager* engine = GetLDEngine();
    CNetworkWnd* network = engine ? engine->GetActiveNetwork() : nullptr;
    CGraphBlockList* blocks = engine ? engine->GetBlockList(network) : nullptr;
    if (!blocks)
        return nullptr;
    for (CGraphBlock* block : *blocks) {
        const int type = block->GetType();
        // Junctions, wires, labels and rails are passed over whether selected or not; the first
        // other unselected block in list order is the answer.
        if (type == FBDOBJ_CROSS || type == FBDOBJ_CONNECTION || type == GRAPHOBJ_LABEL || type == FBDOBJ_POWERRAIL)
            continue;
        if (!block->IsSelected())
            return block;
    }
    return nullptr;
}

bool CLDDoc::AddToMainLine(CNetworkWnd* network, CGraphObj* object)
{
    return GetLDEngine() && GetLDEngine()->AddToMainLine(network, object);
}

bool CLDDoc::IsOnMainLine(CNetworkWnd* network, CGraphObj* object) const
{
    return GetLDEngine() && GetLDEngine()->IsOnMainLine(network, object);
}

int CLDDoc::GetMainLineRow(CNetworkWnd* network) const
{
    return GetLDEngine() ? GetLDEngine()->GetMainLineRow(network) : 0;
}

CPlcObject* CLDDoc::ObjectOfPath(const std::wstring& path) const
{
    return graphdoc::ObjectOfDocPath(path);
}

bool CLDDoc::ReadPlainFile(const std::wstring& path, std::wstring& text) const
{
    return graphdoc::ReadUtf8File(path, text);
}

bool CLDDoc::OnOpenDocument(const wxString& path)
{
    // Reset first, so a failed opening leaves Nothing even if the document had been opened before.
    m_openedAs = OpenedAs::Nothing;
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"LD document without engine");
        return false;
    }
    // Has to come before the text is loaded, because the networks are built during loading.
    // Without a main frame or manager the engine keeps its own setting.
    if (CMainFrame* frame = graphdoc::MainFrame())
        if (CPrjManager* manager = frame->GetPrjManager())
            GetLDEngine()->SetOldGridSize(manager->GetWorkspace().Get_UseOldGridSize());
    const std::wstring file = path.ToStdWstring();
    if (!graphdoc::EndsWithNoCase(file, kSuffix))
        return OpenPlainFile(file);
    CPlcObject* object = ObjectOfPath(file);
    // With no POU under number 12, the path "12.$$LD$$" ends here and is tried as a file of that
    // name.
    if (!object || !graphdoc::IsPouKind(*object))
        return OpenPlainFile(file);
    // The cast is unchecked and rests on IsPouKind above.
    auto* pou = static_cast<CPlcProgram*>(object);
    // Reported, but the opening goes on.
    if (pou->GetLanguage() != TYSRC_LD)
        ProgramError(kSource, __LINE__, L"LD document of a POU in another language: " + pou->GetName());
    if (graphdoc::MainFrame())
        CPOUDocument::DoOpenDocument(path); // title and the variables' working copy
    SetPLCObject(pou);
    SetFilename(path, true);
    return OpenBody(pou);
}

bool CLDDoc::LoadText(const std::wstring& text)
{
    CLDManager* engine = GetLDEngine();
    std::unique_ptr<CPlcFBDCode> code(engine->ParseBody(text, true));
    if (!code)
        return false;
    // The hint carries a bare pointer to the parsed code, which is deleted when this function
    // returns, so a receiver has to finish with it during the call. The count below then tells
    // whether a view has built the networks, so they are not imported twice.
    SendHint(graphhint::kBodyParsed, code.get());
    // The view builds the networks from the code; without one the document does.
    if (engine->GetNetworkCount() == 0)
        for (CPlcObject* network : code->GetNetworks())
            engine->ImportNetwork(static_cast<CPlcFBDNetwork*>(network), nullptr, 0, GRAPHINSERT_END);
    // Comes after the networks exist, so that Undo cannot take the loaded body apart and a fresh
    // document is not shown as changed.
    engine->GetUndoList().RemoveAll();
    Modify(false);
    return true;
}

bool CLDDoc::OpenBody(CPlcProgram* pou)
{
    // Set before loading, so the engine knows its program while it parses and imports.
    GetLDEngine()->SetPlcProgram(pou);
    if (!LoadText(pou->GetSourceText()))
        return false;
    m_openedAs = OpenedAs::Pou;
    return true;
}

bool CLDDoc::OpenPlainFile(const std::wstring& path)
{
    std::wstring text;
    if (!ReadPlainFile(path, text) || !LoadText(text))
        return false;
    // Name and state change after a successful load, so a failed one leaves the file name alone.
    SetFilename(path, true);
    m_openedAs = OpenedAs::PlainFile;
    return true;
}

std::wstring CLDDoc::GetObjectPath() const
{
    const CPlcProgram* pou = GetEngine() ? GetEngine()->GetPlcProgram() : nullptr;
    return pou ? pou->GetFullObjPath() : std::wstring();
}
