// Graphic bodies inside a project: whatever their free texts hold, they come back whole from the IEC
// text and from the XML section, and the writer's format switch moves them between their two forms.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "GraphFixtures.h"
#include "QeBase/XmlHelpers.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "TestSupport.h"

using namespace graphtest;

namespace {

// Fills a module with programs in several body languages, writes it through CPlcSource and reads
// the result into a fresh module through CPPlcModule. Pous() is the table of expected bodies:
// Fill() turns it into programs, and the tests walk it again to find each program by name and
// compare. The table is rebuilt on every call, so the fixtures have to serialize to the same
// string each time. Bodies are compared as plain strings, which makes the stored form, text or
// XML, part of what is checked.
struct Pou {
    const wchar_t* name;
    int language;
    std::wstring body;
    bool encoded = false;
};

// The bodies are copied out as strings, so the fixture objects can go away on return. Names must
// stay distinct, because the tests find a program by its name alone.
std::vector<Pou> Pous()
{
    auto fbd = FbdFixture();
    auto ld = LdFixture();
    auto sfc = MakeSfc();
    CPlcLD2Code ld2;
    ld2.AddNetwork(CPlcLD2Network::CreateDefault());
    // The comment mixes what could end or open something in a surrounding syntax: a comment opener
    // without its end, a lone apostrophe, an end word at the start of a line, the CDATA end, a tab
    // and characters outside ASCII.
    ld2.GetNetworks()[0]->SetComment(L"(* x it's // y\nEND_PROGRAM\n]]>\t温度");
    return {
        {L"Fbd", TYSRC_FBD, fbd->Serialize(false, false)},
        {L"FbdXml", TYSRC_FBD, fbd->Serialize(true, false)},
        {L"Ld", TYSRC_LD, ld->Serialize(false, true)},
        {L"Sfc", TYSRC_SFC, CPlcSFCCode::SerializeSFC(*sfc, false)},
        {L"Ld2", TYSRC_LD2, ld2.XMLSerialize()},
        {L"St", TYSRC_ST, L"x := 1; (* it's *)"},
        {L"Il", TYSRC_IL, L"LD TRUE\nST x"},
        {L"Hidden", TYSRC_ST, L"", true},
    };
}

void Fill(CPlcModule& module)
{
    for (const Pou& p : Pous()) {
        auto* pou = new CPlcProgram(p.name, p.language);
        pou->SetSourceText(p.body);
        if (p.encoded) {
            pou->setEncoded(true);
            pou->SetEncodedText(L"QUJDRA==");
        }
        // A fatal assertion returns from Fill() alone, so the calling test goes on with the
        // programs added up to then.
        ASSERT_TRUE(module.AddObject(pou));
    }
}

CPlcProgram* Program(CPlcModule& module, const wchar_t* name)
{
    return static_cast<CPlcProgram*>(module.GetPrograms().FindEl(name));
}

} // namespace

TEST(GraphProject, BodiesComeBackWholeThroughTextAndXml)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    Fill(module);
    // IEC text.
    CPlcSource writer(true);
    writer.SaveModule(module, nullptr);
    std::wstring text = writer.GetSourceText();
    // The module writer leaves LD2 programs out of its source file; the program writer writes them.
    writer.SaveProgram(Program(module, L"Ld2"), true, true, 0, true);
    // The two texts are joined so that one PreProcessModule() call reads all eight programs, Ld2
    // included.
    text += writer.GetSourceText();
    // XML section.
    pugi::xml_document doc;
    pugi::xml_node section = writer.XMLSaveModule(module, nullptr, doc);
    std::wstring xml = XmlGetFormattedString(section, true, true);
    EXPECT_EQ(XmlLint(xml), 0);
    for (const std::wstring* form : {&text, &xml}) {
        SCOPED_TRACE(form == &text ? "text" : "XML");
        // A new module for each form keeps programs read from the text from answering the lookups
        // of the XML pass.
        CPlcModule back;
        CPlcErrors errors;
        CPPlcModule reader(&back, nullptr, nullptr, &errors);
        ASSERT_TRUE(reader.PreProcessModule(*form, L"fixture")) << WideToUtf8String(ErrorsOf(errors));
        for (const Pou& p : Pous()) {
            CPlcProgram* pou = Program(back, p.name);
            ASSERT_TRUE(pou) << WideToUtf8String(p.name);
            EXPECT_EQ(pou->GetLanguage(), p.language);
            EXPECT_EQ(pou->GetSourceText(), p.body) << WideToUtf8String(p.name);
        }
        EXPECT_TRUE(Program(back, L"Hidden")->isEncoded());
    }
}

TEST(GraphProject, FormatSwitchMovesGraphicBodiesBetweenTheirForms)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    Fill(module);
    for (const Pou& p : Pous()) {
        SCOPED_TRACE(WideToUtf8String(p.name));
        CPlcProgram* pou = Program(module, p.name);
        // Switch 2: the XML form, read back into a module.
        CPlcSource toXml(true);
        toXml.SaveProgram(pou, true, true, 2, true);
        CPlcModule second;
        CPlcErrors errors;
        CPPlcModule reader(&second, nullptr, nullptr, &errors);
        ASSERT_TRUE(reader.PreProcessModule(toXml.GetSourceText(), L"x")) << WideToUtf8String(ErrorsOf(errors));
        CPlcProgram* converted = Program(second, p.name);
        ASSERT_TRUE(converted);
        bool graphic = p.language == TYSRC_FBD || p.language == TYSRC_LD || p.language == TYSRC_SFC;
        if (graphic) {
            EXPECT_TRUE(graph::LooksLikeXml(converted->GetSourceText()));
        } else {
            EXPECT_EQ(converted->GetSourceText(), p.body) << "LD2, IL, ST and encoded bodies stay as they are";
        }
        // Switch 1: back to the text form, identical to a text-form original.
        CPlcSource toText(true);
        toText.SaveProgram(converted, true, true, 1, true);
        CPlcSource original(true);
        // FbdXml is stored as XML, so writing it with switch 0 would give XML while toText gives
        // the text form; switch 1 brings both to text. Bodies that are not graphic have nothing to
        // convert, and 0 writes them as stored.
        original.SaveProgram(pou, true, true, graphic ? 1 : 0, true);
        EXPECT_EQ(toText.GetSourceText(), original.GetSourceText());
        // Switch 0 writes what is stored.
        CPlcSource asStored(true);
        asStored.SaveProgram(converted, true, true, 0, true);
        EXPECT_EQ(asStored.GetSourceText(), toXml.GetSourceText());
        // The XML entries take the switch as well.
        pugi::xml_document doc;
        CPlcSource entries(true);
        entries.XMLSaveProgram(pou, true, true, doc, doc.append_child("program"), 2);
        std::wstring body = qe::Utf8ToWide(doc.child("program").child("body").child_value());
        if (graphic) {
            EXPECT_TRUE(graph::LooksLikeXml(body));
        }
    }
}

TEST(GraphProject, VerbatimGraphicBodiesOfOlderFilesStillRead)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    ASSERT_TRUE(
        reader.PreProcessModule(L"PROGRAM Old\n{CODE:FBD}\n$N:1^ 4,2\n@return id=\"R:1\"\n$E\nEND_PROGRAM\n", L"x"))
        << WideToUtf8String(ErrorsOf(errors));
    CPlcProgram* old = Program(module, L"Old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetSourceText(), L"$N:1^ 4,2\n@return id=\"R:1\"\n$E");
    // Written again, it takes the quoted form.
    CPlcSource writer(true);
    writer.SaveProgram(old, true, true, 0, true);
    // In the quoted form a dollar sign is doubled, a line feed becomes $N and a quote becomes $".
    // The body's own $N:1 therefore turns into $$N:1, which keeps it apart from an escaped line
    // feed.
    EXPECT_NE(writer.GetSourceText().find(L"{BODY:\"$$N:1^ 4,2$N@return id=$\"R:1$\"$N$$E\"}\n"), std::wstring::npos)
        << WideToUtf8String(writer.GetSourceText());
}

TEST(GraphProject, WriteCodeGivesTheLanguageLineAndAFinalLineFeed)
{
    CPlcProgram code(L"A", TYSRC_ST);
    code.SetSourceText(L"x := 1;");
    CPlcSource source(true);
    source.WriteCode(&code, true);
    EXPECT_EQ(source.GetSourceText(), L"{CODE:ST}\nx := 1;\n");
    source.WriteCode(&code, false);
    // The second call's text does not follow the first one's: the source holds only the latest
    // write. Without the language line no line feed is added either, so the body comes out exactly
    // as set.
    EXPECT_EQ(source.GetSourceText(), L"x := 1;");
}
