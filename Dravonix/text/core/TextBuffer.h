#pragma once
// CCrystalTextBuffer: the text of one editable document as lines with flags, the undo history, the line-end
// style of its file and the views that show it. Every change is an insertion or a deletion; each tells the
// attached views which lines changed and how kept positions move. Files are code page 1252 bytes, saved
// through a temporary file renamed over the target, so the target always holds the old or the new text.
// Used by the text and edit views (TextView.h, EditView.h) and by the documents that own a buffer.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A text position: character index x and line index y, both 0-based. A range ends before its end position.
struct CTextPosition {
    int x = 0;
    int y = 0;
    CTextPosition() = default;
    CTextPosition(int character, int line) : x(character), y(line) {}
    friend bool operator==(const CTextPosition&, const CTextPosition&) = default;
    friend bool operator<(const CTextPosition& a, const CTextPosition& b)
    {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    }
    friend bool operator<=(const CTextPosition& a, const CTextPosition& b) { return !(b < a); }
};

// Line flag bits.
enum : std::uint32_t {
    LF_BOOKMARK_FIRST = 0x0001, // numbered bookmark n is bit n, n = 0 ... 9
    LF_BREAKPOINT = 0x1000,
    LF_DISABLED_BREAKPOINT = 0x2000,
    LF_EXECUTION = 0x10000,
    LF_COMPILATION_ERROR = 0x20000,
    LF_INVALID_BREAKPOINT = 0x40000,
    LF_BOOKMARK_UNNAMED = 0x80000,
};
inline constexpr std::uint32_t LF_BOOKMARK(int n)
{
    return 1u << n;
}

// Update flags of a change notification.
enum : unsigned {
    UPDATE_HORZRANGE = 0x0001,
    UPDATE_VERTRANGE = 0x0002,
    UPDATE_SINGLELINE = 0x0100,
    UPDATE_FLAGSONLY = 0x0200,
    UPDATE_RESET = 0x1000,
};

// Undo action codes; their descriptions are strings 8619 ... 8629 (TextStrings.h).
enum class ActionKind : int {
    Unknown = 0,
    Paste = 1,
    DeleteSelection = 2,
    Cut = 3,
    Typing = 4,
    Backspace = 5,
    Indent = 6,
    DragAndDrop = 7,
    Replace = 8,
    Delete = 9,
    AutoIndent = 10,
};

// Moves a kept position through one change.
class CUpdateContext {
public:
    virtual ~CUpdateContext() = default;
    virtual void MovePosition(CTextPosition& position) const = 0;
};

class CInsertContext : public CUpdateContext {
public:
    CInsertContext(CTextPosition start, CTextPosition end) : m_start(start), m_end(end) {}
    void MovePosition(CTextPosition& position) const override;
    CTextPosition m_start, m_end;
};

class CDeleteContext : public CUpdateContext {
public:
    CDeleteContext(CTextPosition start, CTextPosition end) : m_start(start), m_end(end) {}
    void MovePosition(CTextPosition& position) const override;
    CTextPosition m_start, m_end;
};

// What the buffer needs of a view: its change notification and the hook after each closed undo group.
class CTextBufferClient {
public:
    virtual ~CTextBufferClient() = default;
    virtual void OnBufferChange(CTextBufferClient* source, const CUpdateContext* context, unsigned flags, int line) = 0;
    virtual void AfterEditStep(ActionKind, const std::wstring&) {}
};

class CCrystalTextBuffer {
public:
    enum LineEndStyle { CRLF = 0, LFCR = 1, LF = 2, CR = 3 };
    static const wchar_t* Separator(int style);
    // The status bar's indicator: "DOS" (CR LF), "LF CR", "UNIX" (LF), "MAC" (CR).
    static const wchar_t* StyleName(int style);
    // The style of a text by its first line end: an LF after a CR is CR LF, before a CR LF CR, else LF; a text
    // with a CR but no LF is CR; a text without a line end is CR LF.
    static int DetectStyle(std::string_view bytes);
    static int DetectStyle(std::wstring_view text);

    CCrystalTextBuffer() = default;
    virtual ~CCrystalTextBuffer() = default;
    CCrystalTextBuffer(const CCrystalTextBuffer&) = delete;
    CCrystalTextBuffer& operator=(const CCrystalTextBuffer&) = delete;

    // --- loading and saving
    bool InitEmpty(int style = CRLF);
    // Files larger than this are refused (they would take four times the bytes as text).
    static constexpr std::uintmax_t MaxFileBytes = 32u << 20;
    // False for a missing, unreadable, not regular or too large file (the buffer keeps what was read so far
    // and the views are not told).
    bool LoadFromFile(const std::filesystem::path& path);
    // Splits at the line ends of the text's own style (DetectStyle; LF when it has none), which becomes the
    // buffer's: GetAllText() gives the text back, with a final line end added when it had none.
    bool LoadFromString(const std::wstring& text);
    // Writes a temporary file beside the target and renames it over the target; with backup on the old file
    // is first kept as "<path>.bak". False, with the target untouched, when any step fails.
    bool SaveToFile(const std::filesystem::path& path);
    std::wstring GetAllText(int style = -1) const;
    void ClearAll();

    bool IsInitialized() const { return m_initialized; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsModified() const { return m_modified; }
    virtual void SetModified(bool modified) { m_modified = modified; }
    int GetCRLFMode() const { return m_style; }
    void SetCRLFMode(int style) { m_style = style; }
    bool GetCreateBackup() const { return m_createBackup; }
    void SetCreateBackup(bool on) { m_createBackup = on; }

    // --- reading; a line index outside the text throws std::invalid_argument
    int GetLineCount() const { return int(m_lines.size()); }
    int GetLineLength(int line) const { return int(Line(line).text.size()); }
    const std::wstring& GetLineText(int line) const { return Line(line).text; }
    const wchar_t* LineCharacters(int line) const { return Line(line).text.c_str(); }
    bool IsLineChanged(int line) const { return Line(line).changed; }
    void ClearLineChanged(int line) { MutableLine(line).changed = false; }
    // Lines joined with CR LF whatever the style; empty when the end lies before the start.
    std::wstring GetText(CTextPosition start, CTextPosition end) const;

    // --- line flags
    std::uint32_t GetLineFlags(int line) const { return Line(line).flags; }
    int FirstFlaggedLine(std::uint32_t mask) const;
    void ChangeLineFlag(int line, std::uint32_t flag, bool set, bool takeFromOtherLines = true);
    int NextBookmarkLine(int line) const;
    int PrevBookmarkLine(int line) const;

    // --- changes
    bool InsertText(CTextBufferClient* source, CTextPosition start, const std::wstring& text, CTextPosition& end,
                    ActionKind action = ActionKind::Unknown);
    bool DeleteText(CTextBufferClient* source, CTextPosition start, CTextPosition end,
                    ActionKind action = ActionKind::Unknown);
    bool PlaceText(CTextBufferClient* source, CTextPosition start, const std::wstring& text, CTextPosition& end);
    bool RemoveText(CTextBufferClient* source, CTextPosition start, CTextPosition end);

    // --- views
    void AddView(CTextBufferClient* view);
    void RemoveView(CTextBufferClient* view);
    void NotifyViews(CTextBufferClient* source, const CUpdateContext* context, unsigned flags, int line);

    // --- undo
    void OpenUndoGroup(bool merge = false);
    void CloseUndoGroup(CTextBufferClient* view = nullptr);
    bool CanUndo() const { return m_undoPosition > 0; }
    bool CanRedo() const { return m_undoPosition < int(m_undo.size()); }
    bool Undo(CTextPosition& position);
    bool Redo(CTextPosition& position);
    bool UndoDescription(std::wstring& text) const;
    bool RedoDescription(std::wstring& text) const;
    virtual bool ActionDescription(ActionKind action, std::wstring& text) const;
    int UndoPosition() const { return m_undoPosition; }
    int SavedPosition() const { return m_savedPosition; }
    int UndoRecordCount() const { return int(m_undo.size()); }
    int UndoLimit() const { return m_undoLimit; }

    struct SUndoRecord {
        unsigned kind = 0; // bit 0: insertion; 0x100: first record of a group
        CTextPosition start, end;
        ActionKind action = ActionKind::Unknown;
        std::wstring text;
    };
    const std::vector<SUndoRecord>& UndoRecords() const { return m_undo; }

protected:
    struct SLineInfo {
        std::wstring text;
        std::uint32_t flags = 0;
        bool changed = true;
    };
    const SLineInfo& Line(int line) const;
    SLineInfo& MutableLine(int line);

private:
    void FinishLoad(bool readOnly);
    void AddUndoRecord(bool insert, CTextPosition start, CTextPosition end, const std::wstring& text,
                       ActionKind action);
    void UpdateModifiedAfterUndo();
    bool WriteLines(const std::filesystem::path& file) const;

    bool m_initialized = false;
    bool m_readOnly = false;
    bool m_modified = false;
    int m_style = CRLF;
    bool m_createBackup = false;
    int m_undoLimit = 1024;
    std::vector<SLineInfo> m_lines;
    std::vector<SUndoRecord> m_undo;
    int m_undoPosition = 0;
    int m_savedPosition = 0; // -1: the saved state can no longer be reached by undo or redo
    bool m_undoGroupOpen = false;
    bool m_nextStartsGroup = false;
    std::vector<CTextBufferClient*> m_views;
};

namespace textbuffer_testing {
// Makes the final rename of SaveToFile fail (tests of the recovery path).
void FailNextRename(bool fail);
} // namespace textbuffer_testing
