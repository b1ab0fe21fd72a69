#pragma once
// UTF-8 and Windows-1252 (the system's "ANSI") conversions, and a UTF-8 text file writer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/Utf8.h"

// UTF-8 bytes of a text. Characters that are no Unicode scalar value (lone surrogates, beyond U+10FFFF)
// become U+FFFD.
std::string WideToUtf8String(const std::wstring& text);
// Length of the UTF-8 sequence that starts with this byte: 1 to 4, or 0 when the byte cannot start a
// sequence (a continuation byte, 0xC0, 0xC1, 0xF5-0xFF); callers keep their input then.
int UTF8CharLength(unsigned char leadByte);

namespace qe {
// Text of UTF-8 bytes; an invalid or truncated sequence becomes one U+FFFD per offending byte.
std::wstring Utf8ToWide(std::string_view bytes);
// IsValidUtf8, Ansi1252ToWide, WideToAnsi1252 and IsAnsi1252Char come from os/Utf8.h.
} // namespace qe

// A text file written as UTF-8. The bytes go to a temporary file beside the target; Close renames it
// over the target, so a failed or interrupted write leaves an earlier file intact. Lines are written as
// given (a "\n" stays one byte).
class CStdioFile_UTF8 {
public:
    enum OpenFlags : unsigned { modeWrite = 0x1, modeCreate = 0x1000 };

    CStdioFile_UTF8() = default;
    CStdioFile_UTF8(const CStdioFile_UTF8&) = delete;
    CStdioFile_UTF8& operator=(const CStdioFile_UTF8&) = delete;
    // Closes (and so commits) an open file.
    virtual ~CStdioFile_UTF8();

    // Opens for writing; modeCreate (or an absent file) starts empty, otherwise new text is appended to
    // the existing content. False when the folder cannot take the file or the file is read-only.
    bool Open(const std::wstring& path, unsigned flags = modeCreate | modeWrite);
    bool IsOpen() const { return m_file != nullptr; }
    // The three bytes EF BB BF.
    bool WriteBOM();
    bool WriteString(const std::wstring& text);
    // Commits the file under its name; false when any write or the rename failed (the target then keeps
    // its earlier content).
    bool Close();
    // Drops what was written; the target keeps its earlier content.
    void Abort();

private:
    std::FILE* m_file = nullptr;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_failed = false;
};
