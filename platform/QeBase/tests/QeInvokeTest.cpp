/*
 * Calls members of a small dispatch server by name through QeInvoke and checks arguments, results
 * and failures. QeInvoke packs the arguments, the server's member table leads to the handler, and
 * the handler's HRESULT comes back as true or false. What the server stored in lastQuery shows
 * whether a handler really ran.
 */
#include "QeBase/QeInvoke.h"

#include <gtest/gtest.h>

#include "QeBase/ProgramError.h"

using namespace qe;

namespace {
// A catalogue-like server: "Query" takes one text, "Load" one folder, "Fail" always raises.
class Server : public DispatchImpl<Server> {
public:
    Server();
    HRESULT Query(DispatchCall& call)
    {
        // Returns before lastQuery is set, so a refused call leaves no mark; the failure test
        // relies on this.
        if (call.ArgCount() != 1 || call.Arg(0).Type() != VT_BSTR)
            return DISP_E_BADPARAMCOUNT;
        lastQuery = call.Arg(0).GetText();
        call.SetResult(Variant(static_cast<std::int32_t>(lastQuery.size())));
        return S_OK;
    }
    HRESULT Pair(DispatchCall& call)
    {
        call.SetResult(Variant(VariantToText(call.Arg(0)) + L"|" + VariantToText(call.Arg(1))));
        return S_OK;
    }
    HRESULT Fail(DispatchCall& call) { return call.Fail(L"catalogue folder missing"); }
    static const Member kMembers[];
    std::wstring lastQuery;
};

// Each row ties a name and an id to its handler. The constructor hands the table to DispatchImpl,
// which does the lookup.
const Server::Member Server::kMembers[] = {
    {L"Query", 1, DISPATCH_METHOD, &Server::Query},
    {L"Pair", 2, DISPATCH_METHOD, &Server::Pair},
    {L"Fail", 3, DISPATCH_METHOD, &Server::Fail},
};
Server::Server() : DispatchImpl(kMembers) {}
} // namespace

TEST(QeInvoke, CallsAMemberByNameWithTheGivenArguments)
{
    auto server = MakeRef<Server>();
    Variant result;
    ASSERT_TRUE(
        QeInvoke(server.Get(), DISPATCH_METHOD, L"Query", &result, 1, std::wstring(L"//deviceinfo[targetdef]")));
    EXPECT_EQ(server->lastQuery, L"//deviceinfo[targetdef]");
    // Query answers with the length of its text: 2 slashes, "deviceinfo" with 10, "targetdef" with
    // 9 and 2 brackets make 23.
    EXPECT_EQ(result, Variant(23));
    // The table says "Pair", so this also shows that names are found without regard to case.
    ASSERT_TRUE(QeInvoke(server.Get(), DISPATCH_METHOD, L"pair", &result, 2, L"a", Variant(7)));
    EXPECT_EQ(result, Variant(L"a|7")) << "arguments arrive in the order given";
    EXPECT_TRUE(QeInvoke(server.Get(), DISPATCH_METHOD, L"Pair", nullptr, 2, L"a", L"b")) << "result not wanted";
}

TEST(QeInvoke, FailuresAnswerFalse)
{
    auto server = MakeRef<Server>();
    Variant result;
    EXPECT_FALSE(QeInvoke(server.Get(), DISPATCH_METHOD, L"NoSuchMethod", &result, 0));
    EXPECT_FALSE(QeInvoke(server.Get(), DISPATCH_METHOD, L"Fail", &result, 0));
    EXPECT_FALSE(QeInvoke(server.Get(), DISPATCH_METHOD, L"Query", &result, 0)) << "the server refuses the call";
    EXPECT_FALSE(QeInvoke(nullptr, DISPATCH_METHOD, L"Query", &result, 1, L"x"));

    unsigned before = ProgramErrorCount();
    auto previous = SetProgramErrorReporter([](const ProgramErrorInfo&) {});
    // The count says 2 but one argument follows. The reporter is replaced for this call so that
    // the expected error stays quiet.
    EXPECT_FALSE(QeInvoke(server.Get(), DISPATCH_METHOD, L"Query", &result, 2, L"only one"));
    SetProgramErrorReporter(previous);
    EXPECT_EQ(ProgramErrorCount(), before + 1) << "a count that does not match the arguments is a program error";
    EXPECT_TRUE(server->lastQuery.empty()) << "and the call is not made";
}
