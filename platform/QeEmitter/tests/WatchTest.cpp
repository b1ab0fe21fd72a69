/*
 * Checks how a watch expression becomes an address: parsing the text, finding the variable through
 * the address generator, getting its data address, and looking names up in the debug symbol
 * tables. Apart from the parser test, each test builds its own symtest::BuiltModule and compares
 * against the symbols in its table, so the expected addresses follow from symbol addresses and
 * block bases. The last test shifts the same symbols to the areas that MovedTarget reports.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QeEmitter/RuntimeAddressReader.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "SymbolTestModule.h"

namespace {

using symtest::Narrow;

// A syntax error leaves both texts empty. The cases also fix the limits: three subscripts pass and
// four do not, and ^ may stand once, at the very end.
TEST(VarParser, PathsSubscriptsAndPlaceholders)
{
    struct Case {
        const wchar_t* text;
        int error;
        // The text in its normal form with blanks taken out: ARR[1, 2] becomes ARR[1,2].
        const wchar_t* parsed;
        // The names alone, without subscripts and ^: a[1].b[2,3,4] becomes a.b.
        const wchar_t* path;
    } cases[] = {
        {L"MAIN.t2.count", VARPARSER_CONTINUE, L"MAIN.t2.count", L"MAIN.t2.count"},
        {L" ARR[1, 2] ", VARPARSER_CONTINUE, L"ARR[1,2]", L"ARR"},
        {L"a[1].b[2,3,4]", VARPARSER_CONTINUE, L"a[1].b[2,3,4]", L"a.b"},
        {L"ARR[#1,#2]", VARPARSER_UNDEFINED_INDEXES, L"ARR[#1,#2]", L"ARR"},
        {L"%MD9990.27", VARPARSER_CONTINUE, L"%MD9990.27", L"%MD9990.27"},
        {L"a[1,2,3,4]", VARPARSER_SYNTAX, L"", L""},
        {L"a[x]", VARPARSER_CONTINUE, L"a[x]", L"a"}, // an index variable
        {L"a[ MAIN.i , 2].b^", VARPARSER_CONTINUE, L"a[MAIN.i,2].b^", L"a.b"},
        {L"p^", VARPARSER_CONTINUE, L"p^", L"p"},
        {L"p^.x", VARPARSER_SYNTAX, L"", L""}, // only the last part is dereferenced
        {L"p^^", VARPARSER_SYNTAX, L"", L""},
        {L"a[1x]", VARPARSER_SYNTAX, L"", L""},
        {L"a[.x]", VARPARSER_SYNTAX, L"", L""},
        {L"a[x.]", VARPARSER_SYNTAX, L"", L""},
        {L"a[1", VARPARSER_SYNTAX, L"", L""},
        {L"a..b", VARPARSER_SYNTAX, L"", L""},
        {L"a+b", VARPARSER_SYNTAX, L"", L""},
        {L"", VARPARSER_SYNTAX, L"", L""},
    };
    for (const Case& c : cases) {
        CVarParser parser(c.text);
        EXPECT_EQ(parser.GetMainError(), c.error) << Narrow(c.text);
        EXPECT_EQ(parser.GetParsedString(), c.parsed) << Narrow(c.text);
        EXPECT_EQ(parser.GetPath(), c.path) << Narrow(c.text);
    }
    CVarParser parser(L"ARR");
    parser.SetUndefinedIndexes(0, 2);
    std::vector<std::wstring> placeholders;
    EXPECT_EQ(parser.GetUndefinedIndexes(placeholders), 2);
    EXPECT_EQ(placeholders, (std::vector<std::wstring>{L"#1", L"#2"}));
    // One value for two placeholders is refused, and so is the value x; the text stays as it was.
    // Only the complete replacement further down clears the error.
    EXPECT_FALSE(parser.ReplaceUndefinedIndexes({L"1"}));
    EXPECT_FALSE(parser.ReplaceUndefinedIndexes({L"1", L"x"}));
    EXPECT_EQ(parser.GetParsedString(), L"ARR[#1,#2]");
    EXPECT_TRUE(parser.ReplaceUndefinedIndexes({L"1", L"2"}));
    EXPECT_EQ(parser.GetParsedString(), L"ARR[1,2]");
    EXPECT_EQ(parser.GetMainError(), VARPARSER_CONTINUE);
}

TEST(Watch, ExpressionsResolveThroughTheAddressGenerator)
{
    symtest::BuiltModule built;
    CAddressGen& gen = built.addressGen;
    const CSymbol* arr = built.table.FindSymbol(L"ARR").front();

    // An array named without subscripts: placeholders, then the element the user names.
    std::unique_ptr<CVarParser> parser(gen.BuildParseList(L"ARR"));
    EXPECT_EQ(parser->GetMainError(), VARPARSER_UNDEFINED_INDEXES);
    EXPECT_EQ(parser->GetParsedString(), L"ARR[#1,#2]");
    ASSERT_TRUE(parser->ReplaceUndefinedIndexes({L"1", L"2"}));
    CPlcVar* element = gen.GetVariableAddress(parser->GetParsedString());
    ASSERT_NE(element, nullptr);
    // Rows hold four elements of two bytes and both bounds start at 0, so ARR[1,2] is element 1 *
    // 4 + 2 = 6 and lies 12 bytes in.
    EXPECT_EQ(element->GetAddr().GetAbsoluteAddress(), arr->address + (1 * 4 + 2) * 2);

    // ARR[3,0] is past the last row and ARR[1] has too few subscripts; both count as unknown, not
    // as syntax errors.
    const struct {
        const wchar_t* text;
        int error;
    } codes[] = {{L"COUNTER", VARPARSER_CONTINUE}, {L"NOWHERE", VARFIND_UNKNOWN}, {L"N", VARFIND_AMBIGUOUS},
                 {L"ARR[3,0]", VARFIND_UNKNOWN},   {L"ARR[1]", VARFIND_UNKNOWN},  {L"1x", VARPARSER_SYNTAX}};
    for (const auto& c : codes) {
        // BuildParseList gives the parser to the caller to delete, whereas variables from
        // GetVariableAddress are not deleted here and come back as the same object when asked for
        // again.
        std::unique_ptr<CVarParser> p(gen.BuildParseList(c.text));
        EXPECT_EQ(p->GetMainError(), c.error) << Narrow(c.text);
        EXPECT_EQ(gen.GetVariableAddress(c.text) != nullptr, c.error == VARPARSER_CONTINUE) << Narrow(c.text);
    }

    // One variable per expression, however often it is asked for.
    EXPECT_EQ(gen.GetVariableAddress(L"COUNTER"), gen.GetVariableAddress(L"COUNTER"));

    // With the context marked for lookup, only its names and POUs start an expression.
    gen.SetSymbolContextMarkedForLookup(true);
    // Added in lower case and found as KEPT, so case does not matter. COUNTER resolved just before
    // and must fail now, so an earlier result may not get past the restriction.
    gen.GetSymbolContext().AddToContext({L"kept"}, false, false);
    EXPECT_EQ(gen.GetVariableAddress(L"COUNTER"), nullptr);
    EXPECT_NE(gen.GetVariableAddress(L"KEPT"), nullptr);
    EXPECT_NE(gen.GetVariableAddress(L"MAIN.N"), nullptr);
    gen.SetSymbolContextMarkedForLookup(false);
}

TEST(Watch, DataAddressOfEachKindOfVariable)
{
    symtest::BuiltModule built;
    CAddressGen& gen = built.addressGen;
    gen.SetServesDebugging(true);
    auto symbol = [&](const wchar_t* name) { return built.table.FindSymbol(name).front(); };
    const std::uint32_t in0 = 0x40000000, cells = 0x30000000;
    struct Row {
        const wchar_t* expression;
        unsigned long address;
        long frameOffset;
        unsigned long size;
        // For sw this is bit 5 of the byte at in0 + 1, with whole false and the mask 1 shifted by
        // 5, 0x20; the whole variables have bit 0 and mask 0.
        int bit;
        bool whole;
        bool onStack;
        unsigned long mask;
        // Area letter of the relocation: D in the module's own data, K in a data block, 0 for the
        // stack variable, which has none. %MD9990.27 is cell 27 of block 9990, 27 * 4 = 108 bytes
        // past cells.
        wchar_t relocArea;
    } rows[] = {
        {L"counter", symbol(L"COUNTER")->address, 0, 4, 0, true, false, 0, L'D'},
        {L"sw", in0 + 1, 0, 1, 5, false, false, 1u << 5, L'K'},
        {L"ARR[2,3]", symbol(L"ARR")->address + (2 * 4 + 3) * 2, 0, 2, 0, true, false, 0, L'D'},
        {L"MAIN.t2.count", symbol(L"MAIN.T2.COUNT")->address, 0, 2, 0, true, false, 0, L'D'},
        {L"TWICE.v", symbol(L"TWICE.V")->address, long(symbol(L"TWICE.V")->address), 2, 0, true, true, 0, 0},
        {L"in0", in0 + 3, 0, 1, 0, true, false, 0, L'K'},
        {L"%MD9990.27", cells + 27 * 4, 0, 4, 0, true, false, 0, L'K'},
    };
    for (const Row& r : rows) {
        const CPlcVar* var = gen.GetVariableAddress(r.expression);
        ASSERT_NE(var, nullptr) << Narrow(r.expression);
        unsigned long address = 0, size = 0, mask = 0;
        // Starts at -1, as bit does, a value no row expects, so an output that GetDataAddress
        // leaves unset fails the comparison.
        long frameOffset = -1;
        int bit = -1;
        bool whole = false, onStack = true;
        ASSERT_TRUE(gen.GetDataAddress(var, 0, address, frameOffset, size, bit, whole, onStack, mask))
            << Narrow(r.expression);
        EXPECT_EQ(address, r.address) << Narrow(r.expression);
        EXPECT_EQ(frameOffset, r.frameOffset) << Narrow(r.expression);
        EXPECT_EQ(size, r.size) << Narrow(r.expression);
        EXPECT_EQ(bit, r.bit) << Narrow(r.expression);
        EXPECT_EQ(whole, r.whole) << Narrow(r.expression);
        EXPECT_EQ(onStack, r.onStack) << Narrow(r.expression);
        EXPECT_EQ(mask, r.mask) << Narrow(r.expression);
        EXPECT_EQ(var->GetAddr().HasRelocation() ? wchar_t(var->GetAddr().GetRelocation().type) : wchar_t(0),
                  r.relocArea)
            << Narrow(r.expression);
    }
}

TEST(Watch, DebugTableFindsInstancesAndSplitsPaths)
{
    symtest::BuiltModule built;
    CProxySymbolTable debug(built.table);
    EXPECT_TRUE(debug.AreAddressesInitialised());
    EXPECT_EQ(debug.GetCodeID(), 0xC0DE0001u);

    EXPECT_TRUE(debug.FindSymbol(L"NOWHERE", L"").empty());
    EXPECT_EQ(debug.GetFindErrorCode(), VARFIND_UNKNOWN);
    // A member named in its block's scope lies in both instances.
    EXPECT_TRUE(debug.FindSymbol(L"count", L"TOGGLE").empty());
    EXPECT_EQ(debug.GetFindErrorCode(), VARFIND_AMBIGUOUS);
    std::vector<std::wstring> paths;
    std::vector<CVarParser*> parsers;
    ASSERT_TRUE(debug.GetInstancesList(paths, parsers, L"count", L"TOGGLE"));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"MAIN.t1.count", L"MAIN.t2.count"}));
    ASSERT_EQ(parsers.size(), 2u);
    EXPECT_EQ(parsers[1]->GetMainError(), VARPARSER_CONTINUE);
    std::wstring var, scope;
    ASSERT_TRUE(debug.SplitVarPath(paths[1], var, scope));
    const auto one = debug.FindSymbol(var, scope);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().symbol->path, L"MAIN.t2.count");
    // The vectors are not passed here, so the next GetInstancesList has to replace their contents;
    // otherwise the single path expected below would follow the two from before.
    debug.ResetInstanceList();

    // The array's instance list carries its placeholders.
    ASSERT_TRUE(debug.GetInstancesList(paths, parsers, L"ARR", L""));
    // The call succeeds and still leaves this code, so a true result alone does not mean the path
    // can be used as it is.
    EXPECT_EQ(debug.GetFindErrorCode(), VARPARSER_UNDEFINED_INDEXES);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"ARR[#1,#2]"}));
    EXPECT_EQ(parsers[0]->GetMainError(), VARPARSER_UNDEFINED_INDEXES);

    // VarPath and SplitVarPath must undo each other. t2.count splits after the POU and not at the
    // last dot, and the dot in %MD9990.27 does not split at all.
    const struct {
        const wchar_t* var;
        const wchar_t* scope;
    } trips[] = {{L"n", L"MAIN"}, {L"counter", L""}, {L"t2.count", L"MAIN"}, {L"%MD9990.27", L""}, {L"cell", L"PATCH"}};
    for (const auto& t : trips) {
        ASSERT_TRUE(debug.SplitVarPath(CDebugSymbolTable::VarPath(t.var, t.scope), var, scope));
        EXPECT_EQ(var, t.var);
        EXPECT_EQ(scope, t.scope);
    }
    EXPECT_EQ(debug.GetFuncBlockInstances(L"toggle"), (std::vector<std::wstring>{L"MAIN.t1", L"MAIN.t2"}));
    EXPECT_EQ(debug.GetPOUPath(debug.FindPOU(L"SECOND", 0)), L"SECOND");
    EXPECT_NE(debug.GetSpecialSymbol(L"$$DEBUGID$$"), 0u);
    EXPECT_EQ(debug.GetAutoVarAreaAddress(), 0x20000000u);
}

// Plays a target whose areas have moved. It fills the outputs even when answer is false, so
// UpdateAddresses must go by the return value and not by the record.
class MovedTarget : public CRuntimeAddressReader {
public:
    bool GetTargetImage(CImgFile&) override { return false; }
    bool GetDynamicAddresses(bool, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                             std::vector<unsigned long>& second) override
    {
        ++calls;
        // The areas come in the order D, B, R and C, matching areaDelta below; first holds the new
        // bases of block 0 and then block 9990.
        record = _DYNAMIC_ADDRESSES{{0x21000000, 0x23000000, 0x22010000, 0x5000}, 2, 0, 0, 0};
        first = {0x41000000, 0x31000000};
        second.clear();
        return answer;
    }
    int calls = 0;
    bool answer = true;
};

TEST(Watch, RelocatedTableMovesEachRelocatableSymbolByItsArea)
{
    symtest::BuiltModule built;
    ASSERT_TRUE(built.table.ContainsRelocatableSymbols());
    MovedTarget target;
    CRelocatedSymbolTable debug(built.table, &target);
    EXPECT_FALSE(debug.AreAddressesInitialised());
    target.answer = false;
    EXPECT_FALSE(debug.UpdateAddresses());
    target.answer = true;
    ASSERT_TRUE(debug.UpdateAddresses());
    EXPECT_TRUE(debug.AreAddressesInitialised());

    const std::map<int, long> blockDelta = {{0, 0x41000000L - 0x40000000L}, {9990, 0x31000000L - 0x30000000L}};
    // B has no old base to subtract: its symbols hold offsets counted from 0, so the delta is the
    // whole new address.
    const std::map<wchar_t, long> areaDelta = {{L'D', 0x21000000L - 0x20000000L},
                                               {L'R', 0x22010000L - 0x20010000L},
                                               {L'B', 0x23000000L},
                                               {L'C', 0x5000L - 0x1000L}};
    int moved = 0, kept = 0;
    for (const CSymbol& s : built.table.GetSymbols()) {
        long delta = 0;
        // Frame symbols and those without a relocation keep their address. A block missing from
        // blockDelta makes at throw and fails the test, while an area not in the map expects no
        // move.
        if (s.reloc.IsValid() && !s.frame) {
            if (s.reloc.GetArea() == L'K')
                delta = blockDelta.at(s.reloc.GetBlock());
            else if (areaDelta.count(s.reloc.GetArea()) != 0)
                delta = areaDelta.at(s.reloc.GetArea());
        }
        EXPECT_EQ(long(debug.GetAddress(s)) - long(s.address), delta) << Narrow(s.path);
        ++(delta != 0 ? moved : kept);
    }
    // Without these counts the loop would also pass on a table in which nothing moves.
    EXPECT_GT(moved, 20);
    EXPECT_GT(kept, 0);
    const auto element = debug.FindSymbol(L"ARR[1,1]", L"");
    ASSERT_EQ(element.size(), 1u);
    // ARR[1,1] is element 1 * 4 + 1 = 5, 10 bytes in, and moves with area D by 0x01000000.
    EXPECT_EQ(element.front().address, built.table.FindSymbol(L"ARR").front()->address + 5 * 2 + 0x01000000u);
    EXPECT_EQ(debug.GetAutoVarAreaAddress(), 0x21000000u);
}

} // namespace
