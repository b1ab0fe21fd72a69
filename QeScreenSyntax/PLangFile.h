#pragma once
// CPLangFile reads a language text file, the plain-text form in which one language of a page project (its
// name, its resource strings and the texts of its enumerations) goes out for translation and comes back:
//
//   ; comments run from ";" to the end of the line; empty lines are allowed between the parts
//   [LANGUAGE]
//   Deutsch
//   [STRINGS]
//   IDS_START: "Start"
//   [ENUM 3: "Colours"]
//   0: "Rot"
//
// The file is parsed into a temporary page project model (owned by the reader, replaced by each load) that
// holds the language under id 1; the page manager's language import merges it into the project. Messages go
// to the error list set before loading: 'I' 3614-3617 for contents, 'C' with the parser's code for syntax
// ("path(line) : text" for an invalid token, the line counted from 1).
#include <cstdint>
#include <memory>
#include <string>

#include "QeSyntax/CodeParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/StateParser.h"

class CPageCode;
class CPageErrors;

// The numbers of the language file's contents, class 'I'.
enum PLangFileError : int {
    PLANG_ERR_LANGUAGE = 3614, // file not readable, or no valid "[LANGUAGE]" part
    PLANG_ERR_STRING = 3615,   // a string the string table refuses (the load goes on)
    PLANG_ERR_ENUM = 3616,     // an enumeration that cannot be added or found (the load fails)
    PLANG_ERR_ENUM_VALUE = 3617, // a value text the enumeration refuses (the load fails)
};

class CPLangFile : public CStateParser {
public:
    // The language's id in the temporary model.
    static constexpr std::int32_t LanguageId = 1;

    CPLangFile();
    ~CPLangFile() override;
    CPLangFile(const CPLangFile&) = delete;
    CPLangFile& operator=(const CPLangFile&) = delete;

    // The list that receives every message of a load (not owned); must be set before loading.
    void SetPageErrors(CPageErrors* errors) { m_errors = errors; }
    // Reads and parses the file into a new temporary model. False on any error, with the messages in the
    // error list; the model then holds what was read before the error.
    bool LoadLangFile(const std::wstring& path);
    // The language name of the last load.
    const std::wstring& GetLangName() const { return m_langName; }
    // The temporary model of the last load (null before the first); it stays owned by the reader.
    CPageCode* GetTmpCode() const { return m_tmpCode.get(); }

    // Handler slots of the grammar.
    void InitState(const wchar_t* name) override;
    bool StateElem(const std::wstring& text, int element) override;
    void TabFailure(const wchar_t* name) override;

protected:
    // What the elements store into the temporary model; tests of the reader's reactions replace them.
    // The string's text under id in the language's column; false when the string table refuses it.
    virtual bool StoreString(const std::wstring& id, const std::wstring& text);
    // Adds the enumeration (id, name), which then takes the values that follow; false when it cannot be
    // added or is not found afterwards.
    virtual bool OpenEnum(std::int32_t id, const std::wstring& name);
    // The value's text in the language's column of the named enumeration; false when refused.
    virtual bool StoreEnumText(const std::wstring& enumName, std::int32_t value, const std::wstring& text);

private:
    void AddError(int code, wchar_t letter, const CSourceRef& where, const wchar_t* text = nullptr);
    CSourceRef CurrentRef() const;

    CParser m_tokenizer;
    CCodeParser m_parser;
    std::unique_ptr<CPageCode> m_tmpCode;
    CPageErrors* m_errors = nullptr;
    std::wstring m_path;
    std::wstring m_langName;
    std::wstring m_stringId;
    std::int32_t m_enumId = 0;
    std::int32_t m_enumValue = 0;
    // The current enumeration, by its name in the temporary model; none between enumerations.
    std::wstring m_enumName;
    bool m_hasEnum = false;
};
