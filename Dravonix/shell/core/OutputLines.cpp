/*
 * Gathers text that arrives in arbitrary pieces into lines, and turns what changed into small
 * edits for a text window. Writers append under one lock and lower a mark to the first changed
 * line; a reader takes the lines from that mark to the end and resets it. The view side compares
 * them with what it already shows, cuts the window back if a shown line changed, and feeds the
 * rest in chunks from a backlog. The tab list beside it has three text tabs from the start and
 * adds or removes the others on request.
 */
#include "Dravonix/shell/core/OutputLines.h"

#include <algorithm>
#include <iterator>
#include <cstdio>

#include "os/Utf8.h"

// The caller holds m_lock. The mark only moves towards the start until TakeUpdate resets it, and
// one Append may raise the revision several times.
void COutputLines::Touch(std::size_t line)
{
    m_firstDirty = std::min(m_firstDirty, line);
    ++m_revision;
}

// m_lines is never empty: its last element is the line still being written, which is what back()
// relies on. The piece "10%\r20%\n" writes 10%, empties that line at the "\r", writes 20% and
// opens an empty line after it.
void COutputLines::AppendLocked(std::wstring_view text)
{
    std::size_t i = 0;
    if (m_pendingCr && !text.empty()) {
        // The "\r" that ended the previous piece: with "\n" it ends the line, alone it starts the line again.
        m_pendingCr = false;
        if (text[0] == L'\n') {
            m_lines.emplace_back();
            Touch(m_lines.size() - 2);
            i = 1;
        } else {
            m_lines.back().clear();
            Touch(m_lines.size() - 1);
        }
    }
    while (i < text.size()) {
        const std::size_t end = text.find_first_of(L"\r\n", i);
        const std::size_t stop = end == std::wstring_view::npos ? text.size() : end;
        if (stop > i) {
            m_lines.back().append(text.substr(i, stop - i));
            Touch(m_lines.size() - 1);
        }
        if (end == std::wstring_view::npos)
            break;
        if (text[end] == L'\n') {
            m_lines.emplace_back();
            Touch(m_lines.size() - 2);
            i = end + 1;
        } else if (end + 1 == text.size()) {
            m_pendingCr = true; // decided by the next piece
            i = end + 1;
        } else if (text[end + 1] == L'\n') {
            m_lines.emplace_back();
            Touch(m_lines.size() - 2);
            i = end + 2;
        } else {
            m_lines.back().clear();
            Touch(m_lines.size() - 1);
            i = end + 1;
        }
    }
}

void COutputLines::Append(std::wstring_view text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    AppendLocked(text);
    if (m_lines.size() > m_maxLines)
        TrimLocked();
}

void COutputLines::TrimLocked()
{
    const std::size_t drop = m_lines.size() - m_maxLines + m_maxLines / 10;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(drop));
    m_cleared = true;
    m_firstDirty = 0;
    ++m_revision;
}

void COutputLines::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.assign(1, std::wstring());
    // A "\r" held back from the old text must not act on the first piece of the new one.
    m_pendingCr = false;
    m_cleared = true;
    m_firstDirty = 0;
    ++m_revision;
}

std::uint64_t COutputLines::Revision() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_revision;
}

COutputLines::Update COutputLines::TakeUpdate()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Update update;
    update.cleared = m_cleared;
    update.revision = m_revision;
    update.firstLine = std::min(m_firstDirty, m_lines.size());
    update.lines.assign(m_lines.begin() + static_cast<std::ptrdiff_t>(update.firstLine), m_lines.end());
    m_cleared = false;
    // The last line lies one before this mark, so text written on to it lowers the mark and
    // reports that line again.
    m_firstDirty = m_lines.size(); // nothing changed since
    return update;
}

std::vector<std::wstring> COutputLines::Lines() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
}

std::size_t COutputLines::LineCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines.size();
}

std::wstring COutputLines::Text() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::wstring text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            text += L'\n';
        text += m_lines[i];
    }
    return text;
}

long COutputLines::LineAtClick(std::size_t firstVisible, int y, int lineHeight) const
{
    if (y < 0 || lineHeight <= 0)
        return -1;
    std::lock_guard<std::mutex> hold(m_lock);
    const std::size_t line = firstVisible + static_cast<std::size_t>(y / lineHeight);
    if (line >= m_lines.size())
        return -1;
    // The empty line after a final line end is below the text.
    if (line + 1 == m_lines.size() && m_lines[line].empty())
        return -1;
    return static_cast<long>(line);
}

void COutputTabModel::AddText(const std::wstring& text)
{
    m_lines.Append(text);
    if (m_consoleEcho) {
        const std::string bytes = qe::Utf8FromWide(text);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
}

std::wstring COutputTabModel::GetSelectedLine()
{
    std::lock_guard<std::mutex> hold(m_selectionLock);
    return m_selected;
}

void COutputTabModel::SetSelectedLine(std::wstring line)
{
    std::lock_guard<std::mutex> hold(m_selectionLock);
    m_selected = std::move(line);
}

COutputTabs::COutputTabs()
{
    m_tabs = {
        {Build, 1001, 578, L"Build", true},
        {FindInProject, 1002, 580, L"Find in project", true},
        {Debug, 1003, 125, L"Debug", true},
    };
}

const COutputTabs::Tab* COutputTabs::Find(int index) const
{
    for (const Tab& tab : m_tabs)
        if (tab.index == index)
            return &tab;
    return nullptr;
}

COutputTabModel* COutputTabs::Model(int index)
{
    return index >= Build && index <= Debug ? &m_models[index] : nullptr;
}

COutputTabs::Request COutputTabs::GetOutputTab(std::wstring_view name)
{
    Request request;
    Tab wanted;
    if (name == L"output")
        wanted = {Resources, 1004, 1887, L"Resources", false};
    else if (name == L"outputHMI")
        wanted = {HmiOutput, 1007, 0, L"HMI Output", false};
    else {
        request.postShowOutput = false;
        return request;
    }
    if (!Find(wanted.index)) {
        // Kept in index order: if tab 4 came first, a later tab 3 is put before it.
        auto at = m_tabs.begin();
        while (at != m_tabs.end() && at->index < wanted.index)
            ++at;
        m_tabs.insert(at, wanted);
        request.created = true;
    }
    // Looked up after the insertion, which may move the tabs in memory; the pointer holds until
    // the list changes again.
    request.tab = Find(wanted.index);
    return request;
}

void COutputTabs::ClearAll()
{
    for (COutputTabModel& model : m_models)
        model.Clear();
}

std::vector<int> COutputTabs::RemoveProjectTabs()
{
    std::vector<int> removed;
    for (auto it = m_tabs.begin(); it != m_tabs.end();) {
        if (it->index == Resources || it->index == HmiOutput) {
            removed.push_back(it->index);
            it = m_tabs.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

int COutputTabs::OutputSelectionIndex(int controlId)
{
    return controlId >= 1001 && controlId <= 1003 ? controlId - 1001 : -1;
}

// Updates must come in the order they were taken, none left out, since each tells only what
// changed after the one before. Next passes the shown revision and no clearing, so just the
// backlog is worked on.
COutputViewSync::Step COutputViewSync::Take(COutputLines::Update update)
{
    Step step;
    const bool moved = update.cleared || update.revision != m_shownRevision;
    if (!moved && m_backlog.empty())
        return step;
    step.changed = true;
    if (update.cleared) {
        step.clear = true;
        m_shownLines = 0;
        m_endsWithBreak = false;
        m_backlog.clear();
    }
    if (moved) {
        m_shownRevision = update.revision;
        if (update.firstLine < m_shownLines) {
            // Lines already shown changed (the last one, written on): they and all after them are written again.
            step.removeFromLine = static_cast<long>(update.firstLine);
            m_shownLines = update.firstLine;
            m_endsWithBreak = m_shownLines > 0;
            m_backlog.assign(std::make_move_iterator(update.lines.begin()), std::make_move_iterator(update.lines.end()));
        } else {
            // The backlog holds the lines from m_shownLines on: keep those before the first changed one.
            m_backlog.resize(std::min(m_backlog.size(), update.firstLine - m_shownLines));
            m_backlog.insert(m_backlog.end(), std::make_move_iterator(update.lines.begin()),
                             std::make_move_iterator(update.lines.end()));
        }
    }
    const std::size_t count = std::min(m_backlog.size(), m_chunkLines);
    if (count > 0) {
        // The break between two chunks belongs to the later one, as the earlier cannot know that a
        // line follows.
        step.append = m_shownLines > 0 && !m_endsWithBreak ? L"\n" : L"";
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                step.append += L'\n';
            step.append += m_backlog[i];
        }
        m_backlog.erase(m_backlog.begin(), m_backlog.begin() + static_cast<std::ptrdiff_t>(count));
        m_shownLines += count;
        m_endsWithBreak = false;
    }
    step.more = !m_backlog.empty();
    return step;
}
