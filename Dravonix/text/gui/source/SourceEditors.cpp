#include "text/gui/source/SourceEditors.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/weakref.h>

#include "QeTranslator/PPlcPragma.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "text/core/TextCommands.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSourceDocument, CPOUDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CILDocument, CSourceDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CSTDocument, CSourceDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CSourceView, CTextFileView);
wxIMPLEMENT_DYNAMIC_CLASS(CILView, CSourceView);
wxIMPLEMENT_DYNAMIC_CLASS(CSTView, CSourceView);

namespace {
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

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix)
{
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::towupper(text[text.size() - suffix.size() + i]) != std::towupper(suffix[i]))
            return false;
    return true;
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
    if (modified != m_doc.IsModified())
        m_doc.SetModifiedFlag(modified);
}

CSourceDocument::CSourceDocument() : m_buffer(*this)
{
    m_buffer.InitEmpty(CCrystalTextBuffer::LF);
}

void CSourceDocument::SetMessageHook(std::function<void(const std::wstring&)> hook)
{
    MessageHook() = std::move(hook);
}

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
    m_buffer.SetModified(false);
    CDocHint hint(kHintDocLoaded, nullptr);
    UpdateAllViews(nullptr, &hint);
    return true;
}

bool CSourceDocument::CheckSourceKeywords(const std::wstring& text)
{
    bool xmlProject = true;
    if (CMainFrame* frame = Frame())
        if (CPrjManager* manager = frame->GetPrjManager())
            xmlProject = manager->GetWorkspace().IsPlcPrjFilePrj();
    const SourceCheckResult check = ::CheckSourceKeywords(text, GetSourceLanguage(), xmlProject);
    if (check.result == SourceCheck::Ok)
        return true;
    const std::wstring message = SourceCheckMessage(check);
    if (MessageHook())
        MessageHook()(message);
    else if (CMainFrame* frame = Frame())
        frame->AskBox(message, qe::shell::kMbOk | qe::shell::kMbIconError);
    return false;
}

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
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1, reinterpret_cast<qe::LPARAM>(program));
    return true;
}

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
    m_triggerColor = FromBGR(settings.m_triggerColor);
    m_breakpointColor = FromBGR(settings.m_breakpointColor);
}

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
    SetName(st ? "stView" : "ilView");
    SourceView().ApplyEditorColors();
    Bind(wxEVT_KEY_DOWN, &CSourceEditWnd::OnKey, this);
    Bind(wxEVT_MOTION, &CSourceEditWnd::OnMouseMove, this);
    Bind(wxEVT_CONTEXT_MENU, &CSourceEditWnd::OnTextContextMenu, this);
    m_tip.Create(this, [this](int lParam) { return OnDataTip(lParam); });
}

std::intptr_t CSourceEditWnd::OnFrameMessage(unsigned message, std::uintptr_t, std::intptr_t lParam)
{
    if (message != WM_APP_GETTRIGGERPOS)
        return 0;
    // The view answers only while the user works in it (the frame's command came from this editor).
    const wxWindow* focus = wxWindow::FindFocus();
    while (focus && focus != this)
        focus = focus->GetParent();
    auto* record = reinterpret_cast<DEBUGPOSREC*>(lParam);
    return focus && record && FillDebugPosition(*record) ? 1 : 0;
}

bool CSourceEditWnd::FillDebugPosition(DEBUGPOSREC& record)
{
    CPlcObject* object = m_doc ? m_doc->GetPLCObject() : nullptr;
    if (!object) {
        ProgramError("SourceView", 443);
        return false;
    }
    const std::wstring path = object->GetFullObjPath();
    std::fill(std::begin(record.pouPath), std::end(record.pouPath), L'\0');
    path.copy(record.pouPath, std::size(record.pouPath) - 1);
    const int line = View().GetCursorPos().y + 1;
    if (SourceView().IsST()) {
        // Structured text is placed by the line's pragma reference, as its code is.
        const std::wstring reference = CPPlcPragma::MkPragmaLineRef(line);
        std::fill(std::begin(record.position), std::end(record.position), L'\0');
        reference.copy(record.position, std::size(record.position) - 1);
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

void CSourceEditWnd::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_CONTROL && (key == 'E' || key == 'G')) {
        if (key == 'E')
            DoCommand(ID_EDIT_DELETE_LINE);
        else
            ProcessWindowEvent(*new wxCommandEvent(wxEVT_MENU, ID_EDIT_GOTOLINE));
        return;
    }
    event.Skip();
}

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
    menu->Append(ID_ADD_TO_DEBUG_WINDOW, "Add to &Debug Window");
    return menu;
}

void CSourceEditWnd::OnTextContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(CreateTextPopup());
    menu->SetTitle("");
    m_tip.Hide();
    // The commands go to the view (through the frame's routing) like the Edit menu's.
    PopupMenu(menu.get());
}

void CSourceEditWnd::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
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
    const qe::CPoint left = view.TextToClient(CTextPosition(start, at.y));
    const qe::CPoint right = view.TextToClient(CTextPosition(end, at.y));
    const wxRect hot(ClientToScreen(wxPoint(left.x, left.y)),
                     wxSize(std::max(right.x - left.x, 1), view.GetLineHeight()));
    m_tip.SetText("", hot, wxGetMousePosition());
}

long CSourceEditWnd::OnDataTip(int lParam)
{
    if (lParam == 0 || m_tipWord.empty())
        return lParam == 0 ? 1 : 0;
    CPrjManager* manager = PrjManager();
    if (!manager || !m_doc)
        return 0;
    if (!manager->GetLiveDebugState()) {
        CPlcObject* found = manager->FindObj(m_tipWord.c_str(), nullptr, m_doc->GetPLCObject(), 0xFFEFFEFF, false);
        const std::wstring info = found ? found->GetTooltipInfo() : std::wstring();
        if (info.empty())
            return 0;
        m_tip.SetTipText(info);
        return 1;
    }
    // Live values come with the watch windows.
    return 0;
}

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

wxBEGIN_EVENT_TABLE(CSourceView, CTextFileView) EVT_MENU(ID_EDIT_GOTOLINE, CSourceView::OnGotoLine)
    EVT_UPDATE_UI(ID_EDIT_GOTOLINE, CSourceView::OnUpdateGotoLine) EVT_MENU(ID_QUICK_WATCH, CSourceView::OnWatchCommand)
        EVT_MENU(ID_ADD_TO_DEBUG_WINDOW, CSourceView::OnWatchCommand)
            EVT_UPDATE_UI(ID_QUICK_WATCH, CSourceView::OnUpdateWatchCommand)
                EVT_UPDATE_UI(ID_ADD_TO_DEBUG_WINDOW, CSourceView::OnUpdateWatchCommand) wxEND_EVENT_TABLE()

                    wxWindow* CSourceView::CreateViewFrame(wxDocument* document)
{
    // A POU editor's child: it lends the POU's local variables to the main frame's pane while active.
    if (wxWindow* child = MakeEditorChild(document, this))
        return child;
    return CTextFileView::CreateViewFrame(document);
}

CCrystalTextBuffer* CSourceView::DocumentBuffer(wxDocument* document)
{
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
    if (IsST())
        if (CMainFrame* frame = Frame())
            if (CPrjManager* manager = frame->GetPrjManager())
                static_cast<CSTLanguage*>(window->SourceView().Language())
                    ->SetWaitExtension(manager->GetWorkspace().GetCompilerOptions().IsEnableWaitExtension());
    doc->UpdateTitle();
    doc->Buffer().SetReadOnly(doc->IsReadOnly());
    Activate(true);
    // The tree that opened the document takes the focus back when its double click or Return is over: the
    // editor takes it once that is done.
    wxWeakRef<wxWindow> target(window);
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
    Activate(false);
    return true;
}

void CSourceView::OnUpdate(wxView* sender, wxObject* hint)
{
    CSourceEditWnd* window = SourceWindow();
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    if (!window || !docHint) {
        if (window)
            window->Refresh(false);
        return;
    }
    CSourceMarks& marks = window->SourceView().Marks();
    const auto line = [&] { return docHint->data ? *static_cast<int*>(docHint->data) : 0; };
    switch (docHint->hint) {
    case kHintDocLoaded:
        break;
    case kHintTrigger:
        marks.SetDebugMark(line() - 1, 1);
        break;
    case kHintClearDebugMarks:
        marks.ClearAllDebugMarks();
        break;
    case kHintTriggerRef: {
        const int number = docHint->data ? LineOfTriggerHint(*static_cast<std::wstring*>(docHint->data)) : -1;
        if (number < 0 || !IsST())
            ProgramError("STView", 324);
        else
            marks.SetDebugMark(number - 1, 1);
        break;
    }
    case kHintWhichView:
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
    wxTextEntryDialog dialog(window, "&Line number:", "Go to line",
                             wxString::Format("%d", window->View().GetCursorPos().y + 1));
    dialog.SetName("gotoLine");
    if (dialog.ShowModal() != wxID_OK)
        return;
    long number = 0;
    if (dialog.GetValue().Trim().Trim(false).ToLong(&number))
        window->GoToLine(int(number));
    window->SetFocus();
}

void CSourceView::OnUpdateGotoLine(wxUpdateUIEvent& event)
{
    event.Enable(SourceWindow() != nullptr);
}

void CSourceView::OnWatchCommand(wxCommandEvent&)
{
    // Watch items need the watch windows and a connection (the debug windows).
}

void CSourceView::OnUpdateWatchCommand(wxUpdateUIEvent& event)
{
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    event.Enable(manager && manager->IsOpen() && manager->GetLiveDebugState());
}

void RegisterSourceEditors()
{
    SetEditorClasses("CILDocument", CLASSINFO(CILDocument), CLASSINFO(CILView));
    SetEditorClasses("CSTDocument", CLASSINFO(CSTDocument), CLASSINFO(CSTView));
}
