/*
 * Exercises late-bound calls on a small scriptable object. A static member table ties names and
 * dispids to handler methods, and the tests reach these handlers by name, by number and through
 * queried interfaces. A handler reads its arguments from the DispatchCall and puts its answer back
 * there, while its HRESULT tells whether the call worked. A counter shared by the file, raised in
 * the constructor and lowered in the destructor, shows the last test when the object dies.
 */
#include "os/Dispatch.h"

#include <stdexcept>

#include <gtest/gtest.h>

using namespace qe;

namespace {
const Guid IID_ICounterExtra = GuidLiteral(L"{6B1D3C5E-0A1F-4C2D-9E8B-7A6F5E4D3C2B}");

// Number of live Account objects. The lifetime test sets it to 0 first, so its exact counts don't
// depend on earlier tests.
int g_alive = 0;

class Account : public DispatchImpl<Account> {
public:
    Account();
    ~Account() override { --g_alive; }

    HRESULT Deposit(DispatchCall& call)
    {
        // Checked before the balance changes, so a refused call leaves m_balance as it was. Text
        // such as "ten" is refused, not converted.
        if (call.Arg(0).Type() != VT_I4)
            return call.Fail(L"Deposit needs an amount", E_INVALIDARG);
        m_balance += static_cast<int>(call.Arg(0).GetInt());
        call.SetResult(Variant(m_balance));
        return S_OK;
    }
    HRESULT GetOwner(DispatchCall& call)
    {
        call.SetResult(Variant(m_owner));
        return S_OK;
    }
    HRESULT PutOwner(DispatchCall& call)
    {
        // The new value is the last argument of a property put; with the one argument passed
        // below, the index is 0.
        m_owner = VariantToText(call.Arg(call.ArgCount() - 1));
        return S_OK;
    }
    HRESULT Explode(DispatchCall&) { throw std::runtime_error("vault jammed"); }
    HRESULT Optional(DispatchCall& call)
    {
        // Asks for the second argument even when only one was passed; that must read as missing
        // and not fail.
        call.SetResult(Variant::FromBool(call.Arg(1).IsMissing()));
        return S_OK;
    }

    static const Member kMembers[];

protected:
    // Hands out the bare pointer and adds no reference here; the lifetime test releases one after
    // QueryInterface, so it has to be added outside this method.
    void* QueryExtraInterface(const Guid& iid) override { return iid == IID_ICounterExtra ? this : nullptr; }

private:
    int m_balance = 0;
    std::wstring m_owner;
};

// Owner stands twice under dispid 2, so the flags of the call choose between getter and putter.
// The tests call by these numbers, so renumbering a row breaks them.
const Account::Member Account::kMembers[] = {
    {L"Deposit", 1, DISPATCH_METHOD, &Account::Deposit},     {L"Owner", 2, DISPATCH_PROPERTYGET, &Account::GetOwner},
    {L"Owner", 2, DISPATCH_PROPERTYPUT, &Account::PutOwner}, {L"Explode", 3, DISPATCH_METHOD, &Account::Explode},
    {L"Optional", 4, DISPATCH_METHOD, &Account::Optional},
};

Account::Account() : DispatchImpl(kMembers)
{
    ++g_alive;
}
} // namespace

TEST(Dispatch, InvokeByNameAndByDispidReachTheSameMember)
{
    auto account = MakeRef<Account>();
    // Spelled in another case than the table, since the lookup must ignore case.
    std::wstring names[] = {L"deposit", L"OWNER"};
    DISPID ids[2];
    ASSERT_EQ(account->GetIDsOfNames(names, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);

    Variant result;
    Variant ten[] = {Variant(10)};
    ASSERT_EQ(account->Invoke(1, DISPATCH_METHOD, ten, &result, nullptr), S_OK);
    EXPECT_EQ(result, Variant(10));
    // The balance carries over from the call by dispid: 10 + 10 = 20.
    ASSERT_EQ(account->InvokeByName(L"Deposit", DISPATCH_METHOD, ten, &result), S_OK);
    EXPECT_EQ(result, Variant(20));

    Variant owner[] = {Variant(L"Ada")};
    ASSERT_EQ(account->InvokeByName(L"Owner", DISPATCH_PROPERTYPUT, owner, nullptr), S_OK);
    // Dispid 2 has no method row, so with both flags set the getter must be the one that answers.
    ASSERT_EQ(account->Invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result, nullptr), S_OK);
    EXPECT_EQ(result, Variant(L"Ada"));

    ASSERT_EQ(account->Invoke(4, DISPATCH_METHOD, ten, &result, nullptr), S_OK);
    EXPECT_TRUE(result.GetBool()) << "a second argument that was not passed reads as omitted";
}

TEST(Dispatch, FailuresAnswerTheirResultCodes)
{
    auto account = MakeRef<Account>();
    std::wstring unknown[] = {L"Withdraw"};
    // Starts at 0 so that the check below proves the failed lookup wrote DISPID_UNKNOWN.
    DISPID id = 0;
    EXPECT_EQ(account->GetIDsOfNames(unknown, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_EQ(account->Invoke(99, DISPATCH_METHOD, {}, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(account->Invoke(1, DISPATCH_PROPERTYPUT, {}, nullptr, nullptr), DISP_E_MEMBERNOTFOUND)
        << "a method is no property";

    ExcepInfo info;
    Variant text[] = {Variant(L"ten")};
    // The handler's E_INVALIDARG is not the return value: Invoke answers DISP_E_EXCEPTION, and the
    // handler's code and text travel in info.
    EXPECT_EQ(account->Invoke(1, DISPATCH_METHOD, text, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.description, L"Deposit needs an amount");
    EXPECT_EQ(info.scode, E_INVALIDARG);

    EXPECT_EQ(account->Invoke(3, DISPATCH_METHOD, {}, nullptr, &info), DISP_E_EXCEPTION)
        << "exceptions never leave the object";
    EXPECT_EQ(info.description, L"vault jammed");
}

TEST(Dispatch, InterfacesAndReferencesKeepTheObjectAliveExactlyAsLongAsNeeded)
{
    g_alive = 0;
    {
        auto account = MakeRef<Account>();
        EXPECT_EQ(g_alive, 1);
        RefPtr<IUnknown> unk = account.Query<IUnknown>(IID_IUnknown);
        RefPtr<IDispatch> disp = unk.Query<IDispatch>(IID_IDispatch);
        EXPECT_EQ(disp.Get(), static_cast<IDispatch*>(account.Get()));
        void* extra = nullptr;
        ASSERT_EQ(account->QueryInterface(IID_ICounterExtra, &extra), S_OK);
        EXPECT_EQ(extra, static_cast<void*>(account.Get()));
        account->Release(); // the reference QueryInterface added
        EXPECT_FALSE(account.Query<IUnknown>(Guid::Generate()));
        Variant held = Variant::FromDispatch(account.Get());
        Variant copy = held;
        // From here only held and copy refer to the object, so the count of 1 depends on the
        // references the variants own.
        account.Reset();
        unk.Reset();
        disp.Reset();
        EXPECT_EQ(g_alive, 1) << "the variants still hold references";
        EXPECT_EQ(copy.GetDispatch(), held.GetDispatch());
        Variant asUnknown;
        ASSERT_EQ(VariantChangeType(asUnknown, copy, VT_UNKNOWN), S_OK);
        EXPECT_NE(asUnknown.GetUnknown(), nullptr);
    }
    EXPECT_EQ(g_alive, 0);
}
