// PLC links resolved against the opened example project; file names and the symbol tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IdeTestSupport.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcObject.h"

namespace {
using namespace idetest;

// Every test gets its own headless IDE with the example project opened in SetUp, so a loaded
// symbol table or a changed simulation mode in one manager cannot reach the next test.
class PrjLinks : public ExampleProjectTest {
protected:
    void SetUp() override
    {
        ExampleProjectTest::SetUp();
        OpenPreprocessed(ide, path);
    }
    TestPrjManager& M() { return *ide.manager; }

    HeadlessIde ide;
};

TEST_F(PrjLinks, LinksBecomeSourceReferences)
{
    // One link and the reference it has to give. Rows with a null object stop after the null
    // check, so their other columns are not looked at.
    struct Case {
        const wchar_t* link;
        const wchar_t* object; // null: no reference
        int line;
        const wchar_t* codeRef;
        const wchar_t* nameInfo;
        // True just for the link that carries U+00A7 behind its line number. The sign must not
        // spoil the number, which is still read as 12.
        bool marker;
    } cases[] = {
        {L"PRG:Main", nullptr, 0, L"", L"", false},           // three tokens
        {L"PRG#:Main#1", nullptr, 0, L"", L"", false},        // token 1 is no ":"
        {L"PRG::Main:12", nullptr, 0, L"", L"", false},       // another separator after the object
        {L"PRG::Main#", nullptr, 0, L"", L"", false},         // "#" last
        {L"PRG::Main^", nullptr, 0, L"", L"", false},         // "^" last
        {L"PRG:MAIN", nullptr, 0, L"", L"", false},           // module form without the object
        {L"XYZ::Main#1", nullptr, 0, L"", L"", false},        // unknown kind
        {L"PRG::Nowhere#1", nullptr, 0, L"", L"", false},     // unknown object
        {L"METHOD::Motor.Stop", nullptr, 0, L"", L"", false}, // a method the block lacks
        {L"PRG::Main", L"Main", 0, L"", L"", false},          {L"PRG::Main#12", L"Main", 12, L"", L"", false},
        {L"PRG:MAIN:Main#12", L"Main", 12, L"", L"", false},  {L"PRG::Main^label", L"Main", 0, L"label", L"", false},
        {L"PRG::Main#12\u00A7", L"Main", 12, L"", L"", true}, {L"VAR::Main.speed#4", L"Main", 0, L"", L"speed", false},
        {L"VAR::speed", L"speed", 0, L"", L"speed", false},   {L"METHOD::Motor.Start#2", L"Start", 2, L"", L"", false},
        {L"FB::Motor/inner#3", L"Motor", 3, L"", L"", false},
    };
    // An ASSERT inside this lambda leaves only the lambda. The remaining rows are then skipped,
    // but the check of the events after it still runs.
    ide.Ui([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(qe::Utf8FromWide(c.link));
            // The resolved reference belongs to the caller, so the unique_ptr frees it on each way
            // out of the loop body, including the continue for links without a reference.
            std::unique_ptr<CSourceRef> reference(M().ResolvePLCLink(c.link));
            if (!c.object) {
                EXPECT_EQ(reference, nullptr);
                continue;
            }
            ASSERT_NE(reference, nullptr);
            ASSERT_NE(reference->GetObject(), nullptr);
            EXPECT_EQ(reference->GetObject()->GetName(), c.object);
            EXPECT_EQ(reference->GetLine(), c.line);
            EXPECT_EQ(reference->GetCodeRef(), c.codeRef);
            EXPECT_EQ(reference->IsCodeRefMode(), *c.codeRef != 0);
            EXPECT_EQ(reference->GetNameInfo(), c.nameInfo);
            EXPECT_EQ(reference->IsMarker(), c.marker);
        }
        EXPECT_EQ(M().ResolvePLCLink(nullptr), nullptr);

        // A reference by path: the POU before "/", the rest stays as the path.
        CSourceRef reference;
        reference.SetPathName(L"Main/inner");
        EXPECT_TRUE(M().ResolveSourceRefObj(reference));
        ASSERT_NE(reference.GetObject(), nullptr);
        EXPECT_EQ(reference.GetObject()->GetName(), L"Main");
        EXPECT_EQ(reference.GetPathName(), L"inner");
        CSourceRef unknown;
        unknown.SetPathName(L"Nowhere/inner");
        EXPECT_FALSE(M().ResolveSourceRefObj(unknown));

        // The qualified name calls CPrjManager's own GoToPLCLink directly, whatever the test
        // manager may override.
        EXPECT_TRUE(M().CPrjManager::GoToPLCLink(L"PRG::Main#3"));
        EXPECT_FALSE(M().CPrjManager::GoToPLCLink(L"PRG::Nowhere#3"));
    });
    // One event in all: resolving links and paths announces nothing, and neither does the jump to
    // the unknown object. Only the jump to "PRG::Main#3" counts.
    EXPECT_EQ(ide.Codes(), std::vector<unsigned>{prj::PRJEVT_GOTO_LINK});
}

TEST_F(PrjLinks, FileNamesFollowSimulation)
{
    // Cuts the extension by its length, 7 characters, without checking it, so the path must end in
    // ".plcprj". What is left is the folder plus "conveyor", to which each suffix is added.
    const std::wstring base = path.substr(0, path.size() - std::wstring(L".plcprj").size());
    struct Case {
        bool simulation;
        // The flag passed to the getter picks the form of the answer: false gives the bare file
        // name, true the name with the project's folder in front.
        std::wstring (CPrjManager::*name)(bool) const;
        const wchar_t* suffix;
    } cases[] = {
        {false, &CPrjManager::GetSymFilename, L".sym.xml"},     {true, &CPrjManager::GetSymFilename, L".sym.simul"},
        {false, &CPrjManager::GetTargSymFilename, L".syt.xml"}, {true, &CPrjManager::GetTargSymFilename, L".syt.simul"},
        {false, &CPrjManager::GetLstFilename, L".lst"},         {true, &CPrjManager::GetLstFilename, L".lst.simul"},
    };
    ide.Ui([&] {
        for (const Case& c : cases) {
            // The mode has to be set before the names are asked for, since the same getter gives
            // "conveyor.lst" without simulation and "conveyor.lst.simul" with it.
            M().SetSimulationMode(c.simulation);
            EXPECT_EQ((M().*c.name)(false), std::wstring(L"conveyor") + c.suffix);
            EXPECT_EQ(qe::PathFromWide((M().*c.name)(true)), qe::PathFromWide(base + c.suffix));
        }
        M().SetSimulationMode(false);
    });
}

TEST_F(PrjLinks, TargetSymbolTablesGetTheirDebugTable)
{
    // Writes a symbol file with the single INT "speed". Both variants are the same but for the
    // relocation record, so that record alone decides which debug table a load creates. The result
    // is returned so that a failed write is not taken for a failed load.
    auto write = [&](const std::wstring& file, bool relocatable) {
        CSymbolTable table;
        CSymbol symbol;
        symbol.path = L"speed";
        symbol.type = L"INT";
        symbol.address = 0x20000000;
        symbol.size = 2;
        if (relocatable)
            symbol.reloc = CRelocationRecord(L'D', 0, 2);
        table.AddTail(symbol);
        return table.WriteFile(file, L"");
    };
    ide.Ui([&] {
        // Before the first successful load there is no debug table, and asking for a load while no
        // target symbol file has been written fails instead of leaving an empty table.
        EXPECT_EQ(M().GetDebugSymbolTable(), nullptr);
        EXPECT_FALSE(M().LoadTargetSymbolTable(true));
        ASSERT_TRUE(write(M().GetTargSymFilename(true), false));
        // Drops the events so far, including those the failed load may have sent, so that the list
        // checked at the end starts with the first good load.
        ide.ClearEvents();
        ASSERT_TRUE(M().LoadTargetSymbolTable(true));
        EXPECT_NE(dynamic_cast<CProxySymbolTable*>(M().GetDebugSymbolTable()), nullptr);
        // Overwrites the same file, now with the relocation record. The next load must replace the
        // proxy table by a relocated one, not keep the old debug table.
        ASSERT_TRUE(write(M().GetTargSymFilename(true), true));
        ASSERT_TRUE(M().LoadTargetSymbolTable(true));
        EXPECT_NE(dynamic_cast<CRelocatedSymbolTable*>(M().GetDebugSymbolTable()), nullptr);
        // Compares addresses, not contents: the debug table has to work on the manager's own
        // target table and not on a copy of it.
        EXPECT_EQ(&M().GetDebugSymbolTable()->GetTable(), M().GetTargetSymbolTable());

        // The build's table: loaded once, not again unless forced; nothing printed the second time.
        ASSERT_TRUE(write(M().GetSymFilename(true), false));
        ASSERT_TRUE(M().LoadSymbolTable(true));
        // Pointer and output text are kept from the first load. A second read of the file would
        // show as another table or as additional output.
        CSymbolTable* first = M().GetSymbolTable();
        const std::wstring before = ide.output.Text();
        EXPECT_TRUE(M().LoadSymbolTable(false));
        EXPECT_EQ(M().GetSymbolTable(), first);
        EXPECT_EQ(ide.output.Text(), before);
    });
    // Four load calls follow the clearing of the events, but just two pairs are expected. Each
    // BEGIN is closed by its END before the next one opens.
    const std::vector<unsigned> framed = {prj::PRJEVT_SYMBOLS_UPDATE_BEGIN, prj::PRJEVT_SYMBOLS_UPDATE_END,
                                          prj::PRJEVT_SYMBOLS_UPDATE_BEGIN, prj::PRJEVT_SYMBOLS_UPDATE_END};
    EXPECT_EQ(ide.Codes(), framed);
}

TEST_F(PrjLinks, SymbolFilesThatDoNotLoadAreListedWithTheirReason)
{
    // With debug information on, the table's own refusal joins the error list, with its text.
    struct Case {
        const char* what;
        const char* content; // nullptr: no file
        // The message number that must appear in the error text. Each way of failing has its own,
        // so a missing file cannot be confused with a damaged one.
        const wchar_t* shown;
    } cases[] = {
        {"no file", nullptr, L"S4180"},
        {"not XML", "<symbolTable", L"S4181"},
        {"another document", "<root/>", L"S4182"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ide.Ui([&] {
            M().GetWorkspace().GetCompilerOptions().SetDebugInfo(true);
            // Empties the error list first, because the checks below search the whole text and
            // would otherwise also find messages of the previous case.
            M().GetErrorManager()->Reset();
            const std::string file = qe::Utf8FromWide(M().GetSymFilename(true));
            // Removing a file that is not there is no error for std::filesystem::remove, so this
            // works for the first case as well as after a case that wrote one.
            std::filesystem::remove(file);
            // The stream is a temporary that closes at the end of its statement. The content is
            // therefore on disk before the load reads the file.
            if (c.content)
                std::ofstream(file) << c.content;
            EXPECT_FALSE(M().LoadSymbolTable(true));
            const std::wstring errors = M().GetCompilerErrString();
            EXPECT_NE(errors.find(c.shown), std::wstring::npos) << qe::Utf8FromWide(errors);
            EXPECT_NE(errors.find(L"=> Symbol file "), std::wstring::npos) << qe::Utf8FromWide(errors);
            // A number without a text of its own would show this substitute, so its absence proves
            // that the reason was really looked up.
            EXPECT_EQ(errors.find(L"Message text not found"), std::wstring::npos) << qe::Utf8FromWide(errors);
        });
    }
}
} // namespace
