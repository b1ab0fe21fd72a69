#pragma once
// The ST procedure editor's document: the text of one procedure of the page project (pseudo path handle +
// ".$$STPROC$$") in a text buffer of the IDE's text component, written back into the procedure when the window
// closes or the project is saved, unless it holds a word reserved for declarations ("VAR", "END_PROGRAM" ...):
// such a text is not stored, the keyword and its line are shown, and the window stays open with its text (a
// project save is refused, a project close waits) so that nothing typed is lost.
#include <memory>
#include <optional>
#include <string>

#include "SkevoraStudio/resources/editors/core/EditorHost.h"
#include "os/Clipboard.h"
#include "text/core/TextBuffer.h"

class CPlcProgram;

namespace skevora {

// The first reserved keyword of a text: the keyword, its position plus 1 (-1 when none) and its line from 1.
struct ReservedKeyword {
    std::wstring keyword;
    int position = -1;
    int line = 0;
};
// Tokenises the text (separators "\n\r \t"; tokens "\n" "," ";" ":" ":=" "[" "]" "{" "}" ".."; comments "(*" to
// "*)"; strings in single quotes escaping with "$") and compares every word, case-sensitively, with the compiler's
// keywords refused in a body (kind 4), ":" and the line feed left out.
ReservedKeyword FindReservedKeyword(const std::wstring& text);

// The profile's font of the ST views ("Settings": "TxtFontName", default "Courier"; "TxtFontDim" in tenths of a
// point, default 100); nullopt when the name is empty or the size not above 0 (the view keeps its font).
struct TextFontSetting {
    std::wstring face;
    int tenthsOfPoint = 100;
};
std::optional<TextFontSetting> ReadTextFontSetting();

class CSTDoc {
public:
    explicit CSTDoc(CEditorHost& host);
    ~CSTDoc();
    CSTDoc(const CSTDoc&) = delete;
    CSTDoc& operator=(const CSTDoc&) = delete;

    // A procedure's pseudo path loads its source text (any line ends); another path, or a number that names no
    // procedure, is read as a file. False when neither works.
    bool OnOpenDocument(const std::wstring& path);
    // An empty buffer of one line.
    bool OnNewDocument();
    // The procedure's name, " - [" page "]" for a page procedure, "*" while modified.
    std::wstring GetTitle() const;
    void SetOwnerText(const std::wstring& page);

    bool IsModified() const { return m_modified; }
    // Stores the flag (the buffer keeps it too) and tells the title's listener.
    void SetModifiedFlag(bool modified);
    // Writes the text into the procedure (one CR-LF between lines, none added at the end) when it holds no
    // reserved keyword; false, with the text kept and the document modified, when it holds one.
    bool CommitToProcedure();
    // The close and save question: true at once without changes; otherwise the commit, and a keyword shown with
    // its line (false: the window stays open with its text).
    bool SaveModified();
    // The frame's close: false (with the keyword's message) while the text holds a reserved keyword.
    bool CanCloseFrame();
    // The window closed by the user: a modified text asks "Keep the changes of the procedure '%s'?" (Yes commits as
    // CanCloseFrame, No drops the window's edits, Cancel keeps the window); true when the window may close.
    bool QueryClose();

    // A "ClpPlcObj" drop at the position: the object's name inserted as one undoable action; the end of the
    // inserted text, or nullopt for data without a live object handle.
    std::optional<CTextPosition> DropPlcObject(CTextPosition at, const qe::DataObject& data);
    // The name of the live PLC object a "ClpPlcObj" payload names; nullopt for a stale, foreign or missing handle.
    static std::optional<std::wstring> PlcObjectName(const qe::DataObject& data);

    CCrystalTextBuffer& Buffer();
    CPlcProgram* Procedure() const { return m_procedure; }
    const std::wstring& GetPathName() const { return m_path; }
    // The whole text as the commit stores it.
    std::wstring CommittedText() const;

    std::function<void(const std::wstring&)> onTitle;

private:
    class CSampleTextBuffer;
    void ShowKeyword(const ReservedKeyword& found);
    std::wstring OwnerPageOf(const CPlcProgram* procedure) const;

    CEditorHost& m_host;
    std::unique_ptr<CSampleTextBuffer> m_buffer;
    CPlcProgram* m_procedure = nullptr;
    std::wstring m_procedureName;
    std::wstring m_owner;
    std::wstring m_path;
    bool m_modified = false;
};

} // namespace skevora
