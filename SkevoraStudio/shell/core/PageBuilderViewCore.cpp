/*
 * Drives the page builder's editing surface: it turns clicks, keys, drops and menu commands into
 * changes to a page window and to the page model behind it. Inserting and pasting take two steps:
 * a command or drop arms a mode in the page window, and the next click in OnObjClick places the
 * objects and ends the mode. The main frame is told of the current object through Announce, which
 * remembers the last one sent so that a repeated click is not announced twice. Edits end in
 * SetModified, which flags the document and records an undo step, while m_updating silences it as
 * the page is being filled from its model. InitialUpdate must run first, because it attaches the
 * page window and registers it with the document.
 */
#include "SkevoraStudio/shell/core/PageBuilderViewCore.h"

#include <algorithm>
#include <climits>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/TargetDef.h"
#include "QeScreenWidgets/PageFrame.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"
#include "os/Profile.h"

namespace skevora {
namespace {

const char* const kSource = "PageBuilderView";

// One row ties together the model's kind code, the page window's type bit and the stem for new
// names. The two sides number their objects differently, so the lookups below translate in both
// directions. Codes and bits must each stay unique, because a lookup stops at the first match.
constexpr PageKindRow kKinds[] = {
    {PAGEOBJ_EDIT, 2048, L"Edit"},
    {PAGEOBJ_STRING, 4096, L"String"},
    {PAGEOBJ_BUTTON, 1024, L"Button"},
    {PAGEOBJ_IMAGE, 256, L"Image"},
    {PAGEOBJ_LINE, 64, L"Line"},
    {PAGEOBJ_RECT, 128, L"Rect"},
    {PAGEOBJ_CUSTOM, 8192, L"Custom"},
    {PAGEOBJ_ANIMATION, 512, L"Animation"},
    {PAGEOBJ_CHART, 4, L"Chart"},
    {PAGEOBJ_TREND, 8, L"Trend"},
    {PAGEOBJ_TEXTBOX, 16, L"TextBox"},
    {PAGEOBJ_PROGRESS, 32, L"Progress"},
    {PAGEOBJ_CHECKBOX, 0x4000, L"CheckBox"},
    {PAGEOBJ_COMBOBOX, 0x8000, L"ComboBox"},
};

// One insert command, the type bit it arms, and the condition under which it is enabled.
struct InsertCommandRow {
    int command;
    WORD kind;
    int (*version)(); // the kind's control version; null: always enabled
    int minimumVersion;
};
// The kind values must be the type bits used in kKinds: InsertAt later hands the armed bit to
// KindOfTypeBit to create the model. Check boxes and combo boxes need a control version of at
// least 1. For the other kinds with a version function, version 0 is enough.
const InsertCommandRow kInsertCommands[] = {
    {ID_INSERT_STATIC, 4096, &CPageCodeString::GetVersion, 0},
    {ID_INSERT_EDIT, 2048, &CPageCodeEdit::GetVersion, 0},
    {ID_INSERT_IMAGE, 256, &CPageCodeImage::GetVersion, 0},
    {ID_INSERT_BUTTON, 1024, &CPageCodeButton::GetVersion, 0},
    {ID_INSERT_CUSTOM, 8192, &CPageCodeCustomCtrl::GetVersion, 0},
    {ID_INSERT_LINE, 64, nullptr, 0},
    {ID_INSERT_RECT, 128, nullptr, 0},
    {ID_INSERT_ANIMATION, 512, &CPageCodeAnimation::GetVersion, 0},
    {ID_INSERT_CHART, 4, &CPageCodeChart::GetVersion, 0},
    {ID_INSERT_TREND, 8, &CPageCodeTrend::GetVersion, 0},
    {ID_INSERT_TEXTBOX, 16, &CPageCodeTextBox::GetVersion, 0},
    {ID_INSERT_PROGRESS, 32, &CPageCodeProgress::GetVersion, 0},
    {ID_INSERT_CHECKBOX, 0x4000, &CPageCodeCheckBox::GetVersion, 1},
    {ID_INSERT_COMBOBOX, 0x8000, &CPageCodeComboBox::GetVersion, 1},
};

// Side modes of CPageWndCore::MoveObject.
constexpr WORD kLeft = 256, kRight = 8, kTop = 2, kBottom = 32;

// Extracts one 8-bit channel; shift is 0 for red, 8 for green and 16 for blue. For 0x00C0A010 and
// shift 8 the result is 0xA0. The result is a signed int so that Shade can go below zero before
// clamping.
int Channel(COLORREF colour, int shift)
{
    return int((colour >> shift) & 0xFF);
}

// Adds delta to each channel on its own and clamps to 0..255, so no carry or borrow spills into
// the neighbouring channel. The top byte of the result is zero.
COLORREF Shade(COLORREF face, int delta)
{
    auto clamp = [&](int shift) { return COLORREF(std::clamp(Channel(face, shift) + delta, 0, 255)) << shift; };
    return clamp(0) | clamp(8) | clamp(16);
}

} // namespace

// Returns 0 for a kind without a row. PasteAt relies on that to stop at a model it cannot show.
WORD TypeBitOfKind(int code)
{
    for (const PageKindRow& row : kKinds)
        if (row.code == code)
            return row.typeBit;
    return 0;
}

// The reverse of TypeBitOfKind. The argument must be one single bit, as rows are compared for
// equality and a mask of several bits finds nothing and gives PAGEOBJ_INFO.
int KindOfTypeBit(WORD typeBit)
{
    for (const PageKindRow& row : kKinds)
        if (row.typeBit == typeBit)
            return row.code;
    return PAGEOBJ_INFO;
}

// The stem for GetUniqueName when a model arrives without a name of its own. An unknown bit gives
// an empty string, not null, so the result can go straight into a std::wstring.
const wchar_t* BaseNameOfTypeBit(WORD typeBit)
{
    for (const PageKindRow& row : kKinds)
        if (row.typeBit == typeBit)
            return row.baseName;
    return L"";
}

// Returns 0 when the command is not an insert command. No row uses 0 as its kind, so OnCommand can
// test the result directly.
WORD InsertKindOfCommand(int command)
{
    for (const InsertCommandRow& row : kInsertCommands)
        if (row.command == command)
            return row.kind;
    return 0;
}

// The button face's shades: a channel near 255 stays light, one near 0 stays dark, instead of wrapping round.
COLORREF LightShade(COLORREF face)
{
    // A channel of 240 becomes 250, and one of 250 becomes 255 rather than 260.
    return Shade(face, 10);
}

COLORREF DarkShade(COLORREF face)
{
    // A channel of 192 becomes 172, and one of 10 becomes 0 rather than -10.
    return Shade(face, -20);
}

// The document, page window and host are kept by reference and must outlive this object. The
// profile may be null, in which case the grid size is neither loaded nor saved.
CPageBuilderViewCore::CPageBuilderViewCore(CPageBuilderDoc& document, CPageWndCore& page, CPageViewHost& host,
                                           qe::Profile* profile)
    : m_document(document), m_page(page), m_host(host), m_profile(profile)
{
    if (!m_document.GetPageManager() || !m_document.Host().GetMainWindow())
        ProgramError(kSource, __LINE__, L"page view without main window or page manager");
}

CPageBuilderViewCore::~CPageBuilderViewCore()
{
    // The document is cleared only if it still points at this page window, so a window registered
    // since then is left in place.
    if (m_document.GetPageWnd() == &m_page)
        m_document.SetPageWnd(nullptr);
}

// Connects the page window to this object and the document, restores the grid and fills the page
// from the working object. Returns false when there is no working object, when it is neither a
// window nor a frameset, or when filling fails.
bool CPageBuilderViewCore::InitialUpdate()
{
    m_page.Attach(this, &m_document);
    m_page.SetPropIntf(&m_document);
    int gx = 1, gy = 1;
    if (m_profile) {
        gx = int(m_profile->GetInt(L"Settings", L"GridDimX", 1));
        gy = int(m_profile->GetInt(L"Settings", L"GridDimY", 1));
    }
    // Stored values are forced into the range that Zoom also keeps: a saved 0 becomes 1 and a
    // saved 25 becomes 10.
    m_page.SetGridDimension(CSize(std::clamp(gx, 1, 10), std::clamp(gy, 1, 10)));
    m_document.SetPageWnd(&m_page);
    CPageCodeWnd* working = m_document.GetWorkingObject();
    // Filling the page can call back into this object. While the flag is set, SetModified and
    // OnPropertiesChanged do nothing, so opening a page neither marks it as changed nor records an
    // undo step.
    m_updating = true;
    bool filled = false;
    if (working && (working->m_kind == PAGEOBJ_WND || working->m_kind == PAGEOBJ_FRAMESET))
        filled = CPageObjMng::UpdatePageWnd(&m_page, working, &m_document);
    m_updating = false;
    m_host.UpdateScrollSizes();
    if (m_page.GetFrameObj() && m_page.GetFrameObj()->GetCodeObjData())
        SendToMain(WM_HMI_DOC_MODIFIED, qe::WPARAM(PageIconId()), 0);
    return filled;
}

// Picks the icon id sent with WM_HMI_DOC_MODIFIED. The order of the tests matters: a missing
// working object or a frameset is decided first, and a nonzero message id wins over the window
// mode.
int CPageBuilderViewCore::PageIconId() const
{
    const CPageCodeWnd* working = m_document.GetWorkingObject();
    if (!working || working->m_kind == PAGEOBJ_FRAMESET)
        return 5496;
    if (working->m_messageId != 0)
        return 5494;
    return working->m_windowMode == 1 ? 5498 : 5185;
}

// Messages are dropped silently when there is no main window, so callers need no check of their
// own.
void CPageBuilderViewCore::SendToMain(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    if (qe::MessageTarget* main = m_document.Host().GetMainWindow())
        main->Send(message, wParam, lParam);
}

// The object pointer travels in lParam and may be null, meaning nothing is shown. The wParam is 1
// when the view is being destroyed, as OnActivateView passes it. Sending is unconditional; callers
// that want to skip repeats compare with m_announced themselves.
void CPageBuilderViewCore::Announce(CPageObj* object, qe::WPARAM closing)
{
    SendToMain(WM_PAGEWND_SELECTPAGE, closing, reinterpret_cast<qe::LPARAM>(object));
    m_announced = object;
}

// ---- clicks

CPageObj* CPageBuilderViewCore::OnObjClick(UINT flags, int x, int y, CPageObj* clicked)
{
    // The armed mode decides what a click means: place a new object, place the paste list, or just
    // select. The returned object is the one the click ended on, or null.
    CPageObj* frame = m_page.GetFrameObj();
    if (!frame || !m_document.GetPageManager()) {
        ProgramError(kSource, __LINE__);
        return nullptr;
    }
    const CPoint point(x, y);
    CPageObj* answer = nullptr;
    if (m_page.GetInsertMode() == INSERT_TOOL && m_pendingKind != 0) {
        // A click outside the frame leaves the insert mode armed, so the user can simply click
        // again. DropData has to disarm it itself in this case.
        if (!frame->IsPointInObj(point))
            return nullptr;
        answer = InsertAt(flags, point);
    } else if (m_page.GetInsertMode() == INSERT_PASTE && m_pasteList) {
        answer = PasteAt(flags, point);
    } else {
        // Only a change of object is sent, so clicking the same one again does not refresh the
        // panes.
        if (clicked != m_announced)
            Announce(clicked);
        answer = clicked;
    }
    // InsertAt and PasteAt set 0x100 in this method's own copy of the flags to report a change.
    // DropData passes 0x200 to hold the step back, because the new object does not yet have its
    // dropped value.
    if ((flags & 0x100) && !(flags & 0x200))
        SetModified(true);
    return answer;
}

// Creates two halves, the window's object and the document's model, and joins them with
// SetCodeObjData once the model is complete. The mode is disarmed at the start, so one command
// inserts at most one object, even when creation fails.
CPageObj* CPageBuilderViewCore::InsertAt(UINT& flags, CPoint point)
{
    m_page.SetInsertMode(INSERT_NONE);
    m_host.ArrowCursor();
    // The click is rounded to a grid cell and turned back into page coordinates, which become the
    // model's top left corner.
    CPoint snapped = m_page.GetGridPosFromPt(point);
    m_page.GridPosToWnd(&snapped);
    // The kind is copied before the member is cleared, as it is still needed to create both
    // halves.
    const WORD kind = m_pendingKind;
    m_pendingKind = 0;
    CPageObj* object = CPageObjMng::CreatePageObj(&m_page, kind, snapped, &m_document);
    CPageCodeObj* model = object ? CPageCode::CreatePageObj(PAGEObjType(KindOfTypeBit(kind))) : nullptr;
    if (!object || !model || !m_document.AddInsertedObject(model)) {
        // Nothing half made stays behind.
        if (object)
            m_page.GetObjList().Remove(object, true);
        delete model;
        return nullptr;
    }
    model->m_x = snapped.x;
    model->m_y = snapped.y;
    const std::wstring base = model->m_name.empty() ? std::wstring(BaseNameOfTypeBit(kind)) : model->m_name;
    model->m_name = m_page.GetUniqueName(base);
    // One above the highest order in use puts the new object in front of the others.
    model->m_zOrder = m_page.GetLastOrderNum() + 1;
    // The position must be set before this call: FillDefaults derives a line's end point from its
    // start.
    FillDefaults(*model, false);
    object->SetCodeObjData(model);
    m_page.NormalizeObjPos(object);
    m_page.SelectObject(object, false);
    Announce(object);
    // The click's end marks the page modified and records the undo step (OnObjClick); a drop records its own once
    // the dropped value is set. A snapshot here too would write the whole page twice for one insert.
    flags |= 0x100;
    return object;
}

// Places the whole paste list so that the top left corner of its bounding area lands on the
// snapped click, keeping the distances between the objects. If one object fails, it is deleted and
// the loop stops; those already placed stay.
CPageObj* CPageBuilderViewCore::PasteAt(UINT& flags, CPoint point)
{
    m_page.SetInsertMode(INSERT_NONE);
    m_host.ArrowCursor();
    CPoint snapped = m_page.GetGridPosFromPt(point);
    m_page.GridPosToWnd(&snapped);
    // The smallest x and y are found separately, so the corner need not belong to one object.
    // Models at (10,20) and (30,5) give (10,5); a click snapped to (50,50) then shifts by 40 and
    // 45, to (50,65) and (70,50). An empty list leaves INT_MAX here, but the placing loop then
    // never runs.
    CPoint corner(INT_MAX, INT_MAX);
    for (CPageCodeObj* model : *m_pasteList) {
        corner.x = std::min(corner.x, model->m_x);
        corner.y = std::min(corner.y, model->m_y);
    }
    CPageObj* last = nullptr;
    m_page.RemoveAllSelections(nullptr);
    // Moving the list out first empties the member, so the same list cannot be placed twice and
    // Escape finds nothing left to cancel.
    std::unique_ptr<CPageCodeObjList> list = std::move(m_pasteList);
    // The document owns the pasted models from here on; what is not placed is deleted with the list.
    while (CPageCodeObj* model = list->RemoveHead()) {
        const WORD kind = TypeBitOfKind(model->m_kind);
        CPageObj* object = kind ? CPageObjMng::CreatePageObj(&m_page, kind, snapped, &m_document) : nullptr;
        if (!object || !m_document.AddInsertedObject(model)) {
            if (object)
                m_page.GetObjList().Remove(object, true);
            // RemoveHead has taken the model off the list and the document did not accept it, so
            // nobody else would delete it.
            delete model;
            break;
        }
        // The clipboard's page that held the model is gone: the working page files it.
        model->m_owner = nullptr;
        const int dx = snapped.x - corner.x, dy = snapped.y - corner.y;
        model->m_x += dx;
        model->m_y += dy;
        // A line stores its second end point as absolute coordinates. Moving only the start would
        // stretch or turn it.
        if (model->m_kind == PAGEOBJ_LINE) {
            auto* line = static_cast<CPageCodeLine*>(model);
            line->m_x2 += dx;
            line->m_y2 += dy;
        }
        // Each model goes one above the last, so the pasted objects stack in list order. Names are
        // made unique too, since a copy pasted into its own page would otherwise repeat the
        // original's name.
        model->m_zOrder = m_page.GetLastOrderNum() + 1;
        model->m_name = m_page.GetUniqueName(model->m_name.empty() ? BaseNameOfTypeBit(kind) : model->m_name);
        // A control larger than this page is made to fit it (the paste's own notes were said).
        if (CPageObj* frame = m_page.GetFrameObj())
            qe::hmi::CheckControlGeometry(*model, frame->GetDimension().cx, frame->GetDimension().cy, {});
        FillDefaults(*model, true);
        object->SetCodeObjData(model);
        m_page.NormalizeObjPos(object);
        // The selection was cleared before the loop and each object is added to it, so the pasted
        // group can be moved or aligned at once.
        m_page.SelectObject(object, true);
        last = object;
    }
    flags |= 0x100;
    return last;
}

// Completes a model for its kind. A new object gets size, colours and borders; a pasted one keeps
// its own and mostly has only empty texts and fonts filled. Tab order is assigned afresh in both
// cases, because the copied number belongs to the page it came from.
void CPageBuilderViewCore::FillDefaults(CPageCodeObj& model, bool paste)
{
    COLORREF back = 0xFFFFFF, text = 0;
    // Black on white is the fallback when there is no frame or it carries no colours.
    if (auto* colours = dynamic_cast<CPageColours*>(m_page.GetFrameObj())) {
        back = colours->GetBkgndColor();
        text = colours->GetTextColor();
    }
    const std::wstring font = m_page.GetCurrFontName();
    const int order = m_page.GetLastSelOrder();
    const bool joyPad = m_document.HasJoyPad();
    // Fills only an empty font, so a pasted control keeps the one it was copied with.
    auto setFont = [&](std::wstring& field) {
        if (field.empty())
            field = font;
    };
    // Does nothing on paste, so each case below can state its default size without testing for it.
    auto size = [&](int width, int height) {
        if (!paste) {
            model.m_width = width;
            model.m_height = height;
        }
    };
    switch (model.m_kind) {
    case PAGEOBJ_EDIT: {
        auto& edit = static_cast<CPageCodeEdit&>(model);
        size(25, 8);
        if (!paste) {
            // The selected colours are the page's text and background swapped, so a selected
            // control appears inverted. The other kinds with selection colours follow the same
            // scheme.
            edit.m_backColour = back, edit.m_textColour = text, edit.m_selTextColour = back;
            edit.m_selBackColour = text, edit.m_borderColour = 0, edit.m_borderWidth = 1, edit.m_refresh = L"TRUE";
        }
        setFont(edit.m_font);
        edit.m_tabOrder = order;
        if (edit.m_spareText.empty())
            edit.m_spareText = L"val";
        break;
    }
    case PAGEOBJ_STRING: {
        auto& label = static_cast<CPageCodeString&>(model);
        size(25, 8);
        if (!paste)
            label.m_backColour = back, label.m_textColour = text, label.m_selTextColour = back,
            label.m_selBackColour = text;
        if (label.m_text.empty())
            label.m_text = L"str";
        setFont(label.m_font);
        break;
    }
    case PAGEOBJ_BUTTON: {
        auto& button = static_cast<CPageCodeButton&>(model);
        size(64, 32);
        if (!paste) {
            button.SetColors(text, back, !joyPad);
            button.SetStyle(!joyPad);
            setFont(button.m_font);
        }
        CPageManager* manager = m_document.GetPageManager();
        const int version = manager ? manager->GetTargetDef().GetCtrlVersion(L"Button") : 0;
        // A button takes part in the tab order only if the target's button control is at least
        // version 2 and there is a joypad; otherwise it gets 0. Without a page manager the version
        // counts as 0.
        button.m_tabOrder = version >= 2 && joyPad ? order : 0;
        break;
    }
    case PAGEOBJ_IMAGE:
    case PAGEOBJ_ANIMATION:
        size(32, 32);
        // Animations share this case and the cast, which requires their model class to derive from
        // CPageCodeImage. Trends depend on CPageCodeChart in the same way below.
        if (!paste)
            static_cast<CPageCodeImage&>(model).m_borderColour = text;
        break;
    case PAGEOBJ_LINE: {
        auto& line = static_cast<CPageCodeLine&>(model);
        if (!paste) {
            // A line has no width or height set here; its default is a horizontal stroke of 16
            // units from the start point.
            line.m_x2 = line.m_x + 16, line.m_y2 = line.m_y;
            line.m_borderWidth = 1, line.m_borderColour = text;
        }
        break;
    }
    case PAGEOBJ_RECT: {
        auto& rect = static_cast<CPageCodeRect&>(model);
        size(32, 32);
        if (!paste)
            rect.m_borderWidth = 1, rect.m_borderColour = text, rect.m_fillColour = back;
        break;
    }
    case PAGEOBJ_CUSTOM:
        size(32, 32);
        break;
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND:
        size(32, 32);
        if (!paste)
            setFont(static_cast<CPageCodeChart&>(model).m_font);
        break;
    case PAGEOBJ_TEXTBOX: {
        auto& box = static_cast<CPageCodeTextBox&>(model);
        size(25, 24);
        if (!paste)
            box.m_backColour = back, box.m_textColour = text, box.m_borderColour = 0, box.m_borderWidth = 1;
        setFont(box.m_font);
        box.m_tabOrder = order;
        break;
    }
    case PAGEOBJ_PROGRESS: {
        auto& bar = static_cast<CPageCodeProgress&>(model);
        size(64, 16);
        if (!paste)
            bar.m_backColour = back, bar.m_colour = text, bar.m_borderColour = text;
        break;
    }
    case PAGEOBJ_CHECKBOX: {
        auto& box = static_cast<CPageCodeCheckBox&>(model);
        size(12, 12);
        if (!paste)
            box.m_textColour = text, box.m_backColour = back, box.m_selTextColour = back, box.m_selBackColour = text,
            box.m_borderColour = text;
        box.m_tabOrder = order;
        break;
    }
    case PAGEOBJ_COMBOBOX: {
        auto& box = static_cast<CPageCodeComboBox&>(model);
        size(25, 8);
        if (!paste)
            box.m_backColour = back, box.m_textColour = text, box.m_selTextColour = back, box.m_selBackColour = text,
            box.m_borderColour = 0, box.m_borderWidth = 1;
        setFont(box.m_font);
        box.m_tabOrder = order;
        break;
    }
    default:
        break;
    }
}

// ---- the page window's other events

void CPageBuilderViewCore::OnPropertiesChanged(CPageObj* object)
{
    if (!m_updating)
        SendToMain(WM_HMI_REFRESH_PROPERTIES, 0, reinterpret_cast<qe::LPARAM>(object));
}

// Asked before an object is removed. The document has to accept the model first; if it refuses, or
// there is no model, the deletion is denied and nothing has been announced.
bool CPageBuilderViewCore::CanDeleteObj(CPageObj* object)
{
    CPageCodeObj* model = object ? object->GetCodeObjData() : nullptr;
    if (!model || !m_document.AddDeletedObject(model))
        return false;
    // The panes never show a deleted object: the page itself takes its place, as when nothing is selected.
    if (object == m_announced) {
        CPageObj* frame = m_page.GetFrameObj();
        // When the frame itself is being deleted there is nothing to fall back on, so null is
        // announced.
        Announce(frame != object ? frame : nullptr);
    }
    return true;
}

// The common end of an edit: flag, message to the main frame, then the undo snapshot. The page's
// code must already be up to date when this is called, which is why the layout commands run
// UpdatePageCode first.
void CPageBuilderViewCore::SetModified(bool modified)
{
    if (m_updating)
        return;
    m_document.SetModifiedFlag(modified);
    if (modified)
        SendToMain(WM_HMI_SET_MODIFIED, 0, 1);
    m_document.RecordSnapshot();
}

// Escape cancels a waiting paste or an armed insert. The paste list has to be freed here, as
// EndEdit only resets the mode, cursor and pending kind.
void CPageBuilderViewCore::OnKeyDown(UINT key, UINT, UINT)
{
    if (key != VK_ESCAPE_KEY)
        return;
    if (m_pasteList) {
        m_pasteList.reset();
        EndEdit();
        return;
    }
    if (m_page.GetInsertMode() == INSERT_NONE)
        return;
    EndEdit();
}

void CPageBuilderViewCore::EndEdit()
{
    m_host.ArrowCursor();
    m_page.SetInsertMode(INSERT_NONE);
    m_pendingKind = 0;
}

void CPageBuilderViewCore::OnPageSizeChanged()
{
    m_host.UpdateScrollSizes();
}

// ---- drops

bool CPageBuilderViewCore::CanDropData(const qe::DataObject& data)
{
    CPageManager* manager = m_document.GetPageManager();
    if (!manager)
        return false;
    // A PLC object is judged only as a variable: if it is not usable on this page the drop is
    // refused without trying the other payloads.
    if (PlcObjOf(data))
        return UsableVariableOf(data, manager, m_document.GetPageName()) != nullptr;
    if (ParamOf(data))
        return true;
    const std::optional<DraggedResource> resource = TreeResourceOf(data);
    if (!resource)
        return false;
    // A resource must still exist under its name in the page manager, as a bitmap or an image list
    // according to its kind.
    return resource->kind == DraggedResourceKind::Bitmap ? manager->GetBitmap(resource->name) != nullptr
                                                         : manager->GetImageList(resource->name.c_str()) != nullptr;
}

// Applies the dropped item to the object under the point, or first creates a fitting object there
// and then sets its properties. Returns 1 when the drop was taken and 0 when it was refused or
// cancelled. The payload is tried as a variable, then a parameter, then a tree resource.
int CPageBuilderViewCore::DropData(const qe::DataObject& data, int x, int y)
{
    CPageManager* manager = m_document.GetPageManager();
    if (!manager)
        return 0;
    CPlcVar* variable = UsableVariableOf(data, manager, m_document.GetPageName());
    CParameter* parameter = variable ? nullptr : ParamOf(data);
    std::optional<DraggedResource> resource;
    if (!variable && !parameter) {
        resource = TreeResourceOf(data);
        if (!resource || !CanDropData(data))
            return 0;
    }
    const CPoint point(x, y);
    CPageObj* object = m_page.GetObjFromPos(point);
    if (!object) {
        WORD kind = 0;
        if (variable || parameter) {
            IPageValueDialogs* dialogs = m_document.Host().GetValueDialogs();
            const int code =
                variable ? CPlcType::GetTypeFromName(variable->GetTypeName()) : parameter->GetPlcTypeTarg();
            // A variable or parameter can be shown by several kinds of control, so the user is
            // asked. A result of 0, or no dialogs at all, ends the drop before anything is armed.
            kind = dialogs ? WORD(dialogs->AskObjectKind(code, parameter != nullptr)) : 0;
            if (kind == 0)
                return 0;
        } else {
            kind = resource->kind == DraggedResourceKind::Bitmap ? 256 : 512;
        }
        // An empty spot is handled by simulating a click with an armed tool, so a dropped object
        // goes through the same creation path as one from the menu.
        m_pendingKind = kind;
        m_page.SetInsertMode(INSERT_TOOL);
        object = OnObjClick(0x200, x, y, nullptr);
        if (!object) {
            // Needed when the point lay outside the frame: OnObjClick then returns with the tool
            // still armed, and the user's next click would insert an object.
            EndEdit();
            return 0;
        }
    }
    // From here on an existing and a newly created object are treated alike. The type bit selects
    // which property receives the value, since the kinds name their variable differently.
    const WORD type = object->GetType();
    if (variable) {
        const std::wstring name = variable->GetName();
        const wchar_t* property = nullptr;
        switch (type) {
        case 16:
            property = L"String variable";
            break;
        case 32:
            property = L"Progress variable";
            break;
        case 512:
            property = L"Animation variable";
            break;
        case 1024:
            property = L"Press variable";
            break;
        case 2048:
        case 0x4000:
        case 0x8000:
            property = L"Variable";
            break;
        case 4096:
            property = L"Select";
            break;
        default:
            break;
        }
        // Kinds without a variable property, such as lines and rectangles, are left unchanged.
        if (property)
            object->SetPropertyValue(property, name);
    } else if (parameter) {
        const std::wstring reference = manager->GetDevices().GetParamNameWithDevice(parameter);
        const std::wstring typeName = CPlcType::GetTypeName(parameter->GetPlcTypeTarg());
        // Only progress bars and edit fields take a parameter. Besides the reference they get its
        // limits and data type, so that the control matches the device parameter.
        if (type == 32) {
            object->SetPropertyValue(L"Progress variable", reference);
            object->SetPropertyValue(L"Low limit", parameter->GetMinValue());
            object->SetPropertyValue(L"High limit", parameter->GetMaxValue());
            object->SetPropertyValue(L"Data type", typeName);
        } else if (type == 2048) {
            object->SetPropertyValue(L"Variable", reference);
            object->SetPropertyValue(L"Low limit", parameter->GetMinValue());
            object->SetPropertyValue(L"High limit", parameter->GetMaxValue());
            object->SetPropertyValue(L"Format", parameter->GetFormat());
            object->SetPropertyValue(L"Data type", typeName);
            if (parameter->GetPlcTypeTarg() == 17 && parameter->GetStrSize() > 0)
                object->SetPropertyValue(L"Number of chars", std::to_wstring(parameter->GetStrSize()));
        }
    } else if (resource) {
        if (resource->kind == DraggedResourceKind::Bitmap && type == 256)
            object->SetPropertyValue(L"Bitmap", resource->name);
        else if (resource->kind == DraggedResourceKind::ImageList && type == 512)
            object->SetPropertyValue(L"Image list", resource->name);
    }
    // Sent even if the object was already the announced one, because its properties may just have
    // changed.
    Announce(object);
    return 1;
}

// ---- commands

std::vector<CPageObj*> CPageBuilderViewCore::Selected() const
{
    // Returns a copy, so the commands can sort it and move objects without touching the page's own
    // selection list.
    const CPageObjSelList& selection = m_page.GetObjList().GetSelectedObjs();
    return {selection.begin(), selection.end()};
}

// Only arms the tool; the object is created by the next click inside the frame. The kind is a type
// bit, and OnObjClick ignores the mode while it is 0.
void CPageBuilderViewCore::StartInsert(WORD kind)
{
    m_page.SetInsertMode(INSERT_TOOL);
    m_pendingKind = kind;
}

bool CPageBuilderViewCore::PasteMode()
{
    // An earlier list that was never placed is dropped first, so if reading the clipboard fails no
    // stale objects can be pasted.
    m_pasteList.reset();
    qe::hmi::CReadNotes notes;
    std::unique_ptr<CPageCodeObjList> list(m_page.Paste());
    if (CPageManager* manager = m_document.GetPageManager())
        manager->ShowReadNotes(notes, L"clipboard");
    if (!list)
        return false;
    m_pasteList = std::move(list);
    m_pendingKind = 0;
    m_page.SetInsertMode(INSERT_PASTE);
    m_host.FocusView();
    return true;
}

// Moves the chosen edge of each selected object to that of the first one in the selection, which
// is the reference and stays put. Needs at least two objects.
bool CPageBuilderViewCore::Align(WORD side)
{
    const std::vector<CPageObj*> selection = Selected();
    if (selection.size() < 2)
        return false;
    CPageObj* first = selection.front();
    const int value = side == kLeft    ? first->GetLeftPosX()
                      : side == kRight ? first->GetRightPosX()
                      : side == kTop   ? first->GetTopPosY()
                                       : first->GetBottomPosY();
    for (CPageObj* object : selection)
        m_page.MoveObject(object, side, value);
    // A move the user sees is a change to save and to undo.
    m_page.UpdatePageCode();
    SetModified(true);
    return true;
}

bool CPageBuilderViewCore::SameSize(bool width)
{
    const std::vector<CPageObj*> selection = Selected();
    if (selection.size() < 2)
        return false;
    // The size is read once, before the loop, from the first selected object. Only the requested
    // dimension is changed.
    const CSize size = selection.front()->GetDimension();
    for (CPageObj* object : selection)
        if (width)
            m_page.SetObjWidth(object, size.cx);
        else
            m_page.SetObjHeight(object, size.cy);
    m_page.UpdatePageCode();
    SetModified(true);
    return true;
}

// Spreads the inner objects evenly between the outermost two, which do not move. Edges are
// inclusive, hence the + 1 for an object's extent. Example across: objects at 0..9, 20..29 and
// 50..59 give a gap of 41, 31 free and a spacing of 15, so the middle one moves to 24. Returns
// false for fewer than three objects or when the outer two leave no gap.
bool CPageBuilderViewCore::Space(bool across)
{
    std::vector<CPageObj*> selection = Selected();
    if (selection.size() < 3)
        return false;
    auto low = [&](CPageObj* o) { return across ? o->GetLeftPosX() : o->GetTopPosY(); };
    auto high = [&](CPageObj* o) { return across ? o->GetRightPosX() : o->GetBottomPosY(); };
    // Sorting by the near edge makes the result independent of the order in which the objects were
    // selected; those with equal edges keep that order.
    std::stable_sort(selection.begin(), selection.end(), [&](CPageObj* a, CPageObj* b) { return low(a) < low(b); });
    CPageObj* first = selection.front();
    const int gap = low(selection.back()) - high(first);
    if (gap <= 0)
        return false;
    int free = gap;
    for (std::size_t i = 1; i + 1 < selection.size(); ++i)
        free -= high(selection[i]) - low(selection[i]) + 1;
    // There is one more space than there are inner objects. The value turns negative when the
    // inner objects are wider than the gap, and they then overlap.
    const int spacing = free / int(selection.size() - 1);
    // The floor: the first object's right edge across, its top edge down.
    const int floor = across ? high(first) : low(first);
    for (std::size_t i = 1; i + 1 < selection.size(); ++i) {
        // The previous object has already been moved, so each position builds on the new edge of
        // its neighbour.
        const int position = std::max(high(selection[i - 1]) + spacing, floor);
        m_page.MoveObject(selection[i], across ? kLeft : kTop, position);
    }
    m_page.UpdatePageCode();
    SetModified(true);
    return true;
}

// Renumbers all objects in the list from 1 upwards, with the selected group first for the back or
// last for the front. Both groups keep their inner order: with A, B and C stacked in that order
// and B selected, sending to back gives B, A, C.
bool CPageBuilderViewCore::Reorder(bool toBack)
{
    std::vector<CPageObj*> selected, others;
    for (CPageObj* object : m_page.GetObjList())
        (object->IsSelected() ? selected : others).push_back(object);
    if (selected.empty())
        return false;
    auto byOrder = [](CPageObj* a, CPageObj* b) { return CPageWndCore::CompareZOrder(a, b) < 0; };
    std::stable_sort(selected.begin(), selected.end(), byOrder);
    std::stable_sort(others.begin(), others.end(), byOrder);
    int order = 1;
    for (CPageObj* object : toBack ? selected : others)
        object->SetOrder(order++);
    for (CPageObj* object : toBack ? others : selected)
        object->SetOrder(order++);
    m_page.UpdatePageCode();
    SetModified(true);
    return true;
}

// Changes both grid dimensions by the same step. If either would leave 1..10 neither changes: at
// 10 by 4, zooming in is refused. The new size is saved at once and read again by InitialUpdate.
bool CPageBuilderViewCore::Zoom(int delta)
{
    const CSize grid = m_page.GetGridDimension();
    const CSize next(grid.cx + delta, grid.cy + delta);
    if (next.cx < 1 || next.cy < 1 || next.cx > 10 || next.cy > 10)
        return false;
    m_page.SetGridDimension(next);
    if (m_profile) {
        m_profile->WriteInt(L"Settings", L"GridDimX", next.cx);
        m_profile->WriteInt(L"Settings", L"GridDimY", next.cy);
    }
    m_host.UpdateScrollSizes();
    return true;
}

// Returns true when the command was carried out. False covers both an unknown command and one that
// could not act, such as aligning a single object.
bool CPageBuilderViewCore::OnCommand(int command)
{
    if (const WORD kind = InsertKindOfCommand(command)) {
        StartInsert(kind);
        return true;
    }
    switch (command) {
    case ID_PAGE_GRID:
        m_page.ViewGrid(!m_page.IsGridVisible());
        return true;
    case ID_PAGE_ZOOM_IN:
        return Zoom(+1);
    case ID_PAGE_ZOOM_OUT:
        return Zoom(-1);
    case ID_ALIGN_LEFT:
        return Align(kLeft);
    case ID_ALIGN_RIGHT:
        return Align(kRight);
    case ID_ALIGN_TOP:
        return Align(kTop);
    case ID_ALIGN_BOTTOM:
        return Align(kBottom);
    case ID_SAME_WIDTH:
        return SameSize(true);
    case ID_SAME_HEIGHT:
        return SameSize(false);
    case ID_SPACE_ACROSS:
        return Space(true);
    case ID_SPACE_DOWN:
        return Space(false);
    case ID_SEND_TO_BACK:
        return Reorder(true);
    case ID_BRING_TO_FRONT:
        return Reorder(false);
    case ID_EDIT_UNDO:
        return m_document.Undo();
    case ID_EDIT_REDO:
        return m_document.Redo();
    case ID_EDIT_CUT:
        if (!m_page.Cut())
            return false;
        m_document.RecordSnapshot();
        SetModified(true);
        m_host.FocusView();
        return true;
    case ID_EDIT_COPY: {
        const bool copied = m_page.Copy();
        m_host.FocusView();
        return copied;
    }
    case ID_EDIT_PASTE:
        return PasteMode();
    default:
        return false;
    }
}

// Tells the menus whether a command is enabled and whether it is checked. The selection counts
// mirror the minimums that Align, SameSize, Space and Reorder test. Zoom stays enabled even at its
// limits, where the command itself refuses.
CommandState CPageBuilderViewCore::GetCommandState(int command) const
{
    for (const InsertCommandRow& row : kInsertCommands)
        if (row.command == command) {
            // The insert command stays checked while its tool is armed and waiting for a click.
            const bool checked = m_page.GetInsertMode() == INSERT_TOOL && m_pendingKind == row.kind;
            return {!row.version || row.version() >= row.minimumVersion, checked};
        }
    const int selected = m_page.GetObjList().GetSelectedObjsNum();
    switch (command) {
    case ID_PAGE_GRID:
        return {true, m_page.IsGridVisible()};
    case ID_PAGE_ZOOM_IN:
    case ID_PAGE_ZOOM_OUT:
        return {true, false};
    case ID_ALIGN_LEFT:
    case ID_ALIGN_RIGHT:
    case ID_ALIGN_TOP:
    case ID_ALIGN_BOTTOM:
    case ID_SAME_WIDTH:
    case ID_SAME_HEIGHT:
        return {selected >= 2, false};
    case ID_SPACE_ACROSS:
    case ID_SPACE_DOWN:
        return {selected >= 3, false};
    case ID_SEND_TO_BACK:
    case ID_BRING_TO_FRONT:
        return {selected >= 1, false};
    case ID_EDIT_UNDO:
        return {m_document.CanUndo() && !m_document.IsOpening(), false};
    case ID_EDIT_REDO:
        return {m_document.CanRedo() && !m_document.IsOpening(), false};
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
        return {m_page.CanCopy(), false};
    case ID_EDIT_PASTE:
        return {m_page.CanPaste(), false};
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        return {true, false};
    default:
        return {};
    }
}

// ---- updates, activation, destruction

void CPageBuilderViewCore::Reload(CPageCodeObj* object)
{
    m_updating = true;
    m_document.SetReloading(true);
    Announce(nullptr);
    m_page.Reset();
    m_page.RemoveAllSelections(nullptr);
    if (auto* page = dynamic_cast<CPageCodeWnd*>(object))
        CPageObjMng::UpdatePageWnd(&m_page, page, &m_document);
    m_updating = false;
    m_document.SetReloading(false);
    Announce(m_page.GetFrameObj());
    m_host.UpdateScrollSizes();
    SetModified(true);
}

void CPageBuilderViewCore::OnUpdate(int hint, CPageCodeObj* object)
{
    switch (hint) {
    case HINT_WRITE_PAGE_CODE:
        m_page.UpdatePageCode();
        break;
    case HINT_CLOSING:
        Announce(nullptr);
        m_announced = nullptr;
        break;
    case HINT_RELOAD:
        if (!m_updating)
            Reload(object);
        break;
    default:
        break;
    }
}

void CPageBuilderViewCore::OnActivateView(bool activate)
{
    if (activate) {
        CPageObj* object = nullptr;
        const int selected = m_page.GetObjList().GetSelectedObjsNum();
        if (selected == 0) {
            m_announced = nullptr;
            object = m_page.GetFrameObj();
        } else if (selected == 1) {
            object = *m_page.GetObjList().GetSelectedObjs().begin();
        }
        if (object != m_announced || !object)
            Announce(object, m_closing ? 1 : 0);
        m_host.FocusView();
        return;
    }
    m_page.RemoveAllSelections(nullptr);
    Announce(nullptr, m_closing ? 1 : 0);
    m_announced = nullptr;
}

void CPageBuilderViewCore::OnDestroy()
{
    m_closing = true;
    SendToMain(WM_HMI_VIEW_DESTROYED, 0, 0);
}

void CPageBuilderViewCore::OnBackgroundClick()
{
    m_page.RemoveAllSelections(nullptr);
}

EraseAreas CPageBuilderViewCore::ComputeErase(COLORREF face) const
{
    EraseAreas areas;
    areas.light = LightShade(face);
    areas.dark = DarkShade(face);
    CPageManager* manager = m_document.GetPageManager();
    if (!manager)
        return areas;
    const CSize grid = m_page.GetGridDimension();
    const CSize screen = manager->GetScreenDim();
    CPageWndCore& page = const_cast<CPageWndCore&>(m_page);
    const CPoint position = page.GetWndPosition();
    const CRect wnd = page.GetWndRect();
    const int left = wnd.left - grid.cx * position.x, top = wnd.top - grid.cy * position.y;
    areas.screen = CRect(left, top, left + screen.cx * grid.cx, top + screen.cy * grid.cy);
    areas.screenDiffers = !(areas.screen == wnd);
    if (m_document.GetWorkingObject() && m_document.GetWorkingObject()->m_kind == PAGEOBJ_WND) {
        const CPageCodeFrameset& frames = manager->GetPageCode().m_frameset;
        const CRect& s = areas.screen;
        auto add = [&](CRect band) {
            if (band.Width() > 0 && band.Height() > 0)
                areas.margins.push_back(band);
        };
        add(CRect(s.left, s.top, s.right, s.top + frames.m_topMargin * grid.cy));
        add(CRect(s.left, s.bottom - frames.m_bottomMargin * grid.cy, s.right, s.bottom));
        add(CRect(s.left, s.top, s.left + frames.m_leftMargin * grid.cx, s.bottom));
        add(CRect(s.right - frames.m_rightMargin * grid.cx, s.top, s.right, s.bottom));
    }
    return areas;
}

} // namespace skevora
