/*
 * Loads an FBD body into the engine, either from a POU found through its pseudo path or from a
 * plain file. OnOpenDocument picks the source, and both routes end in LoadText, which parses the
 * text, offers the code to the views and starts the undo list anew. The engine is made in the
 * constructor and has to exist before a document is opened.
 */
#include "Dravonix/languages/gui/FBDDoc.h"

#include <memory>

#include <wx/app.h>

#include "Dravonix/languages/gui/GraphPrintout.h"
#include "Dravonix/languages/gui/GraphDocSupport.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFBDDoc, CGraphDoc);

namespace {
constexpr const char* kSource = "FBDDoc";

} // namespace

CFBDDoc::CFBDDoc()
{
    auto engine = std::make_unique<CFBDManager>();
    engine->SetCopyRename(true);
    SetEngine(std::move(engine));
    BindGraphPrinting(*this, [this] { return GetEngine(); }); // Print and Print Preview
}

bool CFBDDoc::OnNewDocument()
{
    return CGraphDoc::OnNewDocument();
}

CPlcObject* CFBDDoc::ObjectOfPath(const std::wstring& path) const
{
    return graphdoc::ObjectOfDocPath(path);
}

bool CFBDDoc::ReadPlainFile(const std::wstring& path, std::wstring& text) const
{
    return graphdoc::ReadUtf8File(path, text);
}

bool CFBDDoc::OnOpenDocument(const wxString& path)
{
    // Reset first, so that a failed open reports Nothing and not the result of an earlier one.
    m_openedAs = OpenedAs::Nothing;
    if (!GetEngine()) {
        ProgramError(kSource, __LINE__, L"FBD document without engine");
        return false;
    }
    const std::wstring file = path.ToStdWstring();
    if (!graphdoc::EndsWithNoCase(file, kSuffix))
        return OpenPlainFile(file);
    CPlcObject* object = ObjectOfPath(file);
    if (!object || !graphdoc::IsPouKind(*object))
        return OpenPlainFile(file);
    auto* pou = static_cast<CPlcProgram*>(object);
    // A POU in another language is reported but still opened; whether it loads is then up to the
    // parser.
    if (pou->GetLanguage() != TYSRC_FBD)
        ProgramError(kSource, __LINE__, L"FBD document of a POU in another language: " + pou->GetName());
    if (graphdoc::MainFrame())
        CPOUDocument::DoOpenDocument(path); // title and the variables' working copy
    SetPLCObject(pou);
    SetFilename(path, true);
    return OpenBody(pou);
}

bool CFBDDoc::LoadText(const std::wstring& text)
{
    CFBDManager* engine = GetFBDEngine();
    // The code is deleted when this function returns, so a view must not keep the pointer it
    // receives with the hint.
    std::unique_ptr<CPlcFBDCode> code(engine->ParseBody(text, true));
    if (!code)
        return false;
    SendHint(graphhint::kBodyParsed, code.get());
    // The view builds the networks from the code; without one the document does.
    if (engine->GetNetworkCount() == 0)
        for (CPlcObject* network : code->GetNetworks())
            engine->ImportNetwork(static_cast<CPlcFBDNetwork*>(network), nullptr, 0, GRAPHINSERT_END);
    // The loaded body is the undo list's first step: the first edit can be undone back to it.
    engine->GetUndoList().RemoveAll();
    engine->PushUndoSnapshot();
    Modify(false);
    return true;
}

bool CFBDDoc::OpenBody(CPlcProgram* pou)
{
    GetFBDEngine()->SetPlcProgram(pou);
    if (!LoadText(pou->GetSourceText()))
        return false;
    m_openedAs = OpenedAs::Pou;
    return true;
}

bool CFBDDoc::OpenPlainFile(const std::wstring& path)
{
    std::wstring text;
    if (!ReadPlainFile(path, text) || !LoadText(text))
        return false;
    SetFilename(path, true);
    m_openedAs = OpenedAs::PlainFile;
    return true;
}

std::wstring CFBDDoc::GetObjectPath() const
{
    // The engine learns its POU in OpenBody only, so a plain file opened in a fresh document has
    // an empty path here.
    const CPlcProgram* pou = GetEngine() ? GetEngine()->GetPlcProgram() : nullptr;
    return pou ? pou->GetFullObjPath() : std::wstring();
}
