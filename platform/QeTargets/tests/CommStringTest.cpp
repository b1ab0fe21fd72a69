/*
 * Checks the grammar of communication strings, a protocol and a transport joined by '#', each with
 * optional parameters after a ':'. Accepted texts are compared field by field and then formatted
 * and parsed once more; refused ones must give an error text and leave the result object
 * untouched.
 */
#include <gtest/gtest.h>

#include "QeTargets/CommString.h"

using namespace qe::targets;

TEST(CommString, ParsesEveryTransportsForm)
{
    struct Case {
        const wchar_t* text;
        TransportKind kind;
        const wchar_t* protocol;
        const wchar_t* transportParams;
        int address;
        int port;
    };
    // The first '#' splits the string, so in SIM:#SERIAL2:x#y the second stays in the transport
    // parameters. A transport name that is not known still parses, as Unknown, and "tcp" matches
    // in lower case.
    const Case cases[] = {
        {L"SIM:target=plc1#UNIX:/run/user/1000/qe/sim/plc1.sock", TransportKind::Unix, L"SIM",
         L"/run/user/1000/qe/sim/plc1.sock", 0, -1},
        {L"SIM:target=plc1#LOOP:plc1", TransportKind::Loop, L"SIM", L"plc1", 0, -1},
        {L"Modbus:1,1000,M#COM:1,38400,N,8,1,H", TransportKind::Com, L"Modbus", L"1,38400,N,8,1,H", 1, 1},
        {L"SIM:address=7,target=x#tcp:host:502", TransportKind::Tcp, L"SIM", L"host:502", 7, -1},
        {L"SIM#LOOP", TransportKind::Loop, L"SIM", L"", 0, -1},
        {L"SIM:#SERIAL2:x#y", TransportKind::Unknown, L"SIM", L"x#y", 0, -1},
    };
    for (const Case& c : cases) {
        CommString s;
        ASSERT_TRUE(ParseCommString(c.text, s)) << c.text;
        EXPECT_EQ(s.Kind(), c.kind) << c.text;
        EXPECT_EQ(s.protocol, c.protocol) << c.text;
        EXPECT_EQ(s.transportParams, c.transportParams) << c.text;
        EXPECT_EQ(s.Address(), c.address) << c.text;
        EXPECT_EQ(s.Port(), c.port) << c.text;
        // Two formatted results are compared, not the source text: Format may spell a string
        // differently as long as its own output is stable.
        CommString again;
        ASSERT_TRUE(ParseCommString(s.Format(), again)) << c.text;
        EXPECT_EQ(again.Format(), s.Format()) << c.text;
    }
    CommString s;
    ASSERT_TRUE(ParseCommString(L"SIM:target=plc1#LOOP:plc1", s));
    EXPECT_EQ(s.Param(L"target"), L"plc1");
}

TEST(CommString, RefusesWhatBreaksTheGrammar)
{
    // 4 + 1100 + 7 = 1111 characters, well formed otherwise, so only the length can cause the
    // refusal.
    const std::wstring tooLong = L"SIM:" + std::wstring(1100, L'a') + L"#LOOP:x";
    const wchar_t* cases[] = {L"",
                              L"SIM:target=plc1",
                              L"#LOOP:x",
                              L"SIM:x#",
                              L"S M:x#LOOP:x",
                              L"SIM:x#LO-OP:x",
                              L"SIM:x\n#LOOP:x",
                              tooLong.c_str()};
    for (const wchar_t* text : cases) {
        CommString s;
        s.protocol = L"kept";
        std::wstring error;
        EXPECT_FALSE(ParseCommString(text, s, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(s.protocol, L"kept");
    }
}
