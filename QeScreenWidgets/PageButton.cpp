/*
 * Holds what the button controls of an operator page share: binding property rows to fields,
 * moving values between those fields and the model, and drawing the button in the editor.
 * SetCodeObjData starts the cycle: its first call fetches the property table from the derived
 * class and binds it, then TakeModel copies the model into the fields and Update derives colours,
 * font, appearance and rectangle. UpdateCodeObjData goes the other way through GiveModel and
 * WriteEvents. Draw works from the rectangle, appearance and font that Update refreshes, and asks
 * the derived class for text, image and alignments.
 */
#include "QeScreenWidgets/PageButton.h"

#include <cwchar>

#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButtonBase.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// Both the editing rule for "Action par" and the clearing of it in SetPropertyValue rest on this
// test, so the two stay in step.
bool TakesParameter(int actionId)
{
    return actionId == 0 || actionId == 1;
}
} // namespace

// The selected colours start as the normal ones swapped, so a new button shows inverted when
// selected.
CPageButton::CPageButton()
    : m_borderColour(draw::kWindowTextColour), m_backColour(draw::kWindowColour),
      m_selBorderColour(draw::kWindowColour), m_selBackColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_BUTTON;
    m_width = 64;
    m_height = 32;
}

CPageButton::~CPageButton() = default;

// The derived classes call this first and then bind their own rows. "Press variable" and "Type"
// are bound here even when the joypad table, which lacks these rows, was passed in.
void CPageButton::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Background color", &m_backColour);
    Bind(L"Selection border", &m_selBorderColour);
    Bind(L"Sel. background", &m_selBackColour);
    Bind(L"Selection order", &m_selectionOrder);
    Bind(L"Visible", &m_visible);
    Bind(L"Press variable", &m_press);
    Bind(L"Selection variable", &m_selectVar);
    Bind(L"Type", &m_buttonType);
    Bind(L"Action", &m_action);
    Bind(L"Action par", &m_actionPar);
    Bind(L"Font", &m_font);
    Bind(L"OnPress", &m_onPress);
    Bind(L"OnAction", &m_onAction);
    Bind(L"OnRelease", &m_onRelease);
}

std::wstring CPageButton::GetContextHelpString()
{
    return L"PropertiesWndButton";
}

bool CPageButton::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageButton::CanEditProperty(const std::wstring& name)
{
    if (qe::EqualsNoCase(name, L"Action par")) {
        // Without a view or its action names the id cannot be found, so the parameter is not
        // editable.
        CPageCodeActionIntf* actions = m_view ? m_view->GetActionIntf() : nullptr;
        return actions && TakesParameter(actions->GetActionID(m_action.c_str()));
    }
    if (qe::EqualsNoCase(name, L"Selection text/img"))
        return m_model && CPageCodeButton::GetVersion() >= 1;
    return true;
}

bool CPageButton::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (qe::EqualsNoCase(name, L"Action") && m_view) {
        // The new value, not the stored m_action, decides here. An action of id 5, for example,
        // empties the parameter, while one of id 1 leaves it as it is.
        if (CPageCodeActionIntf* actions = m_view->GetActionIntf()) {
            if (!TakesParameter(actions->GetActionID(value.c_str())))
                m_props.SetPropertyValue(L"Action par", L"");
            m_view->UpdateProperties(this);
        }
    }
    return CPageObjSelectable::SetPropertyValue(name, value);
}

CPageObjFont* CPageButton::LookUpFont()
{
    m_fontObj = FindFont(m_font);
    return m_fontObj;
}

void CPageButton::RecalculateRect()
{
    if (m_view)
        LookUpFont();
    CPageObj::RecalculateRect();
}

bool CPageButton::IsBordElemResizable(WORD element)
{
    // A combination of handles passes as long as no bit lies outside kBoxHandles. BORDER_NONE
    // needs its own test because a value without bits would pass the mask.
    return element != BORDER_NONE && (element & ~kBoxHandles) == 0;
}

void CPageButton::LoadColor(const wchar_t* key, COLORREF& field)
{
    // The text is read as a decimal number. The row is looked up first, so a key the current table
    // lacks leaves the field unchanged instead of turning it into 0.
    if (m_props.GetProperty(0, key))
        field = COLORREF(std::wcstol(m_props.GetPropertyValue(key).c_str(), nullptr, 10));
}

void CPageButton::LoadColors()
{
    LoadColor(L"Border color", m_borderColour);
    LoadColor(L"Background color", m_backColour);
    LoadColor(L"Selection border", m_selBorderColour);
    LoadColor(L"Sel. background", m_selBackColour);
}

void CPageButton::Update()
{
    m_reloadPending = false;
    // Colours, font and appearance are refreshed only with a view; without one just the rectangle
    // is brought up to date.
    if (!m_view) {
        RecalculateRect();
        return;
    }
    LoadColors();
    LookUpFont();
    m_appearanceId = GetAppearanceFromBorderStyle();
    RecalculateRect();
}

CRect CPageButton::GetRect()
{
    // The appearance is worked out anew from the style instead of taken from m_appearanceId, so
    // the result follows a style changed since the last Update.
    return HitRect(GetAppearanceFromBorderStyle(), m_borderPoints, false);
}

void CPageButton::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    bool textTransparent = false, backTransparent = false;
    const COLORREF text = m_view->IsTransparentColor(GetTextColor(), &textTransparent);
    const COLORREF border = m_view->IsTransparentColor(m_borderColour, nullptr);
    const COLORREF back = m_view->IsTransparentColor(m_backColour, &backTransparent);
    // The clip region and colours set below belong to this saved state and end with RestoreDC.
    const int saved = dc->SaveDC();
    if (!backTransparent)
        dc->FillSolidRect(m_rect, back);
    CRect clip;
    // Appearances 1 and 2 are bevels, 1 being the raised one; every other value gets a pen border.
    // Both helpers return the inner area that image and text are clipped to.
    if (m_appearanceId == 1 || m_appearanceId == 2) {
        clip = draw::DrawBevel(dc, m_rect, back, backTransparent, m_appearanceId == 1);
    } else {
        clip = draw::DrawPenBorder(dc, m_rect, m_borderPoints, g.cx, g.cy, border);
        // A border nobody would see: a dotted outline keeps the button visible in the editor.
        if (m_borderPoints == 0 || border == back || (backTransparent && m_view->GetPageBkgndColor() == border)) {
            dc->SetBkColor(draw::kWhite);
            dc->DrawFocusRect(m_rect);
        }
    }
    dc->IntersectClipRect(clip);
    const int l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
    bool bitmapDrawn = false;
    if (CPageObjBitmap* bitmap = m_view->GetBitmap(GetImage().c_str())) {
        const auto [W, H] = bitmap->GetBmpDim();
        // The rectangle's right and bottom edges count as part of the button here, hence the + 1.
        const int w = r - l + 1, h = b - t + 1;
        int x = l;
        if (W < w) {
            const std::wstring align = GetImageAlignment();
            // Anything other than "Right" or "Left" is centred. With l = 10, w = 64, W = 16 and a
            // cell width of 1, "Right" gives x = 58 and the centre gives x = 34.
            x = align == L"Right" ? l + w - W * g.cx : align == L"Left" ? l : l + (w - W * g.cx) / 2;
        }
        const int y = H < h ? t + (h - H * g.cy) / 2 : t;
        draw::DrawBitmapCells(dc, bitmap->GetMatrix(), x, y, w, h, g.cx, g.cy, bitmap->GetTranspCol());
        bitmapDrawn = true;
    }
    if (PrintText(bitmapDrawn)) {
        // The text may be the key of a string resource; when the lookup finds nothing, the text
        // itself is shown.
        std::wstring shown = m_view->SearchResString(GetText().c_str());
        if (shown.empty())
            shown = GetText();
        const int cellHeight = m_fontObj ? m_fontObj->GetCharDim().second * g.cy : 0;
        // Text is left out when the button is too low for one character cell. With t = 0, b = 31
        // and a cell height of 16 it fits, and y becomes 7.
        if (!shown.empty() && m_fontObj && !textTransparent && !IsTransparent() && b - t >= cellHeight) {
            const int y = t + ((b - t) - cellHeight) / 2;
            draw::DrawTextCells(dc, m_fontObj, shown, GetTextAlignment(), l, r, y, g.cx, g.cy, back, text, true);
        }
    }
    // This has to come before the selection marks, which would otherwise be cut off at the inner
    // clip area.
    dc->RestoreDC(saved);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, true);
}

// The static_cast relies on the caller: SetCodeObjData checks the model's class and kind before
// calling. Derived classes call this first and then add their own fields.
void CPageButton::TakeModel(const CPageCodeObj& model)
{
    const auto& button = static_cast<const CPageCodeButton&>(model);
    TakeGeometry(button, TakeName::WhenUnnamed);
    m_borderPoints = button.m_borderWidth;
    m_borderColour = button.m_borderColour;
    m_backColour = button.m_colour;
    m_selBorderColour = button.m_selBorderColour;
    m_selBackColour = button.m_selColour;
    m_visible = button.m_visible;
    m_press = button.m_press;
    m_selectVar = button.m_select;
    m_buttonType = button.m_type;
    m_font = button.m_font;
    m_style = button.m_style;
    m_selectionOrder = button.m_tabOrder;
    // The model is const, but the action it points to is not: its interface is filled in here so
    // that GetActionString has the target's action names to work with.
    if (button.m_action && !button.m_action->m_actionIntf && m_view)
        button.m_action->m_actionIntf = m_view->GetActionIntf();
    m_action = button.m_action ? button.m_action->GetActionString() : std::wstring();
    m_actionPar = button.m_action ? button.m_action->m_text : std::wstring();
    // The property called "OnAction" is kept in the model under the event name "OnClick".
    m_onAction = button.GetEventCode(L"OnClick");
    m_onPress = button.GetEventCode(L"OnPress");
    m_onRelease = button.GetEventCode(L"OnRelease");
}

void CPageButton::GiveModel(CPageCodeObj& model)
{
    auto& button = static_cast<CPageCodeButton&>(model);
    GiveGeometry(button);
    button.m_borderWidth = m_borderPoints;
    button.m_borderColour = m_borderColour;
    button.m_colour = m_backColour;
    button.m_selBorderColour = m_selBorderColour;
    button.m_selColour = m_selBackColour;
    button.m_visible = m_visible;
    button.m_press = m_press;
    button.m_select = m_selectVar;
    button.m_type = m_buttonType;
    button.m_font = m_font;
    button.m_style = m_style;
    button.m_tabOrder = m_selectionOrder;
    // Without the target's action names the action can be neither named nor resolved: the model keeps its own.
    CPageCodeActionIntf* actions = m_view ? m_view->GetActionIntf() : nullptr;
    if (!actions)
        return;
    // An empty name means no action. The pointer is cleared after the delete because TakeModel and
    // the next GiveModel test it.
    if (m_action.empty()) {
        delete button.m_action;
        button.m_action = nullptr;
        return;
    }
    // An existing action object is reused and only three of its members are overwritten; a new one
    // also needs its owner set.
    if (!button.m_action) {
        button.m_action = new CPageCodeAction;
        button.m_action->m_owner = &button;
    }
    button.m_action->m_actionIntf = actions;
    button.m_action->m_actionId = actions->GetActionID(m_action.c_str());
    button.m_action->m_text = m_actionPar;
}

void CPageButton::SetCodeObjData(CPageCodeObj* model)
{
    // The table and bindings are made once and kept for later models. This cannot happen in the
    // constructor, where GetProperties is still pure virtual and the joypad question needs m_view.
    if (!m_propsInitialized) {
        long count = 0;
        const OBJ_PROP* rows = GetProperties(count);
        Initialize(count, rows);
        m_propsInitialized = true;
        if (m_view)
            SetPropInterface(m_view->GetPropIntf());
    }
    CPageObj::SetCodeObjData(model);
    // A null model fails the cast as well, so m_kind is read only from a real button model.
    if (!dynamic_cast<CPageCodeButton*>(model) || model->m_kind != PAGEOBJ_BUTTON)
        return;
    m_reloadPending = true;
    TakeModel(*model);
    Update();
}

void CPageButton::UpdateCodeObjData()
{
    if (!dynamic_cast<CPageCodeButton*>(m_model) || m_model->m_kind != PAGEOBJ_BUTTON)
        return;
    // GiveModel must come first in the sense that it fills the plain fields, while WriteEvents
    // adds the event code in the order the derived class sets.
    GiveModel(*m_model);
    WriteEvents(*m_model);
}

void CPageButton::PreParentChangeProperty(CPageObj* parent)
{
    // First half of a pair: the parent's state is noted before its change so that
    // ParentChangeProperty can tell afterwards whether this button should follow.
    m_follower.Remember(parent);
}

void CPageButton::ParentChangeProperty(CPageObj* parent)
{
    auto* button = dynamic_cast<CPageCodeButton*>(m_model);
    if (!button)
        return;
    // Follow gets the model's colours for comparison and the local copies to change. Fields and
    // model are touched only when it reports a change; SetTextColor lets the derived class choose
    // the field that holds the text colour.
    COLORREF back = m_backColour, text = GetTextColor();
    if (m_follower.Follow(parent, button->m_colour, button->GetTextColor(), back, text)) {
        m_backColour = back;
        SetTextColor(text);
        UpdateCodeObjData();
    }
}

} // namespace skevora
