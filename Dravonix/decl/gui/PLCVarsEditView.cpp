/*
 * Shows a variables document's declaration text in an edit window and ties that window to the
 * application around it. The constructor attaches the document's text buffer, and m_data stays the
 * link to the font, the POU and the owner until ReleaseData cuts it. Jumps to a line or offset set
 * caret, anchor and selection together and then repaint. Events are handled here, passed to the
 * document's owner, or handed to the tab view through callbacks that may be empty.
 */
#include "Dravonix/decl/gui/PLCVarsEditView.h"

#include <algorithm>
#include <cwchar>

#include <wx/menu.h>

#include "Dravonix/decl/core/DeclTextLogic.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"
#include "text/core/SourceLanguages.h"
#include "text/core/TextCommands.h"

namespace {
// The edit view with the declaration language as its colouriser.
class CDeclEditView : public CWxEditView {
public:
    explicit CDeclEditView(CEditViewWnd& window) : CWxEditView(window)
    {
        auto language = std::make_unique<CIECVarLanguage>();
        // The owner view is set before the move, since the pointer is empty afterwards.
        language->SetOwnerView(this);
        SetLanguage(std::move(language));
    }
};

// A menu event with this id and Ctrl+S in OnCharHook meet in the same case of OnMenuCommand.
constexpr int kSaveCommand = 57603;
} // namespace

CPLCVarsEditView::CPLCVarsEditView(wxWindow* parent, wxWindowID id, CPLCVarsDocument* data)
    : CEditViewWnd(parent, id, wxDefaultPosition, wxDefaultSize,
                   [](CEditViewWnd& window) { return std::make_unique<CDeclEditView>(window); }),
      m_data(data)
{
    SetName("declarationText");
    ApplyEditorColours();
    if (m_data) {
        AttachBuffer(&m_data->GetTextBuffer());
        ApplyTextFont();
    }
    // Bound after the edit window's own handlers, so these run first.
    Bind(wxEVT_MOUSEWHEEL, &CPLCVarsEditView::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CPLCVarsEditView::OnButtonDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CPLCVarsEditView::OnButtonDown, this);
    Bind(wxEVT_KILL_FOCUS, &CPLCVarsEditView::OnKillFocus, this);
    Bind(wxEVT_CHAR_HOOK, &CPLCVarsEditView::OnCharHook, this);
    Bind(wxEVT_MENU, &CPLCVarsEditView::OnMenuCommand, this);
    Bind(wxEVT_CONTEXT_MENU, &CPLCVarsEditView::OnTextContextMenu, this);
}

// The buffer belongs to the document and is only borrowed, so it is detached before the base
// window is torn down.
CPLCVarsEditView::~CPLCVarsEditView()
{
    AttachBuffer(nullptr);
}

void CPLCVarsEditView::ApplyEditorColours()
{
    CGraphicSettings settings;
    // These values are set before Load, so that what Load reads from the profile can replace them.
    settings.m_fontDim = 80;
    settings.m_fontName = L"Arial";
    settings.m_gridWidth = 200;
    settings.Load(qe::Profile::Application());
    CWxEditView& view = View();
    auto set = [&view](std::uint32_t bgr, int index) { view.SetColor(qe::COLORREF(bgr), index); };
    set(settings.m_srcBkgColor, COLORINDEX_BKGND);
    set(settings.m_srcBkgColor, COLORINDEX_WHITESPACE);
    set(settings.m_srcTextColor, COLORINDEX_NORMALTEXT);
    set(settings.m_srcSelTextBkgColor, COLORINDEX_SELBKGND);
    set(settings.m_srcSmartSelBkgColor, COLORINDEX_SMARTHIGHLIGHT);
    set(settings.m_srcSelTextColor, COLORINDEX_SELTEXT);
    set(settings.m_srcLineNumberColor, COLORINDEX_LINENUMBERS);
    set(settings.m_srcCommentColor, srclang::kComment);
    set(settings.m_srcNumberColor, srclang::kNumber);
    set(settings.m_srcSmartSelTextColor, srclang::kHighlight);
    set(settings.m_srcSmartSelTextBkgColor, srclang::kBgHighlight);
    set(settings.m_srcLineNumberBkgColor, COLORINDEX_MARGINBKGND);
    // The keyword colour also stands for every index without a colour of its own.
    for (int index : {srclang::kKeyword, 12, 14, 15, 16, 17, 18, 19})
        set(settings.m_srcKeywordColor, index);
}

void CPLCVarsEditView::ApplyTextFont()
{
    if (!m_data)
        return;
    m_data->CreateTextFont();
    const CPLCVarsDocument::TextFont& font = m_data->GetTextFont();
    // Example: 100 tenths give 100 * 96 / 720 = 13 in whole numbers, so the height becomes -13.
    // Small sizes are held at 6: 40 tenths would give 5.
    qe::LOGFONT log;
    // Tenths of a point at 96 dots per inch, as a character height.
    log.lfHeight = -std::max(6, font.tenthsOfPoint * 96 / 720);
    std::wcsncpy(log.lfFaceName, font.face.c_str(), std::size(log.lfFaceName) - 1);
    View().SetTextFont(log);
    Refresh();
}

// Lines count from 0. A line outside the text is ignored, whereas SelectLine takes a negative line
// as the first one.
void CPLCVarsEditView::GoToLine(int line)
{
    CWxEditView& view = View();
    if (line < 0 || line >= view.GetLineCount())
        return;
    const CTextPosition at{0, line};
    view.SetSelection(at, at);
    view.SetAnchor(at);
    view.SetCursorPos(at);
    view.EnsureVisible(at);
    Refresh();
}

void CPLCVarsEditView::SelectLine(int line)
{
    CWxEditView& view = View();
    line = std::max(line, 0);
    if (line >= view.GetLineCount())
        return;
    const CTextPosition start{0, line};
    const CTextPosition end{view.GetLineLength(line), line};
    view.SetAnchor(start);
    // Caret and visible spot are the line's start, so a long line is not scrolled sideways to its
    // end.
    view.SetCursorPos(start);
    view.SetSelection(start, end);
    view.EnsureVisible(start);
    Refresh();
}

void CPLCVarsEditView::GoToTextOffset(int offset)
{
    CWxEditView& view = View();
    const int line =
        decltext::LineOfOffset(view.GetLineCount(), [&view](int l) { return view.GetLineLength(l); }, offset);
    // A negative result means that no line was found for the offset; the selection then stays as
    // it was.
    if (line >= 0)
        SelectLine(line);
}

// The results are cleared first, so a false return leaves no old values behind. The expression
// stays empty here, and the scope is null when the data has no POU.
bool CPLCVarsEditView::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    name.clear();
    scope = nullptr;
    expression.clear();
    if (!m_data) {
        QE_PROGRAM_ERROR();
        return false;
    }
    const CTextPosition caret = View().GetCursorPos();
    if (caret.y < 0 || caret.y >= View().GetLineCount())
        return false;
    if (!decltext::SymbolPathAt(View().GetLineText(caret.y), caret.x, name))
        return false;
    scope = m_data->GetPOU();
    return true;
}

void CPLCVarsEditView::OnWheel(wxMouseEvent& event)
{
    // The desktop's wheel step; 3 lines when it cannot be read.
    m_linesPerNotch = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
    CWxEditView& view = View();
    const int top = decltext::WheelTopLine(view.GetTopLine(), m_linesPerNotch, event.GetWheelRotation(),
                                           view.GetLineCount());
    // The event is not skipped, so the edit window's own wheel handler does not scroll a second
    // time.
    if (top != view.GetTopLine())
        view.ScrollToLine(top);
}

// Both buttons take the focus, but only the left one reports the POU as active. The skipped event
// lets the edit window go on to place the caret.
void CPLCVarsEditView::OnButtonDown(wxMouseEvent& event)
{
    if (event.LeftDown() && m_data && m_data->GetPOU() && m_data->GetOwner())
        m_data->GetOwner()->OnVarsActivePOU(m_data->GetPOU()->GetFullPOUName());
    if (FindFocus() != this)
        SetFocus();
    event.Skip();
}

// A text that is no longer shown on screen does not call the hook, so hiding the tab is not taken
// for the user leaving the text. wxWidgets needs focus events skipped to do its own work.
void CPLCVarsEditView::OnKillFocus(wxFocusEvent& event)
{
    if (!m_data)
        QE_PROGRAM_ERROR();
    else if (onFocusLost && IsShownOnScreen())
        onFocusLost();
    event.Skip();
}

// The char hook comes before normal key handling; leaving Ctrl+S unskipped keeps it from reaching
// the text as a key.
void CPLCVarsEditView::OnCharHook(wxKeyEvent& event)
{
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'S') {
        wxCommandEvent save(wxEVT_MENU, kSaveCommand);
        OnMenuCommand(save);
        return;
    }
    event.Skip();
}

void CPLCVarsEditView::OnMenuCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kSaveCommand:
        // The owner's save question, not a silent save.
        if (m_data && m_data->GetOwner())
            m_data->GetOwner()->AskSaveModified();
        return;
    case ID_VARIABLES_CREATEMULTIPLE:
    case ID_VARIABLES_INSERT:
        // The command counts as handled even without a callback, so it does not travel on to the
        // parent.
        if (onCommand)
            onCommand(event);
        return;
    default:
        // Undo, cut, copy and the like end here and go on to the edit window's own handler.
        event.Skip();
    }
}

void CPLCVarsEditView::OnTextContextMenu(wxContextMenuEvent& event)
{
    wxMenu menu;
    menu.Append(ID_EDIT_UNDO, "&Undo");
    menu.AppendSeparator();
    menu.Append(ID_EDIT_CUT, "Cu&t");
    menu.Append(ID_EDIT_COPY, "&Copy");
    menu.Append(ID_EDIT_PASTE, "&Paste");
    menu.AppendSeparator();
    menu.Append(ID_EDIT_SELECT_ALL, "Select &All");
    menu.AppendSeparator();
    menu.Append(ID_VARIABLES_CREATEMULTIPLE, "C&reate multiple variables...");
    CWxEditView& view = View();
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
        menu.Enable(id, view.IsCommandEnabled(id));
    // Without a callback the entry is enabled.
    menu.Enable(ID_VARIABLES_CREATEMULTIPLE, !isCommandEnabled || isCommandEnabled(ID_VARIABLES_CREATEMULTIPLE));
    wxPoint at = event.GetPosition();
    // A menu opened from the keyboard carries no position and appears at the window's top left
    // corner; otherwise the screen position is converted.
    at = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
    PopupMenu(&menu, at);
}
