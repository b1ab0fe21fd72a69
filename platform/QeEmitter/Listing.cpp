#include "QeEmitter/Listing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "os/Utf8.h"

bool CListing::OpenFile(const std::wstring& path)
{
    Clear();
    m_path = path;
    m_active = true;
    return true;
}

bool CListing::CloseFile()
{
    CloseGap();
    if (!m_pending.empty()) {
        m_lines.insert(m_lines.begin() + m_position, Store(m_pending));
        m_pending.clear();
        ++m_position;
    }
    m_active = false;
    return m_path.empty() || WriteFile(m_path);
}

bool CListing::WriteFile(const std::wstring& path, std::wstring_view header,
                         const std::function<void(std::string&&)>& written) const
{
    CloseGap();
    // Through the UTF-8 native path: a wide path would need the process locale to reach the file system.
    std::filesystem::path target(CFileManager::ToNativePath(path));
    std::filesystem::path temp = target;
    temp += ".tmp";
    std::error_code error;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // Streamed through one buffer: a listing of a large project has hundreds of thousands of lines. A quarter of a
        // megabyte at a time: pieces handed on for compression are held until compressed, several at once.
        constexpr std::size_t kChunk = std::size_t(1) << 18;
        std::string bytes;
        bytes.reserve(kChunk + 4096);
        qe::AppendUtf8(bytes, header);
        const auto write = [&] {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (written) {
                written(std::move(bytes));
                bytes = std::string();
                bytes.reserve(kChunk + 4096);
            } else {
                bytes.clear();
            }
        };
        const auto line = [&](std::string_view text) {
            bytes += text;
            bytes += '\n';
            if (bytes.size() >= kChunk)
                write();
        };
        for (const Line& text : m_lines)
            line(Text(text));
        if (!m_pending.empty())
            line(m_pending);
        write();
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temp, error);
            return false;
        }
    }
    std::filesystem::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

std::vector<std::wstring> CListing::GetLines() const
{
    CloseGap();
    std::vector<std::wstring> lines;
    lines.reserve(m_lines.size());
    for (const Line& line : m_lines)
        lines.push_back(qe::WideFromUtf8(Text(line)));
    return lines;
}

std::wstring CListing::GetPendingText() const
{
    return qe::WideFromUtf8(m_pending);
}

void CListing::AddLine(const std::wstring& text)
{
    const std::wstring_view view(text);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = view.find(L'\n', start);
        if (end == std::wstring_view::npos) {
            qe::AppendUtf8(m_pending, view.substr(start));
            return;
        }
        qe::AppendUtf8(m_pending, view.substr(start, end - start));
        const Line line = Store(m_pending);
        if (m_gap == m_position) {
            m_lines[static_cast<std::size_t>(m_position)] = line;
            m_gap = -1;
        } else {
            m_lines.insert(m_lines.begin() + m_position, line);
        }
        ++m_position;
        m_pending.clear();
        start = end + 1;
    }
}

CListing::Line CListing::Store(std::string_view bytes)
{
    // Chunks grow with the listing up to 1 MiB (a short listing takes little, a long one wastes at most
    // a line's length per chunk); a line longer than that gets a chunk of its own.
    constexpr std::size_t kLargest = std::size_t(1) << 20;
    if (m_chunks.empty() || m_chunks.back().capacity() - m_chunks.back().size() < bytes.size()) {
        const std::size_t grown = m_chunks.empty() ? std::size_t(4096) : std::min(kLargest, m_chunks.back().capacity() * 2);
        std::string chunk;
        chunk.reserve(std::max(grown, bytes.size()));
        m_chunks.push_back(std::move(chunk));
    }
    std::string& chunk = m_chunks.back();
    const Line line{static_cast<std::uint32_t>(m_chunks.size() - 1), static_cast<std::uint32_t>(chunk.size()),
                    static_cast<std::uint32_t>(bytes.size())};
    chunk.append(bytes);
    return line;
}

void CListing::CloseGap() const
{
    if (m_gap < 0)
        return;
    m_lines.erase(m_lines.begin() + m_gap);
    m_gap = -1;
}

void CListing::SetPosition(int position)
{
    if (position == m_position)
        return;
    CloseGap();
    if (position < 0)
        position = 0;
    if (position > static_cast<int>(m_lines.size()))
        position = static_cast<int>(m_lines.size());
    m_position = position;
}

bool CListing::SetFwPosition(const std::wstring& addressText)
{
    CloseGap();
    const std::string prefix = qe::Utf8FromWide(addressText);
    for (int i = m_position; i < static_cast<int>(m_lines.size()); ++i) {
        if (Text(m_lines[static_cast<std::size_t>(i)]).substr(0, prefix.size()) == prefix) {
            m_position = i;
            return true;
        }
    }
    return false;
}

std::wstring CListing::GetCurrentLine() const
{
    CloseGap();
    if (m_position >= static_cast<int>(m_lines.size()))
        return {};
    return qe::WideFromUtf8(Text(m_lines[static_cast<std::size_t>(m_position)]));
}

bool CListing::SetCurrentLine(const std::wstring& text)
{
    CloseGap();
    if (m_position >= static_cast<int>(m_lines.size()))
        return false;
    std::string bytes;
    qe::AppendUtf8(bytes, text);
    Rewrite(m_lines[static_cast<std::size_t>(m_position)], bytes);
    return true;
}

bool CListing::ReplaceInCurrentLine(std::string_view from, std::string_view to, std::string_view from2,
                                    std::string_view to2)
{
    CloseGap();
    if (m_position >= static_cast<int>(m_lines.size()))
        return false;
    Line& line = m_lines[static_cast<std::size_t>(m_position)];
    // ASCII texts are found in the UTF-8 bytes where they stand in the wide text: no byte of a longer sequence is one.
    std::string bytes(Text(line));
    if (const std::size_t at = bytes.find(from); !from.empty() && at != std::string::npos)
        bytes.replace(at, from.size(), to);
    if (const std::size_t at = bytes.find(from2); !from2.empty() && at != std::string::npos)
        bytes.replace(at, from2.size(), to2);
    Rewrite(line, bytes);
    return true;
}

void CListing::Rewrite(Line& line, const std::string& bytes)
{
    if (bytes.size() <= line.size) {
        // Rewritten in place (an address filled in keeps the line's length).
        if (!bytes.empty())
            m_chunks[line.chunk].replace(line.offset, bytes.size(), bytes);
        line.size = static_cast<std::uint32_t>(bytes.size());
    } else {
        line = Store(bytes);
    }
}

bool CListing::RemoveCurrentLine()
{
    CloseGap();
    if (m_position >= static_cast<int>(m_lines.size()))
        return false;
    m_gap = m_position;
    return true;
}

void CListing::Clear()
{
    // The memory goes too: a listing of a large build holds hundreds of thousands of lines.
    std::vector<Line>().swap(m_lines);
    std::vector<std::string>().swap(m_chunks);
    m_gap = -1;
    std::string().swap(m_pending);
    m_position = 0;
    m_path.clear();
    m_active = false;
}
