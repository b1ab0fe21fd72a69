/*
 * Shows code completion as a popup list with a tip beside it, and provides a text field that uses
 * it. The field passes keys to the list first; the list returns true for a key it has used up, and
 * otherwise the field handles it. Rows, selection and typed word belong to the model, and the list
 * box mirrors them, so changes go to the model first and are then copied to the box. An accepted
 * entry returns to the field through the host interface, once the list is closed.
 */
#include "text/gui/CompletionList.h"

#include "text/model/IconListItems.h"

#include <algorithm>
#include <cwctype>

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "QeTranslator/PlcObject.h"

namespace {

// The twelve completion icons, drawn as small shapes: a grey dot for any object, a purple diamond for an
// operator, a green "f" box for a function, a brown hexagon for a macro, variables as blue, teal, red, orange
// and slate tags by class (a padlock bar for a constant, a bar under a result), an indigo cube for a method.
wxBitmap CompletionIcon(int index)
{
    static const char* const shapes[12] = {
        "<circle cx='8' cy='8' r='4.5' fill='#8a8a8a'/>",
        "<path d='M8 1.5 14.5 8 8 14.5 1.5 8Z' fill='#8e44ad'/>",
        "<rect x='2' y='2' width='12' height='12' rx='2' fill='#2e7d32'/><path d='M9.5 4.5h-2a1 1 0 0 0-1 1v7M5 8h4' "
        "stroke='white' stroke-width='1.6' fill='none'/>",
        "<path d='M8 1.5 14 5v6l-6 3.5L2 11V5Z' fill='#6d4c41'/>",
        "<path d='M2 4h8l4 4-4 4H2Z' fill='#1565c0'/>",
        "<path d='M2 4h8l4 4-4 4H2Z' fill='#00838f'/><path d='M4 8h5' stroke='white' stroke-width='1.6'/>",
        "<path d='M2 4h8l4 4-4 4H2Z' fill='#c62828'/><path d='M5 6l3 2-3 2' stroke='white' stroke-width='1.4' "
        "fill='none'/>",
        "<path d='M2 4h8l4 4-4 4H2Z' fill='#ef6c00'/><path d='M4 8h6' stroke='white' stroke-width='1.4'/>",
        "<path d='M2 4h8l4 4-4 4H2Z' fill='#455a64'/><circle cx='7' cy='8' r='1.6' fill='white'/>",
        "<rect x='3' y='7' width='10' height='7' rx='1' fill='#5d4037'/><path d='M5 7V5a3 3 0 0 1 6 0v2' "
        "stroke='#5d4037' stroke-width='1.6' fill='none'/>",
        "<path d='M2 3h8l4 4-4 4H2Z' fill='#ad1457'/><rect x='2' y='12.5' width='12' height='2' fill='#ad1457'/>",
        "<path d='M8 1.5 14 4.5v7L8 14.5 2 11.5v-7Z' fill='#283593'/><path d='M2 4.5 8 7.5l6-3M8 7.5v7' "
        "stroke='white' stroke-width='1' fill='none'/>",
    };
    // An index outside 0 to 11 is drawn as the first or last shape instead of reading past the
    // array.
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>") +
                            shapes[std::clamp(index, 0, 11)] + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16)).GetBitmap(wxSize(16, 16));
}

} // namespace

// ---- CToolTip2

CToolTip2::CToolTip2(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE)
{
    SetName("completionTip");
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    Hide();
    Bind(wxEVT_PAINT, &CToolTip2::OnPaint, this);
}

// The runs of normal and bold text stand side by side on one line, so widths add up and the
// tallest run sets the height. The margins match OnPaint, which starts at x 4 and y 2: runs of 30
// and 20 pixels, 13 high, give 58 x 17.
wxSize CToolTip2::Measure()
{
    wxClientDC dc(this);
    int width = 0, height = 0;
    for (const auto& [text, bold] : SplitTipMarkup(m_text)) {
        wxFont font = GetFont();
        if (bold)
            font.MakeBold();
        dc.SetFont(font);
        const wxSize extent = dc.GetTextExtent(text);
        width += extent.x;
        height = std::max(height, extent.y);
    }
    return {width + 8, height + 4};
}

// The position is in the parent's client coordinates. The text must be stored before Measure runs,
// because Measure reads the member; an empty text hides the window.
void CToolTip2::DisplayAt(const std::wstring& text, wxPoint at)
{
    m_text = text;
    if (text.empty()) {
        Hide();
        return;
    }
    SetSize(wxRect(at, Measure()));
    Show();
    Raise();
    Refresh();
}

void CToolTip2::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetTextForeground(GetForegroundColour());
    int x = 4;
    // Splitting and fonts must stay the same as in Measure, or the text no longer fits the window.
    // The font is copied afresh for each run so that bold does not carry over to the next.
    for (const auto& [text, bold] : SplitTipMarkup(m_text)) {
        wxFont font = GetFont();
        if (bold)
            font.MakeBold();
        dc.SetFont(font);
        dc.DrawText(text, x, 2);
        x += dc.GetTextExtent(text).x;
    }
}

// ---- CAutoCompleteList

CAutoCompleteList::CAutoCompleteList(wxWindow* parent, CAutoCompleteInterface& host, CPrjManager* manager)
    : CIconListBox(parent, wxID_ANY, wxPoint(0, 0), wxSize(10, 10), wxBORDER_SIMPLE | wxVSCROLL | wxHSCROLL),
      m_host(host), m_model(manager), m_tip(new CToolTip2(parent))
{
    SetName("AutoCompleteList");
    m_font = wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE));
    SetFont(m_font);
    wxClientDC dc(this);
    dc.SetFont(m_font);
    const wxSize a = dc.GetTextExtent("A");
    m_charWidth = a.x;
    // A row is at least as high as the 16 pixel icon, plus 2 pixels of space. ShowItemTip relies
    // on all rows having this one height.
    m_rowHeight = std::max(a.y, 16) + 2;
    std::vector<wxBitmapBundle> icons;
    for (int i = 0; i < 12; ++i)
        icons.emplace_back(CompletionIcon(i));
    SetImages(std::move(icons));
    Hide();
    Bind(wxEVT_LISTBOX, &CAutoCompleteList::OnSelect, this);
    Bind(wxEVT_LISTBOX_DCLICK, &CAutoCompleteList::OnDoubleClick, this);
}

// The tip is not deleted here: it is a child window of the list's parent, and wxWidgets destroys
// child windows together with their parent.
CAutoCompleteList::~CAutoCompleteList() = default;

wxCoord CAutoCompleteList::OnMeasureItem(size_t) const
{
    return m_rowHeight;
}

std::wstring CAutoCompleteList::ItemText(size_t n) const
{
    // The cast is needed because Rows() cannot be called on a const model from this const method.
    const auto& rows = const_cast<CAutoCompleteList*>(this)->m_model.Rows();
    return n < rows.size() ? rows[n].name : std::wstring();
}

std::uint32_t CAutoCompleteList::ItemData(size_t n) const
{
    const auto& rows = const_cast<CAutoCompleteList*>(this)->m_model.Rows();
    return iconlist::PackItemData(n < rows.size() ? int(rows[n].icon) : iconlist::kNoImage, 0);
}

void CAutoCompleteList::SyncSelection()
{
    const int selection = m_model.Selection();
    SetSelection(selection);
    // Scrolling has to come before ShowItemTip, which works out the tip's height from the first
    // visible row. A selection below 0 means no row, so there is nothing to scroll to.
    if (selection >= 0)
        ScrollToRow(std::size_t(selection));
    ShowItemTip();
    Refresh();
}

void CAutoCompleteList::ShowItemTip()
{
    m_tip->Hide();
    const std::wstring tip = m_model.SelectedTip();
    if (tip.empty())
        return;
    // The row is counted from the top of the visible part: with row 7 selected, row 5 on top and
    // rows 18 pixels high, the tip stands 2 * 18 + 2 = 38 pixels below the list's top edge.
    const int row = m_model.Selection() - int(GetVisibleRowsBegin());
    m_tip->DisplayAt(tip, wxPoint(m_rect.GetRight() + 5, m_rect.y + row * m_rowHeight + 2));
}

void CAutoCompleteList::OpenList(const std::wstring& expression, const std::wstring& word, int kind, int paramIndex,
                                 wxPoint at)
{
    m_tip->Hide();
    const int result = m_model.Open(m_host, expression, word, kind, paramIndex);
    const wxSize parent = GetParent()->GetClientSize();
    // A result of -1 shows a call tip alone. The list itself is not shown, so HandleKey and
    // HandleChar leave the keys to the edit field.
    if (result == -1) {
        const CompletionPlacement place =
            PlaceCompletionList(at.x, at.y, 0, 0, m_charWidth, m_rowHeight, parent.x, parent.y);
        m_tip->DisplayAt(m_model.CallTip(), wxPoint(at.x, place.tipY));
        return;
    }
    if (result == 0) {
        CloseList(false);
        return;
    }
    // A single match for a symbol is inserted at once without showing the list. For the other
    // kinds a single row is still offered.
    if (result == 1 && kind == kComplSymbols) {
        CloseList(true);
        return;
    }
    SetItemCount(m_model.Rows().size());
    const CompletionPlacement place = PlaceCompletionList(at.x, at.y, m_model.LongestName(), result, m_charWidth,
                                                          m_rowHeight, parent.x, parent.y);
    // The icon column and the borders come on top of the names' width.
    m_rect = wxRect(place.x, place.y, place.width + 24, place.height + 4);
    SetSize(m_rect);
    Show();
    Raise();
    SyncSelection();
}

// Text and typed length are fetched while the model is still open. The host is called last, when
// list and tip are already hidden; an empty text inserts nothing.
void CAutoCompleteList::CloseList(bool insert)
{
    const std::wstring text = insert ? m_model.InsertText() : std::wstring();
    const int typed = int(m_model.TypedWord().size());
    m_model.Close();
    m_tip->Hide();
    Hide();
    SetItemCount(0);
    if (!text.empty())
        m_host.InsertCompletion(text, typed);
}

bool CAutoCompleteList::HandleChar(wchar_t c)
{
    if (!IsShown())
        return false;
    switch (m_model.OnChar(c)) {
    case CCompletionList::KeyAction::Swallow:
        return true;
    case CCompletionList::KeyAction::CloseNoInsert:
        CloseList(false);
        return true;
    case CCompletionList::KeyAction::CloseInsert:
        CloseList(true);
        return true;
    // The completion goes in first, and returning false then lets the typed character follow
    // behind it.
    case CCompletionList::KeyAction::CloseInsertForward:
        CloseList(true);
        return false;
    case CCompletionList::KeyAction::Forward:
        SyncSelection();
        // The list has the host delete the character and reports the backspace as used up, since
        // passing it on as well would delete a second one.
        if (c == 8) {
            m_host.DeleteCharBefore();
            return true;
        }
        return false;
    }
    return false;
}

bool CAutoCompleteList::HandleKey(int keyCode)
{
    if (!IsShown())
        return false;
    const int count = int(m_model.Rows().size());
    int selection = m_model.Selection();
    switch (keyCode) {
    // Moves stop at the ends and do not wrap round: from row 3 of 10, Page Down gives min(9, 12) =
    // 9.
    case WXK_DOWN: selection = std::min(count - 1, selection + 1); break;
    case WXK_UP: selection = std::max(0, selection - 1); break;
    case WXK_PAGEDOWN: selection = std::min(count - 1, selection + 9); break;
    case WXK_PAGEUP: selection = std::max(0, selection - 9); break;
    case WXK_HOME: selection = 0; break;
    case WXK_END: selection = count - 1; break;
    case WXK_ESCAPE: CloseList(false); return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_TAB: CloseList(true); return true;
    default: return false;
    }
    m_model.Select(selection);
    SyncSelection();
    return true;
}

void CAutoCompleteList::OnSelect(wxCommandEvent&)
{
    // The box already shows the clicked row, so just the model and the tip have to follow.
    m_model.Select(GetSelection());
    ShowItemTip();
    GetParent()->SetFocus();
}

void CAutoCompleteList::OnDoubleClick(wxCommandEvent&)
{
    m_model.Select(GetSelection());
    CloseList(true);
}

// ---- CAutoCompleteEdit

CAutoCompleteEdit::CAutoCompleteEdit(wxWindow* parent, wxWindowID id, const wxString& value, CPrjManager* manager,
                                     const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, wxDefaultPosition, size, style), m_manager(manager)
{
    triggerMask = 11;
    Bind(wxEVT_CHAR, &CAutoCompleteEdit::OnChar, this);
    Bind(wxEVT_KEY_DOWN, &CAutoCompleteEdit::OnKeyDown, this);
}

void CAutoCompleteEdit::OnKeyDown(wxKeyEvent& event)
{
    // An event that is not skipped ends here: wxWidgets then sends no character event for it, so a
    // key used by the list does not reach the text.
    if (m_list && m_list->HandleKey(event.GetKeyCode()))
        return;
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_CONTROL) {
        ShowCompletion(kComplSymbols);
        return;
    }
    event.Skip();
}

void CAutoCompleteEdit::OnChar(wxKeyEvent& event)
{
    const int c = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : event.GetKeyCode();
    if (m_list && m_list->IsOpen() && !event.ControlDown()) {
        if (m_list->HandleChar(wchar_t(c == WXK_BACK ? 8 : c)))
            return;
    }
    // Ctrl together with Alt does not count as Ctrl, because AltGr reports both on Windows and is
    // needed to type ordinary characters.
    const int kind = GetCompletionTrigger(c, event.ControlDown() && !event.AltDown(), event.ShiftDown());
    if (kind == kComplSymbols) {
        ShowCompletion(kind);
        return;
    }
    if (kind == kComplMembers || kind == kComplEnum) {
        // The character is written before the list opens, because ShowCompletion reads the context
        // from the control's text. The event is not skipped, or the character would appear twice.
        WriteText(wxString(wchar_t(c)));
        ShowCompletion(kind);
        return;
    }
    event.Skip();
}

void CAutoCompleteEdit::ShowCompletion(int kind)
{
    if (!m_list) {
        // The list is created on first use as a sibling of the field, so it can reach beyond the
        // field's own edges. allowedKinds is copied at this moment and therefore has to be set
        // before the first completion.
        m_list = new CAutoCompleteList(GetParent(), *this, m_manager);
        m_list->Model().allowedKinds = allowedKinds;
    } else if (m_list->IsOpen())
        return;
    const std::wstring text = GetValue().ToStdWstring();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    int start = int(from), end = int(from);
    if (kind == kComplSymbols) {
        // The word is taken on both sides of the cursor, and the caret moves to its end because
        // InsertCompletion replaces what stands before the caret. In "a + mot1" with the cursor at
        // 5, end runs to 8; with a start of 4 the word is "mot1".
        while (end < int(text.size()) && (std::iswalnum(text[std::size_t(end)]) || text[std::size_t(end)] == L'_'))
            ++end;
        start = CompletionWordStart(text, start);
        SetInsertionPoint(end);
    }
    const std::wstring word = kind == kComplSymbols ? text.substr(std::size_t(start), std::size_t(end - start)) : L"";
    std::wstring expression;
    int index = 0;
    if (!ExtractCompletionContext(text, start, kind, expression, index))
        return;
    if (!contextPrefix.empty())
        expression = contextPrefix + expression;
    wxPoint at = PositionToCoords(end);
    // The list is placed in the parent's coordinates, so the field's position is converted by way
    // of the screen and then lowered to stand under the text line.
    at = GetParent()->ScreenToClient(ClientToScreen(at));
    at.y += GetCharHeight() + 5;
    m_list->OpenList(expression, word, kind, index, at);
}

void CAutoCompleteEdit::InsertCompletion(const std::wstring& text, int typedLength)
{
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // The typed part before the caret is replaced: in "x := ab" with the caret at 7 and 2 typed
    // characters, "abc" replaces 5 to 7 and the caret ends at 8. The lower bound keeps the start
    // from going below 0.
    const long start = std::max(0L, to - typedLength);
    Replace(start, to, text);
    SetInsertionPoint(start + long(text.size()));
    SetFocus();
}

void CAutoCompleteEdit::DeleteCharBefore()
{
    const long at = GetInsertionPoint();
    if (at > 0)
        Remove(at - 1, at);
}

