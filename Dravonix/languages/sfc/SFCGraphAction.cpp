/*
 * Implements the step block of an SFC chart: creation, exchange with the model object, geometry,
 * screen and print drawing, and the detaching of wires. CreateAt and LoadFromModel both make the
 * pins, input before output, and end in FinishPlacement, which computes the rectangles and renders
 * the cached image that Draw later copies. The P and N marks are empty rectangles when their code
 * is absent, and both painting and hit tests rely on that. Whether the step is initial must be set
 * before the default pins are made, as it decides if there is an input.
 */
#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/languages/sfc/SFCDrawing.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "SFCGraphAction";
// The text a step without a name shows.
constexpr int kNoNameString = 1756;

std::wstring NoName()
{
    std::wstring text = LoadTranslatedString(kNoNameString);
    return text.empty() ? std::wstring(L"[NoName]") : text;
}
} // namespace

// Half of the nine cells goes to each side, so the column line runs through the middle: with cw 20
// and column 10 the origin is 200 - 90 = 110 and the block spans 110 to 290.
qe::CPoint CSFCGraphAction::PixelOriginFor(int cw, int ch) const
{
    return {m_x * cw - (9 * cw) / 2, m_y * ch};
}

void CSFCGraphAction::SetInitial(bool on)
{
    m_initial = on ? 1 : 0;
    // The initial step has no input: a step made initial drops its unwired input pin (kept, it was saved
    // unconnected and the build refused the chart's first step).
    if (!on)
        return;
    // Only the first unwired input goes, and the loop ends at once because erase invalidates the
    // iterator. A wired input is kept.
    for (auto it = m_pins.begin(); it != m_pins.end(); ++it)
        if ((*it)->GetDirection() == PINDIR_INPUT && !(*it)->GetConnection()) {
            delete *it;
            m_pins.erase(it);
            return;
        }
}

// The pin order matters: the detach methods take index 0 for the input and index 1 for the output,
// or index 0 when the output is the only pin.
void CSFCGraphAction::CreateDefaultPins()
{
    DeletePins();
    if (!m_initial)
        NewPin(true, L"I", 0);
    NewPin(false, L"O", 1);
}

bool CSFCGraphAction::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject*, int)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"step created without owner interface");
        return false;
    }
    m_x = x;
    m_y = y;
    m_type = FBDOBJ_SFCACTION;
    if (!m_owner->GetFont())
        return false;
    CreateDefaultPins();
    m_text.clear();
    return FinishPlacement(pane);
}

bool CSFCGraphAction::LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error)
{
    if (!m_owner || !model) {
        ProgramError(kSource, __LINE__, L"step loaded without owner interface or model");
        return false;
    }
    if (model->GetType() != FBDOBJ_SFCACTION)
        return false;
    auto* step = static_cast<CPlcSFCAction*>(model);
    m_type = FBDOBJ_SFCACTION;
    m_initial = step->IsInitial() ? 1 : 0;
    m_codeName = step->GetActionN();
    m_hasCode = !m_codeName.empty();
    m_pCodeName = step->GetActionP();
    m_hasPCode = !m_pCodeName.empty();
    m_comment = step->GetComment();
    m_x = step->GetX();
    m_y = step->GetY();
    if (!m_owner->GetFont())
        return false;
    m_text = step->GetObjectName();
    DeletePins();
    int counter = 0;
    for (bool input : {true, false})
        for (CPlcObject* object : input ? step->GetInputs() : step->GetOutputs()) {
            auto* modelPin = static_cast<CPlcSFCPin*>(object);
            std::wstring name;
            int number = 0;
            bool digits = false;
            if (!SplitSfcPinName(modelPin->GetPinName(), name, number, digits)) {
                if (error)
                    *error = fmt::format(L"step \"{}\": bad pin name \"{}\"", m_text, modelPin->GetPinName().substr(0, 40));
                return false;
            }
            // A pin name without digits gets the next running number, so a lone "I" becomes input
            // 0. Outputs are then set to 1 whatever the model says, as in CreateDefaultPins.
            if (!digits)
                number = counter++;
            CSFCGraphPin* pin = NewPin(input, name, number);
            if (!input)
                pin->SetNumber(1);
        }
    return FinishPlacement(pane);
}

bool CSFCGraphAction::ToSfcObject(CPlcGraphElement* element)
{
    auto* step = dynamic_cast<CPlcSFCAction*>(element);
    if (!step) {
        ProgramError(kSource, __LINE__, L"step converted without model step");
        return false;
    }
    step->SetValid(!(m_state & GRAPHSTATE_ERROR));
    step->SetObjectName(m_text);
    step->SetPosition(m_x - m_originX, m_y - m_originY);
    step->SetInitial(m_initial != 0);
    if (!m_comment.empty())
        step->SetComment(m_comment);
    if (!PinsToModel(step, false))
        return false;
    // The flag decides, not the name: a code name kept while its flag is off is not stored.
    if (m_hasPCode)
        step->SetActionP(m_pCodeName);
    if (m_hasCode)
        step->SetActionN(m_codeName);
    return true;
}

// Both names are built from the current step name. SetText and SetName do not refresh them, so
// this has to run again after a rename.
void CSFCGraphAction::PrepareDebugNames(const std::wstring& pouName)
{
    m_codeVarName = SFCGet_ActionN_VarName(pouName, m_text);
    m_debugVarName = SFCGet_Action_DebugVarName(pouName, m_text);
}

// The marks are relative to the body, not to the window. With 20 by 16 cells the body is (0, 10,
// 180, 74), the first mark (156, 22, 172, 38) and the second (156, 39, 172, 55). N takes the first
// place when there is no P code.
void CSFCGraphAction::ComputeGeometry(int cw, int ch)
{
    m_windowRect = qe::CRect(0, 0, 9 * cw, 5 * ch);
    m_bodyRect = qe::CRect(0, cw / 2, 9 * cw, cw / 2 + 4 * ch);
    const qe::CRect first(9 * cw - 24, ch + 6, 9 * cw - 8, 2 * ch + 6);
    const qe::CRect second(9 * cw - 24, 2 * ch + 7, 9 * cw - 8, 3 * ch + 7);
    m_pMark = m_hasPCode ? first : qe::CRect();
    m_nMark = m_hasCode ? (m_hasPCode ? second : first) : qe::CRect();
}

bool CSFCGraphAction::HitPCodeMark(int x, int y) const
{
    // The point is shifted from window to body coordinates: with a body top of 10, a mark from y
    // 22 to 38 is hit at window y 32 to 47.
    return !m_pMark.IsRectEmpty() && m_pMark.PtInRect({x - m_bodyRect.left, y - m_bodyRect.top});
}

bool CSFCGraphAction::HitNCodeMark(int x, int y) const
{
    return !m_nMark.IsRectEmpty() && m_nMark.PtInRect({x - m_bodyRect.left, y - m_bodyRect.top});
}

void CSFCGraphAction::RenderImage(qe::CDC*)
{
    if (!m_owner)
        return;
    const bool selected = (m_state & GRAPHSTATE_SELECTED) != 0;
    RenderCached([&](qe::CDC& dc, const qe::CRect& area) {
        dc.FillSolidRect(area, m_owner->BkgndGridColor());
        std::uint32_t body = StateColour(m_owner->SFCBlockColor());
        if (selected)
            body = SfcSelectedShade(body);
        // The initial step gets a two-pixel rim in the darker shade of its body. On a selected
        // step the shade is applied twice: a channel of 0xC0 becomes 0xA0 in the body and 0x90 in
        // the rim.
        if (m_initial) {
            sfcdraw::RoundedRect(dc, area, SfcSelectedShade(body));
            qe::CRect inner = area;
            inner.DeflateRect(2, 2);
            sfcdraw::RoundedRect(dc, inner, body);
        } else {
            sfcdraw::RoundedRect(dc, area, body);
        }
        if (!m_font)
            return;
        qe::CFont font(*m_font);
        qe::CFont* oldFont = dc.SelectObject(&font);
        const qe::CSize cell = m_owner->GetGridCellSize();
        std::uint32_t text =
            selected || (m_state & GRAPHSTATE_LIVE_A) ? m_owner->SelTextColor() : m_owner->TextColor();
        sfcdraw::Text(dc, m_text.empty() ? NoName() : m_text,
                      qe::CRect(8, 6, 9 * cell.cx - 8, cell.cx / 2 + cell.cy + 8),
                      qe::DT_CENTER | qe::DT_END_ELLIPSIS, text);
        text = sfcdraw::Lowered(text, 50);
        for (const auto& [mark, name, letter] : {std::tuple{m_nMark, m_codeName, L'N'}, {m_pMark, m_pCodeName, L'P'}}) {
            if (mark.IsRectEmpty())
                continue;
            // The name ends two pixels left of its mark: a mark from 156 to 172 gives a right edge
            // of 154.
            qe::CRect box(8, mark.top + 1, mark.right - 18, mark.bottom);
            sfcdraw::Text(dc, name, box, qe::DT_RIGHT | qe::DT_VCENTER | qe::DT_END_ELLIPSIS, text);
            sfcdraw::CodeMark(dc, mark.left, (mark.top + mark.bottom) / 2 - 8, letter, m_owner->TextColor());
        }
        dc.SelectObject(oldFont);
    });
}

void CSFCGraphAction::Draw(qe::CDC* dc, int flag)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"step drawn without context or owner interface");
        return;
    }
    // A non-zero flag draws for a printer.
    if (flag != 0) {
        DrawForPrint(dc, 0);
        return;
    }
    // The opaque body is copied last and covers whatever part of the pins reaches under it.
    DrawPins(dc);
    BlitCached(dc, false);
}

void CSFCGraphAction::DrawForPrint(qe::CDC* dc, int bottomLimit)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cx = cell.cx;
    const int cy = cell.cy;
    const qe::CRect r((m_x - 4) * cx, m_y * cy + cy / 2, (m_x + 4) * cx, (m_y + 5) * cy - cy / 2);
    // With 20 by 16 cells a step at (10, 2) has the rectangle (120, 40, 280, 104), so a limit of
    // 100 leaves out the whole step. A limit of 0 or less means no limit.
    if (bottomLimit > 0 && r.bottom > bottomLimit)
        return;
    dc->Rectangle(r);
    if (m_initial) {
        qe::CRect inner = r;
        inner.DeflateRect(cx / 3, cy / 3);
        dc->Rectangle(inner);
    }
    const auto codeBox = [&](double rowOffset, wchar_t letter, const std::wstring& name) {
        const int left = r.right - cx * 3 / 2;
        const int top = r.top + static_cast<int>(rowOffset * cy);
        dc->Rectangle(left, top, left + cx, top + cy);
        qe::CRect box(left, top, left + cx, top + cy);
        dc->DrawText(std::wstring(1, letter), &box, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
        qe::CRect nameBox(r.left + cx * 15 / 100, top, left - cx * 15 / 100, top + cy);
        dc->DrawText(name, &nameBox, qe::DT_RIGHT | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_END_ELLIPSIS);
    };
    // The row offsets keep the two boxes apart: with rows of 16, P covers 19 to 35 below the top
    // edge and N starts at 36.
    if (m_hasPCode)
        codeBox(1.2, L'P', m_pCodeName);
    if (m_hasCode)
        codeBox(2.25, L'N', m_codeName);
    qe::CRect nameBox = r;
    dc->DrawText(m_text.empty() ? NoName() : m_text, &nameBox,
                 qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_END_ELLIPSIS);
    if (!m_initial) {
        dc->MoveTo(m_x * cx, m_y * cy);
        dc->LineTo(m_x * cx, m_y * cy + cy / 2);
    }
    dc->MoveTo(m_x * cx, (m_y + 5) * cy);
    dc->LineTo(m_x * cx, (m_y + 5) * cy - cy / 2);
}

CConnection* CSFCGraphAction::DetachWire(CGraphPin* pin)
{
    if (!pin)
        return nullptr;
    CConnection* wire = pin->GetConnection();
    if (!wire)
        return nullptr;
    // Both pins must forget the wire; clearing only this one would leave the far pin pointing to
    // it. The wire itself is not deleted but handed to the caller.
    for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()})
        if (auto* other = dynamic_cast<CGraphPin*>(end))
            other->SetConnection(nullptr);
    pin->SetConnection(nullptr);
    return wire;
}

CConnection* CSFCGraphAction::DetachInputWire()
{
    if (GetPinCount() < 2)
        return nullptr;
    return DetachWire(GetPin(0));
}

CConnection* CSFCGraphAction::DetachOutputWire()
{
    return DetachWire(GetPin(GetPinCount() < 2 ? 0 : 1));
}
