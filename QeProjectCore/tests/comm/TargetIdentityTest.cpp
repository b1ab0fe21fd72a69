// The identity check of a connected target against the project: its system information, what is printed
// and asked, and the answer.
#include "CommTestSupport.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/TargetInfoCheck.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTest/AllocationCount.h"

using namespace commtest;
using qe::store::FormatString;
using qe::store::LoadString;

namespace {

using TargetIdentity = SimTargetTest;

TEST_F(TargetIdentity, EdgeCasesOfTheCheck)
{
    // Put together from the numbered string resources, so the expectation follows their wording.
    // The order of the three parts and the closing line break are part of what is checked.
    const std::wstring fullInfo = FormatString(20157, std::wstring(L"SIMTARGET"), std::wstring(L"SIMCPU")) +
                                  FormatString(20146, std::wstring(L"Simulated PLC run-time 1.0")) +
                                  FormatString(20247, std::wstring(L"Simulated target")) + L"\n";
    // id, proc and comm are what the project expects; always asks for the full information even
    // when everything matches. answer is what the user picks in a box, 6 for yes and 7 for no, the
    // values of IDYES and IDNO.
    struct Case {
        const char* name;
        const wchar_t* id;
        const wchar_t* proc;
        const wchar_t* comm;
        bool always;
        bool interactive;
        int answer;
        bool result;
        std::wstring printed;
        // Style 0x34 is a yes/no question with a warning sign (0x04 + 0x30), 0x10 an error box
        // with just an OK button.
        std::vector<RecordingUser::Box> boxes;
    };
    // A different id is a matter of choice: the user decides, and without an interactive user it
    // passes. A different processor or communication refuses whatever the answer is. In "processor
    // differs" the id is wrong too, yet just the processor is reported, so that check comes first.
    // Names are compared with regard to case.
    const Case cases[] = {
        {"all equal", L"SIMTARGET", L"SIMCPU", L"SIM", false, true, 6, true, L"", {}},
        {"all equal, always", L"SIMTARGET", L"SIMCPU", L"SIM", true, true, 6, true, fullInfo, {}},
        {"id differs, command line",
         L"T2",
         L"SIMCPU",
         L"SIM",
         false,
         false,
         6,
         true,
         fullInfo + FormatString(20154, std::wstring(L"T2"), std::wstring(L"SIMTARGET")),
         {}},
        {"id differs, user says no",
         L"T2",
         L"SIMCPU",
         L"SIM",
         false,
         true,
         7,
         false,
         fullInfo + FormatString(20154, std::wstring(L"T2"), std::wstring(L"SIMTARGET")),
         {{LoadString(20153), 0x34}}},
        {"id differs, user says yes",
         L"T2",
         L"SIMCPU",
         L"SIM",
         false,
         true,
         6,
         true,
         fullInfo + FormatString(20154, std::wstring(L"T2"), std::wstring(L"SIMTARGET")),
         {{LoadString(20153), 0x34}}},
        {"processor differs",
         L"T2",
         L"ARM9",
         L"SIM",
         false,
         true,
         6,
         false,
         fullInfo + FormatString(20151, std::wstring(L"ARM9"), std::wstring(L"SIMCPU")) + L"\n",
         {{LoadString(20150), 0x10}}},
        {"processor differs in case only",
         L"SIMTARGET",
         L"simcpu",
         L"SIM",
         false,
         true,
         6,
         false,
         fullInfo + FormatString(20151, std::wstring(L"simcpu"), std::wstring(L"SIMCPU")) + L"\n",
         {{LoadString(20150), 0x10}}},
        {"communication differs, command line",
         L"SIMTARGET",
         L"SIMCPU",
         L"TCP",
         false,
         false,
         6,
         false,
         fullInfo + FormatString(20152, std::wstring(L"TCP"), std::wstring(L"SIM")) + L"\n",
         {}},
    };
    // One connection serves all cases, because a check only reads from the target.
    ASSERT_TRUE(ConnectTo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUser user;
        // Without interaction the text is still printed but no box appears, which the empty lists
        // of the command-line cases express.
        user.interactive = c.interactive;
        user.answer = c.answer;
        EXPECT_EQ(comm.VerifyTargetIdentity(c.id, c.proc, c.comm, c.always, &user), c.result);
        EXPECT_EQ(user.printed, c.printed);
        // Stops on a different number of boxes, since the loop indexes both lists.
        ASSERT_EQ(user.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(user.boxes[i].text, c.boxes[i].text);
            EXPECT_EQ(user.boxes[i].style, c.boxes[i].style);
        }
    }

    // A mismatch with nobody to tell is a program error.
    const unsigned errors = qe::ProgramErrorCount();
    // The same mismatch passes for a user who is not interactive; with no user at all it is
    // refused, and the error counter goes up by exactly one.
    EXPECT_FALSE(comm.VerifyTargetIdentity(L"T2", L"SIMCPU", L"SIM", false, nullptr));
    EXPECT_EQ(qe::ProgramErrorCount(), errors + 1);
}

TEST_F(TargetIdentity, ATargetWithoutSystemInformationMatchesNothing)
{
    ASSERT_TRUE(ConnectTo());
    engine->InjectFault({qe::sim::FaultKind::Nack, 1280, 0, 0});
    RecordingUser user;
    // The names are those of the target, but without its system information there is nothing to
    // compare them with, and the answer is no.
    EXPECT_FALSE(comm.VerifyTargetIdentity(L"SIMTARGET", L"SIMCPU", L"SIM", false, &user));
    // A search from the end limited to position 0 finds the text just at the beginning, so this
    // tests how the output starts.
    EXPECT_EQ(user.printed.rfind(FormatString(20219, std::wstring()), 0), 0u) << qe::Utf8FromWide(user.printed);
    engine->ClearFaults();

    // A size beyond the limit of the system-information text is not read; one at the limit is.
    std::wstring text;
    // The first two sizes, one of them just a byte above the limit, must be turned down before any
    // memory is read. The third is accepted and read, and fails later.
    for (unsigned long size : {CTargetComm::kMaxSysInfoBytes + 1, 0x7FFFFFF0ul, CTargetComm::kMaxSysInfoBytes}) {
        // The made-up size serves one query: the call after the loop gets the real size again with
        // no reset in between.
        engine->SetAnswer(1281, std::uint32_t(size), 1);
        engine->ClearAccessLog();
        qe::test::CountAllocations count;
        EXPECT_FALSE(Protocol().GetTargetXmlInfo(text)) << size; // the target's text area is smaller
        // No single allocation may reach 1 MiB (1048576 bytes), so the announced size of almost 2
        // GiB must not be used to reserve a buffer.
        EXPECT_LT(count.Largest(), std::size_t(1) << 20);
        const std::vector<std::string> log = AccessLog();
        // Block reads are the log entries that begin with "read"; words and commands have other
        // beginnings and do not disturb the test.
        const bool read =
            std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("read", 0) == 0; });
        EXPECT_EQ(read, size == CTargetComm::kMaxSysInfoBytes) << size;
    }
    EXPECT_TRUE(Protocol().GetTargetXmlInfo(text));
    EXPECT_NE(text.find(L"<proc>SIMCPU</proc>"), std::wstring::npos);
}

TEST_F(TargetIdentity, TestTargetComparesTheCommunicationName)
{
    // The name given here has to equal the one the target reports, SIM in this case and OTHER in
    // the second.
    EXPECT_TRUE(comm.ConnectAndTestTarget(kCommString, L"SIM", L"", nullptr, false));
    comm.Disconnect();
    qe::sim::SimOptions options;
    options.comm = "OTHER";
    StartTarget(options);
    EXPECT_FALSE(comm.ConnectAndTestTarget(kCommString, L"SIM", L"", nullptr, false));
    // A caller that gets false must not take it for a missing connection and has to disconnect if
    // it does not want the target.
    EXPECT_TRUE(comm.IsConnected()) << "the connection stands; only the test failed";
}

// Works on the parser alone, without the simulated target: the object is made with a null pointer
// in place of a connection.
TEST(TargetInfoCheck, ParsesTheFieldsOfAnyRoot)
{
    struct Case {
        const wchar_t* xml;
        bool ok;
        const wchar_t* id;
        const wchar_t* proc;
        const wchar_t* comm;
    };
    // The name of the root does not matter, entities are decoded (A&amp;B becomes A&B), the first
    // of two equal elements counts, and a missing one gives an empty text. In the unclosed
    // document the id itself is complete, but it must not be taken over when loading fails.
    const Case cases[] = {
        {L"<target><id>A&amp;B</id><proc>P</proc><comm>C</comm><qeplc>R</qeplc></target>", true, L"A&B", L"P", L"C"},
        {L"<x><proc>P</proc><proc>Q</proc><other/></x>", true, L"", L"P", L""},
        {L"<x><id>A</id>", false, L"", L"", L""},
        {L"", false, L"", L"", L""},
        {L"just text", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        // A new object for each text, so that no field is left from the one before.
        CTargetInfoCheck check(nullptr);
        EXPECT_EQ(check.LoadXML(c.xml), c.ok) << qe::Utf8FromWide(c.xml);
        EXPECT_EQ(check.GetTargetID(), c.id);
        EXPECT_EQ(check.GetProcessorName(), c.proc);
        EXPECT_EQ(check.GetTargetCommunication(), c.comm);
    }
    CTargetInfoCheck offline(nullptr);
    // With no connection to ask, the request for the target's text fails and returns false.
    EXPECT_FALSE(offline.GetTargetXmlInfoStream());
}

} // namespace
