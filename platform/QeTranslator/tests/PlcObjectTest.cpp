/*
 * Checks what a PLC object reports about itself and what the static helpers of CPlcObject accept.
 * Objects are turned into textual links by GetObjectSID and taken apart again by GetSIDInfo, so
 * writer and parser must agree on separators, owner prefixes and tails. Name, keyword and
 * comparison checks depend on a case rule that is not passed as an argument: a test whose result
 * hangs on it first creates a CaseRuleGuard, where true means case-sensitive. The last test
 * follows seldom-used fields through copies, assignments and the owner chain. Most tests are
 * tables of cases, each failure message carrying the input that caused it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "TestSupport.h"

// Round trip of the plain link: what GetObjectSID writes for an object, GetSIDInfo must split into
// the same kind, module and qualified name. A new object kind belongs in this table, since its
// prefix has to be known to both directions.
TEST(PlcObject, SidInfoGivesKindModuleAndNameForEveryKind)
{
    CPlcFunctionBlock fb(L"Motor");
    // Adding the method to fb is what qualifies its name: the expected link name is Motor.Start,
    // not Start. The variable below and the interface prototype get their prefixes the same way.
    auto* method = new CPlcMethod(L"Start");
    fb.AddMethod(method);
    auto* local = new CPlcVar(L"speed", L"INT");
    fb.AddVariable(local, PLCVARLIST_LOCAL);
    CPlcInterface itf(L"IRun");
    auto* proto = new CPlcMethodPrototype(L"Run");
    itf.AddPrototype(proto);
    CPlcProgram sfc(L"PRG", TYSRC_SFC);
    CPlcProgram action(L"ACT");
    // Only the owner is set here; the action is not added to any list of sfc. That link alone is
    // enough for the name PRG/ACT, joined by a slash where members of a block use a dot.
    action.SetOwner(&sfc);
    CPlcFunction fun(L"Add3");
    // The one object with a module of its own, so a parser that dropped the module or swapped it
    // with the name would fail on this row.
    fun.SetModuleName(L"MAIN");
    CPlcVar global(L"gCount");
    CPlcTask task(L"Fast");
    CPlcOperator opr(L"ADD", OPT_ADD, 2);
    CPlcLabel label(L"L1");
    CPlcMacro macro(L"M1");
    CPlcEnum en(L"Colors");
    CPlcStruct st(L"Point");
    CPlcSubrange sr(L"Small");
    CPlcTypeDef td(L"Alias");
    CPlcVarGroup group(L"Inputs");
    CPlcType basic(L"INT");

    struct Case {
        CPlcObject* object;
        enuPLCObjType kind;
        const wchar_t* module;
        const wchar_t* name;
    };
    // The name column holds the name with its owner's prefix, as the link carries it, not the bare
    // name of the object.
    const Case cases[] = {
        {&fb, PLCOBJ_FUNCTIONBLOCK, L"", L"Motor"},
        {method, PLCOBJ_METHOD, L"", L"Motor.Start"},
        {local, PLCOBJ_VAR, L"", L"Motor.speed"},
        {&itf, PLCOBJ_INTERFACE, L"", L"IRun"},
        {proto, PLCOBJ_METHODPROTO, L"", L"IRun.Run"},
        {&sfc, PLCOBJ_PROGRAM, L"", L"PRG"},
        {&action, PLCOBJ_PROGRAM, L"", L"PRG/ACT"},
        {&fun, PLCOBJ_FUNCTION, L"MAIN", L"Add3"},
        {&global, PLCOBJ_VAR, L"", L"gCount"},
        {&task, PLCOBJ_TASK, L"", L"Fast"},
        {&opr, PLCOBJ_OPERATOR, L"", L"ADD"},
        {&label, PLCOBJ_LABEL, L"", L"L1"},
        {&macro, PLCOBJ_MACRO, L"", L"M1"},
        {&en, PLCOBJ_ENUM, L"", L"Colors"},
        {&st, PLCOBJ_STRUCT, L"", L"Point"},
        {&sr, PLCOBJ_SUBRANGE, L"", L"Small"},
        {&td, PLCOBJ_TYPEDEF, L"", L"Alias"},
        {&group, PLCOBJ_VARGROUP, L"", L"Inputs"},
        {&basic, PLCOBJ_BASETYPE, L"", L"INT"},
    };
    for (const Case& c : cases) {
        std::wstring sid = c.object->GetObjectSID();
        enuPLCObjType kind;
        std::wstring module, second, name;
        // An ASSERT, because kind has no initial value and must not be read after a failed parse.
        // It ends the whole test, so later rows are not tried.
        ASSERT_TRUE(CPlcObject::GetSIDInfo(sid, kind, module, second, name)) << sid;
        EXPECT_EQ(kind, c.kind) << sid;
        EXPECT_EQ(module, c.module) << sid;
        EXPECT_EQ(name, c.name) << sid;
        // GetObjectSID was called without a source reference, so there is no tail to hand back.
        EXPECT_EQ(second, L"") << sid;
        EXPECT_EQ(CPlcObject::GetObjTypeFromSID(sid), c.kind);
    }
}

// A link is prefix, module and name separated by colons, then an optional tail that starts with #
// for a line or ^ for a code reference. The tail comes back with its leading character, so it can
// be appended to a link again as it is.
TEST(PlcObject, LinkTailsSplitAndRoundTrip)
{
    CPlcProgram main(L"MAIN");
    CSourceRef line;
    line.SetLine(42);
    // MAIN has no module, but both colons are still written: PRG, an empty module, MAIN, then #42.
    EXPECT_EQ(main.GetObjectSID(&line), L"PRG::MAIN#42");
    CSourceRef code;
    code.SetCodeRef(L"N3:B7");
    // The marker adds the section sign as the last character of the tail, after the code
    // reference.
    code.SetMarker(true);
    std::wstring sid = main.GetObjectSID(&code);
    EXPECT_EQ(sid, L"PRG::MAIN^N3:B7\u00A7");

    enuPLCObjType kind;
    std::wstring module, second, name;
    ASSERT_TRUE(CPlcObject::GetSIDInfo(sid, kind, module, second, name));
    EXPECT_EQ(name, L"MAIN");
    EXPECT_EQ(second, L"^N3:B7\u00A7"); // a ':' inside a code reference belongs to the tail
    ASSERT_TRUE(CPlcObject::GetSIDInfo(L"VAR:LIB1:MAIN.x#7", kind, module, second, name));
    EXPECT_EQ(kind, PLCOBJ_VAR);
    EXPECT_EQ(module, L"LIB1");
    EXPECT_EQ(name, L"MAIN.x");
    EXPECT_EQ(second, L"#7");

    // In order: no text, no separator, one colon instead of two, an unknown prefix, an empty name,
    // a # with nothing after it, and a tail with no name before it. The output arguments are not
    // looked at after a refusal.
    for (const wchar_t* bad : {L"", L"PRG", L"PRG:MAIN", L"XYZ::MAIN", L"PRG::", L"PRG::MAIN#", L"PRG::#12"})
        EXPECT_FALSE(CPlcObject::GetSIDInfo(bad, kind, module, second, name)) << bad;
    EXPECT_EQ(CPlcObject::GetObjTypeFromSID(L"NOPE"), PLCOBJ_UNDEF);
}

TEST(PlcObject, NameChecks)
{
    struct Case {
        const wchar_t* text;
        bool name;
        bool reference;
    };
    // A name is one identifier: a lone underscore, a leading digit, an accented letter or a
    // keyword is refused, while a doubled underscore passes. A reference may also have members,
    // indexes and % addresses, but no part may be left empty or open, as in a. or a[3 or a[].
    // Every valid name here is a valid reference too.
    const Case cases[] = {
        {L"Motor1", true, true},     {L"_tmp", true, true},
        {L"a__b", true, true},       {L"1abc", false, false},
        {L"", false, false},         {L"_", false, false},
        {L"my var", false, false},   {L"END_IF", false, false},
        {L"INT", false, false},      {L"a.b[3].c", false, true},
        {L"a[i, 2].x", false, true}, {L"%MW100.2", false, true},
        {L"%IX0.1", false, true},    {L"fb.out.3", false, true},
        {L"a.", false, false},       {L"a[3", false, false},
        {L"a[]", false, false},      {L"%", false, false},
        {L"x;y", false, false},      {L"\u00E9t\u00E9", false, false},
        {L"type", true, true},       {L"TYPE", true, true},
    };
    CaseRuleGuard rule(true);
    for (const Case& c : cases) {
        EXPECT_EQ(CPlcObject::CheckName(c.text), c.name) << c.text;
        EXPECT_EQ(CPlcObject::IsValidReferenceName(c.text), c.reference) << c.text;
    }
    // IL operators stay usable as names, yet never count as a symbol under the caret.
    EXPECT_TRUE(CPlcObject::CheckName(L"ST"));
    bool stIsNoSymbol = false;
    // The list ends with a null pointer. Each word is wrapped in a wstring so that the text is
    // compared and not the pointer.
    for (auto w = CPlcObject::GetKeywords(TYKEYWD_NOTSYMBOL); *w; ++w)
        stIsNoSymbol |= std::wstring(*w) == L"ST";
    EXPECT_TRUE(stIsNoSymbol);
    EXPECT_FALSE(CPlcObject::IsKeyword(L"Motor"));
}

// Keywords follow the project's case rule; "type" stays a name under both.
TEST(PlcObject, KeywordsFollowTheCaseRule)
{
    struct Case {
        const wchar_t* text;
        bool keywordSensitive;
        bool keywordInsensitive;
        bool nameSensitive;
        bool nameInsensitive;
    };
    // Where a word is a keyword it is no valid name, and the other way round: int is a name under
    // the sensitive rule and a keyword under the other. The three spellings of TYPE break this
    // pattern, being valid names even where IsKeyword says true.
    const Case cases[] = {
        {L"FUNCTION_BLOCK", true, true, false, false},
        {L"function_block", false, true, true, false},
        {L"int", false, true, true, false},
        {L"End_If", false, true, true, false},
        {L"TYPE", true, true, true, true},
        {L"type", false, true, true, true},
        {L"Type", false, true, true, true},
        {L"Motor", false, false, true, true},
    };
    for (const Case& c : cases) {
        {
            // The inner block ends this guard before the second one is created, so the two rules
            // never overlap.
            CaseRuleGuard rule(true);
            EXPECT_EQ(CPlcObject::IsKeyword(c.text), c.keywordSensitive) << c.text;
            EXPECT_EQ(CPlcObject::CheckName(c.text), c.nameSensitive) << c.text;
        }
        CaseRuleGuard rule(false);
        EXPECT_EQ(CPlcObject::IsKeyword(c.text), c.keywordInsensitive) << c.text;
        EXPECT_EQ(CPlcObject::CheckName(c.text), c.nameInsensitive) << c.text;
    }
}

// Callers get no length, only the closing null, so a list without it would send this loop past its
// end. The lower bound catches a list that is empty or cut short.
TEST(PlcObject, KeywordListsAreNullTerminated)
{
    for (TYKEYWD kind : {TYKEYWD_ALL, TYKEYWD_NOTSYMBOL, TYKEYWD_TYPES, TYKEYWD_BODYSECOND, TYKEYWD_BODY}) {
        const wchar_t* const* words = CPlcObject::GetKeywords(kind);
        int n = 0;
        while (words[n])
            ++n;
        EXPECT_GT(n, 3) << kind;
    }
    bool hasEndVar = false;
    for (auto w = CPlcObject::GetKeywords(TYKEYWD_BODY); *w; ++w)
        hasEndVar |= std::wstring(*w) == L"END_VAR";
    EXPECT_TRUE(hasEndVar);
}

TEST(PlcObject, CaseRule)
{
    {
        CaseRuleGuard sensitive(true);
        EXPECT_FALSE(CPlcObject::CompareStrings(L"Motor", L"MOTOR"));
        EXPECT_EQ(CPlcObject::CaseTransformString(L"Motor"), L"Motor");
    }
    CaseRuleGuard insensitive(false);
    EXPECT_TRUE(CPlcObject::CompareStrings(L"Motor", L"MOTOR"));
    EXPECT_TRUE(CPlcObject::CompareName(L"a_b1", L"A_B1"));
    // A common beginning is not enough: the lengths must match as well.
    EXPECT_FALSE(CPlcObject::CompareStrings(L"Motor", L"Motors"));
    EXPECT_EQ(CPlcObject::CaseTransformString(L"Motor_1"), L"MOTOR_1");
}

TEST(PlcObject, PathsDescriptionsAndKinds)
{
    CPlcProgram sfc(L"PRG", TYSRC_SFC);
    CPlcProgram action(L"ACT");
    action.SetOwner(&sfc);
    EXPECT_EQ(action.GetFullObjPath(), L"PRG/ACT");
    EXPECT_TRUE(action.HasSFCParent());
    EXPECT_FALSE(sfc.HasSFCParent());
    sfc.SetDescription(L"First line\nsecond line");
    // Only the text before the line break is kept, and the dots show that more follows.
    EXPECT_EQ(sfc.GetSingleLineDescription(), L"First line...");
    EXPECT_TRUE(sfc.IsPOU());
    EXPECT_FALSE(sfc.IsDefinition());
    EXPECT_TRUE(CPlcEnum(L"E").IsDefinition());
    EXPECT_TRUE(CPlcMethod(L"M").IsPOU());
    EXPECT_EQ(CPlcFunctionBlock(L"F").TypeName(), L"Function block");
}

// The rarely set fields (lines, dates, marker) and texts (title, file, library, version, encoded body, module) each
// read back as set, alone or together, through copies and assignments both ways; an object with a header line alone
// has every text empty, and an object's module name comes from its owner until it gets one of its own.
TEST(PlcObject, RarelySetFieldsAndTextsSurviveCopiesAndAssignments)
{
    CPlcProgram lineOnly(L"LineOnly");
    lineOnly.SetHeaderLine(12);
    CPlcProgram texts(L"Texts");
    texts.SetTitle(L"title");
    texts.SetSourceFileName(L"file.st");
    texts.SetLibraryName(L"lib");
    texts.SetVersion(L"1.2");
    texts.SetEncodedText(L"encoded");
    texts.SetCreationDate(100);
    texts.SetLastModifiedDate(200);
    texts.SetMarker(7);
    CPlcFunctionBlock block(L"Block");
    block.SetModuleName(L"MOD");
    CPlcMethod owned(L"Owned");
    owned.SetOwner(&block);

    auto expectLineOnly = [](const CPlcObject& o) {
        EXPECT_EQ(o.GetHeaderLine(), 12);
        // Taking these addresses works only while the getters return references to stored strings.
        // The module name is empty here because the object has neither one of its own nor an
        // owner.
        for (const std::wstring* text : {&o.GetTitle(), &o.GetSourceFileName(), &o.GetLibraryName(), &o.GetVersion(),
                                         &o.GetEncodedText(), &o.GetModuleName()})
            EXPECT_EQ(*text, L"");
        EXPECT_EQ(o.GetCreationDate(), 0);
        EXPECT_EQ(o.GetMarker(), 0u);
    };
    auto expectTexts = [](const CPlcObject& o) {
        EXPECT_EQ(o.GetHeaderLine(), 0);
        EXPECT_EQ(o.GetTitle(), L"title");
        EXPECT_EQ(o.GetSourceFileName(), L"file.st");
        EXPECT_EQ(o.GetLibraryName(), L"lib");
        EXPECT_EQ(o.GetVersion(), L"1.2");
        EXPECT_EQ(o.GetEncodedText(), L"encoded");
        EXPECT_EQ(o.GetCreationDate(), 100);
        EXPECT_EQ(o.GetLastModifiedDate(), 200);
        EXPECT_EQ(o.GetMarker(), 7u);
    };
    expectLineOnly(lineOnly);
    expectTexts(texts);
    expectLineOnly(CPlcProgram(lineOnly));
    expectTexts(CPlcProgram(texts));

    // Assigned over each other, the texts come and go with the object assigned.
    CPlcProgram target(L"Target");
    target = texts;
    expectTexts(target);
    // Assigning an object without texts must clear those the target already holds; otherwise title
    // and dates from the previous assignment would remain.
    target = lineOnly;
    expectLineOnly(target);
    target = texts;
    // Setting one field on an object that already has others must leave them in place, which the
    // title check below confirms.
    target.SetHeaderLine(12);
    EXPECT_EQ(target.GetTitle(), L"title");
    EXPECT_EQ(target.GetHeaderLine(), 12);
    EXPECT_EQ(texts.GetHeaderLine(), 0); // the copy's fields are its own

    // A copy's texts are its own too.
    CPlcProgram copy(texts);
    copy.SetTitle(L"other");
    EXPECT_EQ(texts.GetTitle(), L"title");

    // The module's name: the owner's, until the object is given one.
    EXPECT_EQ(owned.GetModuleName(), L"MOD");
    // Setting an unrelated field must not count as giving the object a module name: an empty name
    // of its own would hide the owner's MOD.
    owned.SetHeaderLine(3);
    EXPECT_EQ(owned.GetModuleName(), L"MOD");
    owned.SetModuleName(L"OWN");
    EXPECT_EQ(owned.GetModuleName(), L"OWN");
    // OWN rather than MOD shows that the copy took the object's own name and did not fall back to
    // the owner's.
    EXPECT_EQ(CPlcMethod(owned).GetModuleName(), L"OWN");
}
