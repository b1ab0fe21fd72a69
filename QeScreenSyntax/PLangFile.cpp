/*
 * Reads one language's text file into a new temporary page model. The constant tables describe the
 * file's lines, and the code parser walks them over the tokens and calls back into the reader with
 * the number of each element it matches. An element that belongs to a later one, such as a
 * string's id or an enumeration's name and value, waits in a member until the text arrives and is
 * then stored under the fixed language id. Content errors go to the caller's error list from these
 * callbacks, while syntax errors collect in a local sink and are passed on after the parse.
 */
#include "QeScreenSyntax/PLangFile.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageErrors.h"
#include "QeScreenSyntax/PPageCode.h"
#include "QeSyntax/PrsElem.h"

namespace {

// ---- the grammar: every repetition ends at a keyword, which element rows refuse
constexpr PRS_ELEM langRet[] = {PrsToken(L"\n"), PrsEnd()};
// The line end is a token of its own here, so the layout is fixed: the heading must fill its line
// and the language name the next one.
constexpr PRS_ELEM langDef[] = {
    PrsToken(L"["), PrsToken(L"LANGUAGE", PRS_GUARD), PrsToken(L"]"), PrsToken(L"\n"), PrsElement(1), PrsToken(L"\n"),
    PrsEnd()};
constexpr PRS_ELEM langStrRec[] = {PrsElement(2), PrsToken(L":", PRS_GUARD), PrsElement(3), PrsToken(L"\n"), PrsEnd()};
constexpr PRS_ELEM langStrings[] = {PrsToken(L"["),
                                    PrsToken(L"STRINGS", PRS_GUARD),
                                    PrsToken(L"]"),
                                    PrsToken(L"\n"),
                                    PrsSub(L"langStrRec", langStrRec, PRS_REP),
                                    PrsEnd()};
constexpr PRS_ELEM langEnumRec[] = {PrsElement(6), PrsToken(L":", PRS_GUARD), PrsElement(7), PrsToken(L"\n"), PrsEnd()};
// The heading gives the id before the name, which lets the id be ready when the name opens the
// enumeration. Empty lines are accepted after the values, not between them.
constexpr PRS_ELEM langEnum[] = {PrsToken(L"["),
                                 PrsToken(L"ENUM", PRS_GUARD),
                                 PrsElement(4),
                                 PrsToken(L":", PRS_GUARD),
                                 PrsElement(5),
                                 PrsToken(L"]"),
                                 PrsToken(L"\n"),
                                 PrsSub(L"langEnumRec", langEnumRec, PRS_REP),
                                 PrsSub(L"langRet", langRet, PRS_REP),
                                 PrsEnd()};
// The language part is required and comes first, the strings may be missing, and enumerations may
// follow in any number. A strings part after an enumeration does not fit.
constexpr PRS_ELEM langRoot[] = {PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langDef", langDef),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langStrings", langStrings, PRS_OPT),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langEnum", langEnum, PRS_REP),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsEnd()};

// These numbers tie the tables above to StateElem; a number changed in one place must be changed
// in the other.
enum Element : int {
    kLanguageName = 1,
    kStringId = 2,
    kStringText = 3,
    kEnumId = 4,
    kEnumName = 5,
    kEnumValue = 6,
    kEnumValueText = 7,
};

// A whole token as a 32-bit integer (an optional sign, decimal digits); false for anything else.
bool ParseInt(const std::wstring& text, std::int32_t& value)
{
    // Asking for a digit at the end refuses an empty text, a lone sign and trailing characters
    // before the conversion runs.
    if (text.empty() || !(std::iswdigit(static_cast<wint_t>(text.back()))))
        return false;
    // The conversion sets errno on overflow but does not clear it, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    wchar_t* end = nullptr;
    const long long n = std::wcstoll(text.c_str(), &end, 10);
    // The value is read in 64 bits so that "2147483648" is seen as too large instead of wrapping.
    // The test for a leading blank is needed because wcstoll skips blanks silently.
    if (end != text.c_str() + text.size() || errno == ERANGE || n < INT32_MIN || n > INT32_MAX ||
        std::iswspace(static_cast<wint_t>(text.front())))
        return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

} // namespace

CPLangFile::CPLangFile() : m_tokenizer(nullptr, 0, L'\'', L'\\')
{
    // The line feed is left out of the blanks and becomes a token below, because the grammar uses
    // it to end records.
    m_tokenizer.SetSeps(L" \t\r");
    for (const wchar_t* separator : {L"\n", L":", L"[", L"]"})
        m_tokenizer.AddTokSep(separator);
    m_tokenizer.AddComm(L";", nullptr);
    m_tokenizer.SetCharSettings(L'"', 0, 0); // quoted texts keep their quotes; no escape character
    m_parser.SetTokenizer(&m_tokenizer);
    m_parser.SetRootTable(langRoot);
    m_parser.SetKeywords({L"LANGUAGE", L"STRINGS", L"ENUM"});
}

CPLangFile::~CPLangFile() = default;

bool CPLangFile::LoadLangFile(const std::wstring& path)
{
    // The model of the previous load is destroyed here, so a pointer taken from GetTmpCode before
    // this call must not be used afterwards.
    m_tmpCode = std::make_unique<CPageCode>();
    m_path = path;
    m_langName.clear();
    m_hasEnum = false;
    CSourceRef fileRef;
    fileRef.SetPathName(path);
    fileRef.SetSourceName(path);

    std::wstring text;
    if (!CFileManager::ReadFullFile(path, text)) {
        AddError(PLANG_ERR_LANGUAGE, L'I', fileRef);
        return false;
    }
    CMsgParser sink;
    // Handler and sink are attached for this one parse and detached again on success and failure
    // alike; the sink is a local object and the parser must not keep its address.
    m_parser.SetHandler(this);
    m_parser.SetMsgParser(&sink);
    const bool parsed = m_parser.ParseLine(text, &fileRef);
    m_parser.SetMsgParser(nullptr);
    m_parser.SetHandler(nullptr);
    if (parsed)
        return true;
    if (sink.IsError()) {
        const CSourceRef& at = sink.GetPosition();
        // The parser counts lines from 0, so a position of 4 is reported as "path(5) : ...". Other
        // codes are passed on with their position and no text.
        if (sink.GetCode() == PRS_ERR_INVALID_TOKEN) {
            const std::wstring message = fmt::sprintf(L"%s(%u) : %s", path, unsigned(at.GetLine() + 1),
                                                      sink.GetMsgText());
            AddError(sink.GetCode(), L'C', at, message.c_str());
        } else {
            AddError(sink.GetCode(), L'C', at);
        }
    }
    return false;
}

// Closes the previous enumeration as a new section starts, so that no value can be stored before
// the new name has been opened.
void CPLangFile::InitState(const wchar_t* name)
{
    if (std::wstring_view(name) == L"langEnum")
        m_hasEnum = false;
}

// The language part is the one table whose failure is an error in itself; the other tables are
// optional or repeated, and their not matching is how the parser finds their end.
void CPLangFile::TabFailure(const wchar_t* name)
{
    if (std::wstring_view(name) == L"langDef")
        AddError(PLANG_ERR_LANGUAGE, L'I', CurrentRef());
}

bool CPLangFile::StateElem(const std::wstring& text, int element)
{
    if (!m_tmpCode) {
        ProgramError("PLangFile", 241);
        return false;
    }
    switch (element) {
    case kLanguageName:
        m_langName = text;
        return m_tmpCode->AddLanguage(LanguageId, text);
    case kStringId:
        m_stringId = text;
        return true;
    case kStringText:
        // A refused string is reported but the element still counts as read, unlike a refused
        // enumeration or value, which returns false.
        if (!StoreString(m_stringId, qe::pag::StripQuotes(text)))
            AddError(PLANG_ERR_STRING, L'I', CurrentRef());
        return true;
    case kEnumId:
        return ParseInt(text, m_enumId);
    case kEnumName:
        m_enumName = qe::pag::StripQuotes(text);
        m_hasEnum = OpenEnum(m_enumId, m_enumName);
        if (!m_hasEnum)
            AddError(PLANG_ERR_ENUM, L'I', CurrentRef());
        return m_hasEnum;
    case kEnumValue:
        return ParseInt(text, m_enumValue);
    case kEnumValueText:
        if (!m_hasEnum) {
            ProgramError("PLangFile", 314);
            return false;
        }
        if (!StoreEnumText(m_enumName, m_enumValue, qe::pag::StripQuotes(text))) {
            AddError(PLANG_ERR_ENUM_VALUE, L'I', CurrentRef());
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool CPLangFile::StoreString(const std::wstring& id, const std::wstring& text)
{
    return m_tmpCode->m_stringTable.SetResString(LanguageId, id, text);
}

// Success is judged by looking the name up afterwards, so an enumeration that was already there is
// accepted and takes the values that follow.
bool CPLangFile::OpenEnum(std::int32_t id, const std::wstring& name)
{
    m_tmpCode->m_enums.AddEnum(name, id, nullptr);
    return m_tmpCode->m_enums.FindPagesEnum(name) != nullptr;
}

bool CPLangFile::StoreEnumText(const std::wstring& enumName, std::int32_t value, const std::wstring& text)
{
    CPageEnum* found = m_tmpCode->m_enums.FindPagesEnum(enumName);
    return found && found->SetEnum(value, LanguageId, text);
}

void CPLangFile::AddError(int code, wchar_t letter, const CSourceRef& where, const wchar_t* text)
{
    if (m_errors)
        m_errors->AddError(code, letter, &where, text);
}

// Outside a parse there is no current position, so the message gets an empty reference.
CSourceRef CPLangFile::CurrentRef() const
{
    return m_parser.IsParsing() ? m_parser.GetCurrentRef() : CSourceRef();
}
