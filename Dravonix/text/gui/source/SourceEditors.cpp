/*
 * Ties the text bodies of POUs to their editors: a document holds the text in an edit buffer, a
 * view puts a window over that buffer, and the window adds completion, tips, live values and debug
 * marks. Opening copies the object's source text into the buffer; saving checks its keywords and
 * writes it back. Frame messages reach the window through OnFrameMessage and document hints
 * through CSourceView::OnUpdate, and both can set marks and switch live values. The frame's watch
 * manager knows a window by its m_target, so whatever was added under it has to be removed before
 * the window goes.
 */
#include "text/gui/source/SourceEditors.h"
#include "text/gui/source/MacroEditors.h"
#include "text/gui/CompletionList.h"
#include "text/gui/OptionPages.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include <wx/bookctrl.h>
#include "text/model/ILPrintManager.h"
#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "text/gui/source/NewVarAutoDialog.h"
#include "text/model/STVarGenerator.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/weakref.h>

#include "QeTranslator/PPlcPragma.h"
#include "Dravonix/debugwin/gui/ForceValueDlg.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeSyntax/SourceRef.h"
#include "os/gui/WindowMessageTarget.h"
#include "text/core/TextStrings.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/gui/ProjectToolDialogs.h"
#include "QeAssist/HelpMng.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "text/core/TextCommands.h"

// RegisterSourceEditors hands over CLASSINFO of the IL and ST classes. The dynamic form of the
// macro lets wxWidgets create the objects from that information through their default
// constructors.
wxIMPLEMENT_DYNAMIC_CLASS(CSourceDocument, CPOUDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CILDocument, CSourceDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CSTDocument, CSourceDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CSourceView, CTextFileView);
wxIMPLEMENT_DYNAMIC_CLASS(CILView, CSourceView);
wxIMPLEMENT_DYNAMIC_CLASS(CSTView, CSourceView);

namespace {
// Null without an application object and whenever the top window is not a CMainFrame, so callers
// test the result before using it.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

std::function<void(const std::wstring&)>& MessageHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

qe::COLORREF FromBGR(std::uint32_t value)
{
    // The profile keeps 0x00BBGGRR, the view's colours are the same layout.
    return qe::COLORREF(value);
}

// An empty suffix matches nothing rather than everything, which makes DoOpenDocument refuse a file
// when the document has no suffix. Otherwise the tail is compared: "Main.ST" against ".st" starts
// at index 4 and matches.
bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix)
{
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::towupper(text[text.size() - suffix.size() + i]) != std::towupper(suffix[i]))
            return false;
    return true;
}

// When set, it takes the place of the value dialog in OnQuickWatchTimer and receives the watched
// expression and its value.
std::function<void(const std::wstring&, const std::wstring&)>& QuickWatchHook()
{
    static std::function<void(const std::wstring&, const std::wstring&)> hook;
    return hook;
}

// A message box of the frame (error, warning) or, in tests, the message hook.
void ShowSourceMessage(const std::wstring& text, unsigned icon)
{
    if (MessageHook())
        MessageHook()(text);
    else if (CMainFrame* frame = Frame())
        frame->AskBox(text, qe::shell::kMbOk | icon);
}

// Only the first %s is replaced, and the argument goes in as plain text, so a percent sign in an
// object's name is not read as a format. A text without %s comes back unchanged.
std::wstring Formatted(int id, const std::wstring& argument)
{
    std::wstring text = LoadTextString(id);
    if (const size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, argument);
    return text;
}

// Object kinds whose body the source documents open: programs, function blocks, functions, methods.
bool HasTextBody(const CPlcObject* object)
{
    return object && (object->GetObjType() == 8 || object->GetObjType() == 64 || object->GetObjType() == 128 ||
                      object->GetObjType() == 0x20000);
}
} // namespace

// ---- CSourceDocument

void CSourceDocument::CSampleTextBuffer::SetModified(bool modified)
{
    CCrystalTextBuffer::SetModified(modified);
    // The buffer's flag leads the document's. The comparison spares the document a call when both
    // already agree.
    if (modified != m_doc.IsModified())
        m_doc.SetModifiedFlag(modified);
}

CSourceDocument::CSourceDocument() : m_buffer(*this)
{
    m_buffer.InitEmpty(CCrystalTextBuffer::LF);
    ReloadFont();
}

void CSourceDocument::ReloadFont()
{
    // A plain source keeps the 8-point "Courier"; the POU bodies take the editors' font of the settings.
    std::wstring face = L"Courier";
    long tenths = 80;
    if (!GetSuffix().empty()) {
        qe::Profile& profile = qe::Profile::Application();
        face = profile.GetString(L"Settings", L"TxtFontName", L"Courier");
        tenths = profile.GetInt(L"Settings", L"TxtFontDim", 100);
    }
    // Sizes are tenths of a point, so 10 to 1000 means 1 to 100 points. Anything outside becomes
    // 10 points, also when the profile holds a zero or negative number.
    if (tenths < 10 || tenths > 1000)
        tenths = 100;
    m_font = qe::LOGFONT();
    const int dpi = wxTheApp ? std::max(wxGetDisplayPPI().y, 72) : 96;
    // Tenths of a point become pixels: 720 of them make an inch, and the 360 rounds to the nearest
    // pixel. 80 at 96 dpi gives (7680 + 360) / 720 = 11, stored as -11. In a LOGFONT the minus
    // sign means the height of the characters and not of the cell.
    m_font.lfHeight = -int((tenths * dpi + 360) / 720);
    // copy writes no terminator, so a longer face name is cut to leave the last place free for it.
    face.copy(m_font.lfFaceName, std::size(m_font.lfFaceName) - 1);
}

// Of the four kinds that HasTextBody admits, 128 and 0x20000 do not qualify. SetLiveDebug passes
// this answer on to DecideLiveDebug.
bool CSourceDocument::IsDebugCapable() const
{
    const CPlcObject* object = GetPLCObject();
    return object && (object->GetObjType() == 8 || object->GetObjType() == 64);
}

// An empty name stands for the document's own object, which is how FillDebugPosition asks. Without
// a chart the answer is false whatever the name.
bool CSourceDocument::IsSFCActionOfMultipleSteps(const std::wstring& name) const
{
    if (!m_sfcChart)
        return false;
    const std::wstring action = name.empty() && GetPLCObject() ? GetPLCObject()->GetName() : name;
    return IsSfcActionOfMultipleSteps(*m_sfcChart, action);
}

// True means the document may close. Cancel gives false; Yes gives the outcome of the save, so a
// text refused by the keyword check keeps the document open; No puts the variables back as they
// were. Without a frame there is nobody to ask, and that counts as No.
bool CSourceDocument::OnSaveModified()
{
    if (!IsModified())
        return true;
    // A project open read-only or in debug mode keeps no changes to ask about.
    if (CMainFrame* frame = Frame())
        if (CPrjManager* manager = frame->GetPrjManager(); manager && manager->IsReadOnly())
            return true;
    CPlcObject* object = GetPLCObject();
    if (!object) {
        ProgramError(GetSourceLanguage() == kSourceIL ? "ILDocument" : "STDocument",
                     GetSourceLanguage() == kSourceIL ? 151 : 140);
        return CPOUDocument::OnSaveModified();
    }
    CMainFrame* frame = Frame();
    const int answer =
        frame ? frame->AskBox(Formatted(IDS_SAVE_CHANGES, object->GetName()),
                              qe::shell::kMbYesNoCancel | qe::shell::kMbIconQuestion)
              : qe::shell::kIdNo;
    if (answer == qe::shell::kIdCancel)
        return false;
    if (answer == qe::shell::kIdYes) {
        Save();
        return m_stored;
    }
    // No: the variables' snapshot goes back into the model and the document edits the restored POU.
    if (CPLCVarsDocument* vars = GetVarsData()) {
        vars->StoreWorkingCopy();
        if (vars->GetPOU())
            SetPLCObject(vars->GetPOU());
    }
    // The buffer's SetModified also passes the cleared flag on to the document. The edited text
    // itself stays in the buffer; nothing is reloaded here.
    m_buffer.SetModified(false);
    CPseudoDocument::Modify(false);
    return true;
}

void CSourceDocument::SetMessageHook(std::function<void(const std::wstring&)> hook)
{
    MessageHook() = std::move(hook);
}

// Refuses a file with another suffix, then a failed open of the base class, then an object that
// has no text body or is no CPlcProgram. The buffer is replaced only after all these tests, so a
// refusal leaves its text as it was.
bool CSourceDocument::DoOpenDocument(const wxString& file)
{
    const std::wstring path = file.ToStdWstring();
    if (!EndsWithIgnoringCase(path, GetSuffix()))
        return false;
    if (!CPOUDocument::DoOpenDocument(file))
        return false;
    auto* program = dynamic_cast<CPlcProgram*>(GetPLCObject());
    if (!HasTextBody(GetPLCObject()) || !program)
        return false;
    m_buffer.ClearAll();
    m_buffer.LoadFromString(program->GetSourceText());
    // Filling the buffer is no edit by the user, so the flag is cleared before the views hear of
    // the new text.
    m_buffer.SetModified(false);
    CDocHint hint(kHintDocLoaded, nullptr);
    UpdateAllViews(nullptr, &hint);
    return true;
}

// True when the text may be stored. The expanded text is checked only if the expansion succeeded
// and replaced something; otherwise, a failed expansion included, the text is checked as typed and
// no macros are passed along. Without a frame or project manager the project counts as an XML one
// and no macro list is known.
bool CSourceDocument::CheckSourceKeywords(const std::wstring& text)
{
    bool xmlProject = true;
    CPlcMacroProcess macros;
    if (CMainFrame* frame = Frame())
        if (CPrjManager* manager = frame->GetPrjManager()) {
            xmlProject = manager->GetWorkspace().IsPlcPrjFilePrj();
            if (CPlcModule* module = manager->GetMainModule())
                macros.AddMacroList(&module->GetMacros());
        }
    // The text as the compiler reads it: macro calls expanded, a refused word placed at its call's line.
    std::wstring expanded;
    const bool macroText = GetSourceLanguage() != kSourcePlain &&
                           macros.Expand(text, GetSourceLanguage(), expanded, nullptr, CSourceRef()) &&
                           macros.HasExpanded();
    // The leading :: picks the free function, which this method of the same name would otherwise
    // hide.
    const SourceCheckResult check = ::CheckSourceKeywords(macroText ? expanded : text, GetSourceLanguage(), xmlProject,
                                                          macroText ? &macros : nullptr);
    if (check.result == SourceCheck::Ok)
        return true;
    const std::wstring message = SourceCheckMessage(check);
    ShowSourceMessage(message, qe::shell::kMbIconError);
    return false;
}

// Writes the buffer back into the object: check, store, clear both flags, stamp the time, tell the
// frame. A refused text leaves the object and the flags untouched, so the user can correct it and
// save again. An unmodified document counts as stored and keeps its date.
bool CSourceDocument::StoreToObject()
{
    auto* program = dynamic_cast<CPlcProgram*>(GetPLCObject());
    if (!program) {
        ProgramError(GetSourceLanguage() == kSourceIL ? "ILDocument" : "STDocument",
                     GetSourceLanguage() == kSourceIL ? 187 : 170);
        return false;
    }
    if (!IsModified())
        return true;
    const std::wstring text = JoinSourceLines(m_buffer);
    if (!CheckSourceKeywords(text))
        return false;
    program->SetSourceText(text);
    m_buffer.SetModified(false);
    SetModifiedFlag(false);
    program->SetLastModifiedDate(std::time(nullptr));
    // The frame receives the object's address only after text, flags and date are set, so whoever
    // handles the message reads the finished state.
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1, reinterpret_cast<qe::LPARAM>(program));
    return true;
}

// The views get kHintSaved whether or not the text was accepted; m_stored holds the outcome. After
// a success the variables' working copy is taken anew, so a later No in OnSaveModified goes back
// to this save and not to the state at opening. That is done only if the variables belong to the
// object just saved.
bool CSourceDocument::Save()
{
    if (!IsModified())
        return true;
    m_stored = StoreToObject();
    CDocHint hint(kHintSaved, nullptr);
    UpdateAllViews(nullptr, &hint);
    if (m_stored && GetVarsData()) {
        if (GetVarsData()->GetPOU() == GetPLCObject())
            GetVarsData()->TakeWorkingCopy();
        else
            ProgramError("PLCVarsDocument", 2758);
    }
    return m_stored;
}

// ---- CSourceEditView

CSourceEditView::CSourceEditView(CEditViewWnd& window, bool st) : CWxEditView(window), m_st(st), m_marks(*this)
{
    std::unique_ptr<CSourceLanguage> language;
    if (st)
        language = std::make_unique<CSTLanguage>();
    else
        language = std::make_unique<CILLanguage>();
    language->SetOwnerView(this);
    // m_language only observes the language; SetLanguage receives the ownership. The pointer
    // therefore has to be fetched before the move, which leaves the local one empty.
    m_language = language.get();
    SetLanguage(std::move(language));
}

void CSourceEditView::ApplyEditorColors()
{
    CGraphicSettings settings;
    settings.m_fontDim = 80;
    settings.m_fontName = L"Arial";
    settings.m_gridWidth = 200;
    settings.Load(qe::Profile::Application());
    SetColor(FromBGR(settings.m_srcBkgColor), COLORINDEX_WHITESPACE);
    // Blank space and the background behind the text share one setting, so the two do not stand
    // out from each other.
    SetColor(FromBGR(settings.m_srcBkgColor), COLORINDEX_BKGND);
    SetColor(FromBGR(settings.m_srcTextColor), COLORINDEX_NORMALTEXT);
    SetColor(FromBGR(settings.m_srcSelTextBkgColor), COLORINDEX_SELBKGND);
    SetColor(FromBGR(settings.m_srcSmartSelBkgColor), COLORINDEX_SMARTHIGHLIGHT);
    SetColor(FromBGR(settings.m_srcSelTextColor), COLORINDEX_SELTEXT);
    SetColor(FromBGR(settings.m_srcLineNumberColor), COLORINDEX_LINENUMBERS);
    SetColor(FromBGR(settings.m_srcKeywordColor), srclang::kKeyword);
    SetColor(FromBGR(settings.m_srcCommentColor), srclang::kComment);
    SetColor(FromBGR(settings.m_srcNumberColor), srclang::kNumber);
    SetColor(FromBGR(settings.m_srcSmartSelTextColor), srclang::kHighlight);
    SetColor(FromBGR(settings.m_srcSmartSelTextBkgColor), srclang::kBgHighlight);
    SetColor(FromBGR(settings.m_srcLineNumberBkgColor), COLORINDEX_MARGINBKGND);
    // These two colours have no index in the view's colour table. GetLineAttributes uses them to
    // fill whole lines.
    m_triggerColor = FromBGR(settings.m_triggerColor);
    m_breakpointColor = FromBGR(settings.m_breakpointColor);
}

// A line shows one image, chosen by rank: execution, then breakpoint, then either kind of trigger.
// Only a line without these asks for the image of its remaining marks. A line with both breakpoint
// and trigger therefore shows image 14. GetLineAttributes ranks the same way, so margin and line
// colour agree; change both together.
int CSourceEditView::LineMarkImage(std::uint32_t flags) const
{
    if (flags & kFlagExecution)
        return 0;
    if (flags & kFlagBreakpoint)
        return 14;
    if (flags & (kFlagTrigger | kFlagGraphTrigger))
        return 15;
    return MarkImageOf(flags & ~(kFlagTrigger | kFlagGraphTrigger | kFlagBreakpoint));
}

void CSourceEditView::GetLineAttributes(int line, qe::COLORREF& background, qe::COLORREF& text, bool& fillToEnd) const
{
    const std::uint32_t flags = GetLineFlags(line);
    // Execution is tested first and left to the base class, so a breakpoint on the line being
    // executed does not cover its colouring.
    if (flags & kFlagExecution) {
        CWxEditView::GetLineAttributes(line, background, text, fillToEnd);
        return;
    }
    if (flags & kFlagBreakpoint) {
        background = m_breakpointColor;
        text = qe::RGB(255, 255, 255);
        fillToEnd = true;
        return;
    }
    if (flags & (kFlagTrigger | kFlagGraphTrigger)) {
        background = m_triggerColor;
        text = qe::RGB(0, 0, 0);
        fillToEnd = true;
        return;
    }
    CWxEditView::GetLineAttributes(line, background, text, fillToEnd);
}

// ---- CSourceEditWnd

CSourceEditWnd::CSourceEditWnd(wxWindow* parent, bool st)
    : CEditViewWnd(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   [st](CEditViewWnd& window) { return std::make_unique<CSourceEditView>(window, st); })
{
    // More than a label: GetHelpTextAtPoint compares this name to pick the help topic.
    SetName(st ? "stView" : "ilView");
    SourceView().ApplyEditorColors();
    Bind(wxEVT_KEY_DOWN, &CSourceEditWnd::OnKey, this);
    Bind(wxEVT_MOTION, &CSourceEditWnd::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &CSourceEditWnd::OnLeftDown, this);
    Bind(wxEVT_MOUSEWHEEL, &CSourceEditWnd::OnWheel, this);
    Bind(wxEVT_CONTEXT_MENU, &CSourceEditWnd::OnTextContextMenu, this);
    m_tip.Create(this, [this](int lParam) { return OnDataTip(lParam); });
    // The watch thread's refresh arrives through the window's own queue.
    m_target = std::make_unique<qe::WindowMessageTarget>(this, [this](qe::UINT message, qe::WPARAM, qe::LPARAM) {
        return message == ids::WM_APP_WATCHREFRESH ? qe::LRESULT(OnWatchRefresh()) : 0;
    });
    SourceView().selectionHover = [this] { OnSelectionHover(); };
    SourceView().afterSelectionHover = [this] { AfterSelectionHover(); };
    // SetOwner gives the timer its id, so it has to come before the Bind below, which reads that
    // id.
    m_quickWatchTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CSourceEditWnd::OnQuickWatchTimer, this, m_quickWatchTimer.GetId());
    m_completion = new CAutoCompleteList(this, *this, PrjManager());
    if (st) {
        m_varGenerator = std::make_unique<STVarGenerator>(PrjManager());
        // The name is locked in the dialog because it already stands in the text, while the type
        // can be changed and starts as INT. The frame is told of a change only if the dialog ended
        // with OK and the model reports the variable as created.
        m_varGenerator->SetProposer([this](const std::wstring& name, CPlcObject* pou) {
            CDlgNewVarAutoMode dialog(PrjManager(), name, pou, L"INT", false, true, wxGetTopLevelParent(this));
            if (dialog.Run() == wxID_OK && dialog.Model().Created())
                if (CMainFrame* frame = Frame())
                    frame->Services().OnPlcObjChanged(pou);
        });
        SourceView().lineCompleted = [this](const std::wstring& line, bool inComment) { OnLineCompleted(line, inComment); };
    }
}

void CSourceEditWnd::SetDocument(CSourceDocument* doc)
{
    m_doc = doc;
    // The generator is given the scope object, which for a nested object can be the POU around it
    // and not the object being edited. IL windows have no generator.
    if (m_varGenerator && doc && doc->GetPLCObject())
        m_varGenerator->SetPOU(ScopeObject());
}

void CSourceEditWnd::OnLineCompleted(const std::wstring& line, bool inComment)
{
    CPrjManager* manager = PrjManager();
    if (!m_varGenerator || !manager || !manager->GetUseAutoDeclOfVar() || !SourceView().IsEditable())
        return;
    // Compared at each line because the document can change its object while the window stays
    // open, as OnSaveModified does when it goes back to the restored POU.
    if (CPlcObject* pou = ScopeObject(); pou && m_varGenerator->GetPOU() != pou)
        m_varGenerator->SetPOU(pou);
    m_varGenerator->CheckLine(line, inComment);
}

CPlcObject* CSourceEditWnd::GetEditedObject()
{
    return m_doc ? m_doc->GetPLCObject() : nullptr;
}

void CSourceEditWnd::InsertCompletion(const std::wstring& text, int typedLength)
{
    CSourceEditView& view = SourceView();
    CCrystalTextBuffer* buffer = view.GetBuffer();
    if (!buffer || !view.IsEditable())
        return;
    // The typed characters before the caret become the text, as one undoable step.
    const CTextPosition caret = view.GetCursorPos();
    // With the caret at column 7 and 3 typed characters, columns 4 to 6 are replaced. A typed
    // length greater than the caret's column stops at column 0, so the line above is never
    // touched.
    const CTextPosition start(std::max(0, caret.x - typedLength), caret.y);
    buffer->OpenUndoGroup(false);
    if (start.x < caret.x)
        buffer->DeleteText(&view, start, caret, ActionKind::Replace);
    CTextPosition end;
    if (buffer->InsertText(&view, start, text, end, ActionKind::Replace)) {
        view.SetCursorPos(end);
        view.SetSelection(end, end);
        view.SetAnchor(end);
        view.EnsureVisible(end);
    }
    // Closed after a failed insertion too; an open group would draw later edits into the same undo
    // step.
    buffer->CloseUndoGroup(&view);
    SetFocus();
    Refresh(false);
}

void CSourceEditWnd::DeleteCharBefore()
{
    SourceView().OnEditDeleteBack();
    Refresh(false);
}

void CSourceEditWnd::ShowCompletion(int kind)
{
    if (!m_completion || m_completion->IsOpen())
        return;
    CSourceEditView& view = SourceView();
    const CTextPosition caret = view.GetCursorPos();
    const std::wstring line = view.GetLineText(caret.y);
    // The caret's column is limited to the length of the line before it serves as an index into
    // the text.
    int start = std::min(caret.x, int(line.size())), end = start;
    std::wstring word;
    if (kind == kComplSymbols) {
        while (end < int(line.size()) && (std::iswalnum(line[std::size_t(end)]) || line[std::size_t(end)] == L'_'))
            ++end;
        start = CompletionWordStart(line, start);
        word = line.substr(std::size_t(start), std::size_t(end - start));
        // InsertCompletion replaces only what stands before the caret. With the caret in the
        // middle of a word it is moved to the word's end first, or the rest of the word would
        // remain behind the inserted text.
        if (end != caret.x) {
            view.SetCursorPos(CTextPosition(end, caret.y));
            view.SetSelection(CTextPosition(end, caret.y), CTextPosition(end, caret.y));
            view.SetAnchor(CTextPosition(end, caret.y));
        }
    }
    std::wstring expression;
    int index = 0;
    if (!ExtractCompletionContext(line, start, kind, expression, index))
        return;
    qe::CPoint at = view.TextToClient(CTextPosition(start, caret.y));
    m_completion->OpenList(expression, word, kind, index, wxPoint(at.x, at.y + view.GetLineHeight()));
    Refresh(false);
}

// True means the key is used up. An open list is offered the character first; what it does not
// take goes on to the test for a completion trigger. With Ctrl held the list is passed over.
bool CSourceEditWnd::BeforeChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    int c = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : key;
    // Editing keys are reduced to their character codes, so the Enter of the number pad reaches
    // the list as 13 just like Return.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        c = 13;
    else if (key == WXK_BACK)
        c = 8;
    else if (key == WXK_TAB)
        c = 9;
    else if (key == WXK_ESCAPE)
        c = 27;
    const bool ctrl = event.ControlDown() && !event.AltDown();
    if (m_completion && m_completion->IsOpen() && !ctrl) {
        if (m_completion->HandleChar(wchar_t(c))) {
            Refresh(false);
            return true;
        }
    } else if (m_completion && m_completion->Tip().IsShown())
        m_completion->Tip().Hide();
    const int kind = GetCompletionTrigger(c, ctrl, event.ShiftDown());
    if (kind == 0 || !SourceView().IsEditable())
        return false;
    // A typed trigger character goes into the text first, because ShowCompletion reads the line
    // and the caret as they are after it. Symbol completion and Ctrl+Space only ask for the list
    // and add no character.
    if (kind != kComplSymbols && !(ctrl && c == L' ')) {
        SourceView().OnChar(wchar_t(c));
        Refresh(false);
    }
    ShowCompletion(kind);
    return true;
}

CSourceEditWnd::~CSourceEditWnd()
{
    m_quickWatchTimer.Stop();
    // The watch manager forgets this window and its items (none to forget once the frame itself is going).
    CWatchManager* watch = Watch();
    if (!watch)
        return;
    // Counted backwards, so removing an item does not shift those still to be looked at.
    for (int i = watch->GetItemCount() - 1; i >= 0; --i)
        if (watch->GetItem(i).window == m_target.get())
            watch->RemoveItem(i);
    if (watch->HasWnd(m_target.get()))
        watch->RemoveWnd(m_target.get());
}

qe::MessageTarget* CSourceEditWnd::WatchTarget() const
{
    return m_target.get();
}

void CSourceEditWnd::SetQuickWatchHook(std::function<void(const std::wstring&, const std::wstring&)> hook)
{
    QuickWatchHook() = std::move(hook);
}

// lParam changes its meaning with the message: a DEBUGPOSREC to fill or to read, a CSourceRef, a
// string to fill, or a plain flag for live debug. A result of 1 says this editor has answered; 0
// is also returned for messages that are merely acted on, such as a rename.
std::intptr_t CSourceEditWnd::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_APP_GETTRIGGERPOS: {
        // The view answers only while the user works in it (the frame's command came from this editor).
        const wxWindow* focus = wxWindow::FindFocus();
        while (focus && focus != this)
            focus = focus->GetParent();
        auto* record = reinterpret_cast<DEBUGPOSREC*>(lParam);
        if (!record || !m_doc) {
            ProgramError("SourceView", record ? 443 : 439);
            return 0;
        }
        // The focus is tested first, so an editor the user is not working in neither fills the
        // record nor shows the warning of FillDebugPosition.
        return focus && FillDebugPosition(*record) ? 1 : 0;
    }
    case WM_APP_SETDEBUGMARK: {
        const auto* record = reinterpret_cast<const DEBUGPOSREC*>(lParam);
        if (!record)
            return 0;
        int line = -1;
        if (SourceView().IsST() && (record->flags & kDebugPosLineRef))
            line = CPPlcPragma::GetLineFromPragmaLineRef(record->position) - 1;
        else if (record->flags & kDebugPosLine)
            line = record->line - 1;
        else
            return 0;
        SourceView().Marks().SetDebugMark(line, record->markType);
        Refresh(false);
        return 1;
    }
    case WM_APP_LIVEDEBUG:
        SetLiveDebug(lParam != 0, wParam != 0);
        return 0;
    case ids::WM_APP_SHOWFOUNDOBJ:
        return ShowFoundPosition(lParam);
    case ids::WM_APP_GETSELCONTEXT:
        if (lParam)
            *reinterpret_cast<std::wstring*>(lParam) = ScopePOUName();
        return 1;
    case WM_APP_OBJRENAMED:
        // A renamed object may be this editor's: its title follows.
        if (!m_doc)
            ProgramError(SourceView().IsST() ? "STView" : "ILView", SourceView().IsST() ? 483 : 349);
        else
            m_doc->UpdateTitle();
        return 0;
    case ids::WM_APP_APPLYTEXTOPTIONS:
        // The document reads the settings before ApplyDocumentFont takes the font from it; the
        // other way round the view would keep the old one.
        if (m_doc)
            m_doc->ReloadFont();
        ApplyDocumentFont();
        return 0;
    default:
        return 0;
    }
}

void CSourceEditWnd::ApplyDocumentFont()
{
    if (m_doc)
        View().SetTextFont(m_doc->GetTextFont());
    Refresh(false);
}

std::intptr_t CSourceEditWnd::ShowFoundPosition(std::intptr_t lParam)
{
    const auto* record = reinterpret_cast<const CSourceRef*>(lParam);
    if (!record)
        return 0;
    // An ST position may come as the line's pragma reference (code-reference mode); otherwise the record's line
    // counts from 0.
    const bool byReference = record->IsCodeRefMode() && !record->GetCodeRef().empty();
    const int referenced = byReference ? CPPlcPragma::GetLineFromPragmaLineRef(record->GetCodeRef()) : 0;
    // Both inputs count from 1: an effective line of 4 goes in as 5, and a reference goes in as
    // decoded. The last argument says whether the record spans a range.
    const FoundPlace place = PlaceFoundPosition(byReference, referenced, byReference ? 0 : record->GetEffectiveLine() + 1,
                                                record->GetStartPos() != record->GetEndPos());
    if (!place.answer)
        return 0;
    CSourceEditView& view = SourceView();
    // A place beyond the end of the text, as after lines were deleted, goes to the last line.
    const int line = std::min(place.line, std::max(view.GetLineCount() - 1, 0));
    const CTextPosition start(0, line);
    view.SetCursorPos(start);
    view.SetAnchor(start);
    if (place.selectLine) {
        const CTextPosition end(view.GetLineLength(line), line);
        view.SetSelection(start, end);
    } else {
        view.SetSelection(start, start);
    }
    view.EnsureVisible(start);
    SetFocus();
    Refresh(false);
    return 1;
}

bool CSourceEditWnd::FillDebugPosition(DEBUGPOSREC& record)
{
    CPlcObject* object = m_doc ? m_doc->GetPLCObject() : nullptr;
    if (!object) {
        ProgramError("SourceView", 443);
        return false;
    }
    // An action run by several steps of its chart: a trigger in it could not tell which step it stands for.
    if (m_doc->IsSFCActionOfMultipleSteps(L"")) {
        ShowSourceMessage(LoadTextString(IDS_ACTION_MULTIPLE_STEPS), qe::shell::kMbIconWarning);
        return false;
    }
    const std::wstring path = object->GetFullObjPath();
    // The field is cleared to its end and the copy stops one character short, so a path that is
    // too long is cut but still terminated.
    std::fill(std::begin(record.pouPath), std::end(record.pouPath), L'\0');
    path.copy(record.pouPath, std::size(record.pouPath) - 1);
    const int line = View().GetCursorPos().y + 1;
    if (SourceView().IsST()) {
        // Structured text is placed by the line's pragma reference, as its code is.
        const std::wstring reference = CPPlcPragma::MkPragmaLineRef(line);
        std::fill(std::begin(record.position), std::end(record.position), L'\0');
        reference.copy(record.position, std::size(record.position) - 1);
        // The flags tell the receiver which field holds the place: position for ST, line for the
        // other language. The WM_APP_SETDEBUGMARK case of OnFrameMessage reads the same two forms.
        record.flags = kDebugPosPath | kDebugPosLineRef;
    } else {
        record.line = line;
        record.flags = kDebugPosPath | kDebugPosLine;
    }
    return true;
}

CPrjManager* CSourceEditWnd::PrjManager() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetPrjManager() : nullptr;
}

CWatchManager* CSourceEditWnd::Watch() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetWatchManager() : nullptr;
}

void CSourceEditWnd::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        // Escape leaves the frame's full screen, then goes on as usual.
        if (CMainFrame* frame = Frame())
            frame->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, ID_LEAVE_FULL_SCREEN));
        event.Skip();
        return;
    }
    if (event.GetModifiers() == wxMOD_CONTROL && (key == 'E' || key == 'G')) {
        if (key == 'E')
            DoCommand(ID_EDIT_DELETE_LINE);
        else
            ProcessWindowEvent(*new wxCommandEvent(wxEVT_MENU, ID_EDIT_GOTOLINE));
        return;
    }
    event.Skip();
}

bool CSourceEditWnd::BeforeKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (m_completion && m_completion->IsOpen() && event.GetModifiers() == wxMOD_NONE) {
        if (key == WXK_BACK || key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_TAB) {
            // These arrive as characters; the list takes them there.
            wxKeyEvent character(event);
            character.SetEventType(wxEVT_CHAR);
            // The copy keeps its key code, which BeforeChar turns into 8, 9 or 13. Its answer is
            // returned as it is, so a key that is not used up there is not reported as used here.
            return BeforeChar(character);
        }
        if (m_completion->HandleKey(key)) {
            Refresh(false);
            return true;
        }
    }
    if (SourceView().IsEditable() && (event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT))) {
        if (key == WXK_SPACE || key == '.') {
            // The period is passed as kPeriodKeyCode here, while BeforeChar passes the typed
            // character; Shift goes along because it takes part in the choice of the list.
            const int kind = GetCompletionTrigger(key == '.' ? kPeriodKeyCode : ' ', true, event.ShiftDown());
            if (kind) {
                ShowCompletion(kind);
                return true;
            }
        }
    }
    return false;
}

// Lines count from 1 here. Zero, a negative number or an empty view does nothing; a number past
// the end goes to the last line, so 500 in a text of 120 lines sets index 119.
void CSourceEditWnd::GoToLine(int line)
{
    CSourceEditView& view = SourceView();
    if (line <= 0 || view.GetLineCount() == 0)
        return;
    line = std::min(line, view.GetLineCount()) - 1;
    view.SetCursorPos(CTextPosition(0, line));
    view.SetSelection(CTextPosition(0, line), CTextPosition(0, line));
    view.SetAnchor(CTextPosition(0, line));
    view.EnsureVisible(CTextPosition(0, line));
    Refresh(false);
}

// Plain text is preferred. Otherwise the project's own clipboard format is tried: its handle is
// resolved to a variable, and only the variable's name is dropped. The result is empty when there
// is no handle or it resolves to nothing.
std::optional<std::wstring> CSourceEditWnd::DroppedText(const qe::DataObject& data)
{
    if (auto text = data.GetText(qe::CF_UNICODETEXT))
        return text;
    const std::optional<qe::Handle32> handle = data.GetHandle(qe::RegisterClipboardFormat(kClpPlcObj));
    CPlcVar* variable = handle ? CVarCopyList::ResolveVar(*handle) : nullptr;
    if (!variable)
        return std::nullopt;
    return variable->GetName();
}

// The caller owns the returned menu; OnTextContextMenu keeps it in a unique_ptr until the popup
// has closed.
wxMenu* CSourceEditWnd::CreateTextPopup()
{
    auto* menu = new wxMenu;
    menu->Append(ID_EDIT_UNDO, "&Undo\tCtrl+Z");
    menu->Append(ID_EDIT_REDO, "&Redo\tCtrl+Y");
    menu->AppendSeparator();
    menu->Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    menu->Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    menu->Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    menu->Append(ID_EDIT_DELETE_LINE, "&Delete Line\tCtrl+E");
    menu->Append(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
    menu->AppendSeparator();
    menu->Append(ID_EDIT_FIND, "&Find...\tCtrl+F");
    menu->Append(ID_EDIT_REPLACE, "R&eplace...\tCtrl+H");
    menu->Append(ID_EDIT_GOTOLINE, "&Go to Line...\tCtrl+G");
    menu->Append(ID_EDIT_TOGGLE_BOOKMARK, "&Toggle Bookmark\tCtrl+F2");
    menu->AppendSeparator();
    menu->Append(ID_QUICK_WATCH, "&Quick Watch...");
    menu->Append(ID_ADD_TO_WATCH, "Add to &Watch");
    menu->Append(ID_ADD_TO_DEBUG_WINDOW, "Add to &Debug Window");
    menu->Append(ID_QUERY_REFERENCE, "Cross Refere&nce");
    return menu;
}

void CSourceEditWnd::OnTextContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(CreateTextPopup());
    menu->SetTitle("");
    m_tip.Hide();
    // The commands go to the view (through the frame's routing) like the Edit menu's. No tip while it is open.
    m_menuOpen = true;
    // PopupMenu returns only once the menu is closed. Until then OnDataTip sees m_menuOpen and
    // refuses.
    PopupMenu(menu.get());
    m_menuOpen = false;
}

void CSourceEditWnd::OnLeftDown(wxMouseEvent& event)
{
    // The frame's debug windows take this POU as their context.
    if (CMainFrame* frame = Frame()) {
        const std::wstring name = ScopePOUName();
        // The message carries a pointer into the local string, which is valid only while this call
        // lasts.
        frame->OnWindowMessage(ids::WM_APP_ACTIVEPOU, 0, reinterpret_cast<qe::LPARAM>(name.c_str()));
    }
    event.Skip();
}

void CSourceEditWnd::OnWheel(wxMouseEvent& event)
{
    m_tip.Hide();
    CSourceEditView& view = SourceView();
    // Only whole notches scroll: a rotation of 240 with a delta of 120 is 2, while 60 gives 0 and
    // is left to the default handling, as a horizontal wheel is. At 3 lines per notch, 2 notches
    // move 6 lines. The max keeps a delta of 0 from dividing.
    const int notches = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1);
    if (notches == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    // The desktop's lines per notch (3 when it does not tell).
    const int step = (event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3) * std::abs(notches);
    view.ScrollToLine(WheelTopLine(view.GetTopLine(), step, notches < 0, view.GetLineCount()), true);
    view.SyncSiblingPanes(true);
    view.UpdateCaret();
}

wxString CSourceEditWnd::GetHelpTextAtPoint(const wxPoint&, wxHelpEvent::Origin) const
{
    // F1: the keyword at the caret when the manual has a topic of it, else the editor's own topic (an
    // identifier of the project would open the manual's start, which answers nothing).
    auto& self = const_cast<CSourceEditWnd&>(*this);
    const std::wstring word = self.SelectionOrCaretWord();
    const auto* app = qe::shell::CQeFrameworkApp::Get();
    if (const CHelpMng* help = app ? app->GetHelp() : nullptr; help && help->HasTopic(word))
        return wxString(word);
    return GetName() == "stView" ? "STEditor" : "ILEditor";
}

// Tabs become blanks first, so they are trimmed at the ends as well. Line breaks inside a longer
// selection stay, and a selection of nothing but blanks and line breaks gives an empty string.
std::wstring CSourceEditWnd::TrimmedSelection()
{
    std::wstring text = SourceView().GetSelectedText();
    for (wchar_t& c : text)
        if (c == L'\t')
            c = L' ';
    const size_t first = text.find_first_not_of(L" \r\n");
    const size_t last = text.find_last_not_of(L" \r\n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
}

void CSourceEditWnd::OnSelectionHover()
{
    CPrjManager* manager = PrjManager();
    if (!manager || !(manager->GetTooltipEnable() || manager->GetLiveDebugState()))
        return;
    const std::wstring text = TrimmedSelection();
    if (text.empty())
        return;
    // The selected text is what the tip shows (its value in live debug).
    CSourceEditView& view = SourceView();
    CTextPosition start, end;
    view.GetSelection(start, end);
    m_tipWord = text;
    m_tipFromSelection = true;
    const qe::CPoint left = view.TextToClient(start);
    const qe::CPoint right = view.TextToClient(end);
    const int width = start.y == end.y ? std::max(right.x - left.x, 1) : GetClientSize().x - left.x;
    const int height = (end.y - start.y + 1) * view.GetLineHeight();
    // This only arms the tip; its text comes from OnDataTip, which works from m_tipWord.
    m_tip.SetText("", wxRect(ClientToScreen(wxPoint(left.x, left.y)), wxSize(width, height)), wxGetMousePosition());
}

void CSourceEditWnd::AfterSelectionHover()
{
    CPrjManager* manager = PrjManager();
    if (!manager || !manager->GetAutoQueryReferenceEnable())
        return;
    const std::wstring text = TrimmedSelection();
    // Once per selection: the pointer moving over it asks nothing new.
    if (text.empty() || text == m_queriedSelection)
        return;
    m_queriedSelection = text;
    QueryReference(text, false);
}

std::wstring CSourceEditWnd::SelectionOrCaretWord()
{
    CSourceEditView& view = SourceView();
    // A selection decides alone: if it holds only blanks the result is empty, and the word at the
    // caret is not tried.
    if (view.IsSelection())
        return TrimmedSelection();
    const CTextPosition caret = view.GetCursorPos();
    if (caret.y < 0 || caret.y >= view.GetLineCount())
        return {};
    // The caret just after a word (at the end of the line, before a blank) stands on it too.
    const std::wstring line = view.GetLineText(caret.y);
    std::wstring word = WordAt(line, caret.x);
    if (word.empty() && caret.x > 0)
        word = WordAt(line, caret.x - 1);
    return word;
}

// Gives the object whose scope applies to the edited text. It climbs from owner to owner and stops
// below an owner of kind 256 or where there is no owner, so a part nested in a POU leads to that
// POU. Kind 0x20000 is returned as it is, without climbing.
CPlcObject* CSourceEditWnd::ScopeObject() const
{
    CPlcObject* object = m_doc ? m_doc->GetPLCObject() : nullptr;
    if (!object || object->GetObjType() == 0x20000)
        return object;
    while (object->GetOwner() && object->GetOwner()->GetObjType() != 256)
        object = object->GetOwner();
    return object;
}

// Empty when there is no scope object or it is not a CPlcProgram.
std::wstring CSourceEditWnd::ScopePOUName() const
{
    const auto* program = dynamic_cast<const CPlcProgram*>(ScopeObject());
    return program ? program->GetFullPOUName() : std::wstring();
}

// ---- live values

bool CSourceEditWnd::IsHiddenFromLive() const
{
    // The editors are tabs of the frame: only the one shown gives live values.
    for (wxWindow* window = GetParent(); window; window = window->GetParent())
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(window)) {
            wxAuiMDIParentFrame* parent = child->GetMDIParentFrame();
            // A minimised child counts as hidden. A window that sits in no such child falls out of
            // the loop and counts as shown.
            return child->IsIconized() || (parent && parent->GetActiveChild() != child);
        }
    return false;
}

void CSourceEditWnd::SetLiveDebug(bool on, bool force)
{
    if (!m_doc) {
        ProgramError("SourceView", 1040);
        return;
    }
    CPrjManager* manager = PrjManager();
    if (!manager || !manager->IsOpen() || manager->isTransferring())
        return;
    // Whether the tab is hidden is asked only when turning on, so a request to turn off is not
    // affected by it. Nothing is decided while the project is closed or transferring.
    const LiveSwitch what = DecideLiveDebug(on, force, m_live, m_doc->IsDebugCapable(), on && IsHiddenFromLive());
    switch (what) {
    case LiveSwitch::Stop:
        return;
    case LiveSwitch::ResetInstancePath:
        m_doc->SetInstancePath(L"");
        return;
    case LiveSwitch::TurnOff:
        m_live = false;
        m_tip.Hide();
        if (CWatchManager* watch = Watch())
            watch->RemoveWnd(m_target.get());
        m_tipWord.clear();
        // Only a forced stop drops the instance path. An unforced one, as when the user changes
        // tabs, keeps it, so live values can resume for the same instance.
        if (force)
            m_doc->SetInstancePath(L"");
        return;
    case LiveSwitch::TurnOn:
        break;
    }
    m_live = true;
    CDebugSymbolTable* table = manager->GetDebugSymbolTable();
    // The answer is also the id of the message text, and 0 means no objection. Without a symbol
    // table its code id is passed as 0.
    const int refusal = LiveDebugRefusal(table != nullptr, table ? table->GetCodeID() : 0, manager->IsConnected(),
                                         manager->GetCurrentCodeId());
    if (refusal) {
        ShowSourceMessage(LoadTextString(refusal), qe::shell::kMbIconError);
        m_doc->SetInstancePath(L"");
    }
}

long CSourceEditWnd::OnWatchRefresh()
{
    CWatchManager* watch = Watch();
    CPrjManager* manager = PrjManager();
    if (!watch)
        return 0;
    // The refresh comes through the queue and can arrive after the tip was hidden or live debug
    // ended. It then resets the flag and changes nothing else.
    if (!manager || !manager->GetLiveDebugState() || !m_tip.IsShown()) {
        watch->ResetMsgFlag(m_target.get());
        return 0;
    }
    if (watch->MsgFlagActive(m_target.get()))
        return 0;
    for (int i = 0; i < watch->GetItemCount(); ++i)
        if (watch->GetItem(i).window == m_target.get())
            m_tip.SetTipText(watch->GetVarText(i));
    m_tip.Show();
    SetCursor(wxCursor(wxCURSOR_ARROW));
    watch->ResetMsgFlag(m_target.get());
    return 1;
}

// The first half of a quick watch: it adds an item, starts the watch and returns, and
// OnQuickWatchTimer later reads the value and removes the item. A call while the timer runs is
// refused, since the expression and name kept for the second half would be overwritten.
void CSourceEditWnd::QuickWatch()
{
    AltTraceInN(2, L"Entering CSourceView::QuickWatch");
    CWatchManager* watch = Watch();
    CPlcObject* scope = ScopeObject();
    if (!m_doc || !scope || !watch || m_quickWatchTimer.IsRunning())
        return;
    const std::wstring word = SelectionOrCaretWord();
    if (word.empty())
        return;
    std::wstring owner, variable;
    m_doc->GetInstancePath(&owner, &variable);
    SourceWatchRequest request =
        MakeSourceWatchRequest(word, m_doc->GetRootObjectName(), scope->GetObjType(), variable, owner, false);
    if (!watch->AddItem(m_target.get(), request.expression, request.scope, nullptr, request.chooseInstance, false,
                        nullptr, false, nullptr, false))
        return;
    const int index = watch->FindItemIndex(request.expression, nullptr, m_target.get());
    if (index < 0)
        return;
    // AddItem can succeed and still leave an item in error. Such an item is taken out at once and
    // the watch thread restarted, and the timer is not started.
    if (watch->GetErrorState(index)) {
        watch->RemoveItem(index);
        watch->RestartWatchThread();
        return;
    }
    watch->Run();
    // The value is read once the watch thread had its first cycle; the user interface goes on meanwhile.
    m_quickWatchExpression = request.expression;
    m_quickWatchName = word;
    m_quickWatchTimer.StartOnce(kQuickWatchDelayMs);
}

void CSourceEditWnd::OnQuickWatchTimer(wxTimerEvent&)
{
    CWatchManager* watch = Watch();
    if (!watch)
        return;
    // Looked up anew by its expression, because the item may have moved or gone during the delay.
    // If it is gone there is nothing to show.
    const int index = watch->FindItemIndex(m_quickWatchExpression, nullptr, m_target.get());
    if (index < 0)
        return;
    watch->ForceReadAllVars();
    const std::wstring value = watch->GetVarText(index);
    if (QuickWatchHook()) {
        QuickWatchHook()(m_quickWatchExpression, value);
    } else {
        CDlgForceValue dialog(this, watch, m_quickWatchName, value, index);
        dialog.ShowModal();
    }
    // The item may have moved while the dialog was open.
    const int now = watch->FindItemIndex(m_quickWatchExpression, nullptr, m_target.get());
    if (now >= 0)
        watch->RemoveItem(now);
    watch->Run();
}

void CSourceEditWnd::AddToDebugWindow()
{
    CMainFrame* frame = Frame();
    const std::wstring path = SelectionOrCaretWord();
    // As in OnLeftDown, the pointer is valid only during the call. An empty word sends nothing.
    if (frame && !path.empty())
        frame->OnWindowMessage(ids::WM_APP_PINPATH, 0, reinterpret_cast<qe::LPARAM>(path.c_str()));
}

void CSourceEditWnd::OnMouseMove(wxMouseEvent& event)
{
    // Skipped before the tests, so the view's own mouse handling goes on whichever return is
    // taken.
    event.Skip();
    // Over the selection the selection's hover arms the tip.
    if (SourceView().IsInsideSelection(SourceView().ClientToText(qe::CPoint(event.GetX(), event.GetY()))))
        return;
    CPrjManager* manager = PrjManager();
    if (!manager || !(manager->GetTooltipEnable() || manager->GetLiveDebugState()))
        return;
    CSourceEditView& view = SourceView();
    const CTextPosition at = view.ClientToText(qe::CPoint(event.GetX(), event.GetY()));
    if (at.y < 0 || at.y >= view.GetLineCount())
        return;
    const std::wstring line = view.GetLineText(at.y);
    int start = 0, end = 0;
    const std::wstring word = WordAt(line, at.x, &start, &end);
    if (word.empty())
        return;
    m_tipWord = word;
    m_tipFromSelection = false;
    // Line and column are kept because OnDataTip runs later and works out the whole ST expression
    // from them. The single word serves the lookup in the project when live debug is off.
    m_tipLine = line;
    m_tipIndex = at.x;
    const qe::CPoint left = view.TextToClient(CTextPosition(start, at.y));
    const qe::CPoint right = view.TextToClient(CTextPosition(end, at.y));
    const wxRect hot(ClientToScreen(wxPoint(left.x, left.y)),
                     wxSize(std::max(right.x - left.x, 1), view.GetLineHeight()));
    m_tip.SetText("", hot, wxGetMousePosition());
}

// With lParam 0 the call only asks whether a tip may appear and sets no text; any other value has
// the text filled in. A result of 0 means no tip. Without live debug the text is the information
// of the object found in the project; with it a watch item is made, whose value follows through
// OnWatchRefresh.
long CSourceEditWnd::OnDataTip(int lParam)
{
    CPrjManager* manager = PrjManager();
    if (m_menuOpen || m_tipWord.empty() || !manager || !m_doc)
        return 0;
    if (!manager->GetLiveDebugState()) {
        if (lParam == 0)
            return 1;
        CPlcObject* found = manager->FindObj(m_tipWord.c_str(), nullptr, ScopeObject(), 0xFFEFFEFF, false);
        const std::wstring info = found ? found->GetTooltipInfo() : std::wstring();
        if (info.empty())
            return 0;
        m_tip.SetTipText(info);
        return 1;
    }
    CWatchManager* watch = Watch();
    if (!watch)
        return 0;
    if (lParam == 0) {
        // The window is taken out of the watch before the second call adds the item for the new
        // place.
        watch->RemoveWnd(m_target.get());
        return 1;
    }
    // The value of the expression under the mouse (ST: the whole member or index path; IL gives none).
    // The ST expression under the mouse, or the selected text the mouse rests on; IL gives none.
    std::wstring expression;
    CPlcObject* object = nullptr;
    if (m_tipFromSelection && SourceView().IsST())
        expression = m_tipWord;
    else if (!m_tipFromSelection)
        GetExpressionAt(m_tipLine, m_tipIndex, expression, object);
    const CPlcObject* scope = ScopeObject();
    std::wstring owner, variable;
    const std::wstring instance = m_doc->GetInstancePath(&owner, &variable);
    SourceWatchRequest request = MakeSourceWatchRequest(expression, m_doc->GetRootObjectName(),
                                                        scope ? int(scope->GetObjType()) : 0,
                                                        instance.empty() ? std::wstring() : variable, owner, true);
    // The empty expression is tested first, so it never reaches the watch list. IL ends here,
    // since neither branch above gives it an expression.
    if (expression.empty() ||
        !watch->AddItem(m_target.get(), request.expression, request.scope, nullptr, request.chooseInstance, true,
                        nullptr, false, nullptr, false)) {
        // With an empty word this method refuses until a mouse move or a selection hover sets one
        // again.
        m_tipWord.clear();
        return 0;
    }
    const int index = watch->FindItemIndex(request.expression, nullptr, m_target.get());
    if (index < 0 || watch->GetErrorState(index)) {
        watch->RemoveItem(request.expression, nullptr, m_target.get());
        watch->RestartWatchThread();
        m_tipWord.clear();
        return 0;
    }
    // The value follows once the watch thread read it (WM_APP_WATCHREFRESH).
    m_tip.SetTipText(L"...");
    // The window is entered only now that its item is known to be free of errors; the failing
    // paths above return before this.
    watch->AddWnd(m_target.get());
    watch->Run();
    return 1;
}

// Both outputs are cleared first, so a view that is not ST, or a place without an expression,
// leaves them empty. True needs a document as well; object is then the edited object and not what
// the expression names.
bool CSourceEditWnd::GetExpressionAt(const std::wstring& line, int index, std::wstring& expression, CPlcObject*& object)
{
    expression.clear();
    object = nullptr;
    if (!SourceView().IsST())
        return false;
    if (!GetSTExpressionAt(line, index, expression))
        return false;
    if (!m_doc) {
        ProgramError("STView", 621);
        return false;
    }
    object = m_doc->GetPLCObject();
    return true;
}

// Unlike SelectionOrCaretWord this takes a selection untrimmed. While live debug is off,
// expression keeps what the caller passed in; with live debug on it is set from the caret's place,
// and an IL view empties it.
bool CSourceEditWnd::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    CSourceEditView& view = SourceView();
    const CTextPosition caret = view.GetCursorPos();
    if (caret.y < 0 || caret.y >= view.GetLineCount())
        return false;
    name = view.IsSelection() ? view.GetSelectedText() : WordAt(view.GetLineText(caret.y), caret.x);
    if (name.empty() && caret.x > 0)
        name = WordAt(view.GetLineText(caret.y), caret.x - 1);
    if (name.empty())
        return false;
    scope = m_doc ? m_doc->GetPLCObject() : nullptr;
    CPrjManager* manager = PrjManager();
    if (manager && manager->GetLiveDebugState()) {
        CPlcObject* object = nullptr;
        GetExpressionAt(view.GetLineText(caret.y), caret.x, expression, object);
    }
    return true;
}

// ---- CSourceView

// clang-format off
wxBEGIN_EVENT_TABLE(CSourceView, CTextFileView)
    EVT_MENU(ID_EDIT_GOTOLINE, CSourceView::OnGotoLine)
    EVT_UPDATE_UI(ID_EDIT_GOTOLINE, CSourceView::OnUpdateGotoLine)
    EVT_MENU(ID_QUICK_WATCH, CSourceView::OnWatchCommand)
    EVT_MENU(ID_ADD_TO_DEBUG_WINDOW, CSourceView::OnWatchCommand)
    EVT_UPDATE_UI(ID_QUICK_WATCH, CSourceView::OnUpdateWatchCommand)
    EVT_UPDATE_UI(ID_ADD_TO_DEBUG_WINDOW, CSourceView::OnUpdateWatchCommand)
    EVT_MENU(ID_ADD_TO_WATCH, CSourceView::OnWatchCommand)
    EVT_UPDATE_UI(ID_ADD_TO_WATCH, CSourceView::OnUpdateWatchCommand)
    EVT_MENU(ID_QUERY_REFERENCE, CSourceView::OnQueryReference)
wxEND_EVENT_TABLE()
// clang-format on

wxWindow* CSourceView::CreateViewFrame(wxDocument* document)
{
    // A POU editor's child: it lends the POU's local variables to the main frame's pane while active.
    if (wxWindow* child = MakeEditorChild(document, this))
        return child;
    // Reached when MakeEditorChild gives no window; the plain text view's frame then holds the
    // editor.
    return CTextFileView::CreateViewFrame(document);
}

CCrystalTextBuffer* CSourceView::DocumentBuffer(wxDocument* document)
{
    // The cast is not checked at run time, so a source view may only be paired with a
    // CSourceDocument or a class derived from it.
    return &static_cast<CSourceDocument*>(document)->Buffer();
}

CEditViewWnd* CSourceView::CreateEditWindow(wxWindow* parent)
{
    return new CSourceEditWnd(parent, IsST());
}

bool CSourceView::OnCreate(wxDocument* document, long flags)
{
    if (!CTextFileView::OnCreate(document, flags))
        return false;
    auto* doc = static_cast<CSourceDocument*>(document);
    CSourceEditWnd* window = SourceWindow();
    window->SetDocument(doc);
    // The cast to CSTLanguage holds because CreateEditWindow passes the same IsST answer to the
    // window, whose view creates a CSTLanguage exactly when it is true. The option is read when
    // the editor opens.
    if (IsST())
        if (CMainFrame* frame = Frame())
            if (CPrjManager* manager = frame->GetPrjManager())
                static_cast<CSTLanguage*>(window->SourceView().Language())
                    ->SetWaitExtension(manager->GetWorkspace().GetCompilerOptions().IsEnableWaitExtension());
    doc->UpdateTitle();
    // Read again here because the call in the document's constructor ran before the derived part
    // of the object was built. It has to precede ApplyDocumentFont, which copies the document's
    // font into the view.
    doc->ReloadFont();
    window->ApplyDocumentFont();
    doc->Buffer().SetReadOnly(doc->IsReadOnly());
    Activate(true);
    // The tree that opened the document takes the focus back when its double click or Return is over: the
    // editor takes it once that is done.
    wxWeakRef<wxWindow> target(window);
    // The editor may be closed before the event loop gets to this; the weak reference is then null
    // and no focus is set.
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CSourceView::OnClose(bool deleteWindow)
{
    if (!CTextFileView::OnClose(deleteWindow))
        return false;
    // Done only after the base class agreed to close, so a refused close leaves the view active.
    Activate(false);
    return true;
}

// Gathers one listing: the declarations as first header, the object's description as second, then
// the text of the buffer, unsaved edits included. A missing object or frame gives empty strings
// and does not stop the listing.
void CSourceView::PrepareListing(CILPrintManager& printer)
{
    auto* doc = dynamic_cast<CSourceDocument*>(GetDocument());
    if (!doc) {
        ProgramError(IsST() ? "STView" : "ILView", IsST() ? 134 : 122);
        return;
    }
    CPlcObject* object = doc->GetPLCObject();
    std::wstring declarations;
    if (CPLCVarsDocument* vars = doc->GetVarsData()) {
        declarations = vars->GetDeclarationText();
        // An empty declaration text is generated from the variables instead of being printed as it
        // is.
        if (declarations.empty())
            vars->RegenerateDeclarationText(declarations);
    }
    printer.SetFirstHeaderText(declarations);
    printer.SetSecondHeaderText(object ? object->GetDescription() : std::wstring());
    printer.SetSource(JoinSourceLines(doc->Buffer()));
    CMainFrame* frame = SourceWindow() ? dynamic_cast<CMainFrame*>(wxGetTopLevelParent(SourceWindow())) : nullptr;
    printer.SetDocInfo(frame ? frame->GetPrjName() : std::wstring(), object ? object->GetName() : std::wstring(),
                       object ? object->TypeName() : std::wstring());
}

void CSourceView::OnUpdate(wxView* sender, wxObject* hint)
{
    CSourceEditWnd* window = SourceWindow();
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    // An update without a CDocHint names no particular change, so the window is just repainted.
    if (!window || !docHint) {
        if (window)
            window->Refresh(false);
        return;
    }
    CSourceMarks& marks = window->SourceView().Marks();
    // Lines in hints count from 1 and the marks from 0, hence the subtraction below: 12 marks
    // index 11. A hint without data gives 0.
    const auto line = [&] { return docHint->data ? *static_cast<int*>(docHint->data) : 0; };
    switch (docHint->hint) {
    case kHintDocLoaded:
        break;
    case kHintLiveDebug:
        if (CMainFrame* frame = Frame())
            if (CPrjManager* manager = frame->GetPrjManager())
                window->SetLiveDebug(manager->GetLiveDebugState(), false);
        break;
    case kHintRestartLive:
        // Live values start again for the same instance (its path survives the forced stop).
        if (IsST() && window->IsLive()) {
            std::wstring path;
            auto* doc = static_cast<CSourceDocument*>(GetDocument());
            // The path has to be copied before the forced stop, which clears it, and put back
            // before live values start. The start is unforced.
            doc->CopyInstancePath(path);
            window->SetLiveDebug(false, true);
            doc->SetInstancePath(path);
            window->SetLiveDebug(true, false);
        }
        break;
    case kHintTrigger:
        // The second argument is the kind of mark: 1 for a trigger, 4 for a breakpoint and 8 for
        // the execution line.
        marks.SetDebugMark(line() - 1, 1);
        break;
    case kHintClearDebugMarks:
        marks.ClearAllDebugMarks();
        break;
    case kHintTriggerRef: {
        // This hint carries the line as text, not as a number. A missing text, one without a line,
        // or a view that is not ST is reported as a program error and sets no mark.
        const int number = docHint->data ? LineOfTriggerHint(*static_cast<std::wstring*>(docHint->data)) : -1;
        if (number < 0 || !IsST())
            ProgramError("STView", 324);
        else
            marks.SetDebugMark(number - 1, 1);
        break;
    }
    case kHintWhichView:
        // This hint is a question: the sender's pointer is filled with this view. If several views
        // are asked, the last one stays in it.
        if (docHint->data)
            *static_cast<wxView**>(docHint->data) = this;
        break;
    case kHintBreakpoint:
        marks.SetDebugMark(line() - 1, 4);
        break;
    case kHintExecution:
        marks.SetDebugMark(line() - 1, 8);
        break;
    case kHintClearExecution:
        marks.ClearAllExecutionMarks();
        break;
    case kHintReadOnly:
        // The data points to a single byte here, not to an int as in the line hints, so line()
        // must not be used for it.
        if (docHint->data)
            static_cast<CSourceDocument*>(GetDocument())
                ->Buffer()
                .SetReadOnly(*static_cast<unsigned char*>(docHint->data) != 0);
        break;
    default:
        break;
    }
    window->Refresh(false);
    (void)sender;
}

void CSourceView::OnGotoLine(wxCommandEvent&)
{
    CSourceEditWnd* window = SourceWindow();
    if (!window)
        return;
    // The dialog starts with the caret's line counted from 1, the same count that GoToLine expects
    // back.
    CDlgGotoLine dialog(window, window->View().GetCursorPos().y + 1);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // 0 (no digits): nowhere.
    if (dialog.GetLine() > 0)
        window->GoToLine(dialog.GetLine());
    window->SetFocus();
}

void CSourceView::OnUpdateGotoLine(wxUpdateUIEvent& event)
{
    event.Enable(SourceWindow() != nullptr);
}

// One handler serves three commands. Whatever is neither quick watch nor add to watch goes to the
// debug window, so another id added to the event table needs its own branch here.
void CSourceView::OnWatchCommand(wxCommandEvent& event)
{
    CSourceEditWnd* window = SourceWindow();
    if (!window)
        return;
    if (event.GetId() == ID_QUICK_WATCH) {
        window->QuickWatch();
    } else if (event.GetId() == ID_ADD_TO_WATCH) {
        // The frame's command takes the symbol at the caret of the focused editor.
        window->SetFocus();
        if (CMainFrame* frame = Frame()) {
            wxCommandEvent command(wxEVT_MENU, ID_FRAME_ADD_WATCH);
            frame->GetEventHandler()->ProcessEvent(command);
        }
    } else {
        window->AddToDebugWindow();
    }
}

void CSourceView::OnUpdateWatchCommand(wxUpdateUIEvent& event)
{
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    if (!manager) {
        ProgramError("SourceView", 1840);
        event.Enable(false);
        return;
    }
    // Quick watch reads the target: live debug; the debug windows take a path while connected.
    const bool connected = manager->IsOpen() && manager->IsConnected();
    event.Enable(event.GetId() == ID_QUICK_WATCH ? connected && manager->GetLiveDebugState() : connected);
}

void CSourceView::OnQueryReference(wxCommandEvent&)
{
    if (CSourceEditWnd* window = SourceWindow())
        window->QueryReference(window->SelectionOrCaretWord(), true);
}

void CSourceView::OnActivateView(bool activate, wxView* active, wxView* deactive)
{
    CTextFileView::OnActivateView(activate, active, deactive);
    // The editor shown gives live values, the others stop (tabbed children).
    CSourceEditWnd* window = SourceWindow();
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    // The switch is unforced, so the editor being left keeps its instance path.
    if (window && manager && manager->GetLiveDebugState())
        window->SetLiveDebug(activate, false);
}

// Connects the document and view classes to the names under which they are looked up. The guard
// keeps a second call from adding the option pages twice.
void RegisterSourceEditors()
{
    SetEditorClasses("CILDocument", CLASSINFO(CILDocument), CLASSINFO(CILView));
    SetEditorClasses("CSTDocument", CLASSINFO(CSTDocument), CLASSINFO(CSTView));
    RegisterMacroEditors();
    // The options sheet's pages of the text editors (once per process).
    static bool pagesAdded = false;
    if (!pagesAdded) {
        pagesAdded = true;
        // The factory is only stored here; its pages are created later for the book it is given,
        // with that book as their parent window.
        CPSOption::AddPageFactory([](wxBookCtrlBase* book) {
            book->AddPage(new CILPPOption(book,
                                          [] {
                                              // Every source view reloads its document's font, and the
                                              // frame hands the change on to the extensions' editors.
                                              if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
                                                  frame->OnWindowMessage(0x8016, 0, 0);
                                          }),
                          "Text Editors");
            book->AddPage(new CLangPPOption(book), "Language");
        });
    }
}
