#pragma once
// The colouring languages of the POU editors: CILLanguage (Instruction List), CSTLanguage (Structured Text)
// and CIECVarLanguage (declaration text: the ST parse with the declaration keywords as its only words).
// Colour indexes written: 2 normal, 8 keyword, 9 comment, 10 number, 12 string, 13 "#" line, 15 compiler
// keyword, 20 smart-highlight word; background 1, or 21 for the smart-highlight word.
// ST cookie bits: 0x01 "(*" comment, 0x02 "/*" comment, 0x04 "//" comment, 0x08 "#" line, 0x10 double-quoted
// string, 0x20 single-quoted string. IL: 0x02 is its "(*" comment, 0x08-0x20 as in ST.
#include <string>
#include <string_view>

#include "text/core/Language.h"

class CCrystalTextView;

namespace srclang {
inline constexpr int kNormal = 2, kKeyword = 8, kComment = 9, kNumber = 10, kString = 12, kPreproc = 13, kReserved = 15,
                     kHighlight = 20, kBgNormal = 1, kBgHighlight = 21;
// A word equals an entry of a null-terminated list under the compiler's case rule.
bool InList(const wchar_t* const* list, std::wstring_view word);
bool InCompilerList(int kind, std::wstring_view word);
} // namespace srclang

// The languages read the view's lines for the smart highlight; the view sets itself as owner.
class CSourceLanguage : public CLanguage {
public:
    void SetOwnerView(CCrystalTextView* view) { m_owner = view; }
    CCrystalTextView* GetOwnerView() const { return m_owner; }
    const std::wstring& GetHighlightWord() const { return m_highlight; }

protected:
    CCrystalTextView* m_owner = nullptr;
    std::wstring m_highlight;
};

class CSTLanguage : public CSourceLanguage {
public:
    unsigned ParseLine(unsigned cookie, int line, const std::wstring& text, TEXTBLOCK* blocks, int& count) override;
    bool UpdateSmartHighlight(int startChar, int startLine, int endChar, int endLine, unsigned char& flag) override;

    virtual bool IsKeyword(std::wstring_view word) const;
    virtual bool IsReservedWord(std::wstring_view word) const;
    virtual bool IsExtraReservedWord(std::wstring_view word) const;
    virtual bool IsNumber(std::wstring_view word) const;
    virtual bool IsDelimiter(wchar_t c) const;

    // With the wait extension WAITING and END_WAITING are keywords (the project's compiler options).
    void SetWaitExtension(bool on) { m_waitExtension = on; }
    bool GetWaitExtension() const { return m_waitExtension; }

    // The tables, null-terminated.
    static const wchar_t* const kKeywords[];
    static const wchar_t* const kWaitKeywords[];

protected:
    bool m_waitExtension = false;
    bool m_declarationMode = false;
};

class CIECVarLanguage : public CSTLanguage {
public:
    CIECVarLanguage() { m_declarationMode = true; }
    bool IsKeyword(std::wstring_view) const override { return false; }
    // A declaration keyword in any case, with or without one leading "@".
    bool IsReservedWord(std::wstring_view word) const override;
    bool IsExtraReservedWord(std::wstring_view) const override { return false; }
    static const wchar_t* const kDeclKeywords[];
};

class CILLanguage : public CSourceLanguage {
public:
    unsigned ParseLine(unsigned cookie, int line, const std::wstring& text, TEXTBLOCK* blocks, int& count) override;
    bool UpdateSmartHighlight(int startChar, int startLine, int endChar, int endLine, unsigned char& flag) override;
    static bool IsILKeyword(std::wstring_view word);
    static bool IsILNumber(std::wstring_view word);
    static const wchar_t* const kKeywords[];
};
