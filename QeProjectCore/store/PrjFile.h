#pragma once
// Reader of the old text project file (".ppj"): one "KEY = value" setting per line, ";" comments, values
// with blanks between double quotes. It fills a workspace; unknown keys are skipped, and the settings this
// version cannot take (PARAMS, PARFILE, FIRMWARE) make the load fail with the parser's message.
//
//   CPrjFile reader;
//   reader.m_pWks = &workspace;
//   if (!reader.Load(path)) show(reader.GetErrorNumber(), reader.GetErrorText());
#include <string>

#include "QeSyntax/CodeParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/StateParser.h"

class CWorkspaceFileSystem;

class CPrjFile : public CStateParser {
public:
    CPrjFile();
    CPrjFile(const CPrjFile&) = delete;
    CPrjFile& operator=(const CPrjFile&) = delete;
    ~CPrjFile() override;

    // True when the whole file was accepted. A load sets or appends what the file holds and clears nothing.
    bool Load(const wchar_t* path);
    // The value handler of the grammar: true accepts the value of the state.
    bool StateElem(const std::wstring& text, int state) override;

    // Old files were edited by hand, and "KEY=value" or "KEY =value" without blanks is common in them: the
    // separating "=" is spaced out so that it stands as a token of its own; an "=" inside the value (an
    // unquoted command line, say) stays part of the value. Shared with the other readers of this line form.
    static std::wstring SpaceOutAssignments(const std::wstring& text);
    // Sets up a tokenizer and driver for this line form: blanks, tabs and CR separate, "," and the line end
    // are tokens, ";" starts a comment, double quotes hold a value, keys in any letter case; the grammar's
    // root table and its handler.
    static void SetUpLineParser(CParser& tokenizer, CCodeParser& parser, const PRS_ELEM* root, CStateParser* handler);

    // The message of the last load (also after success: the sink's "no error" state).
    const std::wstring& GetErrorText() const { return m_errorText; }
    int GetErrorNumber() const { return m_errorNumber; }

    // The workspace the file is read into; set by the caller before loading (not owned).
    CWorkspaceFileSystem* m_pWks = nullptr;

private:
    // Reads the file named by a value: relative names are taken in the working folder.
    std::wstring ReadNamedFile(const std::wstring& name) const;

    std::wstring m_errorText;
    int m_errorNumber = 0;
    CParser m_tokenizer;
    CCodeParser m_codeParser;
};
