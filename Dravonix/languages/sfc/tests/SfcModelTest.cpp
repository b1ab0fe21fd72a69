// The chart's one model: bodies read into networks and written back as the model writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"

using namespace sfctest;

namespace {
// Gives the model's own reading and writing of a text, without the engine. A text that does not
// parse fails the expectation and yields an empty string, so no null result is dereferenced.
std::wstring ModelRoundTrip(const std::wstring& text, bool xml)
{
    std::unique_ptr<CPlcSFCParsingResult> parsed(CPlcSFCCode::Deserialize(text, nullptr));
    EXPECT_TRUE(parsed);
    return parsed ? CPlcSFCCode::SerializeSFC(*parsed, xml) : std::wstring();
}

// Every wire has both ends on pins of its network whose wire it is.
void ExpectWiresAttached(CSFCManager& engine)
{
    for (CNetworkWnd* network : engine.GetNetworkList())
        for (CConnection* wire : *engine.GetConnectionList(network))
            for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()}) {
                auto* pin = dynamic_cast<CGraphPin*>(end);
                // A failed ASSERT leaves this helper only; the calling test goes on.
                ASSERT_TRUE(pin) << "wire " << wire->GetNumber();
                EXPECT_EQ(pin->GetConnection(), wire);
                // The point stored in the wire must agree with the pin's position, otherwise the
                // wire would be drawn away from the pin it belongs to.
                EXPECT_EQ(pin->GetGridPos(), (end == wire->GetFirstEnd() ? wire->Source() : wire->Destination()).point);
            }
}
} // namespace

// The parameter selects the body form: false for text, true for the single-file XML project.
class SfcBodyForms : public ::testing::TestWithParam<bool> {};

TEST_P(SfcBodyForms, SaveAfterLoadIsTheModelsOwnText)
{
    const bool xml = GetParam();
    const std::wstring text = FixtureBody(xml);
    Engine e;
    // Set before the body is opened, because the form decides how condition kinds are read.
    e.engine.SetXmlProject(xml);
    ASSERT_TRUE(e.engine.OpenBody(text, nullptr)) << WideToUtf8String(e.engine.GetLastError());
    ASSERT_EQ(e.engine.GetNetworkCount(), 1);
    // Seven steps, five transitions and one jump make 13. The step of the nested chart is not
    // counted, as it is part of a code body.
    EXPECT_EQ(e.engine.GetBlockCount(e.Network()), 13);
    EXPECT_EQ(e.engine.GetConnectionCount(e.Network()), 14);
    ExpectWiresAttached(e.engine);
    std::wstring saved;
    ASSERT_TRUE(e.engine.SaveBody(saved));
    // The first comparison is with what the model writes from the same input, the second with the
    // input itself. If only the second fails, the engine and the model agree and the fixture text
    // is not in the model's final form.
    EXPECT_EQ(saved, ModelRoundTrip(text, xml));
    EXPECT_EQ(saved, text);
    if (xml) {
        const auto path = e.temp.path() / "body.xml";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when xmllint reads it. The check needs xmllint on the path; a missing tool fails it as
        // well.
        std::ofstream(path) << WideToUtf8String(saved);
        EXPECT_EQ(std::system(("xmllint --noout " + path.string()).c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndXml, SfcBodyForms, ::testing::Values(false, true));

TEST(SfcModel, PinIdentitiesAndWireEndsSurviveASaveAndALoad)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    std::wstring saved;
    e.engine.SaveBody(saved);
    Engine again;
    ASSERT_TRUE(again.engine.OpenBody(saved, nullptr));
    // The pin index follows the number in the pin name, not the direction: index 2 of TR:3 is the
    // input I2, although the fixture lists it before O1. A jump has a single pin, whose identity
    // is that of the jump, without a pin name.
    for (auto [identity, pinIndex, expected] :
         {std::tuple{L"ACT:Init", 0, L"ACT:Init.O1"}, {L"TR:3", 0, L"TR:3.I0"}, {L"TR:3", 2, L"TR:3.I2"},
          {L"TR:2", 2, L"TR:2.O2"}, {L"J:1", 0, L"J:1"}}) {
        for (Engine* engine : {&e, &again}) {
            CSFCGraphBlock* block = engine->Block(identity);
            ASSERT_TRUE(block) << WideToUtf8String(identity);
            EXPECT_EQ(block->GetPin(pinIndex)->GetIdentity(), expected);
        }
    }
    ExpectWiresAttached(again.engine);
    std::wstring twice;
    again.engine.SaveBody(twice);
    EXPECT_EQ(twice, saved);
}

TEST(SfcModel, AChartBuiltByTheEngineSavesLoadsAndSavesToOneText)
{
    Engine e;
    CNetworkWnd* net = e.engine.AddNetwork(nullptr, GRAPHINSERT_END, 60, 40, 0, true);
    net->SetNumber(1);
    // Uses EXPECT because the lambda returns a value; the ASSERT macros compile only in functions
    // returning void.
    auto make = [&](CSFCGraphBlock* block, int x, int y, int number = 0) {
        block->SetOwner(&e.engine);
        EXPECT_TRUE(block->CreateAt(x, y, nullptr, nullptr, 0));
        block->SetNumber(number);
        e.engine.AddBlockToNetwork(net, block, false);
        return block;
    };
    auto* init = static_cast<CSFCGraphAction*>(make(new CSFCGraphAction, 10, 0));
    // The block was created as an ordinary step with two pins. They are deleted and created again
    // with the initial flag set, which leaves the output alone, so GetPin(0) is O1 here.
    init->DeletePins();
    init->SetInitial(true);
    init->CreateAt(10, 0, nullptr, nullptr, 0);
    init->SetName(L"Start");
    auto* t = static_cast<CSFCGraphTransition*>(make(new CSFCGraphTransition, 10, 7, 1));
    t->SetName(L"1");
    // Turns the simple transition into an alternative divergence, with O2 in column 20 above
    // Drain.
    ASSERT_TRUE(t->AddBranchPin(false, false));
    auto* a = make(new CSFCGraphAction, 10, 11);
    a->SetName(L"Fill");
    auto* b = make(new CSFCGraphAction, 20, 11);
    b->SetName(L"Drain");
    auto* jump = static_cast<CSFCGraphJump*>(make(new CSFCGraphJump, 10, 18, 1));
    ASSERT_TRUE(jump->CreateNamed(10, 18, nullptr, L"Start"));
    auto join = [&](CGraphPin* from, CGraphPin* to) {
        auto* wire = new CConnection;
        wire->SetOwner(&e.engine);
        ASSERT_TRUE(wire->Connect(from, to));
        e.engine.AddConnection(net, wire, true);
        wire->SetNetwork(net);
        wire->NormalizeDirection();
    };
    // Index 0 is the output of the initial step but the input of an ordinary one, whose output is
    // index 1. Drain's output stays unwired, so the round trip covers an open end too.
    join(init->GetPin(0), t->GetPin(0));
    join(t->GetPin(1), a->GetPin(0));
    join(t->GetPin(2), b->GetPin(0));
    join(a->GetPin(1), jump->GetPin(0));
    std::wstring first;
    ASSERT_TRUE(e.engine.SaveBody(first));
    Engine again;
    ASSERT_TRUE(again.engine.OpenBody(first, nullptr)) << WideToUtf8String(again.engine.GetLastError());
    ExpectWiresAttached(again.engine);
    std::wstring second;
    again.engine.SaveBody(second);
    EXPECT_EQ(second, first);
    for (const wchar_t* id : {L"ACT:Start", L"TR:1", L"ACT:Fill", L"ACT:Drain", L"J:1"})
        EXPECT_NE(again.Block(id), nullptr) << WideToUtf8String(id);
    // After loading, the branch wire must still start at the pin O2 and not at the transition's
    // first output.
    EXPECT_EQ(again.Block(L"TR:1")->GetPin(2)->GetConnection()->Source().name, L"O2");
    // The model accepts the chart: every wire end leads to its object.
    std::unique_ptr<CPlcSFCParsingResult> parsed(CPlcSFCCode::Deserialize(first, nullptr));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->GetSFCCode()->GetNetwork(0)->ResolveReferences());
}
