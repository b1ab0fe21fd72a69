/*
 * Holds a text as a list of lines without their line ends, loads and saves it, and tells the
 * attached views of each change. InsertText and DeleteText go through PlaceText and RemoveText,
 * which alter the lines and notify, and then add an undo record. Undo and Redo replay the records
 * through the same two functions without recording again. m_undoPosition divides the history into
 * what can be undone and redone; m_savedPosition is the place in it that matches the saved file,
 * or -1 when no step leads back there. Editing calls must come after a load or InitEmpty, which
 * provide at least one line.
 */
#include "text/core/TextBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/Utf8.h"
#include "text/core/TextStrings.h"

namespace {
// Makes the next rename in SaveToFile count as failed. It is shared by all buffers and lasts for
// one attempt, as SaveToFile resets it.
bool g_failNextRename = false;

constexpr size_t kChunk = 32768;

// Bit pattern of a flag with exactly one bit set.
bool SingleBit(std::uint32_t flag)
{
    return flag != 0 && (flag & (flag - 1)) == 0;
}
} // namespace

namespace textbuffer_testing {
void FailNextRename(bool fail)
{
    g_failNextRename = fail;
}
} // namespace textbuffer_testing

// ---------------------------------------------------------------------------------------------------------
// Position contexts

void CInsertContext::MovePosition(CTextPosition& position) const
{
    // Carries a position from before an insertion to the same character after it. Lines below move
    // down by the number of lines added.
    if (position.y < m_start.y)
        return;
    if (position.y > m_start.y) {
        position.y += m_end.y - m_start.y;
        return;
    }
    // A position exactly at the insertion point stays in front of the new text.
    if (position.x <= m_start.x)
        return;
    // The distance to the insertion point is kept behind its end: with text put in from column 4
    // to 6, column 7 becomes 6 + 3 = 9.
    position.y = m_end.y;
    position.x = m_end.x + (position.x - m_start.x);
}

void CDeleteContext::MovePosition(CTextPosition& position) const
{
    if (position.y < m_start.y)
        return;
    if (position.y > m_end.y) {
        position.y -= m_end.y - m_start.y;
        return;
    }
    if (position.y == m_end.y && position.x >= m_end.x) {
        position.x = m_start.x + (position.x - m_end.x);
        position.y = m_start.y;
        return;
    }
    if (position.y == m_start.y && position.x < m_start.x)
        return;
    // What remains lay inside the deleted range and collapses to its start.
    position = m_start;
}

// ---------------------------------------------------------------------------------------------------------
// Lines

const wchar_t* CCrystalTextBuffer::Separator(int style)
{
    // The order must match the style numbers, as in StyleName below; a number outside 0 to 3 falls
    // back to CR LF.
    static const wchar_t* const separators[] = {L"\r\n", L"\n\r", L"\n", L"\r"};
    return separators[(style >= 0 && style <= 3) ? style : 0];
}

const wchar_t* CCrystalTextBuffer::StyleName(int style)
{
    // As the line ends are known: LF alone is the Unix style, CR alone the old Mac one.
    static const wchar_t* const names[] = {L"DOS", L"LF CR", L"UNIX", L"MAC"};
    return names[(style >= 0 && style <= 3) ? style : 0];
}

namespace {
// One template serves file bytes and wide text. The first LF decides by its neighbours, with a CR
// before it tested ahead of a CR after it. Without an LF a CR means CR style, and a text with no
// line end at all counts as CR LF.
template <typename View>
int StyleOf(View text)
{
    const size_t lf = text.find('\n');
    if (lf == View::npos)
        return text.find('\r') == View::npos ? CCrystalTextBuffer::CRLF : CCrystalTextBuffer::CR;
    if (lf > 0 && text[lf - 1] == '\r')
        return CCrystalTextBuffer::CRLF;
    return (lf + 1 < text.size() && text[lf + 1] == '\r') ? CCrystalTextBuffer::LFCR : CCrystalTextBuffer::LF;
}
} // namespace

int CCrystalTextBuffer::DetectStyle(std::string_view bytes)
{
    return StyleOf(bytes);
}

int CCrystalTextBuffer::DetectStyle(std::wstring_view text)
{
    return StyleOf(text);
}

const CCrystalTextBuffer::SLineInfo& CCrystalTextBuffer::Line(int line) const
{
    // A bad index throws instead of yielding a line, so callers that take the line first, such as
    // PlaceText, fail before anything has changed.
    if (line < 0 || line >= int(m_lines.size()))
        throw std::invalid_argument("line index " + std::to_string(line) + " outside the text of " +
                                    std::to_string(m_lines.size()) + " lines");
    return m_lines[size_t(line)];
}

CCrystalTextBuffer::SLineInfo& CCrystalTextBuffer::MutableLine(int line)
{
    // Reuses the range check of the const version; dropping the const is allowed because this
    // method runs on a non-const buffer.
    return const_cast<SLineInfo&>(static_cast<const CCrystalTextBuffer*>(this)->Line(line));
}

// ---------------------------------------------------------------------------------------------------------
// Loading and saving

void CCrystalTextBuffer::ClearAll()
{
    m_lines.clear();
    m_undo.clear();
    m_undoPosition = 0;
    m_savedPosition = 0;
}

void CCrystalTextBuffer::FinishLoad(bool readOnly)
{
    m_initialized = true;
    m_readOnly = readOnly;
    m_modified = false;
    m_undoGroupOpen = false;
    m_nextStartsGroup = false;
    m_undoLimit = 1024;
    m_undoPosition = 0;
    m_savedPosition = 0;
    for (SLineInfo& line : m_lines)
        line.changed = false;
    // Comes last, so that views reading the buffer during the reset find the new lines and state.
    NotifyViews(nullptr, nullptr, UPDATE_RESET, 0);
}

bool CCrystalTextBuffer::InitEmpty(int style)
{
    // An empty text has one empty line, not none: position (0, 0) is then valid and Line(0) does
    // not throw.
    m_lines.assign(1, SLineInfo{});
    m_style = (style >= 0 && style <= 3) ? style : CRLF;
    m_initialized = true;
    m_readOnly = false;
    m_modified = false;
    m_undoLimit = 1024;
    m_undoPosition = 0;
    m_savedPosition = 0;
    m_undoGroupOpen = false;
    m_nextStartsGroup = false;
    NotifyViews(nullptr, nullptr, UPDATE_RESET, 0);
    return true;
}

bool CCrystalTextBuffer::LoadFromFile(const std::filesystem::path& path)
{
    // Folders, devices and files that are too large are refused before anything is opened, and the
    // present text is kept.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > MaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A file without write permission still loads, but the buffer is read-only and PlaceText and
    // RemoveText refuse changes.
    const bool readOnly = ::access(path.c_str(), W_OK) != 0;

    std::string chunk(kChunk, '\0');
    in.read(chunk.data(), std::streamsize(kChunk));
    // Only a real read error counts. A file shorter than the chunk sets the end-of-file and fail
    // bits, which is normal here.
    if (in.bad())
        return false;
    chunk.resize(size_t(in.gcount()));

    // The style follows the first line end of the first chunk. A file of CR line ends reads as lines too:
    // taken as one line it would be written back whole, but edited and shown as one long line.
    const int style = DetectStyle(std::string_view(chunk));
    m_style = style;

    const std::string separator = qe::WideToAnsi1252(Separator(style));
    m_lines.clear();
    m_lines.reserve(size_t(info.st_size) / 32 + 1);
    std::string line;
    line.reserve(256);
    // Counts how many characters of the separator have been seen. It lives outside the chunk loop,
    // so a CR at the end of one chunk and the LF at the start of the next still end one line.
    size_t matched = 0;
    for (;;) {
        for (const char byte : chunk) {
            line += byte;
            if (byte == separator[matched]) {
                if (++matched == separator.size()) {
                    // The separator's characters were added to the line as they came and are cut
                    // off once it is complete: "ab", CR, LF shrinks back to "ab".
                    line.resize(line.size() - separator.size());
                    m_lines.push_back(SLineInfo{qe::Ansi1252ToWide(line), 0, false});
                    line.clear();
                    matched = 0;
                }
            } else {
                matched = 0;
            }
        }
        // A chunk that is not full was the last. A file whose size is a multiple of the chunk size
        // ends with the empty read below instead.
        if (chunk.size() < kChunk)
            break;
        chunk.resize(kChunk);
        in.read(chunk.data(), std::streamsize(kChunk));
        if (in.bad())
            return false;
        chunk.resize(size_t(in.gcount()));
        if (chunk.empty())
            break;
    }
    // The rest after the last separator is a line too, even when empty: "a" with a line end loads
    // as "a" and "". WriteLines depends on this to restore the final line end.
    m_lines.push_back(SLineInfo{qe::Ansi1252ToWide(line), 0, false});
    FinishLoad(readOnly);
    return true;
}

bool CCrystalTextBuffer::LoadFromString(const std::wstring& text)
{
    // The text's own line ends: a body written with CR LF must not keep a CR at each line's end, which the
    // next save with LF ends would carry on (and a writer of CR LF ends double).
    const bool hasLineEnd = text.find_first_of(L"\r\n") != std::wstring::npos;
    // DetectStyle answers CR LF for a text without line ends, so that case is picked out here and
    // gets LF.
    m_style = hasLineEnd ? DetectStyle(std::wstring_view(text)) : LF;
    const std::wstring_view separator = Separator(m_style);
    m_lines.clear();
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        if (end == std::wstring::npos)
            break;
        m_lines.push_back(SLineInfo{text.substr(begin, end - begin), 0, false});
        begin = end + separator.size();
    }
    m_lines.push_back(SLineInfo{text.substr(begin), 0, false});
    FinishLoad(false);
    return true;
}

bool CCrystalTextBuffer::WriteLines(const std::filesystem::path& file) const
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    const std::string separator = qe::WideToAnsi1252(Separator(m_style));
    bool ok = true;
    // Separators go only between lines, so a loaded "a" and "" is written as "a" with one line
    // end, just as it was read.
    for (size_t i = 0; ok && i < m_lines.size(); ++i) {
        const std::string bytes = qe::WideToAnsi1252(m_lines[i].text);
        ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (ok && i + 1 < m_lines.size())
            ok = std::fwrite(separator.data(), 1, separator.size(), out) == separator.size();
    }
    // The calls stand to the left of "&& ok" so that they run even after an earlier failure; the
    // file must be closed in any case. fsync puts the data on disk before SaveToFile renames the
    // file over the old one.
    ok = (std::fflush(out) == 0) && ok;
    ok = (::fsync(fileno(out)) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    return ok;
}

bool CCrystalTextBuffer::SaveToFile(const std::filesystem::path& linkOrPath)
{
    // A link stays a link: the file it names is replaced.
    std::error_code linkError;
    const bool isLink = std::filesystem::is_symlink(std::filesystem::symlink_status(linkOrPath, linkError));
    const std::filesystem::path path = isLink ? std::filesystem::weakly_canonical(linkOrPath, linkError) : linkOrPath;
    if (isLink && linkError)
        return false;
    // 1-2. A unique temporary file in the target's folder.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    // mkstemp replaces the six X with a unique name. The file is in the target's folder because
    // rename cannot cross file systems.
    std::string pattern = (folder / "CREXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    const std::filesystem::path temporary = pattern;
    // The new file gets the old one's permissions (a new one those of a plain created file).
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        (void)::fchmod(fd, old.st_mode & 07777);
    } else {
        // The umask can be read only by setting it, so it is put back at once. With a mask of 022
        // the new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
    }
    ::close(fd);

    // 3-4. The lines, separated, without a mark and without a final separator.
    if (!WriteLines(temporary)) {
        std::filesystem::remove(temporary);
        return false;
    }

    // 5. The backup keeps the old file under a second name; the target itself stays in place until the
    // rename below replaces it in one step.
    std::error_code error;
    if (m_createBackup && std::filesystem::exists(path, error)) {
        std::filesystem::path backup = path;
        backup += ".bak";
        // The old backup has to go first, since link fails when the name already exists.
        std::filesystem::remove(backup, error);
        // A hard link is tried first and a copy is made where linking fails. If neither works the
        // save is given up, with the target untouched.
        if (::link(path.c_str(), backup.c_str()) != 0 &&
            !std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, error)) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }

    // 6. The rename replaces the target atomically: it holds the old text or the new one, never neither.
    const bool renamed = !g_failNextRename && ::rename(temporary.c_str(), path.c_str()) == 0;
    g_failNextRename = false;
    if (!renamed) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    // Reached only after the rename, so a failed save leaves the text marked as modified.
    // Recording the undo position lets a later undo or redo that returns to it clear the mark
    // again.
    SetModified(false);
    m_savedPosition = m_undoPosition;
    return true;
}

std::wstring CCrystalTextBuffer::GetAllText(int style) const
{
    const wchar_t* separator = Separator(style < 0 ? m_style : style);
    std::wstring text;
    size_t size = 0;
    // Two characters are the longest separator, so the reserved size is enough for the whole text.
    for (const SLineInfo& line : m_lines)
        size += line.text.size() + 2;
    text.reserve(size);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i].text;
        // Unlike WriteLines, this ends the last line as well unless it is empty: "a", "b" and "a",
        // "b", "" both give the same text with two line ends.
        if (!(i + 1 == m_lines.size() && m_lines[i].text.empty()))
            text += separator;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Reading and flags

std::wstring CCrystalTextBuffer::GetText(CTextPosition start, CTextPosition end) const
{
    // An empty or reversed range gives an empty text before any line is looked up.
    if (end < start || end == start)
        return {};
    if (start.y == end.y)
        return Line(start.y).text.substr(size_t(start.x), size_t(end.x - start.x));
    std::wstring text = Line(start.y).text.substr(size_t(std::min<int>(start.x, GetLineLength(start.y))));
    for (int y = start.y + 1; y < end.y; ++y) {
        // Lines are joined with CR LF whatever the buffer's style. DeleteText stores this text for
        // undo, and PlaceText breaks at CR or CR LF only, so a bare LF would come back inside one
        // line.
        text += L"\r\n";
        text += Line(y).text;
    }
    text += L"\r\n";
    text += Line(end.y).text.substr(0, size_t(end.x));
    return text;
}

int CCrystalTextBuffer::FirstFlaggedLine(std::uint32_t mask) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].flags & mask)
            return int(i);
    return -1;
}

void CCrystalTextBuffer::ChangeLineFlag(int line, std::uint32_t flag, bool set, bool takeFromOtherLines)
{
    if (!SingleBit(flag))
        return;
    // Line -1 stands for the first line that carries the flag, whichever it is; when there is none
    // nothing happens. With set false this clears a flag without knowing its place.
    if (line == -1) {
        line = FirstFlaggedLine(flag);
        if (line == -1)
            return;
        takeFromOtherLines = false;
    }
    const std::uint32_t old = Line(line).flags;
    const std::uint32_t flags = set ? (old | flag) : (old & ~flag);
    // An unchanged flag ends the call before views are told or another line loses its flag.
    if (flags == old)
        return;
    // For a flag that belongs to one line at a time: it is taken from the first other line that
    // has it. The target cannot be found here, as its own flag is not set yet.
    if (takeFromOtherLines && set) {
        const int other = FirstFlaggedLine(flag);
        if (other >= 0) {
            m_lines[size_t(other)].flags &= ~flag;
            NotifyViews(nullptr, nullptr, UPDATE_SINGLELINE | UPDATE_FLAGSONLY, other);
        }
    }
    m_lines[size_t(line)].flags = flags;
    NotifyViews(nullptr, nullptr, UPDATE_SINGLELINE | UPDATE_FLAGSONLY, line);
}

int CCrystalTextBuffer::NextBookmarkLine(int line) const
{
    const int count = GetLineCount();
    if (count == 0)
        return -1;
    int start = line;
    if (line >= 0 && line < count && (m_lines[size_t(line)].flags & LF_BOOKMARK_UNNAMED))
        ++start;
    for (int i = 0; i < count; ++i) {
        const int y = ((start + i) % count + count) % count;
        if (m_lines[size_t(y)].flags & LF_BOOKMARK_UNNAMED)
            return y;
    }
    return -1;
}

int CCrystalTextBuffer::PrevBookmarkLine(int line) const
{
    const int count = GetLineCount();
    if (count == 0)
        return -1;
    int start = line;
    if (line >= 0 && line < count && (m_lines[size_t(line)].flags & LF_BOOKMARK_UNNAMED))
        --start;
    for (int i = 0; i < count; ++i) {
        const int y = ((start - i) % count + count) % count;
        if (m_lines[size_t(y)].flags & LF_BOOKMARK_UNNAMED)
            return y;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Changes

void CCrystalTextBuffer::AddView(CTextBufferClient* view)
{
    // A view is listed once, so it is told once per change. The list holds plain pointers and does
    // not own them; a view has to be removed before it is destroyed.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CCrystalTextBuffer::RemoveView(CTextBufferClient* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CCrystalTextBuffer::NotifyViews(CTextBufferClient* source, const CUpdateContext* context, unsigned flags, int line)
{
    // A view may leave the list while it is told (a document closing its window).
    const std::vector<CTextBufferClient*> views = m_views;
    for (CTextBufferClient* view : views)
        view->OnBufferChange(source, context, flags, line);
}

// Cuts the line at start, adds the first piece there, makes new lines of the others and hangs the
// cut-off tail on the last. Putting "x", CR LF, "y" at column 2 of "abcd" gives "abx" and "ycd",
// with end at column 1 of the second line. It records no undo, which is why Undo and Redo can use
// it.
bool CCrystalTextBuffer::PlaceText(CTextBufferClient* source, CTextPosition start, const std::wstring& text,
                                   CTextPosition& end)
{
    if (m_readOnly)
        return false;
    SLineInfo& first = MutableLine(start.y);
    if (start.x < 0 || start.x > int(first.text.size()))
        throw std::invalid_argument("character index outside the line");
    std::wstring tail = first.text.substr(size_t(start.x));
    first.text.resize(size_t(start.x));
    first.changed = true;

    // Breaks are CR or CR LF; a lone LF stays a character of the line.
    int y = start.y;
    size_t begin = 0;
    bool newLines = false;
    std::vector<SLineInfo> added;
    for (;;) {
        const size_t cr = text.find(L'\r', begin);
        const std::wstring piece = text.substr(begin, cr == std::wstring::npos ? std::wstring::npos : cr - begin);
        if (y == start.y && !newLines)
            first.text += piece;
        else
            added.push_back(SLineInfo{piece, 0, true});
        if (cr == std::wstring::npos)
            break;
        begin = cr + 1;
        if (begin < text.size() && text[begin] == L'\n')
            ++begin;
        newLines = true;
        ++y;
    }
    if (!added.empty())
        m_lines.insert(m_lines.begin() + start.y + 1, std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    // The line is fetched again by index, because the insertion above may have moved the lines in
    // memory and first can no longer be used.
    SLineInfo& last = m_lines[size_t(y)];
    // end is taken before the tail is added, so it marks the end of the inserted text and not of
    // the line.
    end = CTextPosition(int(last.text.size()), y);
    last.text += tail;

    const CInsertContext context(start, end);
    NotifyViews(source, &context,
                newLines ? (UPDATE_HORZRANGE | UPDATE_VERTRANGE) : (UPDATE_SINGLELINE | UPDATE_HORZRANGE), start.y);
    if (!m_modified)
        SetModified(true);
    return true;
}

bool CCrystalTextBuffer::RemoveText(CTextBufferClient* source, CTextPosition start, CTextPosition end)
{
    if (m_readOnly)
        return false;
    SLineInfo& first = MutableLine(start.y);
    // Looking up the last line now makes a bad end line throw before the first line has been
    // touched.
    const SLineInfo& lastLine = Line(end.y);
    unsigned flags;
    if (start.y != end.y) {
        // The rest of the last line is copied before the lines are erased. Removing column 2 of
        // "abcd" to column 1 of "xyz" below leaves "abyz". The first line keeps its flags; those
        // of the erased lines go with them.
        const std::wstring kept = lastLine.text.substr(size_t(std::min<int>(end.x, int(lastLine.text.size()))));
        first.text.resize(size_t(std::min<int>(start.x, int(first.text.size()))));
        first.text += kept;
        first.changed = true;
        m_lines.erase(m_lines.begin() + start.y + 1, m_lines.begin() + end.y + 1);
        flags = UPDATE_HORZRANGE | UPDATE_VERTRANGE;
    } else {
        first.text.erase(size_t(start.x), size_t(end.x - start.x));
        first.changed = true;
        flags = UPDATE_SINGLELINE | UPDATE_HORZRANGE;
    }
    const CDeleteContext context(start, end);
    NotifyViews(source, &context, flags, start.y);
    if (!m_modified)
        SetModified(true);
    return true;
}

bool CCrystalTextBuffer::InsertText(CTextBufferClient* source, CTextPosition start, const std::wstring& text,
                                    CTextPosition& end, ActionKind action)
{
    // The text goes in first because the undo record needs the end that PlaceText works out, and a
    // refused change must leave no record.
    if (!PlaceText(source, start, text, end))
        return false;
    // An edit outside an open group gets a group of its own and is undone as one step. Inside a
    // group it only adds a record, and whoever opened the group closes it.
    const bool ownGroup = !m_undoGroupOpen;
    if (ownGroup)
        OpenUndoGroup(false);
    AddUndoRecord(true, start, end, text, action);
    if (ownGroup)
        CloseUndoGroup(source);
    return true;
}

bool CCrystalTextBuffer::DeleteText(CTextBufferClient* source, CTextPosition start, CTextPosition end,
                                    ActionKind action)
{
    // The text must be read before it is removed; afterwards there would be nothing for undo to
    // put back.
    const std::wstring text = GetText(start, end);
    if (!RemoveText(source, start, end))
        return false;
    const bool ownGroup = !m_undoGroupOpen;
    if (ownGroup)
        OpenUndoGroup(false);
    AddUndoRecord(false, start, end, text, action);
    if (ownGroup)
        CloseUndoGroup(source);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Undo

void CCrystalTextBuffer::AddUndoRecord(bool insert, CTextPosition start, CTextPosition end, const std::wstring& text,
                                       ActionKind action)
{
    // Redo is lost; a saved state that only redo could reach is gone with it.
    if (m_undoPosition < int(m_undo.size())) {
        m_undo.resize(size_t(m_undoPosition));
        if (m_savedPosition > m_undoPosition)
            m_savedPosition = -1;
    }
    if (int(m_undo.size()) >= m_undoLimit && !m_undo.empty()) {
        // Bit 0x100 marks the first record of a group. The search runs to the next such record, so
        // that a whole group is dropped and the history does not begin with half a step.
        size_t n = 1;
        while (n < m_undo.size() && !(m_undo[n].kind & 0x100))
            ++n;
        // When one group is the whole history (a long run of typing), dropping it would lose the change
        // being made as well: only its oldest record goes, and the next one starts the group.
        if (n == m_undo.size()) {
            n = 1;
            if (m_undo.size() > 1)
                m_undo[1].kind |= 0x100;
        }
        m_undo.erase(m_undo.begin(), m_undo.begin() + std::ptrdiff_t(n));
        if (m_savedPosition >= 0) {
            // Positions shift with the dropped records: with 5 dropped, a saved position of 8
            // becomes 3, while 3 becomes -1 because undo can no longer reach it.
            m_savedPosition -= int(n);
            if (m_savedPosition < 0)
                m_savedPosition = -1;
        }
    }
    SUndoRecord record;
    // Bit 0 tells an insertion from a deletion. The group mark goes to one record only; the flag
    // is then cleared, so later records join the same group until it is raised again.
    record.kind = (insert ? 1u : 0u) | (m_nextStartsGroup ? 0x100u : 0u);
    m_nextStartsGroup = false;
    record.start = start;
    record.end = end;
    record.action = action;
    record.text = text;
    m_undo.push_back(std::move(record));
    m_undoPosition = int(m_undo.size());
}

void CCrystalTextBuffer::OpenUndoGroup(bool merge)
{
    m_undoGroupOpen = true;
    // With merge the next record continues the group before it, so both are undone together. At
    // the start of the history there is no such group and a new one begins regardless.
    m_nextStartsGroup = !(merge && m_undoPosition > 0);
}

void CCrystalTextBuffer::CloseUndoGroup(CTextBufferClient* view)
{
    if (view && m_undoPosition > 0) {
        // Set before the view is called, while the group still counts as open. An edit the view
        // makes in AfterEditStep thus becomes an undo step of its own, and InsertText or
        // DeleteText does not close a group again from within.
        m_nextStartsGroup = true;
        const SUndoRecord& last = m_undo[size_t(m_undoPosition - 1)];
        view->AfterEditStep(last.action, last.text);
    }
    m_undoGroupOpen = false;
}

void CCrystalTextBuffer::UpdateModifiedAfterUndo()
{
    // PlaceText and RemoveText mark the text as modified even during an undo, so the mark is
    // settled afterwards by position. A saved position of -1 matches none, and the text stays
    // modified.
    if (m_modified && m_undoPosition == m_savedPosition)
        SetModified(false);
    else if (!m_modified && m_undoPosition != m_savedPosition)
        SetModified(true);
}

bool CCrystalTextBuffer::Undo(CTextPosition& position)
{
    if (!CanUndo())
        return false;
    // Goes back through the records until the one that starts the group has been undone. With
    // groups of 2 and 1 records, position 3 goes to 2 and then to 0.
    while (m_undoPosition > 0) {
        const SUndoRecord& record = m_undo[size_t(--m_undoPosition)];
        if (record.kind & 1) {
            RemoveText(nullptr, record.start, record.end);
            position = record.start;
        } else {
            // A deletion is undone by putting its text back at the old start; the position
            // returned is the old end, behind the restored text.
            CTextPosition end;
            PlaceText(nullptr, record.start, record.text, end);
            position = record.end;
        }
        if (record.kind & 0x100)
            break;
    }
    UpdateModifiedAfterUndo();
    return true;
}

bool CCrystalTextBuffer::Redo(CTextPosition& position)
{
    if (!CanRedo())
        return false;
    // Runs forward at least one record and stops in front of the next group's start, so it repeats
    // exactly what one Undo took back.
    do {
        const SUndoRecord& record = m_undo[size_t(m_undoPosition)];
        if (record.kind & 1) {
            CTextPosition end;
            PlaceText(nullptr, record.start, record.text, end);
            position = end;
        } else {
            RemoveText(nullptr, record.start, record.end);
            position = record.start;
        }
        ++m_undoPosition;
    } while (m_undoPosition < int(m_undo.size()) && !(m_undo[size_t(m_undoPosition)].kind & 0x100));
    UpdateModifiedAfterUndo();
    return true;
}

bool CCrystalTextBuffer::ActionDescription(ActionKind action, std::wstring& text) const
{
    // Indexed by the value of ActionKind and not in rising order: action 8 gives 8628 and action 9
    // gives 8623. A further action needs an entry here and a higher bound below.
    static const int ids[] = {8619, 8620, 8621, 8622, 8624, 8625, 8626, 8627, 8628, 8623, 8629};
    const int code = int(action);
    if (code < 0 || code > 10)
        return false;
    text = LoadTextString(ids[code]);
    return true;
}

bool CCrystalTextBuffer::UndoDescription(std::wstring& text) const
{
    // The step is named after its group's first record, the same one Undo stops at. When the
    // action has no text, the comma expression empties text and yields false.
    for (int i = m_undoPosition - 1; i >= 0; --i)
        if (m_undo[size_t(i)].kind & 0x100)
            return ActionDescription(m_undo[size_t(i)].action, text) || (text.clear(), false);
    text.clear();
    return false;
}

bool CCrystalTextBuffer::RedoDescription(std::wstring& text) const
{
    if (!CanRedo()) {
        text.clear();
        return false;
    }
    // No search is needed as in UndoDescription: Undo and Redo both stop at a group boundary, so
    // the record at m_undoPosition is the first of the step to be repeated.
    if (!ActionDescription(m_undo[size_t(m_undoPosition)].action, text)) {
        text.clear();
        return false;
    }
    return true;
}
