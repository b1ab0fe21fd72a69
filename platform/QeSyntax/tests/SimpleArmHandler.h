/*
 * Answers the grammar's question whether a word fits an element by comparing prefixes and suffixes
 * in place, building no strings. Beside that it tracks one number, mode, which is set when a state
 * named "oprMode" plus a digit is entered and goes back to 0 when such a table fails. The
 * comparisons are case-sensitive and expect lower-case words.
 */
#pragma once
// A handler for the assembly-line grammar that only classifies words (no operand records), written without
// allocations so that a warm parse of a line allocates nothing at all. Used by the allocation test and the
// benchmark.
#include <cwchar>
#include <string>

#include "QeSyntax/StateParser.h"
#include "QeSyntax/tests/ArmAsmGrammar.h"

namespace armasm {
class CSimpleArmHandler : public CStateParser {
public:
    int mode = 0;

    void InitState(const wchar_t* name) override
    {
        // The character after the seven-letter prefix is the mode, so "oprMode2" gives 2; only one
        // digit is read.
        if (std::wcsncmp(name, L"oprMode", 7) == 0)
            mode = name[7] - L'0';
    }
    void TabFailure(const wchar_t* name) override
    {
        if (std::wcsncmp(name, L"oprMode", 7) == 0)
            mode = 0;
    }
    bool StateElem(const std::wstring& word, int element) override
    {
        auto starts = [&](const wchar_t* prefix) { return word.compare(0, std::wcslen(prefix), prefix) == 0; };
        const size_t n = word.size();
        switch (element) {
        case kBlockTransferMnemonic:
            return starts(L"ldm") || starts(L"stm");
        case kHalfwordMnemonic:
            // The prefix test comes first, so back() never sees an empty word. "ldrh" and "ldrsb"
            // pass; "ldrb" does not, as it ends in "rb".
            return (starts(L"ldr") || starts(L"str")) &&
                   (word.back() == L'h' || word.back() == L'd' || (n >= 2 && word.compare(n - 2, 2, L"sb") == 0));
        case kTransferMnemonic:
            return starts(L"ldr") || starts(L"str") || starts(L"eqldr") || starts(L"eqstr");
        case kAnyMnemonic:
            return true;
        case kMultiplyMnemonic:
            return starts(L"mul") || starts(L"mla");
        case kBranchMnemonic:
            return starts(L"b");
        case kPostIndexedMnemonic:
            return starts(L"xldr") || starts(L"xstr");
        case kRegister:
            // "ror" and "rrx" also start with "r" but are shift kinds, so they are excluded here.
            return word == L"pc" || word == L"lr" || word == L"sp" ||
                   (starts(L"r") && word != L"ror" && word != L"rrx");
        case kConstant:
            return n > 0 && ((word[0] >= L'0' && word[0] <= L'9'));
        case kShiftKind:
            return word == L"lsl" || word == L"lsr" || word == L"asr" || word == L"ror" || word == L"rrx";
        default:
            return false;
        }
    }
};
} // namespace armasm
