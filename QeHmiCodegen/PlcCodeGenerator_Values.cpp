// Texts of pages in the generated code: resource strings and enumerations as the target keeps them, plain
// texts as string literals with the dialect's "$" escapes (UTF-8 bytes with the Unicode setting), explicit
// string constants, expression references; and the checks of expressions and pages before generation.
#include <cwchar>
#include <set>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeHmiCodegen/ControlFonts.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageStringTable.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kKeyBoundTwice = 2376; // "Key already bound to another action"
constexpr int kUnknownFont = 2377;   // "Font not defined in the project"

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

// A "$" at pos starts an escape of the string literals of the dialect: "$$", "$L", "$N", "$P", "$R", "$T"
// in either case, or "$" and two hexadecimal digits.
bool StartsEscape(const std::wstring& text, std::size_t pos)
{
    if (pos + 1 >= text.size())
        return false;
    const wchar_t next = text[pos + 1];
    if (std::wcschr(L"$LlNnPpRrTt", next))
        return true;
    return pos + 2 < text.size() && IsHexDigit(next) && IsHexDigit(text[pos + 2]);
}

} // namespace

bool CPlcCodeGenerator::GenerateExplicitString(const std::wstring& text, std::wstring& name)
{
    if (text.empty())
        return false;
    auto it = m_explicitStrings.find(text);
    if (it == m_explicitStrings.end()) {
        wchar_t number[16];
        std::swprintf(number, std::size(number), L"%05i", m_explicitStringCount++);
        it = m_explicitStrings.emplace(text, std::wstring(L"?kStr") + number).first;
    }
    name = it->second;
    return true;
}

std::wstring CPlcCodeGenerator::ReplaceInvalidChars(const std::wstring& text)
{
    // A dollar sign that starts no escape would take the next characters with it (a "$'" ends no string):
    // it is doubled first, so that the literal reads back as the text.
    std::wstring out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'$') {
            if (StartsEscape(text, i)) {
                out += text[i];
                out += text[++i];
            } else {
                out += L"$$";
            }
        } else if (c == L'"') {
            out += L"$22";
        } else if (c == L'\'') {
            out += L"$27";
        } else if (c == L'\\') {
            out += L"$5C";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring CPlcCodeGenerator::GetPlcMultiByteString(const std::wstring& text)
{
    const std::string bytes = WideToUtf8String(text);
    std::wstring out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = UTF8CharLength(static_cast<unsigned char>(bytes[i]));
        if (length == 0 || i + std::size_t(length) > bytes.size())
            return text;
        if (length == 1) {
            out += wchar_t(static_cast<unsigned char>(bytes[i]));
        } else {
            for (int k = 0; k < length; ++k) {
                wchar_t hex[4];
                std::swprintf(hex, std::size(hex), L"$%02X", unsigned(static_cast<unsigned char>(bytes[i + k])));
                out += hex;
            }
        }
        i += std::size_t(length);
    }
    return out;
}

bool CPlcCodeGenerator::IsResourceString(const std::wstring& text, int& index) const
{
    index = -1;
    if (text.empty() || !m_resStrings || m_resStrings->empty())
        return false;
    const std::vector<CStringTablePair>& first = m_resStrings->front();
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i].id == text) {
            index = int(i);
            return true;
        }
    return false;
}

std::wstring CPlcCodeGenerator::GetLangResourceString(const std::wstring& id, int language) const
{
    if (!m_resStrings || language < 0 || std::size_t(language) >= m_resStrings->size()) {
        ProgramError(kSource, __LINE__, L"no resource strings of language " + std::to_wstring(language));
        return {};
    }
    for (const CStringTablePair& pair : (*m_resStrings)[std::size_t(language)])
        if (pair.id == id)
            return pair.text;
    return {};
}

const CSimpleEnum* CPlcCodeGenerator::GetEnumDefinition(const std::wstring& format) const
{
    if (!m_enums || m_enums->empty())
        return nullptr;
    const std::vector<CSimpleEnum>& first = m_enums->front().enums;
    if (format.find(L"Enum#") == std::wstring::npos) {
        for (const CSimpleEnum& enumeration : first)
            if (enumeration.name == format)
                return &enumeration;
        return nullptr;
    }
    const long id = std::wcstol(format.c_str() + format.find(L'#') + 1, nullptr, 10);
    for (const CSimpleEnum& enumeration : first)
        if (enumeration.id == id)
            return &enumeration;
    return nullptr;
}

std::wstring CPlcCodeGenerator::GetFinalStringToAssignInPlc(const std::wstring& text, bool& isResource,
                                                            int& resourceIndex, bool explicitForm, bool indexAsNumber)
{
    std::wstring value;
    if (IsResourceString(text, resourceIndex)) {
        isResource = true;
        if (!HasToGenerateStringEnumOnTarget())
            return indexAsNumber ? std::to_wstring(resourceIndex) : L"ks" + text;
        value = GetPlcMultiByteString(text);
    } else {
        isResource = false;
        value = ReplaceInvalidChars(text);
        if (m_unicode)
            value = GetPlcMultiByteString(value);
    }
    if (explicitForm) {
        std::wstring name;
        return GenerateExplicitString(value, name) ? name : std::wstring();
    }
    return L"?'" + value + L"'";
}

std::wstring CPlcCodeGenerator::GetFinalEnumToAssignInPlc(const CSimpleEnum* enumeration, bool explicitForm)
{
    if (!enumeration)
        return L"0";
    if (!HasToGenerateStringEnumOnTarget())
        return std::to_wstring(enumeration->id);
    const std::wstring value = GetPlcMultiByteString(ReplaceInvalidChars(enumeration->name));
    if (explicitForm) {
        std::wstring name;
        return GenerateExplicitString(value, name) ? name : std::wstring(L"0");
    }
    return L"?'" + value + L"'";
}

std::wstring CPlcCodeGenerator::GetExpressionGlobalVariable(const std::wstring& reference, std::wstring& type) const
{
    if (!m_expressions || !CExpression::IsExpressionString(reference))
        return {};
    const CExpression* expression = m_expressions->GetItem(CExpression::GetExpressionId(reference));
    if (!expression || expression->GetId().empty())
        return {};
    type = expression->GetIECType();
    return expression->GetVariableName();
}

bool CPlcCodeGenerator::ValidateExpressions(std::wstring&)
{
    if (!m_expressions)
        return false;
    for (std::size_t i = 0; i < m_expressions->GetCount(); ++i) {
        const CExpression* expression = m_expressions->GetItem(i);
        if (!expression)
            return false;
        int code = 0;
        if (!expression->Validate(code)) {
            CPageCodeObj where;
            where.m_kind = PAGEOBJ_EXPRESSION;
            where.m_name = expression->GetId();
            AddError(code, nullptr, &where, expression->GetId());
            return false;
        }
    }
    return true;
}

bool CPlcCodeGenerator::ValidatePages()
{
    if (!m_pageList)
        return true;
    bool valid = ValidateKeyActions(m_globalActions, nullptr);
    for (CPageCodeObj* object : *m_pageList) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        if (!page) {
            ProgramError(kSource, __LINE__, L"page list holds no page");
            return false;
        }
        // The frame-set page is the generator's copy of the frames, whose controls lie in the bands around
        // the pages, not inside a page rectangle.
        if (!IsFramesetPage(page) && !page->ValidatePage())
            AddWarning(2371, page);
        valid = ValidateKeyActions(&page->m_actionList, page) && valid;
        valid = ValidateControlFonts(*page) && valid;
    }
    return valid;
}

bool CPlcCodeGenerator::ValidateKeyActions(const CPageCodeObjList* actions, CPageCodeWnd* page)
{
    if (!actions)
        return true;
    // Each key is one label of the page's CASE over the pressed key: a second action on it would repeat the
    // label, which the compiler refuses.
    // Said once per key, at its second action.
    std::set<std::int32_t> keys, reported;
    bool valid = true;
    for (CPageCodeObj* object : *actions) {
        const auto* action = dynamic_cast<const CPageCodeAction*>(object);
        if (!action || keys.insert(action->m_keyCode).second)
            continue;
        valid = false;
        if (!reported.insert(action->m_keyCode).second)
            continue;
        const std::wstring name = action->GetKeyString();
        std::wstring key = L"key " + std::to_wstring(action->m_keyCode);
        if (!name.empty())
            key = L"key " + name + L" (" + std::to_wstring(action->m_keyCode) + L")";
        if (page)
            AddError(kKeyBoundTwice, page, action, key);
        else
            AddError(kKeyBoundTwice, nullptr, nullptr, L"project actions: " + key);
    }
    return valid;
}

bool CPlcCodeGenerator::ValidateControlFonts(CPageCodeWnd& page)
{
    // A control's font becomes a reference to the font's constant (or to its variable, or to a font style):
    // a name the project does not have names nothing the compiler knows.
    bool valid = true;
    qe::hmi::ForEachControlFont(page, [&](CPageCodeObj& control, const std::wstring& font) {
        if (font.empty() || (m_fonts && m_fonts->count(font)) || (m_fontStyles && m_fontStyles->GetItem(font)))
            return;
        AddError(kUnknownFont, &page, &control, font);
        valid = false;
    });
    return valid;
}
