#pragma once
// Initial value of a variable or type: the text as the user wrote it and its parsed elements
// (one per scalar value, in declaration order, after repetitions are expanded).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QeTranslator/ModelPool.h"

class CPlcObject;

// Kinds of an initial value element. Integer kinds (1 and 3) are the ones a subrange limit accepts.
enum : int {
    PLCINIT_NONE = 0,
    PLCINIT_INTEGER = 1, // decimal integer
    PLCINIT_REAL = 2,    // number with fraction or exponent
    PLCINIT_BASED = 3,   // based integer: 16#FF, 2#101, 8#17
    PLCINIT_STRING = 4,  // 'text'
    PLCINIT_ADDRESS = 5, // ADR(variable): the address of a variable
    PLCINIT_BOOL = 6,    // TRUE / FALSE
    PLCINIT_TIME = 7,    // T#... (milliseconds)
    PLCINIT_NAME = 8,    // enumeration element or constant name
    PLCINIT_MEMBER = 9,  // name := value inside a structure value (Name holds the member)
};

class CPlcInitValue {
public:
    int Kind = PLCINIT_NONE;
    double Value = 0.0;  // numeric value (TRUE = 1, times in ms)
    std::wstring String; // text of a string, the variable of an ADR, a name, or the literal as written
    std::wstring Member; // member name of a structure value element ("" otherwise)

    bool IsZero() const
    {
        return Kind != PLCINIT_STRING && Kind != PLCINIT_ADDRESS && Kind != PLCINIT_NAME && Value == 0.0;
    }
    bool IsNumeric() const
    {
        return Kind == PLCINIT_INTEGER || Kind == PLCINIT_REAL || Kind == PLCINIT_BASED || Kind == PLCINIT_BOOL ||
               Kind == PLCINIT_TIME;
    }
    bool IsAddress() const { return Kind == PLCINIT_ADDRESS; }
    bool operator==(const CPlcInitValue&) const = default;
};
using CPlcInitElement = CPlcInitValue;
// The elements of an initial value, from the model's pool as the value's text.
using CPlcInitValues = std::vector<CPlcInitValue, plc::model::Allocator<CPlcInitValue>>;

// Most variables have no initial value: such an init holds nothing but a null pointer; the text and the elements
// live apart (from the model's pool, ModelPool.h) once the value gets either.
class CPlcInit {
public:
    CPlcInit() = default;
    explicit CPlcInit(const std::wstring& text) { SetInitString(text); }
    CPlcInit(const CPlcInit& other);
    CPlcInit& operator=(const CPlcInit& other);
    CPlcInit(CPlcInit&& other) noexcept = default;
    CPlcInit& operator=(CPlcInit&& other) noexcept = default;
    // Most variables have no value: their destruction is the check, here where it is called.
    ~CPlcInit()
    {
        if (m_data)
            FreeData();
    }

    void Empty();
    bool IsEmpty() const { return !m_data || (m_data->text.empty() && m_data->values.empty()); }
    std::size_t GetCount() const { return m_data ? m_data->values.size() : 0; }
    const CPlcInitValue& operator[](std::size_t i) const;
    CPlcInitValue& operator[](std::size_t i);
    const CPlcInitValues& GetValues() const { return m_data ? m_data->values : NoValues(); }

    const std::wstring& GetInitString() const { return m_data ? m_data->text : NoText(); }
    // Parses and keeps the text; false (text kept, elements cleared) when it is no valid initial value.
    bool SetInitString(const std::wstring& text);
    // The same for a text given as bytes, each widened to one character (ASCII as a reader found it).
    bool SetInitString(std::string_view bytes);
    // Sets element i to a number (extending the list), and rewrites the text from the elements.
    void SetInitValue(std::size_t i, double value);
    void AddValue(const CPlcInitValue& value);
    // Extends to n elements (new ones are 0) or cuts to n.
    void SetNumElems(std::size_t n);
    // Text for a grid cell, at most maxChars characters (0 = no limit). True when the value is more
    // than the cell can edit: the text had to be cut or there are several elements.
    bool ToString(std::wstring& text, std::size_t maxChars = 0) const;
    // The values come from a binary file: { INIT: "file+offset" }.
    bool HasInitFile() const;
    std::wstring GetInitFile() const;

    // Canonical spelling: no blanks outside strings, upper-case keywords; structured values in
    // parentheses, several plain values in brackets.
    static std::wstring NormalizeInitString(std::wstring_view text, bool structured, bool keepCase = false);
    static std::wstring NormalizeInitString(std::wstring_view text, const CPlcObject* typeObject, bool keepCase);

    bool operator==(const CPlcInit& other) const
    {
        return GetInitString() == other.GetInitString() && GetValues() == other.GetValues();
    }
    bool operator!=(const CPlcInit& other) const { return !(*this == other); }

    // Writes the elements back as text ("[1, 2, 3]" or the single value).
    static std::wstring FormatValue(const CPlcInitValue& value);
    void RebuildText();

private:
    struct Data {
        std::wstring text;
        CPlcInitValues values;
        static void* operator new(std::size_t size);
        static void operator delete(void* place, std::size_t size) noexcept;
    };
    static const std::wstring& NoText();
    static const CPlcInitValues& NoValues();
    // The text and elements, made when asked for.
    Data& Made();
    void FreeData() noexcept;
    // The value set last on the thread (PlcInit.cpp).
    struct Last;
    static Last& LastOfThread();
    // SetInitString by the parser.
    bool ParseInto(const std::wstring& text);

    std::unique_ptr<Data> m_data;
};
