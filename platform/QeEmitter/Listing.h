#pragma once
// The assembler listing of a compilation: lines kept in memory so that later passes (forward jumps,
// literal pools) can go back and rewrite them, then written to the listing file. The lines are held as
// the file's UTF-8 bytes (a quarter of wide text's memory in a listing of hundreds of thousands of lines).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/printf.h>
#include <fmt/xchar.h>

class CListing {
public:
    CListing() = default;
    CListing(const CListing&) = delete;
    CListing& operator=(const CListing&) = delete;
    virtual ~CListing() = default;

    // Starts a new listing for the file; the file itself is written by CloseFile.
    bool OpenFile(const std::wstring& path);
    // Writes the lines (UTF-8) and ends the listing; false when the file cannot be written.
    bool CloseFile();
    // Writes `header`, then the lines, each ended by "\n", then the text not yet ended as a last line, in UTF-8
    // through a temporary file renamed over `path`; the listing stays as it is. False when it cannot be written.
    // `written`, when given, takes the file's bytes as they are written, a piece of about 256 KiB at a time, in
    // their order (to compress them meanwhile); a write that then fails has not reached it whole.
    bool WriteFile(const std::wstring& path, std::wstring_view header = {},
                   const std::function<void(std::string&&)>& written = {}) const;
    bool IsActive() const { return m_active; }
    // An in-memory listing without a file (patch compilations, tests).
    void Activate() { m_active = true; }

    // Adds text at the current position. Text runs up to its "\n" form one line; a line is inserted
    // before the line at the current position, and the position moves behind it.
    void AddLine(const std::wstring& text);
    // AddLine only while the listing is active.
    void List(const std::wstring& text)
    {
        if (m_active)
            AddLine(text);
    }

    // The position is the index of the line that the next completed line is inserted before.
    int GetPosition() const { return m_position; }
    void SetPosition(int position);
    // Moves forward from the current position to the first line that starts with the text (an address as
    // "%08X"); false, and the position unchanged, when there is none.
    bool SetFwPosition(const std::wstring& addressText);
    // The line at the current position; empty at the end.
    std::wstring GetCurrentLine() const;
    bool SetCurrentLine(const std::wstring& text);
    // In the line at the current position, the first `from` (ASCII text) becomes `to`, then the first `from2` of the
    // result becomes `to2`; as GetCurrentLine, two replace calls and SetCurrentLine would do, without converting the
    // line (a large build fixes up hundreds of thousands of literal loads). False at the end.
    bool ReplaceInCurrentLine(std::string_view from, std::string_view to, std::string_view from2 = {},
                              std::string_view to2 = {});
    // Removes the line at the current position. A line completed next at the same position takes its
    // place without moving the lines behind it (a branch's line written anew stays cheap in a long listing).
    bool RemoveCurrentLine();

    std::vector<std::wstring> GetLines() const;
    // Text added but not yet ended by "\n".
    std::wstring GetPendingText() const;
    void Clear();

private:
    // Where a line's bytes lie: a chunk of m_chunks and the span in it.
    struct Line {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Takes the removed line out for good (every operation but adding at its position does this first).
    void CloseGap() const;
    // Copies the bytes into the chunks and returns where they lie.
    Line Store(std::string_view bytes);
    // The line's bytes become these: in place when they fit, else stored anew.
    void Rewrite(Line& line, const std::string& bytes);
    std::string_view Text(const Line& line) const
    {
        return std::string_view(m_chunks[line.chunk].data() + line.offset, line.size);
    }

    std::wstring m_path;
    // The lines' bytes, appended chunk after chunk (a line never spans two): a listing of hundreds of
    // thousands of lines costs its bytes and 12 more per line, not a string object and an allocation each.
    // A line rewritten longer takes new bytes; its old ones stay unused until Clear.
    std::vector<std::string> m_chunks;
    // A removed line stays in m_lines at m_gap (always the position) until a line fills it or CloseGap;
    // mutable so that the const readers can close it.
    mutable std::vector<Line> m_lines;
    mutable int m_gap = -1;
    std::string m_pending;
    int m_position = 0;
    bool m_active = false;
};

// The line a generator is building for the listing; its writes reach the listing only while it is active.
class CListingString {
public:
    explicit CListingString(CListing* listing = nullptr) : m_listing(listing) {}

    void SetListing(CListing* listing) { m_listing = listing; }
    CListing* GetListing() const { return m_listing; }
    bool IsActive() const { return m_listing != nullptr && m_listing->IsActive(); }

    void Write(const std::wstring& text)
    {
        if (IsActive())
            m_listing->AddLine(text);
    }
    template <typename... Args> void Printf(const wchar_t* format, const Args&... args)
    {
        if (IsActive())
            m_listing->AddLine(fmt::sprintf(std::wstring_view(format), args...));
    }

private:
    CListing* m_listing;
};
