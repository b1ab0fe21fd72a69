/*
 * Converts between wide text and UTF-8 through the os layer and writes text files by way of a
 * temporary file. Open creates the temporary file and may copy the old content into it, the write
 * calls append to it, and Close commits it while Abort deletes it. A failed write is remembered in
 * m_failed, which keeps Close from replacing the target.
 */
#include "QeBase/Utf8.h"

#include "QeBase/FileManager.h"
#include "os/Utf8.h"

std::string WideToUtf8String(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

int UTF8CharLength(unsigned char lead)
{
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII characters, and leads above 0xF4
    // would pass U+10FFFF.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

namespace qe {
std::wstring Utf8ToWide(std::string_view bytes)
{
    return qe::WideFromUtf8(bytes);
}
} // namespace qe

CStdioFile_UTF8::~CStdioFile_UTF8()
{
    if (m_file)
        Close();
}

bool CStdioFile_UTF8::Open(const std::wstring& path, unsigned flags)
{
    // A file still open from an earlier Open is dropped, not committed.
    if (m_file)
        Abort();
    m_failed = false;
    m_target = CFileManager::ResolveWriteTarget(path);
    if (CFileManager::IsReadOnlyFile(qe::Utf8ToWide(m_target.string())))
        return false;
    std::string temp;
    std::FILE* f = CFileManager::CreateTempBeside(m_target, temp);
    if (!f)
        return false;
    m_file = f;
    m_temp = temp;
    std::error_code ec;
    if (!(flags & modeCreate) && std::filesystem::exists(m_target, ec)) {
        // Append mode: start from the existing bytes.
        std::FILE* in = std::fopen(m_target.c_str(), "rb");
        if (!in) {
            Abort();
            return false;
        }
        char buffer[65536];
        std::size_t n;
        // A short write does not end Open; it sets m_failed, and Close answers false later.
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            if (std::fwrite(buffer, 1, n, m_file) != n)
                m_failed = true;
        std::fclose(in);
    }
    return true;
}

bool CStdioFile_UTF8::WriteBOM()
{
    static const char bom[] = "\xEF\xBB\xBF";
    // The expression sets the flag and yields false at once; writing while no file is open counts
    // as a failure too.
    if (!m_file || std::fwrite(bom, 1, 3, m_file) != 3)
        return !(m_failed = true);
    return true;
}

bool CStdioFile_UTF8::WriteString(const std::wstring& text)
{
    std::string bytes = WideToUtf8String(text);
    if (!m_file || std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        return !(m_failed = true);
    return true;
}

bool CStdioFile_UTF8::Close()
{
    if (!m_file)
        return false;
    bool ok = !m_failed && CFileManager::CommitTemp(m_file, m_temp, m_target);
    m_file = nullptr;
    m_temp.clear();
    return ok;
}

void CStdioFile_UTF8::Abort()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    std::error_code ec;
    // The error_code overload is used so that a failed removal does not throw.
    std::filesystem::remove(m_temp, ec);
    m_file = nullptr;
    m_temp.clear();
}
