// Texts of pages in the generated code: resource strings on and off the target, plain texts as literals
// with the dialect's escapes, UTF-8 bytes with the Unicode setting, explicit string constants, enumerations,
// expression references, and the checks of expressions and pages. Judges: Python's UTF-8 encoder for the
// "$XX" spellings and the compiler's literal parser reading every literal back.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/Utf8.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcConst.h"

using namespace gentest;

namespace {

// The spelling Python gives each text: characters below 0x80 as they are, every other one as its UTF-8
// bytes in "$XX" form.
std::vector<std::wstring> PythonSpellings(const std::vector<std::wstring>& texts)
{
    TempFolder temp;
    const auto input = temp.path() / "texts.txt";
    {
        std::ofstream out(input, std::ios::binary);
        for (const std::wstring& text : texts)
            out << WideToUtf8String(text) << '\n';
    }
    const auto script = temp.path() / "spell.py";
    std::ofstream(script) << "import sys\n"
                             "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
                             "    print(''.join(c if ord(c) < 0x80 else ''.join('$%02X' % b for b in "
                             "c.encode('utf-8')) for c in line))\n";
    const auto [status, output] = RunTool(Python() + " " + script.string() + " " + input.string());
    EXPECT_EQ(status, 0) << output;
    std::vector<std::wstring> lines;
    std::wstring line;
    for (char c : output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += wchar_t(static_cast<unsigned char>(c));
        }
    }
    return lines;
}

// Each byte of the UTF-8 form as one character, as a literal of "$XX" escapes reads back.
std::wstring Utf8Bytes(const std::wstring& text)
{
    std::wstring out;
    for (char c : WideToUtf8String(text))
        out += wchar_t(static_cast<unsigned char>(c));
    return out;
}

struct ValueProject : Project {
    std::vector<std::vector<CStringTablePair>> strings{{{L"Hello", L"Hallo"}, {L"Bye", L"Tsch\u00fcss"}},
                                                       {{L"Hello", L"Bonjour"}}};
    std::vector<CSimpleEnumsArray> enums{
        {L"en", {{12, L"Colours", {}}, {0, L"Zero", {}}, {3, L"Three", {}}, {4, L"It's", {}}}}};
    ValueProject()
    {
        Gen().AssignResStrings(&strings);
        Gen().AssignEnums(&enums);
    }
};

// Strings and enumerations live on the target when every control is new enough.
void StringsOnTarget(ControlVersions& versions)
{
    versions.Edit(3).ComboBox(3).Static(2).Button(5);
}

} // namespace

TEST(Values, StringValuesInEveryFormReadBackThroughTheLiteralParser)
{
    struct Row {
        std::wstring text;
        bool unicode, onTarget, explicitForm, asNumber;
        std::wstring expected; // "" with spelled: Python's spelling inside ?'...'
        bool resource;
        bool spelled = false;     // the expected literal is Python's spelling of the text
        std::wstring parsed = {}; // what the literal reads back as, when not the text itself
    };
    const std::vector<Row> rows = {
        {L"Hello", false, false, false, false, L"ksHello", true},
        {L"Bye", false, false, false, true, L"1", true},
        {L"Hello", false, true, false, false, L"?'Hello'", true},
        {L"Hello", false, true, true, false, L"?kStr00001", true},
        {L"Hello", false, true, true, false, L"?kStr00001", true},
        {L"Plain", false, true, true, false, L"?kStr00002", false},
        {L"", false, false, true, false, L"", false},
        {L"Say \"hi\", it's C:\\", false, false, false, false, L"?'Say $22hi$22, it$27s C:$5C'", false},
        {L"Line$Nnext$t$$", false, false, false, false, L"?'Line$Nnext$t$$'", false, false, L"Line\nnext\t$"},
        {L"Rate 50$ off", false, false, false, false, L"?'Rate 50$$ off'", false},
        {L"Cost 5$", false, false, false, false, L"?'Cost 5$$'", false},
        {L"$41$g1", false, false, false, false, L"?'$41$$g1'", false, false, L"A$g1"},
        {L"a\u00e9", false, false, false, false, L"?'a\u00e9'", false},
        {L"a\u00e9", true, false, false, false, L"", false, true},
        {L"\U0001F600 ok", true, false, false, false, L"", false, true},
        {L"\u20ac 5$", true, false, false, false, L"?'$E2$82$AC 5$$'", false, false, L"\xe2\x82\xac 5$"},
    };
    std::vector<std::wstring> spelled;
    for (const Row& row : rows)
        if (row.spelled)
            spelled.push_back(row.text);
    const std::vector<std::wstring> python = PythonSpellings(spelled);
    ASSERT_EQ(python.size(), spelled.size());

    ValueProject p;
    std::size_t nextSpelling = 0;
    for (const Row& row : rows) {
        ControlVersions versions;
        if (row.onTarget)
            StringsOnTarget(versions);
        p.Gen().SetUseUnicode(row.unicode);
        bool resource = !row.resource;
        int index = -2;
        const std::wstring value =
            p.Gen().GetFinalStringToAssignInPlc(row.text, resource, index, row.explicitForm, row.asNumber);
        const std::wstring expected = row.spelled ? L"?'" + python[nextSpelling++] + L"'" : row.expected;
        EXPECT_EQ(Narrow(value), Narrow(expected)) << Narrow(row.text);
        EXPECT_EQ(value == expected, true) << Narrow(row.text);
        EXPECT_EQ(resource, row.resource) << Narrow(row.text);
        if (!row.resource) {
            EXPECT_EQ(index, -1) << Narrow(row.text);
        }
        if (value.rfind(L"?'", 0) != 0)
            continue;
        CPlcLiteral literal;
        ASSERT_EQ(CPPlcConst::ParseLiteral(value.substr(1), literal), 1) << Narrow(value);
        const std::wstring parsed = !row.parsed.empty() ? row.parsed : row.unicode ? Utf8Bytes(row.text) : row.text;
        EXPECT_TRUE(literal.text == parsed) << Narrow(value) << " reads back as " << Narrow(literal.text);
    }
}

TEST(Values, ResourceStringsEnumerationsAndExpressions)
{
    ValueProject p;
    CPlcCodeGenerator& g = p.Gen();
    int index = 5;
    EXPECT_FALSE(g.IsResourceString(L"", index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(g.IsResourceString(L"Bye", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(g.IsResourceString(L"bye", index)) << "ids compare with case";
    EXPECT_TRUE(g.GetLangResourceString(L"Bye", 0) == L"Tsch\u00fcss");
    EXPECT_EQ(g.GetLangResourceString(L"Bye", 1), L"");
    EXPECT_EQ(g.GetLangResourceString(L"Hello", 2), L"") << "no third language";

    struct EnumRow {
        const wchar_t* name;
        int id; // -1: none
    } enumRows[] = {{L"Enum#12", 12}, {L"MyEnum#x", 0}, {L"Three", 3}, {L"three", -1}, {L"Enum#99", -1}};
    for (const EnumRow& row : enumRows) {
        const CSimpleEnum* found = g.GetEnumDefinition(row.name);
        EXPECT_EQ(found ? found->id : -1, row.id) << Narrow(row.name);
    }
    EXPECT_EQ(g.GetFinalEnumToAssignInPlc(nullptr, false), L"0");
    EXPECT_EQ(g.GetFinalEnumToAssignInPlc(g.GetEnumDefinition(L"Three"), false), L"3");
    {
        ControlVersions versions;
        StringsOnTarget(versions);
        EXPECT_EQ(g.GetFinalEnumToAssignInPlc(g.GetEnumDefinition(L"Enum#4"), false), L"?'It$27s'");
        EXPECT_EQ(g.GetFinalEnumToAssignInPlc(g.GetEnumDefinition(L"Three"), true), L"?kStr00001");
    }

    // Expression references.
    CExpressionsManager expressions;
    expressions.AddItem(L"Ready", L"a AND b", L"BOOL");
    expressions.AddItem(L"NoType", L"a", L"");
    g.AssignExpressionsMng(&expressions);
    std::wstring type = L"kept";
    EXPECT_EQ(g.GetExpressionGlobalVariable(L"EXPR:Ready", type), L"$$varExpr_Ready");
    EXPECT_EQ(type, L"BOOL");
    type = L"kept";
    for (const wchar_t* reference : {L"Ready", L"EXPR:Missing", L"expr:Ready"})
        EXPECT_EQ(g.GetExpressionGlobalVariable(reference, type), L"") << Narrow(reference);
    EXPECT_EQ(type, L"kept");
}

TEST(Values, ExpressionChecksStopAtTheFirstBadOne)
{
    struct Row {
        const wchar_t *id, *value, *type;
        int code;
    } rows[] = {{L"", L"a", L"BOOL", 2816},
                {L"1st", L"a", L"BOOL", 2817},
                {L"Empty", L"", L"BOOL", 2818},
                {L"Untyped", L"a", L"", 2819},
                {L"Counter", L"a + 1", L"INT", 2820}};
    for (const Row& row : rows) {
        ValueProject p;
        CExpressionsManager expressions;
        expressions.AddItem(L"Good", L"TRUE", L"BOOL");
        expressions.AddItem(row.id, row.value, row.type);
        expressions.AddItem(L"", L"", L"");
        p.Gen().AssignExpressionsMng(&expressions);
        std::wstring message = L"untouched";
        EXPECT_FALSE(p.Gen().ValidateExpressions(message)) << row.code;
        EXPECT_EQ(message, L"untouched");
        ASSERT_EQ(p.errors.GetPageRecordCount(), 1u) << row.code;
        const PAGERRREC* record = p.errors.GetPageRecord(0);
        EXPECT_EQ(record->code, row.code);
        EXPECT_EQ(record->kind, PLCERR_ERROR);
        ASSERT_TRUE(record->object);
        EXPECT_EQ(record->object->m_kind, PAGEOBJ_EXPRESSION);
        EXPECT_EQ(record->object->m_name, row.id);
    }
    ValueProject p;
    std::wstring message;
    EXPECT_FALSE(p.Gen().ValidateExpressions(message)) << "no expressions manager";
    CExpressionsManager none;
    p.Gen().AssignExpressionsMng(&none);
    EXPECT_TRUE(p.Gen().ValidateExpressions(message));
}

TEST(Values, PagesWithControlsOutsideAreWarnedAndGenerationGoesOn)
{
    ValueProject p;
    CPageCodeWnd* inside = p.Page(L"Inside");
    p.Control<CPageCodeString>(inside, L"Ok", 5, 5);
    CPageCodeWnd* outside = p.Page(L"Outside");
    p.Control<CPageCodeString>(outside, L"Far", 400, 5);
    EXPECT_TRUE(p.Gen().ValidatePages());
    ASSERT_EQ(p.errors.GetPageRecordCount(), 1u);
    const PAGERRREC* record = p.errors.GetPageRecord(0);
    EXPECT_EQ(record->code, 2371);
    EXPECT_EQ(record->kind, PLCERR_WARNING);
    EXPECT_EQ(record->ref.GetPage(), outside);
}

// Two actions on one key would be two labels of one CASE over the key: the page check refuses the second,
// once per key, naming the page and the key by its target name; the project's own actions likewise. 199
// page-opening actions alternating two keys (as a user's copy and paste made them) give one error per key.
TEST(Values, KeyBoundTwiceIsRefusedOncePerKey)
{
    ValueProject p;
    FakeTargetRecords target;
    target.records = {{100, 13, L"Enter"}, {100, 27, L"Esc"}, {101, 1, L"OpenPage"}};
    CPageCodeWnd* main = p.Page(L"Main");
    p.Page(L"Next");
    for (int i = 0; i < 199; ++i)
        p.Action(main->m_actionList, i % 2 ? 27 : 13, 1, L"Next")->m_actionIntf = &target;
    CPageCodeWnd* other = p.Page(L"Other");
    p.Action(other->m_actionList, 13, 1, L"Main");
    p.Action(other->m_actionList, 27, 2, L"");
    p.Action(p.code.m_actions, 9, 3, L"")->m_actionIntf = &target;
    p.Action(p.code.m_actions, 9, 4, L"");
    EXPECT_FALSE(p.Gen().ValidatePages());
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"V2376 project actions: key 9", "V2376 key Enter (13)",
                                                    "V2376 key Esc (27)"}));
    ASSERT_EQ(p.errors.GetPageRecordCount(), 3u);
    EXPECT_EQ(p.errors.GetPageRecord(1)->ref.GetPage(), main);
    EXPECT_EQ(p.errors.GetPageRecord(1)->kind, PLCERR_ERROR);
    p.errors.GoTop();
    p.errors.GetNextErrorString();
    EXPECT_EQ(p.errors.GetNextErrorString(),
              L"PG:Main$ACT:OpenPage<Next>: error V2376: key Enter (13) => Key already bound to another action");

    // One action per key passes (the same key on two pages is no conflict).
    ValueProject single;
    p.Action(single.Page(L"Main")->m_actionList, 13, 1, L"Next");
    p.Action(single.Page(L"Next")->m_actionList, 13, 1, L"Main");
    EXPECT_TRUE(single.Gen().ValidatePages());
    EXPECT_TRUE(single.Errors().empty());
}

// A control naming a font the project lacks would reference a constant nobody declares: the page check
// names the control and the font. Fonts of the project and font styles pass; an empty font is the default.
TEST(Values, UnknownFontIsRefusedAtItsControl)
{
    ValueProject p;
    CPageObjFont mono(L"Mono", false);
    const std::map<std::wstring, CPageObjFont*> fonts{{L"Mono", &mono}};
    ASSERT_TRUE(p.Gen().AssignFontInfo(L"HH", &fonts));
    CFontStylesManager styles;
    styles.AddItem(L"Heading", L"Mono");
    p.Gen().AssignFontStylesMng(&styles);
    CPageCodeWnd* main = p.Page(L"Main");
    p.Control<CPageCodeString>(main, L"Known")->m_font = L"Mono";
    p.Control<CPageCodeString>(main, L"Styled")->m_font = L"Heading";
    p.Control<CPageCodeString>(main, L"Default");
    p.Control<CPageCodeString>(main, L"Title")->m_font = L"Arial";
    p.Control<CPageCodeEdit>(main, L"Speed")->m_font = L"Courier";
    p.Control<CPageCodeTrend>(main, L"Curve")->m_font = L"Arial";
    EXPECT_FALSE(p.Gen().ValidatePages());
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"V2377 Arial", "V2377 Courier", "V2377 Arial"}));
    p.errors.GoTop();
    EXPECT_EQ(p.errors.GetNextErrorString(),
              L"PG:Main$ST:Title: error V2377: Arial => Font not defined in the project");
}
