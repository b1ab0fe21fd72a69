#pragma once
// The variable name a drop on the strip chart hands to its owner.
#include <functional>
#include <optional>
#include <string>

#include "os/Clipboard.h"

namespace qe::drawing {
// Longest name taken from a drop; longer texts are no variable name.
inline constexpr size_t kMaxDroppedName = 1024;

// The dropped text (a variable's drag carries its name as text) or, without text, what the resolver names;
// blanks trimmed on both sides. Nothing for an empty text, a text of several lines or one longer than
// kMaxDroppedName.
std::optional<std::wstring> DroppedName(const DataObject& data,
                                        const std::function<std::wstring(const DataObject&)>& resolver = {});
} // namespace qe::drawing
