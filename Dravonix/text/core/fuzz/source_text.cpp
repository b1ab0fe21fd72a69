// POU bodies as the editors get them from a project: any text colours line by line in the three languages
// (blocks in order, within the room the view gives), passes the keyword check and gives an ST expression at
// every position without fault, and the source string takes it in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QeFuzz/FuzzSupport.h"
#include "text/core/SourceLanguages.h"
#include "text/core/SourceLogic.h"
#include "text/core/SourceString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = qefuzz::Bytes(data, size);
    std::wstring text;
    for (char c : bytes)
        text += wchar_t(static_cast<unsigned char>(c));
    CSTLanguage st;
    CILLanguage il;
    CIECVarLanguage decl;
    CLanguage* languages[] = {&st, &il, &decl};
    for (CLanguage* language : languages) {
        unsigned cookie = 0;
        size_t begin = 0;
        while (begin <= text.size()) {
            size_t end = text.find(L'\n', begin);
            if (end == std::wstring::npos)
                end = text.size();
            const std::wstring line = text.substr(begin, end - begin);
            std::vector<TEXTBLOCK> blocks(line.size() * 3 + 1);
            int count = 0;
            cookie = language->ParseLine(cookie, 0, line, blocks.data(), count);
            if (count > int(blocks.size()))
                std::abort();
            for (int i = 1; i < count; ++i)
                if (blocks[size_t(i)].m_nCharPos < blocks[size_t(i - 1)].m_nCharPos)
                    std::abort();
            if (size_t(begin) == text.size() || end == text.size())
                break;
            begin = end + 1;
        }
    }
    (void)CheckSourceKeywords(text, kSourceST, size % 2 == 0);
    const std::wstring firstLine = text.substr(0, std::min<size_t>(text.find(L'\n'), 200));
    std::wstring expression;
    for (int i = 0; i <= int(firstLine.size()); ++i)
        (void)GetSTExpressionAt(firstLine, i, expression);
    CSourceString s;
    s.Set(text.substr(0, text.size() / 2));
    s.Append(text.substr(text.size() / 2));
    if (std::wstring(s.GetText(), size_t(s.GetLength())) != text && text.find(L'\0') == std::wstring::npos &&
        !text.empty())
        std::abort();
    return 0;
}
