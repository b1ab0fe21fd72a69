#pragma once
// What a reader of pages (a page source, a page template, a page file, the page clipboard) had to set right or
// keep aside while it read: a property that is no number, a value outside what a page can draw, a variable
// declared twice in a script, a script that does not read, an element the reader does not know. The readers
// note each one here while a CReadNotes lives on their thread; the one who started the read reports them, one
// warning record each, naming the page, the control and the property.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPlcErrors;
class CPageCodeObj;
class CPageCodeWnd;

namespace qe::hmi {

enum class ReadNoteKind {
    NotANumber,       // the property's text is no integer: read as the value given
    OutOfRange,       // the value was set right (text: what was read, value: what is kept)
    DuplicateVariable,// a variable declared twice: the second declaration kept as a variable of its own
    ScriptNotRead,    // a script with errors: kept as written, its variables and procedures not read
    UnknownElement,   // an element the reader does not know: kept as written, not shown
};

struct ReadNote {
    ReadNoteKind kind = ReadNoteKind::NotANumber;
    std::wstring page;     // empty: the project's global script, or no page
    std::wstring control;  // empty: the page itself
    std::wstring property; // the element's name ("XPOS"), the variable's name or the unknown element's
    std::wstring text;     // what was read
    std::wstring value;    // what is kept
    int line = 0;          // the line in the script (from 1), 0 when none
};

// Message numbers of the notes' records (class 'V').
constexpr int kReadNoteNotANumber = 2379;
constexpr int kReadNoteOutOfRange = 2380;
constexpr int kReadNoteDuplicateVariable = 2381;
constexpr int kReadNoteScriptNotRead = 2382;
constexpr int kReadNoteUnknownElement = 2383;

// Collects the notes of the reads on this thread while it lives; nested collectors collect apart, the innermost
// taking the notes.
class CReadNotes {
public:
    CReadNotes();
    ~CReadNotes();
    CReadNotes(const CReadNotes&) = delete;
    CReadNotes& operator=(const CReadNotes&) = delete;

    const std::vector<ReadNote>& Notes() const { return m_notes; }
    bool Empty() const { return m_notes.empty(); }
    // One warning record per note (class 'V', the numbers above), the source named in each record; the number of
    // records. The notes stay.
    std::size_t Report(CPlcErrors& errors, const std::wstring& source) const;
    // The record's text of a note: where (page, control, property) and what was done.
    static std::wstring Describe(const ReadNote& note);
    static int CodeOf(ReadNoteKind kind);

    // ---- for the readers
    // True while a collector lives on this thread.
    static bool Active();
    static void Add(ReadNote note);
    // The number of notes taken so far (0 without a collector): a reader names the notes of one object after it
    // read it.
    static std::size_t Mark();
    // The notes from the mark on name the control or the page (those that name none yet).
    static void NameControl(std::size_t mark, const std::wstring& control);
    static void NamePage(std::size_t mark, const std::wstring& page);

private:
    std::vector<ReadNote> m_notes;
    CReadNotes* m_outer = nullptr;
};

// Notes the text of an integer property that is no integer (an empty text is none); value: what was read.
void NoteIfNoInteger(const std::wstring& text, const wchar_t* name, std::int32_t value);

// The checks every page reader applies to what it read, as the page editor applies them to what the user types:
// each control at least one unit wide and high, no wider or higher than its page, lying wholly on its page (a
// line's two points on it); the page itself at least one unit and at most the screen wide and high, on the screen
// (a zero screen size leaves the page's own size alone); the frame set's controls on the screen. Each value set
// right is noted; the number of them.
int CheckPageGeometry(CPageCodeWnd& page, int screenWidth, int screenHeight);
// The same for one control on a page of that size (each at least 1), the page's name given for the notes.
int CheckControlGeometry(CPageCodeObj& control, int pageWidth, int pageHeight, const std::wstring& pageName);

} // namespace qe::hmi
