// The control blocks of a page in the old page source: which object each item makes, which attributes it
// takes from the set in force, and which field each element fills.
#include <string_view>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton00_03.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeControl.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenSyntax/PPageCode.h"

namespace {

using Kind = CPPageBlock::ItemKind;
using qe::pag::ToInt;

std::uint32_t Colour(const std::wstring& text)
{
    return static_cast<std::uint32_t>(ToInt(text));
}

std::uint16_t Short(const std::wstring& text)
{
    return static_cast<std::uint16_t>(ToInt(text));
}

std::unique_ptr<CPageCodeObj> Create(Kind kind)
{
    switch (kind) {
    case Kind::String: return std::make_unique<CPageCodeString>();
    case Kind::Image: return std::make_unique<CPageCodeImage>();
    case Kind::Line: return std::make_unique<CPageCodeLine>();
    case Kind::Rect: return std::make_unique<CPageCodeRect>();
    case Kind::Edit: return std::make_unique<CPageCodeEdit>();
    case Kind::TextBox: return std::make_unique<CPageCodeTextBox>();
    case Kind::Custom: return std::make_unique<CPageCodeCustomCtrl>();
    case Kind::Animation: return std::make_unique<CPageCodeAnimation>();
    case Kind::Progress: return std::make_unique<CPageCodeProgress>();
    case Kind::Button: return std::make_unique<CPageCodeButton00_03>();
    case Kind::Chart: return std::make_unique<CPageCodeChart>();
    case Kind::Trend: return std::make_unique<CPageCodeTrend>();
    }
    return nullptr;
}

// What a new control takes from the attribute set in force.
void TakeAttributes(Kind kind, CPageCodeObj& object, const AttributeSet& a)
{
    const auto colour = [](std::int32_t c) { return static_cast<std::uint32_t>(c); };
    const auto width = static_cast<std::uint16_t>(a.borderWidth);
    switch (kind) {
    case Kind::String: {
        auto& o = static_cast<CPageCodeString&>(object);
        o.m_font = a.fontName;
        o.m_backColour = colour(a.backColour);
        o.m_textColour = colour(a.foreColour);
        break;
    }
    case Kind::Image: {
        auto& o = static_cast<CPageCodeImage&>(object);
        o.m_style = a.style;
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        break;
    }
    case Kind::Line: {
        auto& o = static_cast<CPageCodeLine&>(object);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        break;
    }
    case Kind::Rect: {
        auto& o = static_cast<CPageCodeRect&>(object);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_fillColour = colour(a.backColour);
        break;
    }
    case Kind::Edit: {
        auto& o = static_cast<CPageCodeEdit&>(object);
        o.m_font = a.fontName;
        o.m_backColour = colour(a.backColour);
        o.m_textColour = colour(a.foreColour);
        o.m_selBackColour = colour(a.selectColour1);
        o.m_selTextColour = colour(a.selectColour2);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_dataType = a.dataType;
        o.m_style = a.style;
        break;
    }
    case Kind::TextBox: {
        auto& o = static_cast<CPageCodeTextBox&>(object);
        o.m_font = a.fontName;
        o.m_backColour = colour(a.backColour);
        o.m_textColour = colour(a.foreColour);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_style = a.style;
        break;
    }
    case Kind::Button: {
        auto& o = static_cast<CPageCodeButton00_03&>(object);
        o.m_font = a.fontName;
        o.m_style = a.style;
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_colour = colour(a.backColour);
        o.m_selColour = colour(a.selectColour1);
        o.m_selBorderColour = colour(a.selectColour2);
        break;
    }
    case Kind::Animation: {
        auto& o = static_cast<CPageCodeAnimation&>(object);
        o.m_style = a.style;
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_dataType = a.dataType;
        break;
    }
    case Kind::Progress: {
        auto& o = static_cast<CPageCodeProgress&>(object);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_style = a.style;
        o.m_colour = colour(a.foreColour);
        o.m_backColour = colour(a.backColour);
        o.m_dataType = a.dataType;
        break;
    }
    case Kind::Chart:
    case Kind::Trend: {
        auto& o = static_cast<CPageCodeChart&>(object);
        o.m_font = a.fontName;
        o.m_backColour = colour(a.backColour);
        o.m_borderWidth = width;
        o.m_borderColour = colour(a.borderColour);
        o.m_style = a.style;
        break;
    }
    case Kind::Custom: break;
    }
}

// Name, XPOS, YPOS, XDIM, YDIM from the five elements given.
bool Place(CPageCodeObj& o, int element, const std::wstring& text, int name, int x, int y, int w, int h)
{
    if (element == name)
        o.m_name = text;
    else if (element == x)
        o.m_x = ToInt(text);
    else if (element == y)
        o.m_y = ToInt(text);
    else if (element == w)
        o.m_width = ToInt(text);
    else if (element == h)
        o.m_height = ToInt(text);
    else
        return false;
    return true;
}

bool FillString(CPageCodeString& o, int e, const std::wstring& t)
{
    switch (e) {
    case 10: o.m_text = qe::hmi::ctrl::UnquoteOldText(t); return true;
    case 55: o.m_visible = t; return true;
    case 175: o.m_style = t; return true;
    case 176: o.m_borderColour = Colour(t); return true;
    case 177: o.m_borderWidth = Short(t); return true;
    case 178: o.m_selBackColour = Colour(t); return true;
    case 179: o.m_selTextColour = Colour(t); return true;
    case 180: o.m_numChars = Short(t); return true;
    case 181: o.m_align = t; return true;
    case 182: o.m_refresh = t; return true;
    case 183: o.m_select = t; return true;
    default: return Place(o, e, t, 8, 11, 12, 13, 14);
    }
}

bool FillImage(CPageCodeImage& o, int e, const std::wstring& t)
{
    switch (e) {
    case 24: o.m_bitmap = t; return true;
    case 64:
    case 65: return true; // read and ignored
    case 66: o.m_visible = t; return true;
    case 125: o.m_backImage = t; return true;
    case 126: o.m_position = t; return true;
    case 127: o.m_moveX = t; return true;
    case 128: o.m_moveY = t; return true;
    default: return Place(o, e, t, 19, 20, 21, 22, 23);
    }
}

bool FillLine(CPageCodeLine& o, int e, const std::wstring& t)
{
    switch (e) {
    case 8: o.m_name = t; return true;
    case 15: o.m_x = ToInt(t); return true;
    case 16: o.m_y = ToInt(t); return true;
    case 17: o.m_x2 = ToInt(t); return true;
    case 18: o.m_y2 = ToInt(t); return true;
    default: return false;
    }
}

bool FillRect(CPageCodeRect& o, int e, const std::wstring& t)
{
    switch (e) {
    case 70: o.m_transparent = t; return true;
    default: return Place(o, e, t, 8, 15, 16, 71, 72);
    }
}

bool FillEdit(CPageCodeEdit& o, int e, const std::wstring& t)
{
    switch (e) {
    case 35: o.m_numChars = ToInt(t); return true;
    case 39: o.m_tabOrder = ToInt(t); return true;
    case 36: o.m_format = t; return true;
    case 56: o.m_align = t; return true;
    case 37: o.m_access = t; return true;
    case 38: o.m_variable = t; return true;
    case 143: o.m_minimum = t; return true;
    case 144: o.m_maximum = t; return true;
    case 40: o.m_refresh = t; return true;
    case 53: o.m_visible = t; return true;
    case 54: o.m_select = t; return true;
    default: return Place(o, e, t, 29, 31, 32, 33, 34);
    }
}

bool FillTextBox(CPageCodeTextBox& o, int e, const std::wstring& t)
{
    switch (e) {
    case 35: o.m_numChars = ToInt(t); return true;
    case 129: o.m_numRows = ToInt(t); return true;
    case 39: o.m_tabOrder = ToInt(t); return true;
    case 130: o.m_rowNumbers = t; return true;
    case 37: o.m_access = t; return true;
    case 38: o.m_variable = t; return true;
    case 40: o.m_refresh = t; return true;
    case 53: o.m_visible = t; return true;
    default: return Place(o, e, t, 29, 31, 32, 33, 34);
    }
}

bool FillButton(CPageCodeButton00_03& o, int e, const std::wstring& t)
{
    switch (e) {
    case 55: o.m_visible = t; return true;
    case 63: o.m_transparent = t; return true;
    case 61: o.m_press = t; return true;
    case 62: o.m_select = t; return true;
    case 67: o.m_text = qe::hmi::ctrl::UnquoteOldText(t); return true;
    case 142: o.m_selText = qe::hmi::ctrl::UnquoteOldText(t); return true;
    case 174: o.m_align = t; return true;
    default: return Place(o, e, t, 8, 11, 12, 13, 14);
    }
}

bool FillCustom(CPageCodeCustomCtrl& o, int e, const std::wstring& t)
{
    switch (e) {
    case 69: o.m_id = Short(t); return true;
    case 55: o.m_visible = t; return true;
    case 40: o.m_refresh = t; return true;
    default: return Place(o, e, t, 8, 11, 12, 13, 14);
    }
}

bool FillAnimation(CPageCodeAnimation& o, int e, const std::wstring& t)
{
    switch (e) {
    case 92: o.m_imageList = t; return true;
    case 93: o.m_variable = t; return true;
    case 94: o.m_visible = t; return true;
    default: return Place(o, e, t, 87, 88, 89, 90, 91);
    }
}

bool FillProgress(CPageCodeProgress& o, int e, const std::wstring& t)
{
    switch (e) {
    case 136: o.m_visible = t; return true;
    case 137: o.m_refresh = t; return true;
    case 138: o.m_variable = t; return true;
    case 139: o.m_minimum = t; return true;
    case 140: o.m_maximum = t; return true;
    case 141: o.m_orientation = t; return true;
    default: return Place(o, e, t, 131, 132, 133, 134, 135);
    }
}

bool FillChart(CPageCodeChart& o, int e, const std::wstring& t)
{
    switch (e) {
    case 119: o.m_refresh = t; return true;
    case 106: o.m_visible = t; return true;
    case 118: o.m_xScale = t; return true;
    case 109: o.m_gridVisible = t; return true;
    case 110: o.m_gridDivX = ToInt(t); return true;
    case 111: o.m_gridDivY = ToInt(t); return true;
    case 107: o.m_samples = t; return true;
    case 108: o.m_labelXDiv = ToInt(t); return true;
    case 145: o.m_xOffset = t; return true;
    case 147: o.m_labelFormat = t; return true;
    case 146: o.m_xData = t; return true;
    case 158: o.m_labelXColour = Colour(t); return true;
    case 148: o.m_gridDotStep = ToInt(t); return true;
    case 149: o.m_sampleBuffer = ToInt(t); return true;
    case 150: o.m_gridColour = Colour(t); return true;
    case 151: o.m_gridBorderColour = Colour(t); return true;
    case 152:
    case 154:
    case 156: o.m_xBarValues[size_t(e - 152) / 2] = t; return true;
    case 153:
    case 155:
    case 157: o.m_xBarColours[size_t(e - 153) / 2] = Colour(t); return true;
    case 159: o.m_trackLeft = t; return true;
    case 160: o.m_trackRight = t; return true;
    case 171: o.m_labelFormatLeft = t; return true;
    case 172: o.m_labelFormatRight = t; return true;
    case 173: o.m_clearData = t; return true;
    default: return Place(o, e, t, 101, 102, 103, 104, 105);
    }
}

// An element of a TRACK row into the track buffer; the slot is the track number less 1.
bool FillTrack(TChartTrack& track, std::int32_t& slot, int e, const std::wstring& t)
{
    switch (e) {
    case 112:
        // A number outside 1 to 8 fails the row at the number itself (the row's end would refuse it too),
        // so that the message points at it.
        slot = ToInt(t) - 1;
        return slot >= 0 && slot < PageCodeChartFields::TrackCount;
    case 113: track.m_variable = t; return true;
    case 114: track.m_colour = Colour(t); return true;
    case 115: track.m_scaleY = t; return true;
    case 116: track.m_offsetY = t; return true;
    case 117: track.m_visible = t; return true;
    case 161: track.m_labelYDiv = ToInt(t); return true;
    default: break;
    }
    if (e < 162 || e > 170)
        return false;
    TChartBar& bar = track.m_bars[size_t(e - 162) / 3];
    switch ((e - 162) % 3) {
    case 0: bar.m_name = t; break;
    case 1: bar.m_value = t; break;
    default: bar.m_colour = Colour(t); break;
    }
    return true;
}

bool Fill(Kind kind, CPageCodeObj& o, int e, const std::wstring& t)
{
    switch (kind) {
    case Kind::String: return FillString(static_cast<CPageCodeString&>(o), e, t);
    case Kind::Image: return FillImage(static_cast<CPageCodeImage&>(o), e, t);
    case Kind::Line: return FillLine(static_cast<CPageCodeLine&>(o), e, t);
    case Kind::Rect: return FillRect(static_cast<CPageCodeRect&>(o), e, t);
    case Kind::Edit: return FillEdit(static_cast<CPageCodeEdit&>(o), e, t);
    case Kind::TextBox: return FillTextBox(static_cast<CPageCodeTextBox&>(o), e, t);
    case Kind::Custom: return FillCustom(static_cast<CPageCodeCustomCtrl&>(o), e, t);
    case Kind::Animation: return FillAnimation(static_cast<CPageCodeAnimation&>(o), e, t);
    case Kind::Progress: return FillProgress(static_cast<CPageCodeProgress&>(o), e, t);
    case Kind::Button: return FillButton(static_cast<CPageCodeButton00_03&>(o), e, t);
    case Kind::Chart:
    case Kind::Trend: return FillChart(static_cast<CPageCodeChart&>(o), e, t);
    }
    return false;
}

} // namespace

CPPageBlock::CPPageBlock(CPageCode& model, const wchar_t* blockState, std::initializer_list<ItemRow> items)
    : m_model(model), m_blockState(blockState), m_items(items), m_actions(model),
      m_buttonActions(std::make_unique<CPageCodeObjList>(L"ButtonActions")), m_track(std::make_unique<TChartTrack>())
{}

CPPageBlock::~CPPageBlock() = default;

const CPPageBlock::ItemRow* CPPageBlock::FindItem(const wchar_t* state) const
{
    for (const ItemRow& row : m_items)
        if (qe::pag::IsState(state, row.state))
            return &row;
    return nullptr;
}

CPageCodeObjList* CPPageBlock::ListFor(ItemKind kind) const
{
    if (!m_page)
        return nullptr;
    switch (kind) {
    case Kind::String:
    case Kind::Image:
    case Kind::Line:
    case Kind::Rect: return &m_page->m_staticList;
    case Kind::Edit: return &m_page->m_editList;
    case Kind::TextBox: return &m_page->m_textboxList;
    case Kind::Custom: return &m_page->m_customControlList;
    case Kind::Animation: return &m_page->m_animationList;
    case Kind::Progress: return &m_page->m_progressList;
    case Kind::Button: return &m_page->m_buttonList;
    case Kind::Chart:
    case Kind::Trend: return &m_page->m_chartList;
    }
    return nullptr;
}

CStateParser* CPPageBlock::GetStateParser(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageAttr")) {
        m_blockAttr.m_attributes = m_attributes;
        return &m_blockAttr;
    }
    if (qe::pag::IsState(name, L"pageEvents")) {
        // Events of a control have no owner.
        m_events.Bind(m_control ? &m_control->m_events : nullptr, nullptr);
        return &m_events;
    }
    if (qe::pag::IsState(name, L"pageActions")) {
        m_buttonActions->Reset();
        m_actions.Bind(m_buttonActions.get(), m_control.get());
        return &m_actions;
    }
    return this;
}

void CPPageBlock::SubStateDone(const wchar_t* name, bool succeeded)
{
    if (!succeeded)
        return;
    if (qe::pag::IsState(name, L"pageAttr")) {
        m_attributes = m_blockAttr.m_attributes;
    } else if (qe::pag::IsState(name, L"pageActions") && m_control && m_kind == Kind::Button) {
        // Only the first action of a button is kept.
        auto& button = static_cast<CPageCodeButton00_03&>(*m_control);
        delete button.m_action;
        button.m_action = static_cast<CPageCodeAction*>(m_buttonActions->RemoveHead());
        m_buttonActions->Reset();
    }
}

void CPPageBlock::InitState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"chartTrack")) {
        m_trackSlot = -1;
        m_track->m_variable = L"*";
        m_track->m_scaleY = L"1";
        m_track->m_offsetY = L"0";
        m_track->m_visible = L"TRUE";
        return;
    }
    const ItemRow* row = FindItem(name);
    if (!row)
        return;
    if (m_control) {
        ProgramError("PPageCode", __LINE__);
        m_control.reset();
    }
    m_kind = row->kind;
    m_control = Create(row->kind);
    if (m_control)
        TakeAttributes(row->kind, *m_control, m_attributes);
}

bool CPPageBlock::EndState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"chartTrack")) {
        // Tracks 1 to 8; a later TRACK of the same number replaces the earlier one.
        auto* chart = dynamic_cast<CPageCodeChart*>(m_control.get());
        if (!chart || m_trackSlot < 0 || m_trackSlot >= PageCodeChartFields::TrackCount)
            return false;
        if (m_track->m_variable.empty())
            m_track->m_variable = L"*";
        chart->m_tracks[size_t(m_trackSlot)] = *m_track;
        return true;
    }
    if (!FindItem(name))
        return true;
    CPageCodeObjList* list = ListFor(m_kind);
    if (!m_control || !list) {
        ProgramError("PPageCode", __LINE__);
        m_control.reset();
        return false;
    }
    m_control->m_owner = m_page;
    list->AddTail(m_control.release());
    return true;
}

void CPPageBlock::TabFailure(const wchar_t* name)
{
    if (FindItem(name))
        m_control.reset();
}

bool CPPageBlock::StateElem(const std::wstring& text, int element)
{
    if (element == 28 && m_blockState == L"pageGroup")
        return true; // a group's name: a group makes no object
    if (!m_control)
        return false;
    if ((m_kind == Kind::Chart || m_kind == Kind::Trend) && ((element >= 112 && element <= 117) ||
                                                             (element >= 161 && element <= 170)))
        return FillTrack(*m_track, m_trackSlot, element, text);
    return Fill(m_kind, *m_control, element, text);
}
