/*
 * Turns a module's debug points into the ordered update hints for an editor's views.
 * ReadDebugPoints collects each kind of point both as lines and as position texts, and the
 * document kind, found from the template suffix, decides which of the two forms becomes hints. The
 * functions keep no state, so the hints reflect the points as they were when read.
 */
#include "Dravonix/shell/core/DebugMarks.h"

#include "QeProjectCore/manager/PrjManager.h"
#include "os/NoCase.h"

namespace marks {

DebugPoints ReadDebugPoints(const CPrjManager& manager, const std::wstring& module)
{
    DebugPoints points;
    // The type of the output vector selects the overload: these three calls fill line numbers, the
    // three below fill position texts.
    manager.GetLineTriggerOnModule(module.c_str(), points.triggerLines);
    manager.GetLineBreakpointOnModule(module.c_str(), points.breakpointLines);
    manager.GetActiveBreakpointOnModule(module.c_str(), points.activeLines);
    manager.GetLineTriggerOnModule(module.c_str(), points.triggerPositions);
    manager.GetLineBreakpointOnModule(module.c_str(), points.breakpointPositions);
    manager.GetActiveBreakpointOnModule(module.c_str(), points.activePositions);
    return points;
}

// The comparison ignores case, and an unknown suffix gives Other, which later yields no point
// marks.
MarkDocKind MarkDocKindOfSuffix(const std::wstring& suffix)
{
    if (qe::EqualsNoCase(suffix, L".$$IL$$") || qe::EqualsNoCase(suffix, L".$$ST$$"))
        return MarkDocKind::Text;
    if (qe::EqualsNoCase(suffix, L".$$FBD$$") || qe::EqualsNoCase(suffix, L".$$LD$$") ||
        qe::EqualsNoCase(suffix, L".$$LD2$$"))
        return MarkDocKind::Graphic;
    if (qe::EqualsNoCase(suffix, L".$$SFC$$"))
        return MarkDocKind::Sfc;
    return MarkDocKind::Other;
}

namespace {
void AddLines(std::vector<MarkHint>& hints, int hint, const std::vector<std::uint16_t>& lines, bool readOnly)
{
    for (std::uint16_t line : lines)
        hints.push_back({hint, line, {}, readOnly});
}

void AddPositions(std::vector<MarkHint>& hints, int hint, const std::vector<std::wstring>& positions, bool readOnly)
{
    for (const std::wstring& position : positions)
        if (!position.empty()) // a point set at a line has no position text
            hints.push_back({hint, 0, position, readOnly});
}
} // namespace

std::vector<MarkHint> TriggerMarkHints(MarkDocKind kind, const std::wstring& module, const DebugPoints& points)
{
    std::vector<MarkHint> hints{{kHintModule, 0, module, false}};
    if (kind == MarkDocKind::Text) {
        AddLines(hints, kHintTriggerLine, points.triggerLines, true);
        AddLines(hints, kHintBreakpointLine, points.breakpointLines, true);
    } else if (kind == MarkDocKind::Graphic) {
        AddPositions(hints, kHintTriggerPosition, points.triggerPositions, true);
        AddPositions(hints, kHintBreakpointPosition, points.breakpointPositions, true);
    }
    return hints;
}

// The reset hint is sent even when no point is active, so a list without halted marks is never
// empty. Sfc and Other documents get the reset alone.
std::vector<MarkHint> ActiveBreakpointHints(MarkDocKind kind, const DebugPoints& points)
{
    std::vector<MarkHint> hints{{kHintActiveReset, 0, {}, false}};
    if (kind == MarkDocKind::Text)
        AddLines(hints, kHintActiveLine, points.activeLines, false);
    else if (kind == MarkDocKind::Graphic)
        AddPositions(hints, kHintActivePosition, points.activePositions, false);
    return hints;
}

} // namespace marks
