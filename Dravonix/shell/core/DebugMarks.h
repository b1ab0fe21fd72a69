#pragma once
// The debug marks of an open POU editor: which update hints its views get when the project's triggers,
// breakpoints or the halted position change. The frame reads the module's points from the project manager
// (ReadDebugPoints), asks for the hints of the document's kind and sends them to the document's views in order.
//
// Hints: 34 the module name (always first of the trigger marks), 32 a trigger line, 37 a breakpoint line (text
// editors), 35 a trigger position, 38 a breakpoint position (graphic editors); 41 first of the halted marks,
// then 39 a halted line or 40 a halted position. A trigger or breakpoint mark makes the document read-only.
#include <cstdint>
#include <string>
#include <vector>

class CPrjManager;

namespace marks {

enum class MarkDocKind {
    Text,    // IL and ST: points at lines
    Graphic, // FBD, LD, LD2: points at position texts
    Sfc,     // the marks go to the open code documents of its actions and transitions
    Other,   // only the module name
};

inline constexpr int kHintModule = 34, kHintTriggerLine = 32, kHintBreakpointLine = 37, kHintTriggerPosition = 35,
                     kHintBreakpointPosition = 38, kHintActiveReset = 41, kHintActiveLine = 39,
                     kHintActivePosition = 40, kHintDebugRefresh = 16;

struct MarkHint {
    int hint = 0;
    std::uint16_t line = 0;
    std::wstring text;     // the module name (34) or the position (35, 38, 40)
    bool readOnly = false; // the document is set read-only before the hint
};

// The points of one module as the project manager lists them.
struct DebugPoints {
    std::vector<std::uint16_t> triggerLines, breakpointLines, activeLines;
    std::vector<std::wstring> triggerPositions, breakpointPositions, activePositions;
};

DebugPoints ReadDebugPoints(const CPrjManager& manager, const std::wstring& module);
// The kind of an editor by its template's suffix (".$$ST$$" ...).
MarkDocKind MarkDocKindOfSuffix(const std::wstring& suffix);
// The trigger and breakpoint marks of a document (ShowDocumentTriggers).
std::vector<MarkHint> TriggerMarkHints(MarkDocKind kind, const std::wstring& module, const DebugPoints& points);
// The halted marks of a document (ShowActiveBreakpoint); the read-only state is left alone.
std::vector<MarkHint> ActiveBreakpointHints(MarkDocKind kind, const DebugPoints& points);

} // namespace marks
