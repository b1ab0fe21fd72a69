#pragma once
// One row of a grammar table, and the record that goes with a token notification.
//
// A table is a run of rows closed by a PRS_END row. Rows are written as four fields
// {name, kind, option, value}:
//   {nullptr, PRS_TOKEN,    0,         L","}        a literal token
//   {nullptr, PRS_ELEMENT,  PRS_OPT,   7}           an element: any one word, classified by StateElem(word, 7)
//   {L"sub",  PRS_SUBSTATE, PRS_REP,   subTable}    a named sub-table
//   {nullptr, PRS_END,      0,         0}
//
// Options: PRS_ONCE and PRS_GUARD match exactly once; PRS_OPT may be absent; PRS_REP repeats zero or more
// times; a run PRS_ALT ... PRS_ALT, PRS_LAST is one choice, tried in order, the first success wins. A
// failed optional item, repetition or alternative consumes no tokens.
//
// PRS_GUARD commits its table: once a guard row has matched, a later failure in the same table is final.
// Nothing around it is retried and the whole parse fails there. A grammar marks with it the point from
// which a construct is recognised for certain ("KEY" ":"^), so that a broken construct is reported where
// it breaks instead of being taken by a catch-all alternative further on.
#include <cstdint>

struct PRS_ELEM;
struct CParserToken;

enum PRS_KIND : int {
    PRS_TOKEN = 1,
    PRS_ELEMENT = 4,
    PRS_SUBSTATE = 6,
    PRS_END = 12,
};

enum PRS_OPTION : int {
    PRS_ONCE = 0,
    PRS_GUARD = 1,
    PRS_OPT = 2,
    PRS_ALT = 3,
    PRS_LAST = 4,
    PRS_REP = 6,
};

struct PRS_ELEM {
    const wchar_t* name = nullptr; // sub-state name (PRS_SUBSTATE), else null
    int kind = PRS_END;
    int option = PRS_ONCE;
    const wchar_t* text = nullptr;   // PRS_TOKEN: the token
    int element = 0;                 // PRS_ELEMENT: number handed to StateElem
    const PRS_ELEM* table = nullptr; // PRS_SUBSTATE: the sub-table

    constexpr PRS_ELEM() = default;
    constexpr PRS_ELEM(const wchar_t* rowName, int rowKind, int rowOption, const wchar_t* token)
        : name(rowName), kind(rowKind), option(rowOption), text(token)
    {}
    constexpr PRS_ELEM(const wchar_t* rowName, int rowKind, int rowOption, int elementNumber)
        : name(rowName), kind(rowKind), option(rowOption), element(elementNumber)
    {}
    constexpr PRS_ELEM(const wchar_t* rowName, int rowKind, int rowOption, const PRS_ELEM* subTable)
        : name(rowName), kind(rowKind), option(rowOption), table(subTable)
    {}
};

// Shorter spellings for tables written by hand.
constexpr PRS_ELEM PrsToken(const wchar_t* token, int option = PRS_ONCE)
{
    return PRS_ELEM(nullptr, PRS_TOKEN, option, token);
}
constexpr PRS_ELEM PrsElement(int element, int option = PRS_ONCE)
{
    return PRS_ELEM(nullptr, PRS_ELEMENT, option, element);
}
constexpr PRS_ELEM PrsSub(const wchar_t* name, const PRS_ELEM* table, int option = PRS_ONCE)
{
    return PRS_ELEM(name, PRS_SUBSTATE, option, table);
}
constexpr PRS_ELEM PrsEnd()
{
    return PRS_ELEM(nullptr, PRS_END, 0, 0);
}

// What TokenMatchedEx receives besides the token text: the row, the input token compared with it (null at
// the end of the input) and the state whose table holds the row.
struct PRS_ELLOG {
    const PRS_ELEM* row = nullptr;
    const CParserToken* token = nullptr;
    int tokenIndex = 0;
    const wchar_t* state = L"";
};

// Message codes a grammar's owner wants for the driver's own syntax failures, in place of the framework's
// codes (0 keeps the framework's code): {reserved, invalid token, unexpected end, invalid element}.
struct PRS_ERRCODES {
    std::int32_t reserved = 0;
    std::int32_t invalidToken = 0;
    std::int32_t unexpectedEnd = 0;
    std::int32_t invalidElement = 0;
};
