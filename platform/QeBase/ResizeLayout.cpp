/*
 * Computes where a control goes when its dialog is resized, and keeps the dialog's size in a
 * profile. Placement starts from the original layout and the total size change, not from the
 * previous position, so it needs no state between calls.
 */
#include "QeBase/ResizeLayout.h"

#include <algorithm>
#include <cwctype>

#include "os/Profile.h"

namespace qe {
namespace {
constexpr const wchar_t* kSection = L"DialogSizes";

// A plain decimal number of at most 6 digits; nullopt for anything else.
std::optional<int> StrictNumber(const std::wstring& text)
{
    // Six digits keep v at 999999 or less, far from overflow. A sign is refused, so "-5" is no
    // number.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        v = v * 10 + (c - L'0');
    }
    return v;
}
} // namespace

CRect PlaceControl(const ResizeRule& rule, const CRect& original, CSize initial, CSize now)
{
    const int dx = now.cx - initial.cx;
    const int dy = now.cy - initial.cy;
    CRect r = original;
    // A control from 10 to 110 in a dialog narrowed by 150 stops at right = 10, width zero.
    if (rule.b == 0)
        r.right = std::max(r.left, r.right + dx);
    else if (rule.a & 2)
        r.OffsetRect(dx, 0);
    else if (rule.a & 1)
        r.OffsetRect(dx / 2, 0);
    // Height is decided independently of width: rule (9, 1, 1) with changes 40 and 20 moves the
    // control by 20 and 20.
    if (rule.c == 0)
        r.bottom = std::max(r.top, r.bottom + dy);
    else if (rule.a & 8)
        r.OffsetRect(0, dy);
    else if (rule.a & 4)
        r.OffsetRect(0, dy / 2);
    return r;
}

std::optional<CSize> ReadDialogSize(Profile& profile, int templateId, CSize minimum, CSize workArea)
{
    const std::wstring id = std::to_wstring(templateId);
    const auto cx = StrictNumber(profile.GetString(kSection, id + L".cx"));
    const auto cy = StrictNumber(profile.GetString(kSection, id + L".cy"));
    if (!cx || !cy)
        return std::nullopt;
    // std::clamp needs its lower bound not above the upper one. With minimum 400 and work area 300
    // the upper bound becomes 400, so the minimum wins.
    const int maxX = std::max(minimum.cx, workArea.cx), maxY = std::max(minimum.cy, workArea.cy);
    return CSize(std::clamp(*cx, minimum.cx, maxX), std::clamp(*cy, minimum.cy, maxY));
}

bool WriteDialogSize(Profile& profile, int templateId, CSize size)
{
    const std::wstring id = std::to_wstring(templateId);
    return profile.Update([&](IniFile& ini) {
        ini.SetValue(kSection, id + L".cx", std::to_wstring(size.cx));
        ini.SetValue(kSection, id + L".cy", std::to_wstring(size.cy));
        return true;
    });
}
} // namespace qe
