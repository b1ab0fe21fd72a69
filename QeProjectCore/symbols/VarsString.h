#pragma once
// The declarations of one POU, or of a list of variables, as IEC 61131-3 text: one VAR ... END_VAR block
// per declaration section, in a fixed order of sections. Each Set operation replaces the text; a null
// argument keeps it.
#include <string>

class CPlcObjList;
class CPlcProgram;
class CPrjSymbols;

class CVarsString {
public:
    CVarsString() = default;
    virtual ~CVarsString() = default;

    // A program: VAR, VAR CONSTANT. A function block: VAR_IN_OUT, VAR_INPUT, VAR_OUTPUT, VAR_EXTERNAL, then
    // VAR and VAR CONSTANT. A function: VAR_INPUT, then VAR. Other objects give an empty text. With
    // hideEncoded, an encoded POU shows its interface sections only (a program nothing).
    void SetPlcProgram(const CPlcProgram* pou, bool hideEncoded);
    // The global variables the lookup selects (with its filters) as the VAR_GLOBAL block of its attribute
    // filter (plain, RETAIN or CONSTANT); the filter "any" gives an empty text.
    void SetPlcVarsList(CPrjSymbols* symbols);
    // The list as one VAR block. The flag has no effect.
    void SetPlcVarsList(const CPlcObjList* list, bool unused = false);

    const std::wstring& GetText() const { return m_text; }

    std::wstring m_text;
};
