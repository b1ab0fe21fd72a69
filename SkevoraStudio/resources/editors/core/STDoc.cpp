/*
 * Holds the text of one procedure, or of a plain file, in an edit buffer and writes it back to the
 * procedure on commit. Opening resolves the path to a procedure and copies its source into the
 * buffer. Closing goes through QueryClose and CanCloseFrame to SaveModified and CommitToProcedure,
 * which stores the text if FindReservedKeyword finds nothing in it. The modified state is kept
 * twice, in the document and in the buffer, and each setter updates the other side when the two
 * differ.
 */
#include "SkevoraStudio/resources/editors/core/STDoc.h"

#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeScreenHub/PageManager.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/NoCase.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace skevora {

// The buffer tells its document of every change of its modified state.
class CSTDoc::CSampleTextBuffer : public CCrystalTextBuffer {
public:
    explicit CSampleTextBuffer(CSTDoc& owner) : m_owner(owner) {}
    void SetModified(bool modified) override
    {
        // The base class stores the state first, so SetModifiedFlag already sees the new value in
        // the buffer and does not call back.
        CCrystalTextBuffer::SetModified(modified);
        if (modified != m_owner.IsModified())
            m_owner.SetModifiedFlag(modified);
    }

private:
    CSTDoc& m_owner;
};

ReservedKeyword FindReservedKeyword(const std::wstring& text)
{
    CParser parser(nullptr, 0, L'\'', L'$');
    parser.SetSeps(L"\n\r \t");
    for (const wchar_t* separator : {L"\n", L",", L";", L":", L":=", L"[", L"]", L"{", L"}", L".."})
        parser.AddTokSep(separator);
    parser.AddComm(L"(*", L"*)");
    parser.Parse(text);
    const wchar_t* const* keywords = CPlcObject::GetKeywords(TYKEYWD_BODY);
    for (const CParserToken& token : parser.GetTokens()) {
        // A keyword inside a string literal, such as 'VAR', is plain data and must not block a
        // commit.
        if (token.isQuoted)
            continue;
        // The list ends with a null pointer; a null list lets every text pass.
        for (const wchar_t* const* k = keywords; k && *k; ++k) {
            const std::wstring_view keyword(*k);
            // Both are token separators registered above, so without this skip a colon or a second
            // line could be taken for a reserved word.
            if (keyword == L":" || keyword == L"\n")
                continue;
            if (token.text == keyword)
                return {std::wstring(keyword), token.start + 1, token.line + 1};
        }
    }
    return {};
}

std::optional<TextFontSetting> ReadTextFontSetting()
{
    qe::Profile& profile = qe::Profile::Application();
    TextFontSetting setting;
    setting.face = profile.GetString(L"Settings", L"TxtFontName", L"Courier");
    setting.tenthsOfPoint = int(profile.GetInt(L"Settings", L"TxtFontDim", 100));
    if (setting.face.empty() || setting.tenthsOfPoint <= 0)
        return std::nullopt;
    return setting;
}

// The page whose module holds the procedure; empty for a global procedure.
std::wstring CSTDoc::OwnerPageOf(const CPlcProgram* procedure) const
{
    CPageManager* manager = m_host.PageManager();
    if (!manager)
        return {};
    for (CPageCodeObj* object : *manager->GetObjList()) {
        if (!object || object->m_kind != PAGEOBJ_WND)
            continue;
        CPagePlcModule* module = manager->GetProcManager().GetPagePLCModule(object->m_name);
        // An empty result means a global procedure, so a page without a name cannot be reported as
        // the owner.
        if (module && !object->m_name.empty() && module->GetProcList().IndexOf(procedure) >= 0)
            return object->m_name;
    }
    return {};
}

CSTDoc::CSTDoc(CEditorHost& host) : m_host(host), m_buffer(std::make_unique<CSampleTextBuffer>(*this)) {}
// Defined here because destroying the unique_ptr needs the complete CSampleTextBuffer, which the
// header only declares.
CSTDoc::~CSTDoc() = default;

CCrystalTextBuffer& CSTDoc::Buffer()
{
    return *m_buffer;
}

bool CSTDoc::OnNewDocument()
{
    return m_buffer->InitEmpty(CCrystalTextBuffer::CRLF);
}

bool CSTDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    const std::wstring suffix = EditorText(IDS_STPROC_SUFFIX);
    // The length is tested first, because the subtraction would wrap for a path shorter than the
    // suffix.
    const bool pseudo = path.size() >= suffix.size() && qe::EqualsNoCase(path.substr(path.size() - suffix.size()), suffix);
    if (pseudo)
        m_procedure = static_cast<CPlcProgram*>(m_host.ResolvePath(path, DOCKIND_PROCEDURE));
    if (m_procedure) {
        m_buffer->LoadFromString(m_procedure->GetSourceText());
        m_buffer->SetCRLFMode(CCrystalTextBuffer::CRLF);
        m_procedureName = m_procedure->GetName();
        m_owner = OwnerPageOf(m_procedure);
    } else if (pseudo || !m_buffer->LoadFromFile(qe::PathFromWide(path))) {
        return false;
    } else {
        m_procedureName = qe::WideFromPath(std::filesystem::path(qe::PathFromWide(path)).filename());
    }
    m_buffer->SetModified(false);
    // The buffer passes its state on only when it differs from the document's, so this call makes
    // sure the title listener hears the new name.
    SetModifiedFlag(false);
    return true;
}

std::wstring CSTDoc::GetTitle() const
{
    return m_procedureName + (m_owner.empty() ? L"" : L" - [" + m_owner + L"]") + (m_modified ? L"*" : L"");
}

// Changes the page name shown in the title; the procedure itself is not touched.
void CSTDoc::SetOwnerText(const std::wstring& page)
{
    m_owner = page;
    if (onTitle)
        onTitle(GetTitle());
}

void CSTDoc::SetModifiedFlag(bool modified)
{
    // A text changed makes the page project modified at once: its Save commands are enabled while it is.
    if (modified && !m_modified)
        m_host.SendToFrame(WM_HMI_SET_MODIFIED, 0, 1);
    // Set before the buffer is told, because its SetModified compares with this value and would
    // otherwise call back here, sending the frame message and the title twice.
    m_modified = modified;
    if (m_buffer->IsModified() != modified)
        m_buffer->SetModified(modified);
    if (onTitle)
        onTitle(GetTitle());
}

std::wstring CSTDoc::CommittedText() const
{
    std::wstring text;
    const int lines = m_buffer->GetLineCount();
    for (int i = 0; i < lines; ++i) {
        std::wstring line = m_buffer->GetLineText(i);
        // A line the buffer keeps with its CR (a CR-LF text split at LF) gets one CR-LF all the same.
        while (!line.empty() && line.back() == L'\r')
            line.pop_back();
        text += line;
        // The last line gets no line end: the lines "a" and "b" give "a", CR-LF, "b".
        if (i + 1 < lines)
            text += L"\r\n";
    }
    // A CR or an LF left alone inside a line (a text of mixed line ends) ends a line too: one CR-LF each.
    std::wstring joined;
    joined.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            joined += L"\r\n";
            // A CR followed by an LF is one line end; without skipping the LF, each CR-LF written
            // by the loop above would come out doubled.
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

void CSTDoc::ShowKeyword(const ReservedKeyword& found)
{
    std::wstring text = m_host.Text(IDS_RESERVED_KEYWORD);
    try {
        // A message text whose format does not fit the arguments makes sprintf throw; the box then
        // shows it unformatted.
        text = fmt::sprintf(std::wstring_view(text), found.keyword, found.line);
    } catch (const std::exception&) {
    }
    m_host.MessageBox(text, kMbOk | kMbIconError);
}

bool CSTDoc::CommitToProcedure()
{
    if (!m_procedure) {
        ProgramError("STDoc", __LINE__);
        return true;
    }
    if (!m_modified)
        return true;
    const std::wstring text = CommittedText();
    // Nothing has been written yet, so a refusal leaves the procedure's old source and the
    // modified flag as they were.
    if (FindReservedKeyword(text).position >= 0)
        return false;
    m_procedure->SetSourceText(text);
    SetModifiedFlag(false);
    return true;
}

bool CSTDoc::SaveModified()
{
    if (!m_modified)
        return true;
    if (!m_procedure) {
        ProgramError("STDoc", __LINE__);
        return true;
    }
    if (CommitToProcedure())
        return true;
    // The commit reports just true or false, so the same unchanged text is scanned again for the
    // keyword and line to show.
    ShowKeyword(FindReservedKeyword(CommittedText()));
    return false;
}

bool CSTDoc::QueryClose()
{
    if (!m_modified || !m_procedure)
        return true;
    const std::wstring question = fmt::sprintf(m_host.Text(IDS_SAVE_PROCEDURE), m_procedureName);
    switch (m_host.MessageBox(question, kMbYesNoCancel | kMbIconQuestion)) {
    case kIdYes:
        return CanCloseFrame();
    case kIdNo:
        // The model keeps the text it had: the window's edits go with it.
        SetModifiedFlag(false);
        // With the flag cleared, a later SaveModified returns at once and does not write the
        // dropped text.
        return true;
    default:
        return false;
    }
}

bool CSTDoc::CanCloseFrame()
{
    if (!m_procedure) {
        ProgramError("STDoc", __LINE__);
        return true;
    }
    // The scan ignores the modified flag, so a keyword already in the stored source refuses the
    // close too. Once past it, SaveModified meets no keyword and stores a changed text.
    const ReservedKeyword found = FindReservedKeyword(CommittedText());
    if (found.position >= 0) {
        ShowKeyword(found);
        return false;
    }
    return SaveModified();
}

std::optional<std::wstring> CSTDoc::PlcObjectName(const qe::DataObject& data)
{
    const std::optional<qe::Handle32> handle = data.GetHandle(qe::RegisterClipboardFormat(kClpPlcObj));
    auto* object = handle ? qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj)
                          : nullptr;
    if (!object || object->GetName().empty())
        return std::nullopt;
    return object->GetName();
}

std::optional<CTextPosition> CSTDoc::DropPlcObject(CTextPosition at, const qe::DataObject& data)
{
    const std::optional<std::wstring> name = PlcObjectName(data);
    if (!name)
        return std::nullopt;
    CTextPosition end;
    if (!m_buffer->InsertText(nullptr, at, *name, end, ActionKind::DragAndDrop))
        return std::nullopt;
    return end;
}

} // namespace skevora
