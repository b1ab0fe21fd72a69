#pragma once
// The page project file: the entry file of a page project. Its current form is an XML file ".pajx" (root
// "pagProject", UTF-16) that every save writes; the older text form ".paj" ("KEY = value" lines) is only
// read, and the next save writes the project as ".pajx".
//
// A CPagPrjFile lives for one load or one save and works through the page manager it is bound to: the
// reader applies every value through the facade's setters and lists (which it does not empty first, the
// disabled warnings aside), the writer takes every value from its getters. The commands and the disabled
// warnings live in the facade's linked PLC project description.
//
// Limits of the readers: a ".pajx" or ".paj" of at most kMaxFileBytes; every element of the ".pajx" is
// looked up by a path below the root, whose name is not checked; a missing element reads as empty.
//
//   CPagPrjFile file(&pageManager);
//   if (!file.Load(path)) report(10002);
#include <cstddef>
#include <string>
#include <vector>

#include "QeSyntax/CodeParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/StateParser.h"

class CPageManager;
class CXmlDocument;

class CPagPrjFile : public CStateParser {
public:
    static constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;

    explicit CPagPrjFile(CPageManager* owner);
    CPagPrjFile(const CPagPrjFile&) = delete;
    CPagPrjFile& operator=(const CPagPrjFile&) = delete;
    ~CPagPrjFile() override;

    // Reads a ".pajx" (XML) or ".paj" (text) file, told by the extension in any letter case; any other
    // extension reads nothing. False when the file does not load or, for the text form, does not match its
    // grammar (the values before the fault stay applied).
    bool Load(const std::wstring& path);
    // Writes the owner as ".pajx" to the path ("expvars" relative to the path's folder). False when the
    // file cannot be written.
    bool Save(const std::wstring& path);
    // Loads the XML form from a text already read (the fuzz target's entry).
    bool LoadXmlText(const std::wstring& text);
    // Loads the text form from a text already read.
    bool LoadPajText(const std::wstring& text, const std::wstring& fileName);

    CStateParser* GetStateParser(const wchar_t* name) override;
    // The text form's value handler; false refuses the value (the keyword "STRING").
    bool StateElem(const std::wstring& text, int state) override;

    // Why the last load failed: the file that could not be read, the XML reader's line, column and reason, or
    // the text form parser's line and message (empty after success).
    const std::wstring& GetErrorText() const { return m_errorText; }

private:
    bool LoadXml(const std::wstring& path);
    bool ReadXml(CXmlDocument& document);
    bool LoadPaj(const std::wstring& path);
    // The COMM lines' values taken whole from the text (a communication string holds "," and ";"), the
    // lines themselves left with the value's number.
    std::wstring TakeCommValues(const std::wstring& text);

    CPageManager* m_owner;
    CParser m_tokenizer;
    CCodeParser m_codeParser;
    std::vector<std::wstring> m_commValues;
    std::wstring m_errorText;
};
