// Declaration text of a POU or a variable list, read back by the compiler core's declaration reader.
#include <gtest/gtest.h>

#include "../manager/ManagerTestSupport.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Each section of the text as "code:name,name".
std::vector<std::string> Sections(const std::wstring& text)
{
    // The text is parsed rather than compared as a string, so spacing and line breaks do not
    // matter to the tests; the section codes, their order and the variable names do.
    plc::CIecReader reader(text, L"decl");
    reader.SetDeclarationMode(true);
    std::vector<plc::IecVarSection> sections;
    int kind = 0, token = 0;
    std::wstring name;
    // EXPECT is used because the ASSERT macros need a void function. A text that cannot be read is
    // reported in full, and the rows gathered so far still go back to the caller.
    EXPECT_TRUE(reader.ReadDeclarations(sections, kind, name, token)) << qe::Utf8FromWide(text);
    std::vector<std::string> out;
    for (const plc::IecVarSection& section : sections) {
        std::string row = std::to_string(section.code) + ":";
        // The comma goes before each name but the first, so a section of code 4 with inA and inB
        // becomes "4:inA,inB".
        for (std::size_t i = 0; i < section.vars.size(); ++i)
            row += (i ? "," : "") + qe::Utf8FromWide(section.vars[i]->GetName());
        out.push_back(row);
    }
    return out;
}

CPlcVar* Var(const wchar_t* name, const wchar_t* type = L"INT")
{
    // Nothing here deletes the variable: each caller hands the pointer on to a POU or a variable
    // list.
    return new CPlcVar(name, type);
}

template <typename Pou> std::unique_ptr<Pou> Make(const wchar_t* name, bool encoded)
{
    // Every kind of POU gets the same seven variables, so differences in the text come from its
    // kind and the encoded flag. The local is added first although a block's text is expected to
    // start with the in-out section, which shows that the section order does not follow the order
    // of adding.
    auto pou = std::make_unique<Pou>(name);
    pou->AddVariable(Var(L"loc"), PLCVARLIST_LOCAL);
    pou->AddVariable(Var(L"inA"), PLCVARLIST_INPUT);
    pou->AddVariable(Var(L"inB", L"BOOL"), PLCVARLIST_INPUT);
    pou->AddVariable(Var(L"outA"), PLCVARLIST_OUTPUT);
    pou->AddVariable(Var(L"io"), PLCVARLIST_INOUT);
    pou->AddVariable(Var(L"ext"), PLCVARLIST_EXTERNAL);
    auto* constant = Var(L"K");
    constant->SetAttribute(ATTVAR_CONSTANT);
    pou->AddVariable(constant, PLCVARLIST_CONSTANT);
    pou->setEncoded(encoded);
    return pou;
}

TEST(VarsStringTest, SectionsOfEachPou)
{
    auto program = Make<CPlcProgram>(L"P", false);
    auto block = Make<CPlcFunctionBlock>(L"B", false);
    auto function = Make<CPlcFunction>(L"F", false);
    auto encodedProgram = Make<CPlcProgram>(L"EP", true);
    auto encodedBlock = Make<CPlcFunctionBlock>(L"EB", true);
    auto encodedFunction = Make<CPlcFunction>(L"EF", true);
    // The program also holds inputs, outputs, an in-out and an external, but only its local and
    // constant sections are expected in the text.
    const std::vector<std::string> programSections{"0:loc", "8:K"};
    const std::vector<std::string> blockInterface{"6:io", "4:inA,inB", "5:outA", "7:ext"};
    // The vectors are compared element by element, so the order counts too: the interface comes
    // first, then the local and the constant section.
    std::vector<std::string> blockAll = blockInterface;
    blockAll.insert(blockAll.end(), {"0:loc", "8:K"});
    struct Case {
        const char* what;
        const CPlcProgram* pou;
        bool hide;
        std::vector<std::string> expected;
    };
    // Hiding takes effect only on an encoded POU: the plain program is passed true and still shows
    // its sections. An encoded program then gives no text at all, a block loses loc and K, and a
    // function keeps its inputs and loses loc.
    const Case cases[] = {
        {"program", program.get(), true, programSections},
        {"function block", block.get(), false, blockAll},
        {"function", function.get(), false, {"4:inA,inB", "0:loc"}},
        {"encoded program, hidden", encodedProgram.get(), true, {}},
        {"encoded program, shown", encodedProgram.get(), false, programSections},
        {"encoded block, hidden: its interface only", encodedBlock.get(), true, blockInterface},
        {"encoded block, shown", encodedBlock.get(), false, blockAll},
        {"encoded function, hidden", encodedFunction.get(), true, {"4:inA,inB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case keeps the text of the case before from satisfying the next
        // one.
        CVarsString text;
        text.SetPlcProgram(c.pou, c.hide);
        if (c.expected.empty())
            EXPECT_TRUE(text.m_text.empty()) << qe::Utf8FromWide(text.m_text);
        else
            EXPECT_EQ(Sections(text.m_text), c.expected) << qe::Utf8FromWide(text.m_text);
    }
}

TEST(VarsStringTest, NullKeepsTextAndOtherObjectsGiveNothing)
{
    auto program = Make<CPlcProgram>(L"P", false);
    CVarsString text;
    text.SetPlcProgram(program.get(), false);
    const std::wstring before = text.m_text;
    ASSERT_FALSE(before.empty());
    text.SetPlcProgram(nullptr, false);
    // The casts pick the overload, since a bare nullptr would fit both pointer types.
    text.SetPlcVarsList(static_cast<CPrjSymbols*>(nullptr));
    text.SetPlcVarsList(static_cast<const CPlcObjList*>(nullptr));
    EXPECT_EQ(text.m_text, before);
    // A method is a POU of another kind: nothing.
    CPlcMethod method(L"M");
    method.AddVariable(Var(L"x"), PLCVARLIST_LOCAL);
    // Unlike a null pointer, a POU of a kind that is not handled clears the text that was there.
    text.SetPlcProgram(&method, false);
    EXPECT_TRUE(text.m_text.empty());
    // A plain list: one VAR block, the list stays the caller's.
    CPlcObjList list(true);
    list.AddTail(program->FindVariable(L"loc"));
    text.SetPlcVarsList(&list);
    EXPECT_EQ(Sections(text.m_text), (std::vector<std::string>{"0:loc"}));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(VarsStringTest, GlobalsByAttributeFilter)
{
    TestPrjManager manager;
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    // Three variables in one list differ only in name and attribute, so each filter value below
    // must pick exactly one of them.
    module->GetGlobalVars().AddVar(Var(L"plain"));
    auto* retained = Var(L"kept");
    retained->SetAttribute(ATTVAR_RETAIN);
    module->GetGlobalVars().AddVar(retained);
    auto* constant = Var(L"LIMIT");
    constant->SetAttribute(ATTVAR_CONSTANT);
    module->GetGlobalVars().AddVar(constant);
    manager.SetMainModule(std::move(module));
    CPrjSymbols symbols(&manager);
    symbols.SetFiltObjType(PLCOBJ_VAR);
    CVarsString text;
    text.SetPlcVarsList(&symbols); // any attribute: nothing
    EXPECT_TRUE(text.m_text.empty());
    // The filter value is not the section code: filter 1 selects the retained variable, which is
    // written as section 3, and filter 2 selects the constant, written as section 2.
    const std::pair<int, std::string> rows[] = {{0, "1:plain"}, {1, "3:kept"}, {2, "2:LIMIT"}};
    for (const auto& [attribute, expected] : rows) {
        symbols.SetFiltVarAttr(attribute);
        text.SetPlcVarsList(&symbols);
        EXPECT_EQ(Sections(text.m_text), std::vector<std::string>{expected}) << qe::Utf8FromWide(text.m_text);
    }
}

} // namespace
