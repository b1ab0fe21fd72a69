// The XML reader builds the POUs of a large section on several threads: the module, the task bindings and the
// messages must come out as a read on one thread gives them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/XmlHelpers.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "TestSupport.h"

namespace {

std::wstring Num(int i)
{
    return std::to_wstring(i);
}

// Variables of a POU; fault: the entry's one fault, in its variables, or none.
enum class VarFault { None, BadType, BadInit, Duplicate };

std::wstring Vars(int i, VarFault fault)
{
    std::wstring type = fault == VarFault::BadType ? L"ARRAY[1..] OF INT" : L"ARRAY[0..3] OF INT";
    std::wstring init = fault == VarFault::BadInit ? L"16#zz" : Num(i);
    std::wstring second = fault == VarFault::Duplicate ? L"a" : L"b";
    return L"      <vars>\n"
           L"        <var name=\"a\" type=\"INT\" section=\"input\"/>\n"
           L"        <var name=\"" + second + L"\" type=\"" + type + L"\" init=\"" + init + L"\" descr=\"no. " + Num(i) +
           L"\"/>\n"
           L"        <var name=\"longerName" + Num(i) + L"\" type=\"STRING[12]\" section=\"output\" retain=\"true\"/>\n"
           L"      </vars>\n";
}

// A picture of a block (a 1 x 1 BMP), as the writer gives it.
std::wstring Picture(const wchar_t* element, int i)
{
    return L"      <" + std::wstring(element) + L" name=\"p" + Num(i) +
           L".bmp\">Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAATCwAAEwsAAAAAAAAAAAAA/wAAAA==</" + element + L">\n";
}

// A "main" section of 1000 globals and 400 POUs (several runs of them for each thread), with faults spread over
// it: bad types and initial values, duplicate variables and methods, and names taken before, in another run.
std::wstring LargeSection()
{
    std::wstring xml = L"<main>\n  <tasks>\n    <task name=\"Fast\" id=\"1\" period=\"10\">\n";
    for (int i = 0; i < 160; i += 7)
        xml += L"      <program name=\"P" + Num(i) + L"\"/>\n";
    xml += L"    </task>\n  </tasks>\n  <globalVars>\n";
    // 1000 globals in groups of 200: a name taken in another group, a bad type, a bad value; an empty group.
    for (int g = 0; g < 1000; ++g) {
        if (g % 200 == 0)
            xml += (g ? L"    </group>\n" : L"") + std::wstring(L"    <group name=\"G") + Num(g / 200) + L"\">\n";
        const std::wstring name = g == 650 ? L"g5" : L"g" + Num(g);
        const std::wstring type = g == 260 ? L"ARRAY[0..] OF INT" : g % 2 ? L"INT" : L"DWORD";
        xml += L"      <var name=\"" + name + L"\" type=\"" + type + L"\" init=\"" + (g == 900 ? L"2#9" : Num(g)) + L"\"/>\n";
    }
    xml += L"    </group>\n    <group name=\"Empty\"/>\n  </globalVars>\n"
           L"  <constantVars>\n    <group name=\"Limits\">\n      <const name=\"limit\" type=\"INT\" init=\"7\"/>\n"
           L"    </group>\n  </constantVars>\n  <functions>\n";
    for (int i = 0; i < 120; ++i) {
        const VarFault fault = i == 17 ? VarFault::BadType : i == 40 ? VarFault::BadInit
                               : i == 77                   ? VarFault::Duplicate
                                                           : VarFault::None;
        xml += L"    <function name=\"F" + Num(i) + L"\" language=\"" + (i == 90 ? L"COBOL" : L"ST") +
               L"\" returnType=\"INT\">\n      <descr>function " + Num(i) + L"</descr>\n" + Vars(i, fault) +
               (i % 50 == 10 ? Picture(L"icon", i) : L"") +
               L"      <body>F" + Num(i) + L" := a + " + Num(i) + L";</body>\n    </function>\n";
    }
    xml += L"  </functions>\n  <functionBlocks>\n";
    for (int i = 0; i < 120; ++i) {
        const std::wstring name = i == 60 ? L"F3" : i == 100 ? L"B2" : L"B" + Num(i);
        xml += L"    <functionBlock name=\"" + name + L"\" language=\"IL\"" + (i % 3 == 0 ? L" extends=\"B0\"" : L"") +
               L">\n" + Vars(i, i == 45 ? VarFault::BadInit : VarFault::None) +
               L"      <body>\tLD\ta\n\tST\tb</body>\n" + (i % 40 == 20 ? Picture(L"image", i) + Picture(L"image", -i) : L"") +
               L"      <methods>\n";
        for (const wchar_t* method : {L"Run", i == 5 ? L"Run" : L"Stop"})
            xml += L"        <method name=\"" + std::wstring(method) +
                   L"\" language=\"ST\" visibility=\"1\">\n" + Vars(i, VarFault::None) +
                   L"          <body>b := a;</body>\n        </method>\n";
        xml += L"      </methods>\n    </functionBlock>\n";
    }
    xml += L"  </functionBlocks>\n  <programs>\n";
    for (int i = 0; i < 160; ++i) {
        const std::wstring name = i == 33 ? L"B7" : i == 150 ? L"P1" : L"P" + Num(i);
        // Programs have no pictures: the reader leaves theirs.
        xml += L"    <program name=\"" + name + L"\" language=\"ST\">\n" + (i == 30 ? Picture(L"icon", i) : L"") +
               Vars(i, i == 120 ? VarFault::BadType : i == 130 ? VarFault::Duplicate : VarFault::None) +
               L"      <body>IF a THEN\n\tb := " + Num(i) + L";\nEND_IF;</body>\n    </program>\n";
    }
    return xml + L"  </programs>\n</main>\n";
}

// What a read gives: the module written as XML, the lines and task of each POU (the writer keeps neither), the
// variables' lines, and every message with its number and line, in order.
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule::BlockIconMap icons;
    CPPlcModule::BlockImageMap images;
    bool ok = false;

    Read(const std::wstring& text, int threads, bool arenas = true)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        reader.SetBlockMaps(&icons, &images);
        reader.SetReadThreads(threads);
        reader.SetArenaRead(arenas);
        ok = reader.PreProcessModule(text, L"large");
    }

    std::wstring Picture()
    {
        pugi::xml_document doc;
        CPlcSource writer(true);
        std::wstring picture = XmlGetFormattedString(writer.XMLSaveModule(module, &resource, doc), true, true);
        auto lines = [&picture](const CPlcProgram& pou) {
            picture += pou.GetName() + L" " + Num(pou.GetHeaderLine()) + L" " + Num(pou.GetBodyLine()) + L" " +
                       pou.GetTaskName() + L":";
            for (PlcVarListKind kind : {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_LOCAL})
                for (const CPlcObject* var : pou.GetVarList(kind))
                    picture += L" " + Num(static_cast<const CPlcVar*>(var)->GetDeclLine());
            picture += L"\n";
        };
        for (const CPlcObject* var : module.GetGlobalVars())
            picture += var->GetName() + L" " + Num(static_cast<const CPlcVar*>(var)->GetDeclLine()) + L"\n";
        for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks(), &module.GetPrograms()})
            for (const CPlcObject* pou : *list) {
                lines(*static_cast<const CPlcProgram*>(pou));
                if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                    for (const CPlcObject* method : static_cast<const CPlcFunctionBlock*>(pou)->GetMethods())
                        lines(*static_cast<const CPlcProgram*>(method));
            }
        for (const auto& [sid, icon] : icons)
            picture += sid + L" " + icon->GetName() + L"\n";
        for (const auto& [sid, list] : images)
            for (const auto& image : list)
                picture += sid + L" " + image->GetName() + L"\n";
        errors.GoTop();
        while (PLCERRREC* rec = errors.GetNext())
            picture += Num(rec->number) + L" " + Num(rec->GetLine()) + L" " + rec->message + L"\n";
        return picture;
    }
};

} // namespace

TEST(XmlReadThreads, AnyThreadCountGivesTheOneThreadRead)
{
    CaseRuleGuard rule(true);
    const std::wstring text = LargeSection();
    Read serial(text, 1);
    EXPECT_FALSE(serial.ok);
    // Each fault once, in the order of the document; a taken name is reported where it is taken again.
    std::vector<std::pair<int, std::wstring>> faults;
    serial.errors.GoTop();
    while (PLCERRREC* rec = serial.errors.GetNext())
        faults.emplace_back(rec->number, rec->ref.GetSourceName());
    const std::vector<std::pair<int, std::wstring>> expected = {
        {plc::IECERR_ARRAY_DIM, L"g260"},          {plc::IECERR_DUPLICATE_VAR, L"large"},
        {16385, L"g900"},                          {plc::IECERR_ARRAY_DIM, L"F17/b"},      {16385, L"F40/b"},
        {plc::IECERR_DUPLICATE_VAR, L"large"},     {plc::IECERR_PRAGMA_VALUE, L"large"},
        {plc::IECERR_DUPLICATE_FUNCTION, L"large"}, {16385, L"B45/b"},
        {plc::IECERR_DUPLICATE_FB, L"large"},      {plc::IECERR_DUPLICATE_FB, L"large"},
        {plc::IECERR_DUPLICATE_PROGRAM, L"large"}, {plc::IECERR_ARRAY_DIM, L"P120/b"},
        {plc::IECERR_DUPLICATE_VAR, L"large"},     {plc::IECERR_DUPLICATE_PROGRAM, L"large"},
    };
    EXPECT_EQ(faults, expected) << ErrorsOf(serial.errors);
    EXPECT_EQ(serial.module.GetFunctions().GetCount(), 120u - 4u);
    EXPECT_EQ(serial.module.GetFunctionBlocks().GetCount(), 120u - 4u);
    EXPECT_EQ(serial.module.GetPrograms().GetCount(), 160u - 4u);
    EXPECT_EQ(serial.icons.size(), 3u);  // F10, F60, F110; not P30
    EXPECT_EQ(serial.images.size(), 3u); // B20; B60 and B100, not taken (their names are), keep theirs

    const std::wstring picture = serial.Picture();
    for (int threads : {2, 3, 8}) {
        Read parallel(text, threads);
        EXPECT_EQ(parallel.ok, serial.ok) << threads;
        EXPECT_EQ(parallel.Picture(), picture) << threads << " threads";
    }
}

// A project file's section carries the file's lines (SetFileLines); a section too small for threads of its own,
// or without POUs, reads the same with threads allowed.
TEST(XmlReadThreads, FileLinesAndSmallSections)
{
    CaseRuleGuard rule(true);
    const std::wstring text = LargeSection();
    auto read = [&text](int threads, const std::wstring& section) {
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        reader.SetReadThreads(threads);
        // The section's text begins on line 40 of the file; its programs start on line 2000.
        reader.SetFileLines({{0, 40}, {std::ptrdiff_t(section.find(L"<programs>")), 2000}});
        reader.PreProcessModule(section, L"file");
        std::wstring lines;
        for (const CPlcObject* pou : module.GetPrograms())
            lines += Num(pou->GetHeaderLine()) + L" ";
        return lines + L"\n" + ErrorsOf(errors);
    };
    const std::wstring serial = read(1, text);
    EXPECT_NE(serial.find(L"2001 "), std::wstring::npos) << serial.substr(0, 200);
    EXPECT_EQ(read(8, text), serial);

    const std::wstring small = L"<main><programs><program name=\"P\" language=\"ST\"/>"
                               L"<program name=\"P\" language=\"ST\"/></programs></main>";
    EXPECT_EQ(read(8, small), read(1, small));
    EXPECT_EQ(read(0, small), read(1, small));
    EXPECT_EQ(read(8, L"<main><tasks/></main>"), L"\n"); // no POU at all
}

// A section's lists are parsed in pieces in the text's bytes, in place; a doubt found late (here a processing
// instruction among the last programs, which a piece parsed alone could take otherwise) makes the text anew and
// parses it whole: the read is the one-thread read, for an ASCII text and for one the UTF-8 encoder makes.
TEST(XmlReadThreads, ADoubtAfterPiecesWereParsedReadsTheWholeTextAnew)
{
    CaseRuleGuard rule(true);
    std::wstring text = LargeSection();
    text.insert(text.rfind(L"    <program name="), L"    <?later instruction?>\n");
    std::wstring wide = text;
    wide.replace(wide.find(L"function 3<"), 8, L"fonction\u00e9");
    for (const std::wstring* variant : {&text, &wide}) {
        Read serial(*variant, 1);
        const std::wstring picture = serial.Picture();
        EXPECT_NE(picture.find(L"P159 "), std::wstring::npos); // the last program, after the instruction
        for (int threads : {2, 8})
            EXPECT_EQ(Read(*variant, threads).Picture(), picture) << threads << " threads";
    }
}

// A text of a million characters and more is narrowed to bytes in runs on several threads, its line breaks noted
// run by run: every line as a read on one thread counts them, also when a character beyond ASCII stands in the last
// run (the whole text then goes through the UTF-8 encoder) or in the first.
TEST(XmlReadThreads, ALargeTextNarrowedInRunsCountsTheSameLines)
{
    CaseRuleGuard rule(true);
    std::wstring padding = L"<!--\n";
    while (padding.size() < (std::size_t(1) << 20))
        padding += L"  a line of a long comment, one of many thousand ones\n";
    padding += L"-->\n";
    std::wstring text = LargeSection();
    text.insert(text.find(L"<tasks>"), padding);
    std::wstring lateWide = text, earlyWide = text;
    lateWide.replace(lateWide.rfind(L"IF a THEN"), 2, L"IF \u00e4 THEN");
    earlyWide.replace(earlyWide.find(L"a line of"), 1, L"\u00e4");
    for (const std::wstring* variant : {&text, &lateWide, &earlyWide}) {
        Read serial(*variant, 1);
        const std::wstring picture = serial.Picture();
        EXPECT_NE(picture.find(L"P159 "), std::wstring::npos);
        Read parallel(*variant, 8);
        EXPECT_EQ(parallel.ok, serial.ok);
        EXPECT_EQ(parallel.Picture(), picture) << variant - &text;
    }
}

namespace {
// A group element of the given section holding variables named by name(i) for i in [0, count).
template <class Name>
std::wstring Group(const std::wstring& attributes, int count, Name&& name)
{
    std::wstring xml = L"    <group" + attributes + L">\n";
    for (int i = 0; i < count; ++i)
        xml += L"      <var name=\"" + name(i) + L"\" type=\"INT\" init=\"" + Num(i) + L"\"/>\n";
    return xml + L"    </group>\n";
}

// A second section read into a module that holds a group, a global, a structure and a program already: groups
// taken up again (in another section too) and the default group under both spellings, names taken across
// chunk boundaries, in earlier groups, by the first read and by another kind of POU.
std::wstring SecondSection()
{
    auto named = [](const wchar_t* prefix, std::map<int, std::wstring> taken) {
        return [prefix, taken](int i) {
            auto at = taken.find(i);
            return at != taken.end() ? at->second : prefix + Num(i);
        };
    };
    // Entry 0 is the group, so that its variables 126 and 127 lie in two runs of 128 entries.
    std::wstring xml = L"<main>\n  <globalVars>\n" +
                       Group(L" name=\"Shared\"", 200, named(L"s", {{127, L"s126"}, {130, L"pre"}, {140, L""}})) +
                       Group(L"", 300, named(L"u", {{5, L"s3"}, {10, L"U0"}, {290, L"S11"}})) +
                       L"  </globalVars>\n  <retainVars>\n" +
                       Group(L" name=\"Shared\" descr=\"again\"", 200, named(L"r", {{50, L"u299"}, {199, L"r0"}})) +
                       L"  </retainVars>\n  <constantVars>\n" +
                       Group(L" name=\"\"", 10, named(L"c", {{9, L"u0"}})) + L"  </constantVars>\n  <functions>\n";
    auto pou = [](const wchar_t* element, const std::wstring& name) {
        return L"    <" + std::wstring(element) + L" name=\"" + name + L"\" language=\"ST\"><body>;</body></" + element +
               L">\n";
    };
    // F15 twice across a run of 16 POUs; F5 is the first read's structure. Other nodes among them are left.
    for (int i = 0; i < 100; ++i)
        xml += pou(L"function", i == 16 ? L"F15" : L"F" + Num(i)) +
               (i == 20 ? L"    <note name=\"N1\" language=\"ST\"/>stray text\n" : L"");
    xml += L"  </functions>\n  <functionBlocks>\n";
    for (int i = 0; i < 50; ++i)
        xml += pou(L"functionBlock", i == 3 ? L"P0" : i == 10 ? L"F20" : L"B" + Num(i));
    xml += L"  </functionBlocks>\n  <programs>\n";
    for (int i = 1; i <= 60; ++i)
        xml += pou(L"program", i == 7 ? L"f1" : i == 33 ? L"B49" : i == 59 ? L"P1" : L"P" + Num(i));
    return xml + L"  </programs>\n  <structs>\n    <struct name=\"B2\"><var name=\"x\" type=\"INT\"/></struct>\n"
                 L"  </structs>\n</main>\n";
}
} // namespace

// The globals and POUs built on several threads are merged as one thread adds them: each variable a global of
// the group that takes it (the first of its name), the first of two names wins, and every refusal is reported
// with its number, name and line as the one-thread read reports it.
TEST(XmlReadThreads, MergedGlobalsAndPousAsOnOneThread)
{
    CaseRuleGuard rule(true);
    const std::wstring first = L"<main>\n  <globalVars>\n    <group name=\"Shared\"><var name=\"pre\" type=\"INT\"/></group>\n"
                               L"  </globalVars>\n  <programs><program name=\"P0\" language=\"ST\"/></programs>\n"
                               L"  <structs><struct name=\"F5\"><var name=\"x\" type=\"INT\"/></struct></structs>\n</main>\n";
    const std::wstring second = SecondSection();
    auto read = [&](int threads) {
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        reader.SetReadThreads(threads);
        EXPECT_TRUE(reader.PreProcessModule(first, L"first"));
        EXPECT_FALSE(reader.PreProcessModule(second, L"second"));
        // Every group with its variables, each as the group made it; the global list; the POUs.
        std::wstring picture;
        const CPlcGlobalVars& globals = module.GetGlobalVars();
        for (std::size_t g = 0; g < globals.GetGroupCount(); ++g) {
            const CPlcVarGroup& group = *globals.GetGroup(g);
            picture += L"[" + group.GetName() + L" " + group.GetDescription() + L"]";
            for (const CPlcObject* o : group.GetVarList()) {
                const auto* var = static_cast<const CPlcVar*>(o);
                EXPECT_EQ(var->GetGroupName(), group.GetName()) << var->GetName();
                EXPECT_EQ(var->GetClass(), std::uint32_t(VARCLASS_GLOBAL)) << var->GetName();
                EXPECT_EQ(var->GetOwner(), nullptr) << var->GetName();
                EXPECT_EQ(globals.FindVar(var->GetName()), var) << var->GetName();
                picture += L" " + var->GetName() + L"/" + Num(var->GetAttribute()) + L"/" + var->GetInit().GetInitString();
            }
            picture += L"\n";
        }
        for (const CPlcObject* var : globals)
            picture += var->GetName() + L" ";
        picture += L"\n";
        for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks(), &module.GetPrograms(),
                                  &module.GetStructs()})
            for (const CPlcObject* o : *list)
                picture += o->GetName() + L" ";
        errors.GoTop();
        std::vector<std::wstring> refused;
        while (PLCERRREC* rec = errors.GetNext()) {
            picture += L"\n" + Num(rec->number) + L" " + Num(rec->GetLine()) + L" " + rec->message;
            // The message quotes "name: text": the name refused.
            const std::size_t quote = rec->message.find(L'\'');
            refused.push_back(Num(rec->number) + L" " +
                              rec->message.substr(quote + 1, rec->message.find_first_of(L":'", quote + 1) - quote - 1));
        }
        return std::make_pair(picture, refused);
    };
    const auto [picture, refused] = read(1);
    // In the order of the file: names taken across a run, in this group by the first read, no name, in an
    // earlier group, in the group taken up again and in the default group taken up again; then POUs whose names
    // are taken across a run, by the first read and by another kind, and a structure a function block's name takes.
    const std::wstring var = Num(plc::IECERR_DUPLICATE_VAR) + L" ";
    const std::vector<std::wstring> expected = {
        var + L"s126", var + L"pre", Num(plc::IECERR_SYNTAX) + L" variable without name", var + L"s3",
        var + L"u299", var + L"r0", var + L"u0",
        Num(plc::IECERR_DUPLICATE_FUNCTION) + L" F5", Num(plc::IECERR_DUPLICATE_FUNCTION) + L" F15",
        Num(plc::IECERR_DUPLICATE_FB) + L" P0", Num(plc::IECERR_DUPLICATE_FB) + L" F20",
        Num(plc::IECERR_DUPLICATE_PROGRAM) + L" B49", Num(plc::IECERR_DUPLICATE_PROGRAM) + L" P1",
        Num(plc::IECERR_DUPLICATE_TYPE) + L" B2"};
    EXPECT_EQ(refused, expected) << picture;
    // "U0" and "S11" differ from "u0" and "s11" by case alone: names are exact here.
    EXPECT_NE(picture.find(L" U0/"), std::wstring::npos);
    EXPECT_NE(picture.find(L" S11/"), std::wstring::npos);
    EXPECT_NE(picture.find(L"[Shared again] pre/0/ s0/0/0"), std::wstring::npos) << picture.substr(0, 200);
    EXPECT_NE(picture.find(L"[Ungrouped_vars ] u0/0/0"), std::wstring::npos);
    EXPECT_NE(picture.find(L" F20 F21 "), std::wstring::npos);
    EXPECT_EQ(picture.find(L"N1"), std::wstring::npos);
    for (int threads : {2, 3, 8})
        EXPECT_EQ(read(threads).first, picture) << threads << " threads";
}

// The POUs of a section in the plain form are parsed into arenas of nodes: the read is the one a parse of the whole
// text as a document gives (module, lines, pictures, messages), on one thread and on several, for the plain form and
// for every form the arenas refuse (the read then parses the document as before), malformed ones included.
TEST(XmlReadThreads, ArenasReadAsTheDocument)
{
    CaseRuleGuard rule(true);
    const std::wstring plain = LargeSection();
    auto changed = [&plain](const std::wstring& what, const std::wstring& with, bool last = false) {
        std::wstring text = plain;
        const std::size_t at = last ? text.rfind(what) : text.find(what);
        EXPECT_NE(at, std::wstring::npos) << std::string(what.begin(), what.end());
        return text.replace(at, what.size(), with);
    };
    auto everywhere = [&plain](const std::wstring& what, const std::wstring& with) {
        std::wstring text = plain;
        for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        return text;
    };
    struct Case {
        const char* what;
        std::wstring text;
    };
    const Case cases[] = {
        {"plain", plain},
        {"on one line, as a project's section is handed over", everywhere(L"\n", L"")},
        {"lists on one line each", everywhere(L">\n    <", L"><")},
        {"bodies in CDATA, with markup and references in them",
         everywhere(L"<body>IF a THEN", L"<body><![CDATA[IF a < 1 & b > 2 ]] ] THEN")},
        {"a list's end tag at a line start in a CDATA body",
         changed(L"<body>F3 := a + 3;</body>", L"<body><![CDATA[F3 := a\n</functions>\n+ 3;]]></body>")},
        {"an empty CDATA body", changed(L"<body>F3 := a + 3;</body>", L"<body><![CDATA[]]></body>")},
        {"a body in two CDATA sections", changed(L"<body>F3 := a + 3;</body>", L"<body><![CDATA[F3 :=]]><![CDATA[ a;]]></body>")},
        {"CDATA beside text", changed(L"<body>F3 := a + 3;</body>", L"<body>F3 := <![CDATA[a;]]></body>")},
        {"blanks around a CDATA body", changed(L"<body>F3 := a + 3;</body>", L"<body>\n  <![CDATA[F3 := a;]]>\n </body>")},
        {"a reference in a description", changed(L"<descr>function 3</descr>", L"<descr>function &amp; 3</descr>")},
        {"a reference in a value", changed(L"descr=\"no. 7\"", L"descr=\"no. &lt;7&gt;\"")},
        {"an escaped name",
         changed(L"<function name=\"F3\"", L"<function escaped=\"true\" name=\"F_x0033_\"")},
        {"an escaped mark that is not set", changed(L"<function name=\"F3\"", L"<function escaped=\"false\" name=\"F_3\"")},
        {"Windows line ends", everywhere(L"\n", L"\r\n")},
        {"a comment in a POU", changed(L"      <body>F3 := a", L"      <!-- note -->\n      <body>F3 := a")},
        {"an element in a body", changed(L"<body>F3 := a + 3;</body>", L"<body>F3 := <b>a</b> + 3;</body>")},
        {"an element in a description", changed(L"<descr>function 3</descr>", L"<descr><b>function</b></descr>")},
        {"blanks alone in a body and a description",
         changed(L"<descr>function 3</descr>", L"<descr>  \n  </descr><body>\t</body>")},
        {"an empty body element", changed(L"<body>F3 := a + 3;</body>", L"<body/>")},
        {"text beside elements in a POU", changed(L"      <body>F3 := a", L"      stray\n      <body>F3 := a")},
        {"text in the variables", changed(L"      <vars>\n", L"      <vars>stray", true)},
        {"blanks, tabs and line breaks in values, single quotes, blanks around '='",
         changed(L"<var name=\"a\" type=\"INT\" section=\"input\"/>",
                 L"<var name = 'a'  type=\"IN\tT\" descr='two\nlines \"quoted\"'\n section=\"input\" />")},
        {"an attribute twice", changed(L"<var name=\"a\" type=\"INT\"", L"<var name=\"a\" name=\"z\" type=\"INT\" type=\"BOOL\"")},
        {"a method's visibility in other spellings",
         everywhere(L"visibility=\"1\"", L"visibility=\" 0x1F\"")},
        {"a method's visibility out of range", changed(L"visibility=\"1\"", L"visibility=\"99999999999\"")},
        {"a reference in a global's value", changed(L"<var name=\"g7\" type=\"INT\"", L"<var name=\"g7\" descr=\"&quot;\" type=\"INT\"")},
        {"another element among a group's variables",
         changed(L"      <var name=\"g7\"", L"      <note name=\"n\" type=\"INT\"/>\n      <var name=\"g7\"")},
        {"a group with a declaration and a description",
         changed(L"<group name=\"G1\">", L"<group name=\"G1\" descr=\"second\"><declaration active=\"true\">VAR_GLOBAL END_VAR</declaration>")},
        {"a group with an element in its declaration",
         changed(L"<group name=\"G1\">", L"<group name=\"G1\"><declaration><b/></declaration>")},
        {"lists in another order", [&plain] {
             std::wstring text = plain;
             const std::size_t from = text.find(L"  <globalVars>"), to = text.find(L"  <functions>");
             const std::wstring globals = text.substr(from, to - from);
             text.erase(from, to - from);
             return text.insert(text.find(L"</main>"), globals);
         }()},
        {"a list without its end tag", changed(L"  </functions>\n", L"")},
        {"another element between two lists", changed(L"  <functionBlocks>\n", L"  <macros/>\n  <functionBlocks>\n")},
        {"an unknown element in a POU", changed(L"      <body>F3 := a", L"      <note a=\"1\"><x/></note>\n      <body>F3 := a")},
        {"an end tag that does not match", changed(L"</function>", L"</functon>")},
        {"an end tag with blanks", changed(L"</function>", L"</function  >")},
        {"an unclosed element", changed(L"<body>F3 := a + 3;</body>", L"<body>F3 := a + 3;")},
        {"a value without quotes", changed(L"language=\"ST\"", L"language=ST")},
        {"attributes without a blank between", changed(L"name=\"F3\" language=\"ST\"", L"name=\"F3\"language=\"ST\"")},
        {"a '<' in a value", changed(L"descr=\"no. 7\"", L"descr=\"no. <7\"")},
        {"a character beyond ASCII", changed(L"<descr>function 3</descr>", L"<descr>fonction \u00e9</descr>")},
        {"a control character", changed(L"<descr>function 3</descr>", L"<descr>function\x01 3</descr>")},
        {"a processing instruction among the programs",
         changed(L"    <program name=\"P5\"", L"    <?later instruction?>\n    <program name=\"P5\"")},
    };
    for (const Case& c : cases) {
        Read document(c.text, 1, false);
        const std::wstring picture = document.Picture();
        for (int threads : {1, 4}) {
            Read arenas(c.text, threads);
            EXPECT_EQ(arenas.ok, document.ok) << c.what << ", " << threads << " threads";
            EXPECT_EQ(arenas.Picture(), picture) << c.what << ", " << threads << " threads";
        }
    }
}
