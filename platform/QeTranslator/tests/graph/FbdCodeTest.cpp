// FBD and LD bodies: both forms round-trip, an outside parser accepts the XML, the readers take every
// form the editors hand over, and wire validity follows the net rules.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "GraphFixtures.h"
#include "QeTranslator/PPlcPragma.h"

using namespace graphtest;

namespace {

// One graphical language under test. The ladder flag goes to the writer and to Read alike, so a
// fixture is read back by the reader of its own language.
struct FormCase {
    const char* name;
    std::unique_ptr<CPlcFBDCode> (*make)();
    bool ladder;
};

const FormCase g_forms[] = {{"FBD", &FbdFixture, false}, {"LD", &LdFixture, true}};

// The caller owns the returned object and puts it in a unique_ptr at once. A failed read shows as
// null, with the reason in error. There is no parameter for text or XML: the reader has to tell
// the two apart from the content.
CPlcFBDCode* Read(const std::wstring& text, bool ladder, std::wstring& error)
{
    return ladder ? CPlcFBDCode::DeserializeLD(text, &error) : CPlcFBDCode::DeserializeFBD(text, &error);
}

} // namespace

TEST(FbdCode, WriteReadWriteIsIdenticalInBothForms)
{
    for (const FormCase& c : g_forms) {
        SCOPED_TRACE(c.name);
        auto code = c.make();
        for (bool xml : {false, true}) {
            // The first output is the yardstick: later passes are compared with it as whole
            // strings, so a changed order or spacing fails as surely as a lost element.
            std::wstring first = code->Serialize(xml, c.ladder);
            std::wstring error;
            std::unique_ptr<CPlcFBDCode> back(Read(first, c.ladder, error));
            ASSERT_TRUE(back) << WideToUtf8String(error) << WideToUtf8String(first);
            EXPECT_EQ(back->Serialize(xml, c.ladder), first);
            // The other form carries the same content.
            std::unique_ptr<CPlcFBDCode> other(Read(back->Serialize(!xml, c.ladder), c.ladder, error));
            // This trip crosses the forms. With xml false, the object read from text is written as
            // XML, read again and written as text, which must equal the first text.
            ASSERT_TRUE(other) << WideToUtf8String(error);
            EXPECT_EQ(other->Serialize(xml, c.ladder), first);
            if (xml) {
                EXPECT_EQ(XmlLint(first), 0) << WideToUtf8String(first);
            }
        }
    }
}

TEST(FbdCode, ContentSurvivesTheRoundTrip)
{
    auto code = FbdFixture();
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(code->Serialize(false, false), &error));
    ASSERT_TRUE(back);
    CPlcFBDNetwork* n = back->GetNetwork(0);
    EXPECT_EQ(n->GetLabel(), L"Start");
    EXPECT_EQ(n->GetList(FBDListKind::Instances).GetCount(), 1u);
    EXPECT_EQ(n->GetList(FBDListKind::Calls).GetCount(), 2u);
    EXPECT_EQ(n->GetList(FBDListKind::Variables).GetCount(), 2u);
    EXPECT_EQ(n->GetList(FBDListKind::Connections).GetCount(), 5u);
    EXPECT_EQ(n->GetList(FBDListKind::Methods).GetCount(), 1u);
    // Elements are looked up by an identity of prefix and name, here "FB:T1". The cast is
    // unchecked, so the null test has to come before any use.
    auto* fb = static_cast<CPlcFBDElement*>(n->FindByIdentity(L"FB:T1"));
    ASSERT_TRUE(fb);
    EXPECT_TRUE(fb->FindPin(FBDPinDirection::Input, L"IN")->IsNegated());
    EXPECT_EQ(fb->GetIconWidth(), 32);
    auto* wire = n->FindConnection(1);
    ASSERT_TRUE(wire);
    // Both coordinates are negative, so a reader or a point encoding that drops the sign is caught
    // here.
    EXPECT_EQ(CPlcFBDConnection::PointX(wire->GetPoints()[0]), -2);
    EXPECT_EQ(CPlcFBDConnection::PointY(wire->GetPoints()[0]), -1);
    // The comment's text holds what could break either form: a comment opener, quotes, a line
    // break before END_PROGRAM, the end mark of a CDATA section, a tab, characters beyond ASCII
    // and a dollar sign.
    auto* comment = static_cast<CPlcFBDElement*>(back->GetNetwork(1)->GetObjects()[1]);
    EXPECT_EQ(comment->GetText(), L"(* x it's // y\nEND_PROGRAM\n]]> \t 温度 \"q\" $");
    // Every line of the text form starts with a marker of ours: no free text begins a line.
    for (bool xml : {false, true}) {
        std::wstring text = code->Serialize(xml, false);
        // END_PROGRAM follows a line break in the comment, so a writer that put the break out raw
        // would make it start a line.
        EXPECT_EQ(text.find(L"\nEND_PROGRAM"), std::wstring::npos);
    }
}

TEST(FbdCode, ResolveReferencesValidity)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. It changes the
        // network before the references are resolved.
        void (*damage)(CPlcFBDNetwork*);
        bool valid;
    };
    const Case cases[] = {
        {"editor fixture", [](CPlcFBDNetwork*) {}, true},
        {"two sources on one net", [](CPlcFBDNetwork* n) { Wire(n, 9, L"F:2", Out, L"", L"V:2", In, L""); }, false},
        {"open end (no such element)", [](CPlcFBDNetwork* n) { Wire(n, 9, L"F:2", Out, L"", L"F:99", In, L"IN1"); },
         false},
        {"open end (no such pin)", [](CPlcFBDNetwork* n) { Wire(n, 9, L"F:2", Out, L"", L"F:1", In, L"IN7"); }, false},
        {"one-sided junction",
         [](CPlcFBDNetwork* n) {
             auto* x = Element<CPlcFBDCross>(n, L"X:2", L"", 3, 3);
             (void)x;
             // Both wires meet the junction on its left side, so no other side of it is connected.
             Wire(n, 9, L"F:2", Out, L"", L"X:2", Side, L"left");
             Wire(n, 10, L"X:2", Side, L"left", L"F:1", In, L"IN2");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fixture of its own; on a shared one, the wires of an earlier case
        // would spoil the next verdict.
        auto code = FbdFixture();
        CPlcFBDNetwork* n = code->GetNetwork(0);
        c.damage(n);
        EXPECT_EQ(n->ResolveReferences(), c.valid);
        // IsValid is asked after ResolveReferences and has to repeat the verdict just returned.
        EXPECT_EQ(n->IsValid(), c.valid);
    }
    // Text holders: the variable wired to the timer's input, through the junction to the written one.
    auto code = FbdFixture();
    CPlcFBDNetwork* n = code->GetNetwork(0);
    ASSERT_TRUE(n->ResolveReferences());
    auto* fb = n->FindByIdentity(L"FB:T1");
    EXPECT_EQ(fb->FindPin(FBDPinDirection::Input, L"IN")->GetTextHolder(), n->FindByIdentity(L"V:1"));
    EXPECT_EQ(fb->FindPin(FBDPinDirection::Input, L"PT")->GetTextHolder(), nullptr);
}

TEST(FbdCode, ReadersTakeEveryFormTheEditorsHandOver)
{
    auto fbd = FbdFixture();
    auto ld = LdFixture();
    // A selection in both forms, as the network window writes its envelope.
    std::wstring selectionText = L"$N:0^ 200,10\n@functionBlock id=\"FB:T2\" name=\"TON\"\n$E";
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("FBD");
    pugi::xml_node network = root.append_child("network");
    // The first entry names std::pair because the list's element type is deduced from it; the bare
    // braces after it convert to that type.
    for (auto [k, v] :
         {std::pair{"order", "N:0"}, {"width", "200"}, {"height", "10"}, {"error", "false"}, {"label", ""}})
        network.append_attribute(k).set_value(v);
    // The switch is static and not tied to one element. Serialize without arguments follows it, so
    // it is turned off again before the ladder snapshot is built as text.
    CPlcGraphCode::SetXML(true);
    auto* element = static_cast<CPlcFBDElement*>(fbd->GetNetwork(0)->FindByIdentity(L"FB:T1"));
    graph::WriteRecordDom(*element, network);
    std::wstring single = element->Serialize();
    CPlcGraphCode::SetXML(false);
    // pugixml saves to a narrow stream as UTF-8, with a declaration and indentation by default, so
    // the reader meets these ahead of the envelope.
    std::ostringstream stream;
    doc.save(stream);
    std::wstring selectionXml = qe::Utf8ToWide(stream.str());
    // Snapshots: one FBD document; LD texts back to back.
    std::wstring ldSnapshot = ld->GetNetwork(0)->Serialize() + ld->GetNetwork(0)->Serialize();

    struct Case {
        const char* name;
        std::wstring text;
        bool ladderReader;
        std::size_t networks;
        int type;
        std::uint32_t order;
    };
    // The expected type follows the content, not the reader called: ladder text given to the FBD
    // reader still yields a ladder network. Type and order are checked for the first network
    // alone.
    const Case cases[] = {
        {"FBD body, text", fbd->Serialize(false, false), false, 2, FBDOBJ_NETWORK, 1},
        {"FBD body, XML", fbd->Serialize(true, false), false, 2, FBDOBJ_NETWORK, 1},
        {"LD body, text", ld->Serialize(false, true), true, 1, FBDOBJ_LDNETWORK, 1},
        {"LD body, XML", ld->Serialize(true, true), true, 1, FBDOBJ_LDNETWORK, 1},
        {"LD text read as FBD", ld->Serialize(false, true), false, 1, FBDOBJ_LDNETWORK, 1},
        {"LD snapshot", ldSnapshot, true, 2, FBDOBJ_LDNETWORK, 1},
        {"selection, text", selectionText, false, 1, FBDOBJ_NETWORK, 0},
        {"selection, XML", selectionXml, false, 1, FBDOBJ_NETWORK, 0},
        {"bare network element", L"<network order=\"N:7\"/>", false, 1, FBDOBJ_NETWORK, 7},
        {"empty body", L"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring error;
        std::unique_ptr<CPlcFBDCode> code(Read(c.text, c.ladderReader, error));
        ASSERT_TRUE(code) << WideToUtf8String(error);
        ASSERT_EQ(code->GetNetworks().GetCount(), c.networks);
        // An empty body is a successful read with no networks, not a null result, so there is no
        // first network to look at.
        if (c.networks) {
            EXPECT_EQ(code->GetNetwork(0)->GetType(), c.type);
            EXPECT_EQ(code->GetNetwork(0)->GetOrder(), c.order);
        }
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(single.rfind(L"<functionBlock", 0), 0u);
    // The selection envelope in XML: one network, order N:0 (an outside XPath engine agrees).
    std::string count;
    XmlLint(selectionXml, "--xpath 'count(//network)'", &count);
    EXPECT_EQ(count, "1");
    std::string order;
    XmlLint(selectionXml, "--xpath 'string(//network/@order)'", &order);
    EXPECT_EQ(order, "N:0");
}

TEST(FbdCode, NetworkDescriptor)
{
    struct Case {
        const wchar_t* text;
        int network;
    };
    // The number stands before the dollar sign, after an optional caret: "^12$F:2" gives 12. A
    // missing dollar sign, a missing or non-numeric number and one too large for an int give -1.
    // Zero is a valid network, so failure must be tested as -1.
    const Case cases[] = {
        {L"3$", 3},     {L"3$FB:T1", 3}, {L"^12$F:2", 12},      {L"$3", -1},
        {L"FB:T1", -1}, {L"x$", -1},     {L"99999999999$", -1}, {L"0$ACT:Fill", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(c.text), c.network) << WideToUtf8String(c.text);
    EXPECT_EQ(CPPlcPragma::MkPragmaGraphDescFromInt(3), L"3$");
    // The built prefix "41$" joined with an identity gives "41$FB:Motor1", from which 41 is read
    // back.
    EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(CPPlcPragma::MkPragmaGraphDescFromInt(41) + L"FB:Motor1"), 41);
}
