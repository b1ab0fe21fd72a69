/*
 * Decides which keys an in-place cell edit keeps, how wide it grows and what its one result is.
 */
#include "Dravonix/debugwin/core/ListEditRules.h"

#include <algorithm>

namespace listedit {

bool TakesKeyDirectly(Key key, bool ctrlDown)
{
    return ctrlDown || key != Key::Other;
}

int GrownWidth(int currentWidth, int textWidth, int left, int clientWidth, int margin)
{
    const int wanted = std::max(textWidth, 0) + margin;
    if (currentWidth >= wanted)
        return currentWidth;
    const int room = clientWidth - left;
    // With current width 50, left 180 and client width 250, a wanted 85 is cut to the room of 70.
    return std::max(currentWidth, std::min(wanted, room));
}

std::optional<EndOfEdit> Session::End(const std::wstring& currentText)
{
    if (m_ended)
        return std::nullopt;
    m_ended = true;
    EndOfEdit end;
    end.item = m_item;
    end.column = m_column;
    if (!m_cancelled)
        end.text = currentText;
    return end;
}

} // namespace listedit
