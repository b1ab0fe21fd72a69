#pragma once
// CLanguage: what the text view needs of a colouring language. ParseLine colours one line and carries the
// language's state (the cookie) from the end of one line to the start of the next; the view caches the
// cookie of every line (TextView.h). The IL, ST and declaration languages implement it elsewhere;
// SampleLanguage.h holds a small one for tests and benchmarks.
#include <string>

struct TEXTBLOCK {
    int m_nCharPos = 0;
    int m_nColorIndex = 0;
    int m_nBgColorIndex = 0;
    int m_nReserved = 0;
};

// Cookie bits that say a line ends inside a comment (the line after it starts inside one).
inline constexpr unsigned COOKIE_COMMENT_MASK = 0x01 | 0x02 | 0x04;

class CLanguage {
public:
    virtual ~CLanguage() = default;
    // Colours the line `text` (index `line`) that starts in state `cookie`. With `blocks` non-null (room for
    // three blocks per character) the colour blocks are appended at blocks[count], count growing; their
    // positions never decrease. Returns the state at the end of the line.
    virtual unsigned ParseLine(unsigned cookie, int line, const std::wstring& text, TEXTBLOCK* blocks, int& count) = 0;
    // Told of every selection change; sets `flag` (the smart-highlight flag) and answers whether the whole
    // view must be repainted.
    virtual bool UpdateSmartHighlight(int /*startChar*/, int /*startLine*/, int /*endChar*/, int /*endLine*/,
                                      unsigned char& /*flag*/)
    {
        return false;
    }
};
