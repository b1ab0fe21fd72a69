/*
 * Builds small applications with the tiny back end and checks the symbol table and the cross
 * reference that code generation fills. The tests take a table through writing, loading and
 * writing again and compare the text byte by byte, ask it for symbols by name, scope and location,
 * and feed it damaged files. Most of them start from a BuiltModule of their own, so what one does
 * to a table cannot reach another. Expected addresses come from the variables of the built module
 * or are worked out from an instance and its members. Two tests run xmllint through the shell and
 * need it on the machine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <pugixml.hpp>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/CrossReference.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeTest/TempFolder.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "SymbolTestModule.h"

namespace {

// Runs a command through the shell and returns what it wrote to standard output. The result is
// also empty when the pipe cannot be opened, and the exit status is dropped, so a caller has to
// judge by the text.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    // The buffer is not terminated by a NUL, so exactly the n bytes that were read are appended; a
    // read of 0 ends the loop.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Narrows a wide path for use in a shell command. The tests on damaged files also use it to print
// messages.
std::string Path(const std::wstring& path)
{
    return std::filesystem::path(path).string();
}

TEST(SymbolTable, WrittenFileIsXmlAndLoadsBackToTheSameBytes)
{
    symtest::BuiltModule built;
    TempFolder dir;
    // The text is put right after the opening quote of href, so it brings its own closing quote
    // and blank, and the writer adds only the end of the instruction.
    const std::wstring stylesheet = L"/opt/dravonix/bin/DRSymTab.xsl\" ";
    ASSERT_TRUE(built.table.WriteFile(dir("app.sym.xml"), stylesheet));
    // With --noout xmllint prints no tree, and an exit status of 0 means that the file is well
    // formed.
    EXPECT_EQ(std::system(("xmllint --noout '" + Path(dir("app.sym.xml")) + "'").c_str()), 0);
    const std::string written = dir.Read("app.sym.xml");
    EXPECT_NE(written.find("<?xml-stylesheet type=\"text/xsl\" href=\"/opt/dravonix/bin/DRSymTab.xsl\" ?>"),
              std::string::npos);

    // The file is loaded once without an address generator and once with one. Both tables must
    // give the same bytes again, so nothing in the file may depend on the generator.
    CSymbolTable plain;
    ASSERT_TRUE(plain.LoadFile(dir("app.sym.xml"))) << plain.GetLastErrorText();
    EXPECT_EQ(plain.GetAddressGen(), nullptr);
    EXPECT_EQ(plain.GetStylesheet(), stylesheet);
    tiny::CTinyAddressGen gen;
    CSymbolTable withGen;
    ASSERT_TRUE(withGen.LoadFile(dir("app.sym.xml"), &gen)) << withGen.GetLastErrorText();
    EXPECT_EQ(withGen.GetAddressGen(), &gen);
    // Loading with a generator links both ways: the table knows the generator, and the generator
    // knows the table.
    EXPECT_EQ(gen.GetSymbolTable(), &withGen);
    for (CSymbolTable* t : {&plain, &withGen}) {
        ASSERT_TRUE(t->WriteFile(dir("again.sym.xml"), stylesheet));
        EXPECT_EQ(dir.Read("again.sym.xml"), written);
    }
    // These values are compared with the table that was built, not with the one that was loaded,
    // so a loss on the way through the file would show.
    EXPECT_EQ(plain.GetRetainDataSignature(), built.table.GetRetainDataSignature());
    EXPECT_EQ(plain.GetDBlkRecs().size(), built.addressGen.GetDataBlocks().size());
}

// The file is written without a tree, as the XML library writes one: read back by the library and written again
// by it with the same indentation, the text stays the same, with escapes, control characters, text cut at a NUL,
// wide characters, an empty table's elements and "?>" in the stylesheet text among it.
TEST(SymbolTable, FileIsWrittenAsTheXmlLibraryWritesItsTree)
{
    // Parses a text and saves it again with an indentation of two blanks. The declaration and the
    // processing instruction are kept only because their flags are given. Line end and attribute
    // blank conversion are left out, so the parser does not alter attribute values before they are
    // compared.
    const auto asTheLibraryWrites = [](const std::string& text) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_buffer(text.data(), text.size(),
                                    pugi::parse_escapes | pugi::parse_pi | pugi::parse_declaration,
                                    pugi::encoding_utf8));
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
        return out.str();
    };
    CSymbolTable empty;
    const std::string none = empty.WriteString(L"a?>b?");
    EXPECT_NE(none.find("<areas />"), std::string::npos);
    EXPECT_NE(none.find("href=\"a? >b?" "?>"), std::string::npos);
    EXPECT_EQ(none, asTheLibraryWrites(none));

    symtest::BuiltModule built;
    CSymbolTable& t = built.table;
    // The text mixes markup characters, both kinds of quotes and non-ASCII letters, and the ids
    // take in both ends of the 32-bit range.
    t.SetApplicationInfo(L"app <&> \"x\" 'y'\u00e9\u4e2d", 0x80E028D5u, 0xFFFFFFFFu, 0, 1);
    t.SetResource(L"res\tone\r\ntwo\x01");
    // This symbol only has to be written, not loaded: a negative type code, a dimension of -1 and
    // bit 31 test the number output, and the path has a NUL in its middle.
    CSymbol odd;
    odd.path = std::wstring(L"cut") + L'\0' + L"off";
    odd.scope = L"S&<>";
    odd.type = L"\U0001F600";
    odd.typeCode = -3;
    odd.dims = {2, -1, 7};
    odd.address = 0xFFFFFFFFu;
    odd.size = 0;
    odd.bit = 31;
    odd.frame = true;
    odd.retain = true;
    odd.location = L"%MD1.2";
    odd.reloc = CRelocationRecord(L'D', 0x10, 4);
    t.AddTail(odd);
    const std::string text = t.WriteString(L"/opt/x.xsl\" ");
    // The path ends at its NUL. In an attribute "&" and "<" are escaped while ">" stays as it is,
    // and control characters become decimal references of at least two digits, such as &#09; for a
    // tab.
    EXPECT_NE(text.find("path=\"cut\" scope=\"S&amp;&lt;>\""), std::string::npos);
    EXPECT_NE(text.find("resource=\"res&#09;one&#13;&#10;two&#01;\""), std::string::npos);
    EXPECT_EQ(text, asTheLibraryWrites(text));
}

// The cross reference is written without a tree too: the known symbols, then those without a place (in the order
// they were met, however they alternate), each as the XML library writes its tree.
TEST(CrossReference, FileIsWrittenAsTheXmlLibraryWritesItsTree)
{
    symtest::BuiltModule built;
    CCrossReference& x = built.crossReference;
    CPlcVar* own = nullptr;
    // The list holds general objects, so the loop goes on until the cast succeeds. Without a match
    // own ends as null, which the next check catches.
    for (CPlcObject* v : built.main->GetVariableList(false))
        if ((own = dynamic_cast<CPlcVar*>(v)) != nullptr)
            break;
    ASSERT_NE(own, nullptr);
    // A variable of one program met in another has no place; a global goes with the known ones.
    x.AddReference(*own, built.second, L"RD", L"PRG::B#1");
    // This variable belongs to no POU and is recorded without one, which puts it among the known
    // symbols. It comes between the two references to own, so the known and the unknown ones
    // alternate.
    CPlcVar global(L"odd<&\"\t\u00e9", L"INT");
    x.AddReference(global, nullptr, L"WR", std::wstring(L"POS") + L'\0' + L"cut");
    x.AddReference(*own, built.second, L"WR", L"PRG::B#2");
    const std::string text = x.SaveString(L"prj \"a\" & <b>", 0xC0DE0001u);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test of the prefix. The id is written as eight upper-case hex digits.
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<crossReference project=\"prj &quot;a&quot; &amp; &lt;b>\" "
                         "sourceID=\"C0DE0001\"",
                         0),
              0u)
        << text.substr(0, 200);
    const std::size_t known = text.find("name=\"odd&lt;&amp;&quot;&#09;\xC3\xA9\"");
    const std::size_t unknown = text.find("<unknownObjs>");
    ASSERT_NE(known, std::string::npos);
    ASSERT_NE(unknown, std::string::npos);
    EXPECT_LT(known, unknown);
    EXPECT_NE(text.find("pos=\"POS\" />"), std::string::npos);
    // The references without a place keep the order in which they were added, although a known one
    // came between them.
    EXPECT_LT(text.find("pos=\"PRG::B#1\""), text.find("pos=\"PRG::B#2\""));
    // The flag for processing instructions is not given here. If the text had one, the parser
    // would drop it and the comparison at the end would fail.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(text.data(), text.size(), pugi::parse_escapes | pugi::parse_declaration,
                                pugi::encoding_utf8));
    std::ostringstream again;
    doc.save(again, "  ", pugi::format_indent, pugi::encoding_utf8);
    EXPECT_EQ(text, again.str());
}

// Handle blocks carry a negative element size; the file keeps it and reads it back.
TEST(SymbolTable, NegativeElementSizeOfAHandleBlockReadsBack)
{
    symtest::BuiltModule built;
    std::string text = built.table.WriteString(L"s");
    const std::size_t at = text.find("elemSize=\"");
    ASSERT_NE(at, std::string::npos);
    // Replaces the value of the first elemSize attribute, from behind its opening quote up to the
    // closing one, whatever its length was.
    const std::size_t from = at + std::string("elemSize=\"").size();
    text.replace(from, text.find('"', from) - from, "-4");
    CSymbolTable t;
    const bool loaded = t.LoadString(text);
    // The error text is fetched before the check so that a refused load prints its reason.
    const std::wstring error = t.GetLastErrorText();
    ASSERT_TRUE(loaded) << std::string(error.begin(), error.end());
    ASSERT_FALSE(t.GetDBlkRecs().empty());
    // The edited attribute is the first in the file, so it belongs to the first data block.
    EXPECT_EQ(t.GetDBlkRecs().front().GetRecord().elemSize, -4);
    EXPECT_EQ(t.WriteString(L"s"), text);
}

TEST(SymbolTable, Queries)
{
    symtest::BuiltModule built;
    const CSymbolTable& t = built.table;
    // Asks for a name that must be there exactly once. A failed EXPECT does not end the test, so
    // the result may be null or the first of several; where it is kept for later use it is checked
    // first.
    auto one = [&](const std::wstring& name, const std::wstring& scope = L"") -> const CSymbol* {
        const auto found = t.FindSymbol(name, scope);
        EXPECT_EQ(found.size(), 1u) << std::string(name.begin(), name.end());
        return found.empty() ? nullptr : found.front();
    };
    // A global, then a block member through an instance path, with its address inside the instance.
    const CSymbol* counter = one(L"COUNTER");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->address, built.Var(L"counter")->GetAddr().GetAbsoluteAddress());
    EXPECT_EQ(counter->reloc.GetArea(), L'D');
    const CSymbol* t2 = one(L"MAIN.T2");
    const CSymbol* count = one(L"MAIN.T2.COUNT");
    ASSERT_NE(t2, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(t2->kind, CSymbol::Instance);
    // A member lies at the address of its instance plus its offset inside the block, and the
    // relocation offset must grow by the same distance.
    EXPECT_EQ(count->address, t2->address + std::uint32_t(built.toggle->FindVariable(L"count")->GetAddr().GetOffset()));
    EXPECT_EQ(count->reloc.GetOffset() - t2->reloc.GetOffset(), count->address - t2->address);
    // The pointers are compared: the short name within the scope MAIN must lead to the very same
    // entry as the full path.
    EXPECT_EQ(one(L"T2.COUNT", L"MAIN"), count);
    // A located name in the patch program's scope; the data block variable by its location too.
    const CSymbol* cell = one(L"%MD9990.27", L"PATCH");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->path, L"PATCH.cell");
    // The number before the dot in the location, 9990, comes back as the block number of a
    // relocation in area K.
    EXPECT_EQ(cell->reloc.GetArea(), L'K');
    EXPECT_EQ(cell->reloc.GetBlock(), 9990);
    // A name declared in two POUs: both without scope, one with.
    EXPECT_EQ(t.FindSymbol(L"N").size(), 2u);
    EXPECT_EQ(one(L"N", L"SECOND")->path, L"SECOND.n");
    EXPECT_TRUE(t.FindSymbol(L"NOWHERE").empty());
    // The debug id word, once, in the data area.
    const CSymbol* id = one(L"$$DEBUGID$$");
    ASSERT_NE(id, nullptr);
    EXPECT_GE(id->address, 0x20000000u);
    EXPECT_EQ(id->size, 4u);
    // POUs and pseudo-symbols.
    ASSERT_NE(t.FindPOU(L"MAIN"), nullptr);
    EXPECT_EQ(t.FindPOU(L"MAIN")->address, 0x1000u);
    // The second argument limits the search to one kind of POU. TOGGLE is a function block, so
    // kind 1 finds nothing and kind 2 finds it.
    EXPECT_EQ(t.FindPOU(L"TOGGLE", 1), nullptr);
    EXPECT_NE(t.FindPOU(L"TOGGLE", 2), nullptr);
    EXPECT_EQ(one(L"$$CODESTART$$")->typeCode, 10);
    // The answer has the spelling of the declaration, whatever the letter case of the question.
    EXPECT_EQ(t.GetInstanceNameToView(L"MAIN.T2.COUNT"), L"MAIN.t2.count");
    EXPECT_TRUE(t.ContainsRelocatableSymbols());
}

// The index comes with the first query: threads asking at once all find what is there, a symbol added after a
// query is found by the next, and a change of letter case re-keys what was indexed.
TEST(SymbolTable, IndexBuiltByTheFirstQueries)
{
    CSymbolTable t;
    // The table is filled without any query in between, so the threads below are the first to ask.
    for (int i = 0; i < 2000; ++i) {
        CSymbol s;
        s.path = L"Page" + std::to_wstring(i) + L".Value";
        s.type = L"INT";
        t.AddTail(s);
    }
    std::vector<std::thread> readers;
    std::atomic<int> found{0};
    // Reader r takes r, r + 4, r + 8 and so on, 500 names each and none twice, so four readers
    // find 2000 in total. The number r is captured by value because the loop goes on changing it
    // while the thread runs.
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            for (int i = r; i < 2000; i += 4)
                found += int(t.FindSymbol(L"PAGE" + std::to_wstring(i) + L".VALUE").size());
        });
    // The threads use t and found by reference, so they have to end before the count is read and
    // before the table is changed below.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(found.load(), 2000);
    CSymbol late;
    late.path = L"Late";
    late.type = L"BOOL";
    t.AddTail(late);
    // The index already exists here, so the new symbol has to get into it, and the older ones must
    // still be found.
    EXPECT_EQ(t.FindSymbol(L"LATE").size(), 1u);
    EXPECT_EQ(t.FindSymbol(L"PAGE7.VALUE").size(), 1u);
    // Once letter case matters, the upper-case key may no longer find the symbol that was added as
    // "Late", and the exact spelling must.
    t.SetCaseSensitive(true);
    EXPECT_TRUE(t.FindSymbol(L"LATE").empty());
    EXPECT_EQ(t.FindSymbol(L"Late").size(), 1u);
    // Clearing has to drop the index too, or the query would answer with symbols that are gone.
    t.Clear();
    EXPECT_TRUE(t.FindSymbol(L"Late").empty());
}

TEST(SymbolTable, ApplicationIdsAndRetainedSignature)
{
    symtest::BuiltModule built;
    const CSymbolTable& t = built.table;
    // The three ids must all match. The calls below change one at a time, so a comparison that
    // left one out would be noticed.
    EXPECT_TRUE(t.TestApplicationInfo(0xC0DE0001, 0xDEB60002, 0xF0110003));
    EXPECT_FALSE(t.TestApplicationInfo(0xC0DE0002, 0xDEB60002, 0xF0110003));
    EXPECT_FALSE(t.TestApplicationInfo(0xC0DE0001, 0xDEB60003, 0xF0110003));
    EXPECT_FALSE(t.TestApplicationInfo(0xC0DE0001, 0xDEB60002, 0xF0110004));

    // The signature covers the type and order of retained variables only. A row builds the module
    // again with one change and says whether the signature has to differ from this one.
    const std::uint32_t base = t.GetRetainDataSignature();
    struct Case {
        const char* what;
        void (*change)(symtest::ModuleShape&);
        bool changes;
    } cases[] = {
        {"retained type", [](symtest::ModuleShape& s) { s.keptType = L"DINT"; }, true},
        {"retained order", [](symtest::ModuleShape& s) { s.retainSwapped = true; }, true},
        {"plain type", [](symtest::ModuleShape& s) { s.counterType = L"INT"; }, false},
        {"plain variable added", [](symtest::ModuleShape& s) { s.extraPlain = true; }, false},
    };
    for (const Case& c : cases) {
        symtest::ModuleShape shape;
        // The shape is changed before the module is built from it, so the signature comes from a
        // full build and not from an edited table.
        c.change(shape);
        symtest::BuiltModule other(shape);
        EXPECT_EQ(other.table.GetRetainDataSignature() != base, c.changes) << c.what;
    }
    // The member rows of element 0 of a retained array of structures leave the signature as the array's own
    // row makes it (tables written before listed no such rows).
    auto retained = [](const std::wstring& path, std::uint32_t address, std::vector<int> dims) {
        CSymbol symbol;
        symbol.path = path;
        symbol.type = L"INT";
        symbol.typeCode = 5;
        symbol.address = address;
        symbol.size = 2;
        symbol.dims = std::move(dims);
        symbol.retain = true;
        return symbol;
    };
    // Both tables have the array at 0x100, and one also lists the member x of element 0, which has
    // the same address because it starts the array.
    CSymbolTable arrayOnly, withMembers;
    arrayOnly.AddTail(retained(L"pts", 0x100, {4}));
    withMembers.AddTail(retained(L"pts", 0x100, {4}));
    withMembers.AddTail(retained(L"pts.x", 0x100, {}));
    EXPECT_EQ(withMembers.GetRetainDataSignature(), arrayOnly.GetRetainDataSignature());
    // The next variable follows at 0x108, behind four elements of two bytes. It shows that the
    // member row does not disturb the part of the signature that comes after it.
    arrayOnly.AddTail(retained(L"kept3", 0x108, {}));
    withMembers.AddTail(retained(L"kept3", 0x108, {}));
    EXPECT_EQ(withMembers.GetRetainDataSignature(), arrayOnly.GetRetainDataSignature());
    CSymbolTable copy;
    ASSERT_TRUE(copy.LoadString(t.WriteString(L"x")));
    // The copy still has the ids that were accepted above, but an invalidated table refuses them.
    copy.Invalidate();
    EXPECT_FALSE(copy.TestApplicationInfo(0xC0DE0001, 0xDEB60002, 0xF0110003));
}

TEST(SymbolTable, DamagedFilesAreRefusedWithAPosition)
{
    symtest::BuiltModule built;
    const std::string good = built.table.WriteString(L"s");
    // Returns the good text with the first occurrence of from replaced. A pattern that is not
    // found fails the check, since the undamaged text would then be tested by mistake.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Changes only the count attribute of an element and leaves its rows alone, so the count no
    // longer agrees with them.
    auto counted = [&](const std::string& element, const std::string& count) {
        const std::size_t at = good.find("<" + element + " count=\"");
        const std::size_t from = good.find('"', at) + 1;
        return good.substr(0, from) + count + good.substr(good.find('"', from));
    };
    // The rows give the damage, the error number and a piece of the message. The two symbol counts
    // lie on either side of the limit: 3999999 is let through and then does not match the rows,
    // while 4000001 is refused as too large. "-4000" is put before the digits already there, so a
    // size of 4 becomes -40004, below the smallest short of -32768. "1,1,1," before an existing
    // dimension makes at least four.
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* where;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), SYMTAB_ERR_SYNTAX, "line "},
        {"attribute twice", replaced("<var path=\"counter\"", "<var path=\"counter\" path=\"x\""), SYMTAB_ERR_CONTENT,
         "given twice"},
        {"millions of symbols", counted("symbols", "3999999"), SYMTAB_ERR_CONTENT, "count does not match"},
        {"count beyond the limit", counted("symbols", "4000001"), SYMTAB_ERR_LIMIT, "limit"},
        {"data blocks beyond the limit", counted("dataBlocks", "99999"), SYMTAB_ERR_LIMIT, "limit"},
        {"bad number", replaced("typeCode=\"", "typeCode=\"-"), SYMTAB_ERR_CONTENT, "not a number"},
        {"element size only a sign", replaced("elemSize=\"", "elemSize=\"-x"), SYMTAB_ERR_CONTENT, "not a number"},
        {"element size below a short", replaced("elemSize=\"", "elemSize=\"-4000"), SYMTAB_ERR_CONTENT, "out of range"},
        {"bad relocation", replaced("reloc=\"D:", "reloc=\"D:g"), SYMTAB_ERR_CONTENT, "relocation"},
        {"four dimensions", replaced("dims=\"", "dims=\"1,1,1,"), SYMTAB_ERR_CONTENT, "dimensions"},
        {"area letter not a letter", replaced("letter=\"D\"", "letter=\"\xB6\""), SYMTAB_ERR_CONTENT, "area letter"},
        {"unknown element", replaced("<var ", "<varx "), SYMTAB_ERR_CONTENT, "unknown element"},
        {"other document", "<root/>", SYMTAB_ERR_CONTENT, "not a symbol table"},
        {"empty", "", SYMTAB_ERR_SYNTAX, ""},
    };
    for (const Case& c : cases) {
        CSymbolTable t;
        EXPECT_FALSE(t.LoadString(c.text)) << c.what;
        // A refused file must leave nothing half loaded: the table is invalid and empty and holds
        // exactly one error, even when good rows came before the damage.
        EXPECT_FALSE(t.IsValid()) << c.what;
        EXPECT_EQ(t.GetCount(), 0u) << c.what;
        EXPECT_EQ(t.GetErrors().NumErrors(), 1) << c.what;
        ASSERT_NE(t.GetErrors().FindIndex(0), nullptr);
        EXPECT_EQ(t.GetErrors().FindIndex(0)->number, c.code) << c.what;
        const std::wstring error = t.GetLastErrorText();
        EXPECT_NE(std::string(error.begin(), error.end()).find(c.where), std::string::npos)
            << c.what << ": " << std::string(error.begin(), error.end());
        // The very short texts, the empty one and the one with only a root element, are not
        // required to name a line.
        if (c.text.size() > 100) {
            EXPECT_NE(error.find(L"line "), std::wstring::npos) << c.what;
        }
        // The printed message has a text of its own.
        const std::wstring printed = t.GetErrors().FindIndex(0)->message;
        EXPECT_NE(printed.find(L"=> Symbol file "), std::wstring::npos) << c.what << ": " << Path(printed);
    }
    CSymbolTable missing;
    // A file that cannot be opened is reported in the same way, with one error in the table's own
    // list.
    EXPECT_FALSE(missing.LoadFile(L"/nonexistent/app.sym.xml"));
    EXPECT_EQ(missing.GetErrors().NumErrors(), 1);
    ASSERT_NE(missing.GetErrors().FindIndex(0), nullptr);
    EXPECT_NE(missing.GetErrors().FindIndex(0)->message.find(L"=> Symbol file cannot be read"), std::wstring::npos)
        << Path(missing.GetErrors().FindIndex(0)->message);
}

TEST(CrossReference, FileAnswersTheViewsQueries)
{
    symtest::BuiltModule built;
    TempFolder dir;
    ASSERT_TRUE(built.crossReference.Save(dir("app.crf"), L"app", 0xC0DE0001));
    const std::string file = Path(dir("app.crf"));
    ASSERT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
    // Runs an XPath query on the saved file. The query stands in double quotes for the shell, so
    // its strings use single quotes and it must not contain a dollar sign. Error output is
    // discarded and trailing line ends are removed, so a query without a match gives an empty
    // text.
    auto xpath = [&](const std::string& query) {
        std::string out = Capture("xmllint --xpath \"" + query + "\" '" + file + "' 2>/dev/null");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    EXPECT_EQ(xpath("string(/*/@sourceID)"), "C0DE0001");
    EXPECT_EQ(xpath("string(/*/@optionsMask)"), "0000000F");

    // Every name: the globals, the POU variables, the members.
    const std::string names = xpath("//*[@name]/@name");
    for (const char* name : {"counter", "n", "t1", "count", "cell"})
        EXPECT_NE(names.find("name=\"" + std::string(name) + "\""), std::string::npos) << name;

    // Contexts of a name: a global has the global context, "n" lies in two POUs.
    auto contexts = [&](const std::string& name) {
        // The name must follow a colon or a dot in the sid, which separates the entry of the name
        // itself from others that only mention it.
        return xpath("//*[@name='" + name + "' and (contains(@sid,':" + name + "') or contains(@sid,'." + name +
                     "'))]/@sid");
    };
    EXPECT_EQ(contexts("counter"), " sid=\"VAR::counter\"");
    // The expected text follows xmllint's output of attributes: a blank before each one and a line
    // end between them.
    EXPECT_EQ(contexts("n"), " sid=\"VAR::MAIN.n\"\n sid=\"VAR::SECOND.n\"");

    // References of a name in a context: rows, nets and members.
    // One line per reference: op and pos.
    auto refs = [&](const std::string& name, const std::string& sidPart) {
        std::string out = xpath("//*[@name='" + name + "' and contains(@sid,'" + sidPart + "')]/ref/@*");
        // xmllint prints op and pos on lines of their own. Removing the line end before pos joins
        // the pair, so one search can check that both belong to the same reference. Each round
        // removes one match, so the loop ends.
        for (std::size_t at; (at = out.find("\n pos=")) != std::string::npos;)
            out.replace(at, 1, "");
        return out;
    };
    // The expected line is taken from the first instruction of MAIN. With no instruction it is -1,
    // and the search below then fails.
    const int line = built.main->GetInstrList().GetCount() > 0
                         ? static_cast<CPlcInstr*>(built.main->GetInstrList()[0])->GetSourceRef().GetEffectiveLine()
                         : -1;
    const std::string global = refs("counter", ":counter");
    // A declaration is listed as a reference too, with the operation DECL. A global gets a pseudo
    // POU as its place, and a member such as count gets its block.
    EXPECT_NE(global.find("op=\"DECL\" pos=\"VAR::$$CrossReferenceGlobal.counter\""), std::string::npos) << global;
    EXPECT_NE(global.find("op=\"RD\" pos=\"PRG::MAIN#" + std::to_string(line) + "\""), std::string::npos) << global;
    EXPECT_NE(global.find("op=\"WR\" pos=\"PRG::MAIN#"), std::string::npos) << global;
    EXPECT_NE(global.find("op=\"RD\" pos=\"PRG::SECOND^12$FB:T1\""), std::string::npos) << global;
    const std::string member = refs("count", "TOGGLE.count");
    EXPECT_NE(member.find("op=\"DECL\" pos=\"FB::TOGGLE.count\""), std::string::npos) << member;
    EXPECT_NE(member.find("op=\"WR\" pos=\"FB::TOGGLE#7\""), std::string::npos) << member;
    // "ST t2.in" (line 4 of MAIN) writes the instance; "LD t1.q" (line 3) reads the other one.
    const std::string written = refs("t2", "MAIN.t2");
    EXPECT_NE(written.find("op=\"WR\" pos=\"PRG::MAIN#4\""), std::string::npos) << written;
    // Storing to an input of an instance counts as a write of the instance and must not be listed
    // as a read of it as well.
    EXPECT_EQ(written.find("op=\"RD\" pos=\"PRG::MAIN#4\""), std::string::npos) << written;
    const std::string read = refs("t1", "MAIN.t1");
    EXPECT_NE(read.find("op=\"RD\" pos=\"PRG::MAIN#3\""), std::string::npos) << read;
}

// A table that reads its own file back keeps what it holds when the file would give it back unchanged; either way it
// ends as the table loaded from that file: the same symbols, data blocks, areas, ids, answers to queries, the
// generator it refers to. Rows: the built application, texts and values the file changes (cut at a NUL, a
// surrogate, a name beyond the loader's length, a negative type code, a bit beyond 7, a fourth dimension, a block
// number the relocation text cannot hold), the letter case changed while the table was filled, and a symbol added
// after the file was written (which the file does not hold).
TEST(SymbolTable, ReadingItsOwnFileBackEndsAsTheTableLoadedFromIt)
{
    // Makes a step that appends one ordinary symbol after change has altered it. The values set
    // here survive the file, so the alteration alone decides whether the table can be kept. The
    // inner lambda outlives this call and therefore holds change by value.
    const auto odd = [](auto change) {
        return [change](CSymbolTable& t) {
            CSymbol s;
            s.path = L"ODD";
            s.type = L"INT";
            s.size = 2;
            s.address = 0x20000100;
            change(s);
            t.AddTail(s);
        };
    };
    struct Row {
        const char* why;
        bool kept; // the table stays as it is: its file is not read (it is removed first)
        // The first step runs before the table is written, so the file contains its effect. The
        // second runs after that and changes only the table in memory.
        std::function<void(CSymbolTable&)> before, after;
    };
    const auto none = [](CSymbolTable&) {};
    const Row rows[] = {
        {"the built application", true, none, none},
        {"plain extra symbols with dimensions, bits and relocation", true,
         odd([](CSymbol& s) {
             // These values are still within what the file gives back: three dimensions, bit 7 and
             // a two-digit block number. Rows further down go past each of these.
             s.dims = {2, 3, 4};
             s.bit = 7;
             s.retain = true;
             s.reloc = CRelocationRecord(L'K', 0x10, 2, 12);
             s.location = L"%MX1.7";
         }),
         none},
        {"a NUL in a path", false, odd([](CSymbol& s) { s.path = std::wstring(L"A") + L'\0' + L"B"; }), none},
        {"a surrogate in a type", false, odd([](CSymbol& s) { s.type = std::wstring(1, wchar_t(0xD800)); }), none},
        {"non-ASCII and escaped text", true, odd([](CSymbol& s) { s.scope = L"S\u00e9\u4e2d&<>\"\t\r\n\x01"; }), none},
        {"a name beyond the loader's length", false, odd([](CSymbol& s) { s.path = std::wstring(2000, L'N'); }), none},
        {"a negative type code", false, odd([](CSymbol& s) { s.typeCode = -3; }), none},
        {"a bit beyond 7", false, odd([](CSymbol& s) { s.bit = 9; }), none},
        {"a fourth dimension", false, odd([](CSymbol& s) { s.dims = {1, 2, 3, 4}; }), none},
        {"a block number the relocation text cannot hold", false,
         odd([](CSymbol& s) { s.reloc = CRelocationRecord(L'K', 4, 2, 1234567890); }), none},
        {"the letter case changed while filling", false,
         [](CSymbolTable& t) {
             // The symbols of the application were added before the switch and this one after it,
             // so the table was filled under two rules for letter case.
             t.SetCaseSensitive(true);
             CSymbol s;
             s.path = L"MiXed";
             s.type = L"BOOL";
             t.AddTail(s);
         },
         none},
        {"a symbol added after the file was written", false, none,
         [](CSymbolTable& t) {
             CSymbol s;
             s.path = L"LATE";
             s.type = L"INT";
             t.AddTail(s);
         }},
    };
    // Compares two tables through their getters, their answers to queries and finally the text
    // they write.
    const auto same = [](const CSymbolTable& a, const CSymbolTable& b) {
        EXPECT_EQ(a.IsValid(), b.IsValid());
        EXPECT_EQ(a.GetStylesheet(), b.GetStylesheet());
        EXPECT_EQ(a.GetApplicationName(), b.GetApplicationName());
        EXPECT_EQ(a.GetResource(), b.GetResource());
        EXPECT_EQ(a.IsCaseSensitive(), b.IsCaseSensitive());
        // The first table is asked to accept the ids of the second. An invalid table accepts none,
        // so the check is waived when the load has failed.
        EXPECT_TRUE(a.TestApplicationInfo(b.GetCodeID(), b.GetDebugMemoID(), b.GetMemoID()) || !b.IsValid());
        for (wchar_t area : std::wstring(L"CDBRX"))
            EXPECT_EQ(a.GetAreaBase(area), b.GetAreaBase(area));
        ASSERT_EQ(a.GetDBlkRecs().size(), b.GetDBlkRecs().size());
        for (std::size_t i = 0; i < a.GetDBlkRecs().size(); ++i) {
            const CDataBlock &x = a.GetDBlkRecs()[i], &y = b.GetDBlkRecs()[i];
            // The records are compared as raw memory, so reserved or padding bytes have to agree
            // too, not only the named fields.
            EXPECT_EQ(std::memcmp(&x.GetRecord(), &y.GetRecord(), sizeof(_DATABLOCKREC_EXT)), 0);
            EXPECT_EQ(x.IsFromImage(), y.IsFromImage());
            EXPECT_EQ(x.IsApplicationDataBlock(), y.IsApplicationDataBlock());
        }
        ASSERT_EQ(a.GetCount(), b.GetCount());
        for (std::size_t i = 0; i < a.GetCount(); ++i) {
            const CSymbol &x = a.GetSymbols()[i], &y = b.GetSymbols()[i];
            EXPECT_TRUE(x.kind == y.kind && x.path == y.path && x.scope == y.scope && x.type == y.type &&
                        x.typeCode == y.typeCode && x.dims == y.dims && x.address == y.address && x.size == y.size &&
                        x.bit == y.bit && x.frame == y.frame && x.retain == y.retain && x.location == y.location &&
                        x.reloc == y.reloc)
                << symtest::Narrow(x.path);
            // Turns the symbols found into their places in the table. The pointers of two tables
            // can never be equal, but the places and their order must be.
            const auto at = [](const CSymbolTable& t, const std::vector<const CSymbol*>& found) {
                std::vector<std::ptrdiff_t> places;
                for (const CSymbol* f : found)
                    places.push_back(f - t.GetSymbols().data());
                return places;
            };
            // The keys are the full path, the name alone, the location, which may be empty, and
            // the path with a letter added, which tests a name that is normally not there.
            for (const std::wstring& key : {x.path, x.Name(), x.location, x.path + L"x"})
                EXPECT_EQ(at(a, a.FindSymbol(key, x.scope, false)), at(b, b.FindSymbol(key, x.scope, false)));
        }
        EXPECT_EQ(a.GetRetainDataSignature(), b.GetRetainDataSignature());
        EXPECT_EQ(a.WriteString(L"s"), b.WriteString(L"s"));
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder dir;
        // The application is built twice and both copies go through the same steps, so they can
        // differ only in how they read their file back.
        symtest::BuiltModule own, loaded;
        for (symtest::BuiltModule* built : {&own, &loaded}) {
            row.before(built->table);
            ASSERT_TRUE(built->table.WriteFile(dir(built == &own ? "own.sym.xml" : "loaded.sym.xml"), L"x.xsl\" "));
            row.after(built->table);
        }
        tiny::CTinyAddressGen ownGen, loadedGen;
        // Where the table should be kept, its file is deleted first. LoadWrittenFile can then
        // succeed only if it does not read the file.
        if (row.kept)
            std::filesystem::remove(dir.path() / "own.sym.xml");
        const bool read = own.table.LoadWrittenFile(dir("own.sym.xml"), &ownGen);
        // Some rows write a file that the loader may refuse. The call on the table's own file must
        // then fail too and leave as many errors.
        EXPECT_EQ(read, loaded.table.LoadFile(dir("loaded.sym.xml"), &loadedGen));
        EXPECT_EQ(own.table.GetErrors().NumErrors(), loaded.table.GetErrors().NumErrors());
        // The link between table and generator is checked only after a successful load; the
        // contents are compared in either case.
        if (read) {
            EXPECT_EQ(own.table.GetAddressGen(), &ownGen);
            EXPECT_EQ(ownGen.GetSymbolTable(), &own.table);
        }
        same(own.table, loaded.table);
    }
}

} // namespace

namespace {

// A chain of pages as the HMI generator writes them: each page's block names the next page's instance, a global,
// as an external.
std::size_t ChainSymbols(int pages, CSymbolTable& table)
{
    CPlcModule module(L"pages");
    for (int i = 0; i < pages; ++i) {
        const std::wstring n = std::to_wstring(i);
        auto* page = new CPlcFunctionBlock(L"P" + n);
        page->AddVariable(new CPlcVar(L"shown", L"BOOL"), PLCVARLIST_LOCAL);
        page->AddVariable(new CPlcVar(L"value", L"INT"), PLCVARLIST_OUTPUT);
        // The last page has no successor. On the others the external names a block and a global
        // that join the module only in the next round, so at this point the link is nothing but
        // text.
        if (i + 1 < pages)
            page->AddVariable(new CPlcVar(L"fbP" + std::to_wstring(i + 1), L"P" + std::to_wstring(i + 1)),
                              PLCVARLIST_EXTERNAL);
        module.AddObject(page);
        module.GetGlobalVars().AddVar(new CPlcVar(L"fbP" + n, L"P" + n));
    }
    auto* main = new CPlcProgram(L"MAIN");
    main->AddVariable(new CPlcVar(L"fbP0", L"P0"), PLCVARLIST_EXTERNAL);
    main->AddVariable(new CPlcVar(L"n", L"INT"), PLCVARLIST_LOCAL);
    module.AddObject(main);
    CPlcErrors errors;
    CImgFile image = symtest::SymbolImage();
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    // The table is attached before the code is generated, because the generator's walk is what
    // fills it.
    addressGen.SetSymbolTable(&table);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    EXPECT_TRUE(generator.GenerateCode(CCompilerOptions())) << symtest::ErrorText(errors);
    return table.GetCount();
}

} // namespace

TEST(SymbolTable, AnExternalIsListedOnceWhereItIsDeclared)
{
    CSymbolTable table;
    // Twenty pages give 83 symbols: four per page, two for the program and one for the debug id.
    const std::size_t twenty = ChainSymbols(20, table);
    // Each page: its instance with two members, and its block; the program, its own variable; the debug id.
    EXPECT_EQ(twenty, 20u * 4 + 2 + 1);
    // A path has one dot at most, an instance and its member. If externals were followed, fbP0
    // would lead through the whole chain and the later pages would be listed again under every
    // earlier one.
    for (const CSymbol& s : table.GetSymbols())
        EXPECT_LE(std::count(s.path.begin(), s.path.end(), L'.'), 1) << symtest::Narrow(s.path);
    ASSERT_EQ(table.FindSymbol(L"FBP3.VALUE").size(), 1u);
    // The external must not appear as a member, neither below a page nor below the program.
    EXPECT_TRUE(table.FindSymbol(L"FBP2.FBP3").empty());
    EXPECT_TRUE(table.FindSymbol(L"MAIN.FBP0").empty());
    // The program's external still reaches the global by its name in the program's scope.
    const auto viaScope = table.FindSymbol(L"FBP0", L"MAIN");
    ASSERT_EQ(viaScope.size(), 1u);
    EXPECT_EQ(viaScope.front()->path, L"fbP0");
    // Twice the pages, twice the symbols.
    CSymbolTable longer;
    // Forty pages give 163 symbols. Growth in step with the pages shows that no page is listed
    // again through its predecessors.
    EXPECT_EQ(ChainSymbols(40, longer), 40u * 4 + 2 + 1);
}
