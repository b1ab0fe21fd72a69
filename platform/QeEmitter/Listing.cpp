#include "QeEmitter/Listing.h"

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
        m_lines.insert(m_lines.begin() + m_position, std::move(m_pending));
        m_pending.clear();
        ++m_position;
    }
    m_active = false;
    return m_path.empty() || WriteFile(m_path);
}

bool CListing::WriteFile(const std::wstring& path, std::wstring_view header) const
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
        // Streamed through one buffer: a listing of a large project has hundreds of thousands of lines.
        constexpr std::size_t kChunk = 1 << 20;
        std::string bytes;
        bytes.reserve(kChunk + 4096);
        qe::AppendUtf8(bytes, header);
        const auto line = [&](const std::string& text) {
            bytes += text;
            bytes += '\n';
            if (bytes.size() >= kChunk) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                bytes.clear();
            }
        };
        for (const std::string& text : m_lines)
            line(text);
        if (!m_pending.empty())
            line(m_pending);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    for (const std::string& line : m_lines)
        lines.push_back(qe::WideFromUtf8(line));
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
        if (m_gap == m_position) {
            m_lines[static_cast<std::size_t>(m_position)].swap(m_pending);
            m_gap = -1;
        } else {
            m_lines.insert(m_lines.begin() + m_position, std::move(m_pending));
        }
        ++m_position;
        m_pending.clear();
        start = end + 1;
    }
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
        if (m_lines[static_cast<std::size_t>(i)].compare(0, prefix.size(), prefix) == 0) {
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
    return qe::WideFromUtf8(m_lines[static_cast<std::size_t>(m_position)]);
}

bool CListing::SetCurrentLine(const std::wstring& text)
{
    CloseGap();
    if (m_position >= static_cast<int>(m_lines.size()))
        return false;
    std::string& line = m_lines[static_cast<std::size_t>(m_position)];
    line.clear();
    qe::AppendUtf8(line, text);
    return true;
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
    std::vector<std::string>().swap(m_lines);
    m_gap = -1;
    std::string().swap(m_pending);
    m_position = 0;
    m_path.clear();
    m_active = false;
}
