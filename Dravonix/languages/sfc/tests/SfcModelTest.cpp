// The chart's one model: bodies read into networks and written back as the model writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"

using namespace sfctest;

namespace {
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
                ASSERT_TRUE(pin) << "wire " << wire->GetNumber();
                EXPECT_EQ(pin->GetConnection(), wire);
                EXPECT_EQ(pin->GetGridPos(), (end == wire->GetFirstEnd() ? wire->Source() : wire->Destination()).point);
            }
}
} // namespace

class SfcBodyForms : public ::testing::TestWithParam<bool> {};

TEST_P(SfcBodyForms, SaveAfterLoadIsTheModelsOwnText)
{
    const bool xml = GetParam();
    const std::wstring text = FixtureBody(xml);
    Engine e;
    e.engine.SetXmlProject(xml);
    ASSERT_TRUE(e.engine.OpenBody(text, nullptr)) << WideToUtf8String(e.engine.GetLastError());
    ASSERT_EQ(e.engine.GetNetworkCount(), 1);
    EXPECT_EQ(e.engine.GetBlockCount(e.Network()), 12);
    EXPECT_EQ(e.engine.GetConnectionCount(e.Network()), 13);
    ExpectWiresAttached(e.engine);
    std::wstring saved;
    ASSERT_TRUE(e.engine.SaveBody(saved));
    EXPECT_EQ(saved, ModelRoundTrip(text, xml));
    EXPECT_EQ(saved, text);
    if (xml) {
        const auto path = e.temp.path() / "body.xml";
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
