#pragma once
// Literal constants of the IEC language: 16#FF, 2#1010, 8#17, 1_000, -5, 1.5E3, T#1s500ms,
// 'text with $' escapes', TRUE, typed forms (INT#5, REAL#1, TIME#2s). "0x" prefixes are not IEC.
#include <string>
#include <string_view>

class CPlcVar;

// Status codes of a conversion: 1 success, else the message number.
enum : int {
    PLCCONST_OK = 1,
    PLCCONST_ERR_BINARY = 4609,
    PLCCONST_ERR_OCTAL = 4610,
    PLCCONST_ERR_HEX = 4611,
    PLCCONST_ERR_DECIMAL = 4612,
    PLCCONST_ERR_TIME = 4613,
    PLCCONST_ERR_STRING = 4614,
};

// One parsed literal.
struct CPlcLiteral {
    int status = PLCCONST_OK;
    bool isLiteral = false; // the text has the form of a literal (false for names)
    int typeClass = 0;      // _TYVAR of the value
    int initKind = 0;       // PLCINIT_* kind of the value
    double value = 0.0;     // numeric value; TRUE = 1; times in milliseconds
    std::wstring text;      // the characters of a string literal, escapes resolved
};

class CPPlcConst {
public:
    // A new constant variable (owned by the caller) for a literal, or null. After the call the status
    // is 1 for success or for a text that is no literal at all (a name), else the error code.
    // The constant is named name (the trimmed text when empty): naming it afterwards would count as a
    // rename and make every list rebuild its name index.
    CPlcVar* GetConst(const std::wstring& text, const std::wstring& name = {});
    int GetStatus() const { return m_status; }

    // Whether a value lies in a type's range (BOOL: 0 or 1; REAL: the single-precision range; LREAL and the
    // types that are no numbers: any value). Whole numbers are the caller's check.
    static bool FitsType(int type, double value);
    // The text is a numeric literal (integer, based or real, typed or not).
    static bool IsNumericConst(std::wstring_view text);
    // 1 with the value for a numeric literal; the error code for a malformed one; 0 for no literal.
    static int GetNumericConst(std::wstring_view text, double& value);
    // Parses any literal form; returns its status.
    static int ParseLiteral(std::wstring_view text, CPlcLiteral& literal);

    // Name of the REAL (or LREAL) constant that holds a value in the module's constant area: the value
    // printed with "%f" where that text gives the value back in the constant's precision, otherwise the
    // shortest exact form, so that two different values never share one constant.
    static std::wstring RealConstantName(double value, bool lreal);

    // The one quoting of texts in the sources (string literals in ', pragma texts in "): "$" escapes for
    // the dollar ($$), the quote ($' or $"), line feed ($N), carriage return ($R), tab ($T) and form feed
    // ($P); every other character stands as it is.
    static std::wstring QuoteString(std::wstring_view text, wchar_t quote = L'\'');
    // The text of a quoted text (quotes optional) with the escapes above read back ($L too, either quote
    // escaped); a "$" that starts no escape stays as written, as imported comments carry it.
    static std::wstring UnquoteString(std::wstring_view quoted);

private:
    int m_status = PLCCONST_OK;
};
