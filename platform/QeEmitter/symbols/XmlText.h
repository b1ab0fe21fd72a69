#pragma once
// The symbol file and the cross-reference file written straight into their bytes: the same bytes as the XML
// library gives for a tree of these elements and attributes saved indented by two spaces. For large generated
// files, which then need no tree.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "QeBase/Utf8.h"
#include "QeBase/XmlDocument.h"

namespace qe::symbols {

// Elements and attributes in the order given, as the library writes them: a value ends at its first NUL (it went
// in as a C string), "&", "<", "\"" and the control characters are escaped, an element without children is closed
// by " />", a processing instruction at the top breaks a "?>" in its value as "? >".
class CXmlText {
public:
    // `reserve`: the bytes expected; `text`: what comes before the first element (a declaration).
    explicit CXmlText(std::size_t reserve, std::string_view text = {})
    {
        m_out.reserve(reserve);
        m_out += text;
    }

    void Start(const char* name)
    {
        CloseStartTag();
        m_out.append(2 * m_open.size(), ' ');
        m_out += '<';
        m_out += name;
        m_open.push_back(name);
        m_startTagOpen = true;
    }
    void Attribute(const char* name, std::string_view utf8)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        qe::xml::AppendAttributeValue(m_out, utf8);
        m_out += '"';
    }
    void Attribute(const char* name, const std::wstring& text)
    {
        // Plain ASCII, the rule for names and types, goes in a piece at a time without a UTF-8 copy of the whole.
        const std::wstring_view value(text.data(), std::min(text.size(), text.find(L'\0')));
        char piece[256];
        std::size_t used = 0;
        for (wchar_t c : value)
            if (std::uint32_t(c) >= 0x80) {
                Attribute(name, std::string_view(WideToUtf8String(text)));
                return;
            }
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        for (wchar_t c : value) {
            piece[used++] = char(c);
            if (used == sizeof piece) {
                qe::xml::AppendAttributeValue(m_out, std::string_view(piece, used));
                used = 0;
            }
        }
        qe::xml::AppendAttributeValue(m_out, std::string_view(piece, used));
        m_out += '"';
    }
    void Number(const char* name, long long value)
    {
        char digits[24];
        const auto end = fmt::format_to(digits, "{}", value);
        Attribute(name, std::string_view(digits, std::size_t(end - digits)));
    }
    void HexNumber(const char* name, std::uint32_t value)
    {
        char digits[16];
        const auto end = fmt::format_to(digits, "0x{:X}", value);
        Attribute(name, std::string_view(digits, std::size_t(end - digits)));
    }
    void End()
    {
        if (m_startTagOpen) {
            m_out += " />\n";
        } else {
            m_out.append(2 * (m_open.size() - 1), ' ');
            m_out += "</";
            m_out += m_open.back();
            m_out += ">\n";
        }
        m_open.pop_back();
        m_startTagOpen = false;
    }
    // A processing instruction at the top: its value as the library writes it ("?>" in it broken as "? >").
    void Instruction(const char* name, const std::string& value)
    {
        m_out += "<?";
        m_out += name;
        const std::string_view text(value.c_str());
        if (!text.empty()) {
            m_out += ' ';
            for (std::size_t i = 0; i < text.size(); ++i) {
                m_out += text[i];
                if (text[i] == '?' && i + 1 < text.size() && text[i + 1] == '>')
                    m_out += ' ';
            }
        }
        m_out += "?>\n";
    }
    std::string Take() { return std::move(m_out); }

private:
    void CloseStartTag()
    {
        if (m_startTagOpen)
            m_out += ">\n";
        m_startTagOpen = false;
    }

    std::string m_out;
    std::vector<const char*> m_open;
    bool m_startTagOpen = false;
};
} // namespace qe::symbols
