/*
 * Follows a class name to an object: a ProgID or CLSID text is looked up in a registry hive, the
 * library named there is loaded, and the class it registers is created. The entries go into a hive
 * in a temporary folder, which is hooked into the process-wide ClassRegistry while the test runs.
 * A table of names then checks that each kind of failure has its own HRESULT, and the end covers
 * classes served by another process.
 */
#include "os/ClassRegistry.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "os/Registry.h"

using namespace qe;

namespace {
const wchar_t* kServerClsid = L"{5B0C2E61-7A0F-4C55-9D3E-2E6B1C0A7F11}";

// Points the process's class registry at a hive of the test's own, and back afterwards.
struct HiveScope {
    // SetHive returns the hive in use before, which is kept for the destructor. The scope must be
    // declared after its hive, so that the registry lets go of the hive before it is destroyed.
    explicit HiveScope(RegistryHive& hive) : previous(ClassRegistry::Process().SetHive(&hive)) {}
    ~HiveScope()
    {
        ClassRegistry::Process().SetHive(previous);
        // The activator set by the test refers to the test's local variables and must not stay in
        // the process-wide registry.
        ClassRegistry::Process().SetLocalActivator({});
    }
    RegistryHive* previous;
};

// Writes the two steps of the lookup: the ProgID's key leads to the CLSID, and the CLSID's key has
// a subkey, InprocServer32 or LocalServer32, that names the server.
void Register(RegistryHive& hive, const std::wstring& progId, const std::wstring& clsid, const wchar_t* kind,
              const std::wstring& server)
{
    ASSERT_TRUE(hive.SetString(RegRoot::ClassesRoot, progId + L"\\CLSID", L"", clsid));
    ASSERT_TRUE(hive.SetString(RegRoot::ClassesRoot, L"CLSID\\" + clsid + L"\\" + kind, L"", server));
}
} // namespace

TEST(ClassRegistry, ClassesAreCreatedFromTheHiveWithADistinctAnswerPerFailure)
{
    TempDir dir;
    RegistryHive hive(dir.path / "registry.ini");
    HiveScope scope(hive);
    Register(hive, L"QeOsTest.Server.1", kServerClsid, L"InprocServer32", L"QeOsTestServer.dll");
    Register(hive, L"Qe.MissingLibrary", Guid::Generate().ToString(), L"InprocServer32", L"NoSuchServer.dll");
    // The same library as the working entry but under a fresh GUID: loading succeeds and only the
    // search for the class fails.
    Register(hive, L"Qe.NoClass", Guid::Generate().ToString(), L"InprocServer32", L"QeOsTestServer.dll");
    Register(hive, L"Qe.Local", L"{37D57619-D48F-4F5C-899C-72DC448BD895}", L"LocalServer32", L"/opt/qe/kalvani");

    struct Case {
        const wchar_t* name;
        HRESULT expected;
        const char* why;
    } cases[] = {
        {L"qeostest.server.1", S_OK, "by ProgID: the library loads on first use"},
        {kServerClsid, S_OK, "by CLSID text"},
        {L"Qe.Unknown", CO_E_CLASSSTRING, "unknown ProgID"},
        {L"Qe.MissingLibrary", CO_E_DLLNOTFOUND, "InprocServer32 names a missing library"},
        {L"Qe.NoClass", REGDB_E_CLASSNOTREG, "the library registers no such class"},
        {L"Qe.Local", REGDB_E_CLASSNOTREG, "LocalServer32 without an activator"},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        RefPtr<IDispatch> object = ClassRegistry::Process().CreateObject(c.name, &hr);
        EXPECT_EQ(hr, c.expected) << c.why;
        EXPECT_EQ(bool(object), c.expected == S_OK) << c.why;
    }

    void* none = nullptr;
    // The class exists but cannot answer to a random interface ID, which must differ from the
    // answer for a class not found.
    EXPECT_EQ(ClassRegistry::Process().CreateInstance(*Guid::Parse(kServerClsid), Guid::Generate(), &none),
              E_NOINTERFACE);

    // With the activator of the object broker, a local server is reached through it.
    std::wstring command;
    ClassRegistry::Process().SetLocalActivator(
        [&](const Guid&, const std::wstring& server, const Guid& iid, void** out) {
            command = server;
            // Creates the in-process test class in place of a real local server; it is enough to
            // show that the server text, the interface ID and the result pass through.
            return ClassRegistry::Process().CreateInstance(*Guid::Parse(kServerClsid), iid, out);
        });
    // Starts as a failure, so the S_OK checked below must have been written by the call.
    HRESULT hr = E_FAIL;
    RefPtr<IDispatch> local = ClassRegistry::Process().CreateObject(L"Qe.Local", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(local);
    EXPECT_EQ(command, L"/opt/qe/kalvani");
}
