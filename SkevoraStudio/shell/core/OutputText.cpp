/*
 * Both changing calls update the line model first and run the change callback last, so the view
 * finds the new text.
 */
#include "SkevoraStudio/shell/core/OutputText.h"

#include <algorithm>

#include "QeLogging/AltTrace.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {

void COutputText::Clear()
{
    m_lines.Clear();
    SetSelectedText({});
    if (m_changed)
        m_changed();
}

void COutputText::AppendText(const std::wstring& text)
{
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: output: " + text);
    m_lines.Append(text);
    // "a\nb" adds 2 and a text without a line feed adds 1; the sum grows until TakeScrollLines
    // resets it.
    m_scroll += static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n')) + 1;
    if (m_changed)
        m_changed();
}

std::wstring COutputText::GetSelectedText()
{
    std::lock_guard<std::mutex> hold(m_selectionLock);
    return m_selected;
}

void COutputText::SetSelectedText(std::wstring text)
{
    std::lock_guard<std::mutex> hold(m_selectionLock);
    m_selected = std::move(text);
}

} // namespace skevora
