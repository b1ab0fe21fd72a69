#include "QeBase/Utf8.h"

#include "QeBase/FileManager.h"
#include "os/Utf8.h"

#include <array>
#include <unordered_map>

namespace {
// Characters of the bytes 0x80-0x9F in Windows-1252; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh1252 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const std::unordered_map<char32_t, unsigned char>& Reverse1252()
{
    static const auto* map = [] {
        auto* m = new std::unordered_map<char32_t, unsigned char>;
        for (unsigned i = 0; i < kHigh1252.size(); ++i)
            (*m)[kHigh1252[i]] = static_cast<unsigned char>(0x80 + i);
        return m;
    }();
    return *map;
}

// Decodes one sequence at pos; returns its length, or 0 when it is not well-formed.
std::size_t DecodeOne(std::string_view s, std::size_t pos, char32_t& c)
{
    auto b0 = static_cast<unsigned char>(s[pos]);
    int len = UTF8CharLength(b0);
    if (len == 0 || pos + len > s.size())
        return 0;
    if (len == 1) {
        c = b0;
        return 1;
    }
    c = b0 & (0xFF >> (len + 1));
    for (int i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return static_cast<std::size_t>(len);
}
} // namespace

std::string WideToUtf8String(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

int UTF8CharLength(unsigned char lead)
{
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

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t c = 0;
        std::size_t len = DecodeOne(bytes, pos, c);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

std::wstring Ansi1252ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? static_cast<wchar_t>(kHigh1252[b - 0x80]) : static_cast<wchar_t>(b);
    }
    return out;
}

bool IsAnsi1252Char(wchar_t wc)
{
    auto c = static_cast<char32_t>(wc);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    return Reverse1252().count(c) != 0;
}

std::string WideToAnsi1252(const std::wstring& text)
{
    const auto& reverse = Reverse1252();
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
        } else if (auto it = reverse.find(c); it != reverse.end()) {
            out += static_cast<char>(it->second);
        } else {
            out += '?';
        }
    }
    return out;
}
} // namespace qe

CStdioFile_UTF8::~CStdioFile_UTF8()
{
    if (m_file)
        Close();
}

bool CStdioFile_UTF8::Open(const std::wstring& path, unsigned flags)
{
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
    std::filesystem::remove(m_temp, ec);
    m_file = nullptr;
    m_temp.clear();
}
