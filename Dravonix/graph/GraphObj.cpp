/*
 * Translates identity prefixes to type codes and back, cuts reference texts into parts, and gives
 * the root diagram object its default behaviour. Both prefix tables are searched through one
 * template and the three public splits share SplitAt, so the matching and cutting rules live in
 * one place. In the root object, selection, error and live marks share the word m_state: their own
 * setters change a single bit, while SetState and Validate replace the whole word. Debug marks are
 * kept apart in m_debugMarks.
 */
#include "Dravonix/graph/GraphObj.h"

#include <array>
#include <utility>

namespace {
// The view refers to a string literal, so a prefix returned by GraphPrefixOfType stays valid for
// the whole run.
struct PrefixRow {
    std::wstring_view prefix;
    int type;
};
// Compared in this order; the first whole match wins.
constexpr std::array<PrefixRow, 15> kFbdPrefixes{{
    {L"FB", FBDOBJ_FUNCTIONBLOCK},
    {L"M", FBDOBJ_METHOD},
    {L"F", FBDOBJ_FUNCTION},
    {L"O", FBDOBJ_OPERATOR},
    {L"V", FBDOBJ_VARIABLE},
    {L"K", FBDOBJ_CONST},
    {L"X", FBDOBJ_EXPRESSION},
    {L"I", FBDOBJ_CROSS},
    {L"C", FBDOBJ_CONNECTION},
    {L"R", FBDOBJ_RETURN},
    {L"J", FBDOBJ_JUMP},
    {L"CO", FBDOBJ_COMMENT},
    {L"PR", FBDOBJ_POWERRAIL},
    {L"CN", FBDOBJ_CONTACT},
    {L"CL", FBDOBJ_COIL},
}};
// "J" is in both tables with different types, so the caller has to know which editor a text comes
// from before choosing a lookup.
constexpr std::array<PrefixRow, 3> kSfcPrefixes{{
    {L"J", FBDOBJ_SFCJUMP},
    {L"TR", FBDOBJ_SFCTRANSITION},
    {L"ACT", FBDOBJ_SFCACTION},
}};

// Equality, not a starts-with test: "CO" passes the earlier "C" row and reaches its own. An empty
// prefix matches no row.
template <std::size_t N> int LookUp(const std::array<PrefixRow, N>& table, std::wstring_view prefix)
{
    for (const PrefixRow& row : table)
        if (row.prefix == prefix)
            return row.type;
    return FBDOBJ_NONE;
}

GraphRefParts SplitAt(std::wstring_view text, wchar_t separator)
{
    GraphRefParts parts;
    const std::size_t at = text.find(separator);
    if (at == std::wstring_view::npos) {
        parts.head = text;
        return parts;
    }
    parts.head = text.substr(0, at);
    // With "FB:T1.IN" and '.', at is 5: head is "FB:T1", tail "IN". Later separators stay in the
    // tail. A separator at the very end gives an empty tail, and only split tells that from a text
    // without one.
    parts.tail = text.substr(at + 1);
    parts.split = true;
    return parts;
}
} // namespace

int GraphTypeFromPrefix(std::wstring_view prefix)
{
    return LookUp(kFbdPrefixes, prefix);
}

std::wstring_view GraphPrefixOfType(int type)
{
    for (const PrefixRow& row : kFbdPrefixes)
        if (row.type == type)
            return row.prefix;
    return {};
}

std::wstring GraphElementIdentity(int type, const std::wstring& instance, int number)
{
    const std::wstring_view prefix = GraphPrefixOfType(type);
    // Without this check a type missing from the FBD table, such as an SFC type, would yield a
    // text like ":5".
    if (prefix.empty())
        return {};
    return std::wstring(prefix) + L":" + (type == FBDOBJ_FUNCTIONBLOCK ? instance : std::to_wstring(number));
}

int GraphTypeFromSfcPrefix(std::wstring_view prefix)
{
    return LookUp(kSfcPrefixes, prefix);
}

GraphRefParts SplitBlockRef(std::wstring_view text)
{
    return SplitAt(text, L':');
}
GraphRefParts SplitPinRef(std::wstring_view text)
{
    return SplitAt(text, L'.');
}
GraphRefParts SplitNetworkRef(std::wstring_view text)
{
    return SplitAt(text, L'$');
}

// The owner, network and model link are plain pointers that the object does not own; none is
// deleted here.
CGraphObj::~CGraphObj() = default;

bool CGraphObj::IsInsideSelection()
{
    return false;
}
CGraphObj* CGraphObj::ObjectAt(int x, int y)
{
    return x == m_x && y == m_y ? this : nullptr;
}
void CGraphObj::Draw(qe::CDC*, int) {}
bool CGraphObj::MoveTo(int, int)
{
    return false;
}
CGraphViewIntf* CGraphObj::GetOwner() const
{
    return m_owner;
}
void CGraphObj::SetOwner(CGraphViewIntf* owner)
{
    m_owner = owner;
}
void CGraphObj::Validate()
{
    // Assigned, not or-ed, so selection and live marks are lost too; SetError(true) keeps them.
    m_state = GRAPHSTATE_ERROR;
}
bool CGraphObj::IsValid() const
{
    return (m_state & GRAPHSTATE_ERROR) == 0;
}
void CGraphObj::SetState(std::uint32_t state)
{
    m_state = state;
}
void CGraphObj::SetError(bool error)
{
    m_state = error ? (m_state | GRAPHSTATE_ERROR) : (m_state & ~GRAPHSTATE_ERROR);
}
bool CGraphObj::IsSelected() const
{
    return (m_state & GRAPHSTATE_SELECTED) != 0;
}
qe::CPoint CGraphObj::GetGridPos() const
{
    return {m_x, m_y};
}
void CGraphObj::SetGridPos(int x, int y)
{
    m_x = x;
    m_y = y;
}
void CGraphObj::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
}
int CGraphObj::GetTag() const
{
    return m_tag;
}
void CGraphObj::SetTag(int tag)
{
    m_tag = tag;
}
void CGraphObj::Select(int on)
{
    // Leaves the other bits alone: state 0x02 becomes 0x03 when selected and 0x02 again when
    // deselected.
    m_state = on == 1 ? (m_state | GRAPHSTATE_SELECTED) : (m_state & ~GRAPHSTATE_SELECTED);
}
std::wstring CGraphObj::GetIdentity()
{
    return {};
}
void CGraphObj::SetNumber(int number)
{
    m_number = number;
}
int CGraphObj::GetNumber() const
{
    return m_number;
}
bool CGraphObj::IsInRect(const qe::CRect&)
{
    return false;
}
void CGraphObj::SetNetwork(CNetworkWnd* network)
{
    m_network = network;
}
CNetworkWnd* CGraphObj::GetNetwork() const
{
    return m_network;
}
bool CGraphObj::HasError() const
{
    return (m_state & GRAPHSTATE_ERROR) != 0;
}
int CGraphObj::GetRight()
{
    return 0;
}
int CGraphObj::GetLeft()
{
    return 0;
}
qe::CPoint CGraphObj::GetTopLeft()
{
    return GetGridPos();
}
int CGraphObj::GetMinRow()
{
    return 1;
}
qe::CSize CGraphObj::GetOverflowShift()
{
    return {0, 0};
}
int CGraphObj::GetType() const
{
    return m_type;
}
qe::CPoint CGraphObj::GetAttachPoint()
{
    return {-1, -1};
}
std::uint32_t CGraphObj::GetDebugMarks() const
{
    return m_debugMarks;
}
void CGraphObj::ClearDebugMarks(std::uint32_t bits)
{
    // m_debugNumber keeps its value even when the last mark goes.
    m_debugMarks &= ~bits;
}
void CGraphObj::SetDebugMarks(std::uint32_t bits, int number)
{
    // Marks accumulate but share one number, the latest: bits 0x01 with 3, then 0x04 with 7, leave
    // marks 0x05 and number 7.
    m_debugMarks |= bits;
    m_debugNumber = number;
}
bool CGraphObj::GetLiveMarkA() const
{
    return (m_state & GRAPHSTATE_LIVE_A) != 0;
}
void CGraphObj::SetLiveMarkA(bool on)
{
    m_state = on ? (m_state | GRAPHSTATE_LIVE_A) : (m_state & ~GRAPHSTATE_LIVE_A);
}
bool CGraphObj::GetLiveMarkB() const
{
    return (m_state & GRAPHSTATE_LIVE_B) != 0;
}
void CGraphObj::SetLiveMarkB(bool on)
{
    m_state = on ? (m_state | GRAPHSTATE_LIVE_B) : (m_state & ~GRAPHSTATE_LIVE_B);
}
void CGraphObj::SyncToModel() {}
int CGraphObj::TypeFromPrefix(std::wstring_view prefix) const
{
    return GraphTypeFromPrefix(prefix);
}
int CGraphObj::TypeFromSfcPrefix(std::wstring_view prefix) const
{
    return GraphTypeFromSfcPrefix(prefix);
}
