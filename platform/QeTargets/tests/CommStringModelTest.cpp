/*
 * Checks the editable form of a communication string: Load splits the text into protocol and
 * transport fields, Format joins them again, and the two must be inverse for the default, UNIX and
 * LOOP forms. A call that fails must leave its target alone, the model for Load and the output
 * string for Format. The last test asks the process-wide class registry for the device link
 * manager and expects a failure code.
 */
#include "QeTargets/CommStringModel.h"

#include <gtest/gtest.h>

#include "QeTargets/DeviceLinkMng.h"
#include "os/ClassRegistry.h"

using namespace qe::targets;

TEST(CommStringModel, RoundTripsTheDefaultAndTheSimulatorForm)
{
    const std::wstring rows[] = {kDefaultCommString, L"SIM:target=plc1#UNIX:/run/user/1000/qe/sim/plc1.sock",
                                 L"SIM:target=plc1#LOOP:plc1"};
    for (const std::wstring& text : rows) {
        CommStringModel model;
        ASSERT_TRUE(model.Load(text));
        std::wstring out;
        ASSERT_TRUE(model.Format(out));
        EXPECT_EQ(out, text);
    }
    CommStringModel model;
    ASSERT_TRUE(model.Load(L""));
    EXPECT_EQ(model.protocol, L"Modbus") << "an empty string offers the default";
    EXPECT_EQ(model.transportParams, L"1,38400,N,8,1,H");
    EXPECT_EQ(CommStringModel::TransportParamsHint(L"com"), L"port, baud, parity, bits, stop, handshake");
}

TEST(CommStringModel, EditsThatMakeNoStringAreRefused)
{
    CommStringModel model;
    ASSERT_TRUE(model.Load(L"SIM:target=plc1#LOOP:plc1"));
    std::wstring error;
    EXPECT_FALSE(model.Load(L"no separator", &error));
    EXPECT_EQ(model.protocol, L"SIM") << "a failed load keeps the model";
    EXPECT_FALSE(error.empty());

    std::wstring out = L"unchanged";
    // Joined, this would read SIM:target=a#COM:1#LOOP:plc1, and the next parse would split at the
    // first '#'.
    model.protocolParams = L"target=a#COM:1";
    EXPECT_FALSE(model.Format(out, &error)) << "a '#' would move the split";
    // The parameters are valid again, so only the space in the transport name can cause the
    // refusal.
    model.protocolParams = L"target=a";
    model.transport = L"bad name";
    EXPECT_FALSE(model.Format(out, &error));
    EXPECT_EQ(out, L"unchanged");
}

TEST(DeviceLinkMng, WithoutTheGuiLibraryTheClassIsMissing)
{
    qe::HRESULT hr = 0;
    EXPECT_FALSE(qe::ClassRegistry::Process().CreateObject(kDeviceLinkMngProgId, &hr));
    EXPECT_NE(hr, qe::S_OK);
}
