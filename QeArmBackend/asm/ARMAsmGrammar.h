#pragma once
// Grammar of one ARM assembly line as the code generator writes it: a mnemonic, an operand mode and up to
// four operands. CARMAsmParser walks it with the table driver of QeSyntax and fills the operand records.
//
// Rows: E n = element of type n (ArmElem); "x" = literal token; occurrence marks: opt (PRS_OPT),
// alt/last (one choice), rep (PRS_REP). The first row of a mode is matched once without committing the
// table: a line that fails its mode after the mnemonic ("mul r0, r1, #3") must still reach the general
// mode, so that the encoder, not the parser, says that no instruction takes such operands.
//
// Tokenizer (SetUpTokenizer): word separators blank, tab and line feed; "," "[" "]" "{" "}" "!" "#" "+" "-"
// are tokens; number literals stay whole, so that "#16#10" is "#" and the constant "16#10".
#include "QeSyntax/Parser.h"
#include "QeSyntax/PrsElem.h"

namespace arm::asmgrammar {

enum ArmElem : int {
    kBlockTransferMnemonic = 1, // ldm..., stm...
    kHalfwordMnemonic = 2,      // ldr/str ending in h or d, or in "sb"
    kTransferMnemonic = 3,      // ldr..., str..., eqldr..., eqstr...
    kAnyMnemonic = 4,
    kMultiplyMnemonic = 5, // mul..., mla...
    kBranchMnemonic = 6,   // b...
    kRegister = 7,
    kConstant = 8,
    kShiftKind = 9,            // lsl lsr asr ror rrx
    kPostIndexedMnemonic = 10, // xldr..., xstr...
};

// The operand modes, by the number of the sub-table that accepts the line.
inline constexpr const wchar_t* kModeNames[8] = {L"oprMode0", L"oprMode1", L"oprMode2", L"oprMode3",
                                                 L"oprMode4", L"oprMode5", L"oprMode6", L"oprMode7"};

inline constexpr const wchar_t* kTokenSeparators[] = {L",", L"[", L"]", L"{", L"}", L"!", L"#", L"+", L"-"};
inline constexpr const wchar_t* kWordSeparators = L" \t\n";

// The tokenizer is created as CParser(nullptr, 0, L'\'', L'\\').
inline void SetUpTokenizer(CParser& parser)
{
    parser.SetSeps(kWordSeparators);
    for (const wchar_t* sep : kTokenSeparators)
        parser.AddTokSep(sep);
    parser.SetNumberLiterals(true);
}

// "+" alt; "-" last
inline constexpr PRS_ELEM oprSign[] = {
    {nullptr, PRS_TOKEN, PRS_ALT, L"+"},
    {nullptr, PRS_TOKEN, PRS_LAST, L"-"},
    {nullptr, PRS_END, 0, 0},
};
// ","; E 7
inline constexpr PRS_ELEM oprRegsRep[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_END, 0, 0},
};
// ","; E 8
inline constexpr PRS_ELEM oprRotateImm[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kConstant},
    {nullptr, PRS_END, 0, 0},
};
// "#"; oprSign opt; E 8; oprRotateImm opt
inline constexpr PRS_ELEM oprShiftImm[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L"#"},
    {L"oprSign", PRS_SUBSTATE, PRS_OPT, oprSign},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kConstant},
    {L"oprRotateImm", PRS_SUBSTATE, PRS_OPT, oprRotateImm},
    {nullptr, PRS_END, 0, 0},
};
// ","; E 9; oprShiftImm opt
inline constexpr PRS_ELEM oprShiftMode2[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kShiftKind},
    {L"oprShiftImm", PRS_SUBSTATE, PRS_OPT, oprShiftImm},
    {nullptr, PRS_END, 0, 0},
};
// ","; "#" opt; oprSign opt; E 7 alt; E 8 last
inline constexpr PRS_ELEM oprOpzOp3[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},         {nullptr, PRS_TOKEN, PRS_OPT, L"#"},
    {L"oprSign", PRS_SUBSTATE, PRS_OPT, oprSign}, {nullptr, PRS_ELEMENT, PRS_ALT, kRegister},
    {nullptr, PRS_ELEMENT, PRS_LAST, kConstant},  {nullptr, PRS_END, 0, 0},
};
// ","; "#" opt; oprSign opt; E 7 alt; E 8 last; oprShiftMode2 opt
inline constexpr PRS_ELEM oprOpzOp2[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_OPT, L"#"},
    {L"oprSign", PRS_SUBSTATE, PRS_OPT, oprSign},
    {nullptr, PRS_ELEMENT, PRS_ALT, kRegister},
    {nullptr, PRS_ELEMENT, PRS_LAST, kConstant},
    {L"oprShiftMode2", PRS_SUBSTATE, PRS_OPT, oprShiftMode2},
    {nullptr, PRS_END, 0, 0},
};
// ","; E 7
inline constexpr PRS_ELEM oprOpzReg[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_END, 0, 0},
};
// oprShiftImm alt; E 7 last
inline constexpr PRS_ELEM oprShiftElem[] = {
    {L"oprShiftImm", PRS_SUBSTATE, PRS_ALT, oprShiftImm},
    {nullptr, PRS_ELEMENT, PRS_LAST, kRegister},
    {nullptr, PRS_END, 0, 0},
};
// E 7; ","; E 9; oprShiftElem opt
inline constexpr PRS_ELEM oprShiftReg[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kShiftKind},
    {L"oprShiftElem", PRS_SUBSTATE, PRS_OPT, oprShiftElem},
    {nullptr, PRS_END, 0, 0},
};
// oprShiftImm alt; oprShiftReg alt; E 7 last
inline constexpr PRS_ELEM oprShiftOpr[] = {
    {L"oprShiftImm", PRS_SUBSTATE, PRS_ALT, oprShiftImm},
    {L"oprShiftReg", PRS_SUBSTATE, PRS_ALT, oprShiftReg},
    {nullptr, PRS_ELEMENT, PRS_LAST, kRegister},
    {nullptr, PRS_END, 0, 0},
};
// ","; oprShiftOpr
inline constexpr PRS_ELEM oprShiftOpz1[] = {
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {L"oprShiftOpr", PRS_SUBSTATE, PRS_ONCE, oprShiftOpr},
    {nullptr, PRS_END, 0, 0},
};
// oprOpzReg; oprShiftOpz1
inline constexpr PRS_ELEM oprOpzOp1Reg[] = {
    {L"oprOpzReg", PRS_SUBSTATE, PRS_ONCE, oprOpzReg},
    {L"oprShiftOpz1", PRS_SUBSTATE, PRS_ONCE, oprShiftOpz1},
    {nullptr, PRS_END, 0, 0},
};
// oprOpzOp1Reg alt; oprShiftOpz1 alt; oprOpzReg last
inline constexpr PRS_ELEM oprOpzOp1[] = {
    {L"oprOpzOp1Reg", PRS_SUBSTATE, PRS_ALT, oprOpzOp1Reg},
    {L"oprShiftOpz1", PRS_SUBSTATE, PRS_ALT, oprShiftOpz1},
    {L"oprOpzReg", PRS_SUBSTATE, PRS_LAST, oprOpzReg},
    {nullptr, PRS_END, 0, 0},
};
// oprMode6 (branch): E 6; "#"; oprSign opt; E 8
inline constexpr PRS_ELEM oprMode6[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kBranchMnemonic},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"#"},
    {L"oprSign", PRS_SUBSTATE, PRS_OPT, oprSign},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kConstant},
    {nullptr, PRS_END, 0, 0},
};
// oprMode5 (multiply): E 5; E 7; oprRegsRep; oprRegsRep; oprRegsRep opt
inline constexpr PRS_ELEM oprMode5[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kMultiplyMnemonic}, {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {L"oprRegsRep", PRS_SUBSTATE, PRS_ONCE, oprRegsRep}, {L"oprRegsRep", PRS_SUBSTATE, PRS_ONCE, oprRegsRep},
    {L"oprRegsRep", PRS_SUBSTATE, PRS_OPT, oprRegsRep},  {nullptr, PRS_END, 0, 0},
};
// oprMode4 (block transfer): E 1; E 7; "!" opt; ","; "{"; E 7; oprRegsRep rep; "}"
inline constexpr PRS_ELEM oprMode4[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kBlockTransferMnemonic},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_OPT, L"!"},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"{"},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {L"oprRegsRep", PRS_SUBSTATE, PRS_REP, oprRegsRep},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"}"},
    {nullptr, PRS_END, 0, 0},
};
// oprMode3 (halfword transfer): E 2; E 7; ","; "["; E 7; oprOpzOp3 opt; "]"; "!" opt
inline constexpr PRS_ELEM oprMode3[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kHalfwordMnemonic},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"["},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {L"oprOpzOp3", PRS_SUBSTATE, PRS_OPT, oprOpzOp3},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"]"},
    {nullptr, PRS_TOKEN, PRS_OPT, L"!"},
    {nullptr, PRS_END, 0, 0},
};
// oprMode2 (word and byte transfer): E 3; E 7; ","; "["; E 7; oprOpzOp2 opt; "]"; "!" opt
inline constexpr PRS_ELEM oprMode2[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kTransferMnemonic},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"["},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {L"oprOpzOp2", PRS_SUBSTATE, PRS_OPT, oprOpzOp2},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"]"},
    {nullptr, PRS_TOKEN, PRS_OPT, L"!"},
    {nullptr, PRS_END, 0, 0},
};
// oprMode7 (post-indexed transfer): E 10; E 7; ","; "["; E 7; "]"; ","; "#"; E 8
inline constexpr PRS_ELEM oprMode7[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kPostIndexedMnemonic},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"["},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"]"},
    {nullptr, PRS_TOKEN, PRS_ONCE, L","},
    {nullptr, PRS_TOKEN, PRS_ONCE, L"#"},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kConstant},
    {nullptr, PRS_END, 0, 0},
};
// oprMode1 (general): E 4; E 7; oprOpzOp1 opt
inline constexpr PRS_ELEM oprMode1[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kAnyMnemonic},
    {nullptr, PRS_ELEMENT, PRS_ONCE, kRegister},
    {L"oprOpzOp1", PRS_SUBSTATE, PRS_OPT, oprOpzOp1},
    {nullptr, PRS_END, 0, 0},
};
// oprMode0 (no operands): E 4
inline constexpr PRS_ELEM oprMode0[] = {
    {nullptr, PRS_ELEMENT, PRS_ONCE, kAnyMnemonic},
    {nullptr, PRS_END, 0, 0},
};
// root: modes 6, 5, 4, 3, 2, 7, 1, 0 in this order
inline constexpr PRS_ELEM root[] = {
    {L"oprMode6", PRS_SUBSTATE, PRS_ALT, oprMode6},
    {L"oprMode5", PRS_SUBSTATE, PRS_ALT, oprMode5},
    {L"oprMode4", PRS_SUBSTATE, PRS_ALT, oprMode4},
    {L"oprMode3", PRS_SUBSTATE, PRS_ALT, oprMode3},
    {L"oprMode2", PRS_SUBSTATE, PRS_ALT, oprMode2},
    {L"oprMode7", PRS_SUBSTATE, PRS_ALT, oprMode7},
    {L"oprMode1", PRS_SUBSTATE, PRS_ALT, oprMode1},
    {L"oprMode0", PRS_SUBSTATE, PRS_LAST, oprMode0},
    {nullptr, PRS_END, 0, 0},
};

// The driver's second table of the line parser: its codes for syntax failures.
inline constexpr PRS_ERRCODES kErrorCodes{0, 1109, 1111, 1109};

} // namespace arm::asmgrammar
