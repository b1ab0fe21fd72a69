// The catalogue server as its callers reach it: created by ProgID through the program's registry hive (the
// library loads on first use), called by name with QeInvoke and one text argument, answers read through the
// node list's members.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "QeBase/QeInvoke.h"
#include "QeBase/XmlNodeList.h"
#include "QeTest/TempFolder.h"
#include "os/ClassRegistry.h"
#include "os/Utf8.h"

using namespace qe;

namespace {
// The tests below expect exact devices and counts from this folder (three with targetdef, one with
// HMIdef), so a template added here changes those numbers too.
const std::filesystem::path kFixture = std::filesystem::path(QE_TEST_DATA) / "catalog";

// The server's factory makes a new object for each request, so a test starts with no folder loaded
// and no errors, whatever ran before it.
RefPtr<IDispatch> CreateCatalog(HRESULT* hr = nullptr)
{
    return ClassRegistry::Process().CreateObject(L"QeCatalogHost4.CatalogInterface", hr);
}

// One call exactly as the target catalogue makes it: method flag, name, result, 1, one BSTR.
Variant Call(IDispatch* catalog, const wchar_t* method, const std::wstring& text, bool* ok = nullptr)
{
    Variant result;
    bool done = QeInvoke(catalog, DISPATCH_METHOD, method, &result, 1, text);
    // A failed call raises no test failure here; it shows only through ok or through a result the
    // caller did not expect.
    if (ok)
        *ok = done;
    return result;
}

// Unlike Call, this takes the member kind and any number of arguments, and reports a failed
// invocation under the member's name. The test then goes on with whatever the result holds.
Variant Member(IDispatch* object, std::uint16_t flags, const wchar_t* name, std::vector<Variant> args = {})
{
    Variant result;
    EXPECT_TRUE(QeInvokeArgs(object, flags, name, &result, args)) << Utf8FromWide(name);
    return result;
}

// Any answer that is not text becomes empty text. A device without an id therefore compares equal
// to the oracle's entry, because XPath's string() of a missing attribute is empty as well.
std::wstring Attribute(IDispatch* node, const wchar_t* name)
{
    Variant v = Member(node, DISPATCH_METHOD, L"getAttribute", {Variant(name)});
    return v.Type() == VT_BSTR ? v.GetText() : L"";
}

// Equality covers both the id and the template path, and the stream operator lets a failed
// comparison print readable pairs instead of raw bytes.
struct Device {
    std::wstring id;
    std::wstring templ;
    friend bool operator==(const Device&, const Device&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Device& d)
    {
        return out << Utf8FromWide(d.id) << " @ " << Utf8FromWide(d.templ);
    }
};

// The devices of a query, read through the dispatch members of the list and its items.
std::vector<Device> Devices(IDispatch* catalog, const std::wstring& xpath)
{
    Variant list = Call(catalog, L"Query", xpath);
    EXPECT_EQ(list.Type(), VT_DISPATCH);
    std::vector<Device> devices;
    // The expectation above does not stop the test, so this return keeps the loop from calling
    // through a missing list.
    if (list.Type() != VT_DISPATCH || !list.GetDispatch())
        return devices;
    std::int64_t length = Member(list.GetDispatch(), DISPATCH_PROPERTYGET, L"length").GetInt();
    for (std::int32_t i = 0; i < length; ++i) {
        // Items are read by index from 0 and kept in the list's order, so comparing two vectors
        // checks the order of the devices too.
        Variant item = Member(list.GetDispatch(), DISPATCH_METHOD, L"item", {Variant(i)});
        devices.push_back({Attribute(item.GetDispatch(), L"deviceid"), Attribute(item.GetDispatch(), L"template")});
    }
    return devices;
}

// Runs the command through the shell and returns its standard output. The status is what pclose
// gives, a wait status and not a plain exit code, so compare it with 0 only. When the pipe cannot
// be opened, the output is empty and the status keeps the caller's value.
std::string Run(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        int rc = ::pclose(pipe);
        while (!out.empty() && out.back() == '\n') // xmllint ends a result with a line feed
            out.pop_back();
        if (status)
            *status = rc;
    }
    return out;
}

// What xmllint finds for the predicate, file by file in sorted relative-path order.
std::vector<Device> OracleDevices(const std::filesystem::path& folder, const std::string& predicate)
{
    std::vector<std::string> files;
    // The iterator does not enter linked folders by default, which matches the server's own walk.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path().lexically_relative(folder).generic_string());
    // Directory order is unspecified. Sorting the relative paths by bytes gives the order of the
    // index, with capitals first: "ConvertedTargetDefs/" comes before "Hmi/" and "Plc/".
    std::sort(files.begin(), files.end());
    std::vector<Device> devices;
    for (const auto& relative : files) {
        // The path is quoted for the shell, and the predicate below also lands between single
        // quotes, so neither may contain a single quote.
        std::string file = "'" + (folder / relative).string() + "'";
        int status = 0;
        // Files that are malformed or no XML are expected in the fixture, so xmllint's messages
        // are dropped. Such files fall out through the status, and files with another root through
        // the name.
        std::string root = Run("xmllint --xpath 'name(/*)' " + file + " 2>/dev/null", &status);
        if (status != 0 || root != "devicetemplate")
            continue;
        // The parentheses make a later [i] count over the whole file; without them it would count
        // within each parent, and [2] would miss the second device when every deviceinfo has its
        // own parent.
        std::string selection = "(//deviceinfo[" + predicate + "])";
        // The run above has shown that the file parses, so a number is expected here; std::stoi
        // throws on empty output.
        int count = std::stoi(Run("xmllint --xpath 'count(" + selection + ")' " + file));
        // XPath positions start at 1, unlike the node list's item index.
        for (int i = 1; i <= count; ++i) {
            std::string id =
                Run("xmllint --xpath 'string(" + selection + "[" + std::to_string(i) + "]/@deviceid)' " + file);
            // The path comes from the walk and not from the file, so a template attribute that a
            // file carries itself cannot reach the expected result.
            devices.push_back({WideFromUtf8(id), WideFromUtf8(relative)});
        }
    }
    return devices;
}

// For tests that add files or links: they work on a copy, so the shared fixture stays the same for
// the other tests. The copy creates the target folder, but its parent must exist.
void CopyFixture(const std::filesystem::path& to)
{
    std::filesystem::copy(kFixture, to, std::filesystem::copy_options::recursive);
}
} // namespace

TEST(CatalogServer, CreatedByProgIdWithNothingLoadedBeforehand)
{
    std::string library = (std::filesystem::path(QE_BIN_DIR) / "libQeCatalogHost4.so").string();
    // With RTLD_NOLOAD, dlopen only asks whether the library is already in the process. The check
    // holds only while nothing in the same process has created a catalogue, so this test has to
    // run before the others or in a process of its own.
    ASSERT_EQ(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before its first use";
    HRESULT hr = E_FAIL;
    RefPtr<IDispatch> catalog = CreateCatalog(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(catalog);
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "loaded through the hive's InprocServer32";
    // A successful probe takes a reference on the library too, which is given back here.
    if (handle)
        ::dlclose(handle);

    Guid clsid;
    // The ProgID is written in lower case on purpose: the lookup has to find it whatever its case.
    // The CLSID it yields must then create the object as text.
    ASSERT_EQ(ClassRegistry::Process().CLSIDFromProgID(L"qecataloghost4.cataloginterface", clsid), S_OK);
    EXPECT_TRUE(ClassRegistry::Process().CreateObject(clsid.ToString(), &hr)) << "by CLSID text";
    EXPECT_EQ(hr, S_OK);
}

TEST(CatalogServer, DevicesAndTemplatesEqualWhatXmllintFindsFilePerFile)
{
    RefPtr<IDispatch> catalog = CreateCatalog();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(Call(catalog.Get(), L"Load", WideFromUtf8(kFixture.string())), Variant::FromBool(true));

    std::vector<Device> plc = Devices(catalog.Get(), L"//deviceinfo[targetdef]");
    EXPECT_EQ(plc, OracleDevices(kFixture, "targetdef"));
    // The literal list backs up the oracle: if the server and xmllint both found nothing, the
    // comparison above would still pass.
    EXPECT_EQ(plc, (std::vector<Device>{{L"PLC_2p1p0", L"ConvertedTargetDefs/PLC_2.1.0.PCT"},
                                        {L"PLC_A", L"Plc/DeviceA.pct"},
                                        {L"", L"Plc/DeviceB.xml"}}))
        << "the stale template of device A is replaced; device B has no id of its own";
    std::vector<Device> hmi = Devices(catalog.Get(), L"//deviceinfo[HMIdef]");
    EXPECT_EQ(hmi, OracleDevices(kFixture, "HMIdef"));
    EXPECT_EQ(hmi, (std::vector<Device>{{L"PANEL_7", L"Hmi/Panel.pct"}}));

    // Device B's texts come back as the file has them: ids are the callers' to make.
    Variant b = Call(catalog.Get(), L"Query", L"//deviceinfo[@name='X 1']");
    Variant device = Member(b.GetDispatch(), DISPATCH_METHOD, L"item", {Variant(0)});
    // The path is relative to the device node, and an attribute it selects comes back as a node
    // whose text is the attribute's value.
    Variant visible =
        Member(device.GetDispatch(), DISPATCH_METHOD, L"selectSingleNode", {Variant(L"targetdef/@visible")});
    EXPECT_EQ(Member(visible.GetDispatch(), DISPATCH_PROPERTYGET, L"text"), Variant(L"No"));
    EXPECT_EQ(Attribute(device.GetDispatch(), L"version"), L"2.0");
    // The placeholder and the backslashes must come through unchanged; the server expands nothing.
    Variant library =
        Member(device.GetDispatch(), DISPATCH_METHOD, L"selectSingleNode", {Variant(L"targetdef/libraries/library")});
    EXPECT_EQ(Member(library.GetDispatch(), DISPATCH_PROPERTYGET, L"text"),
              Variant(L"%APPLPATH%\\Libraries\\Standard.plclib"));

    // C++ callers take the pugixml nodes through the list's own interface.
    auto nodes = RefPtr<IDispatch>(b.GetDispatch()).Query<xml::IXmlNodeList>(xml::IID_IXmlNodeList);
    ASSERT_TRUE(nodes);
    EXPECT_STREQ(nodes->Item(0).node().child("targetdef").child("resources").attribute("allowTargetChange").value(),
                 "A, B");
    EXPECT_EQ(Call(catalog.Get(), L"Query", L"//devicecategory[@name='ConvertedTargetDefs']/@file").Type(),
              VT_DISPATCH);
}

TEST(CatalogServer, WrongArgumentTypesAndBadXPathsAnswerWithoutHarm)
{
    RefPtr<IDispatch> catalog = CreateCatalog();
    ASSERT_TRUE(catalog);
    struct Case {
        const wchar_t* method;
        Variant expected;
    } cases[] = {
        {L"Load", Variant::FromBool(false)},
        {L"Query", Variant()},
        {L"ResetCache", Variant(0)},
    };
    for (const auto& c : cases) {
        Variant result;
        // The integer 42 stands for any argument that is not text. The call itself still succeeds,
        // and only the result shows the refusal.
        EXPECT_TRUE(QeInvoke(catalog.Get(), DISPATCH_METHOD, c.method, &result, 1, 42));
        EXPECT_EQ(result, c.expected) << Utf8FromWide(c.method);
    }
    EXPECT_EQ(Call(catalog.Get(), L"Load", L"/no/such/catalog"), Variant::FromBool(false));
    EXPECT_EQ(Member(catalog.Get(), DISPATCH_PROPERTYGET, L"LastErrors"),
              Variant(L"/no/such/catalog: catalogue folder not found\n"));
    // The folder is remembered only when indexing succeeds, so the failed Load above leaves
    // nothing for the empty text to refer to.
    EXPECT_EQ(Call(catalog.Get(), L"ResetCache", L""), Variant(0)) << "no folder loaded yet";

    ASSERT_EQ(Call(catalog.Get(), L"Load", WideFromUtf8(kFixture.string())), Variant::FromBool(true));
    std::wstring name = L"Query";
    DISPID id;
    // Invoke is called directly here because the test needs the HRESULT and the exception's
    // description, while Call passes on only a bool.
    ASSERT_EQ(catalog->GetIDsOfNames(std::span<const std::wstring>(&name, 1), &id), S_OK);
    Variant args[] = {Variant(L"//deviceinfo[")}, result;
    ExcepInfo excep;
    EXPECT_EQ(catalog->Invoke(id, DISPATCH_METHOD, args, &result, &excep), DISP_E_EXCEPTION);
    EXPECT_NE(excep.description.find(L"//deviceinfo["), std::wstring::npos) << Utf8FromWide(excep.description);
    EXPECT_EQ(Devices(catalog.Get(), L"//deviceinfo[HMIdef]").size(), 1u) << "the server goes on answering";
}

TEST(CatalogServer, ReindexingKeepsHeldListsAndSeesNewTemplates)
{
    TempFolder temp;
    const auto folder = temp.path() / "Catalog";
    CopyFixture(folder);
    // A link loop and a link out of the catalogue: neither is followed.
    std::filesystem::create_directory_symlink("..", folder / "Plc" / "Loop");
    // Following this link would index the fixture's panel a second time, and the HMIdef query
    // below would give 2 devices instead of 1.
    std::filesystem::create_directory_symlink(kFixture / "Hmi", folder / "Elsewhere");

    RefPtr<IDispatch> catalog = CreateCatalog();
    ASSERT_TRUE(catalog);
    ASSERT_EQ(Call(catalog.Get(), L"Load", WideFromUtf8(folder.string())), Variant::FromBool(true));
    std::wstring errors = Member(catalog.Get(), DISPATCH_PROPERTYGET, L"LastErrors").GetText();
    // Only the path and the separator are checked, since the rest of the line is the reason the
    // file could not be read.
    EXPECT_NE(errors.find(L"Broken/broken.pct: "), std::wstring::npos) << Utf8FromWide(errors);
    EXPECT_EQ(errors.find(L"settings.xml"), std::wstring::npos) << "another root is no error";
    EXPECT_EQ(errors.find(L"A.tgt"), std::wstring::npos) << "a file that is no XML is no error";

    EXPECT_EQ(Devices(catalog.Get(), L"//deviceinfo[HMIdef]").size(), 1u) << "the linked folder is not entered";
    Variant held = Call(catalog.Get(), L"Query", L"//deviceinfo[targetdef]");
    ASSERT_EQ(Member(held.GetDispatch(), DISPATCH_PROPERTYGET, L"length"), Variant(3));

    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the server is asked to index again.
    std::ofstream(folder / "ConvertedTargetDefs" / "NEW_1.0.PCT")
        << "<devicetemplate><deviceinfo deviceid='NEW_1p0' name='NEW' version='1.0'><targetdef/></deviceinfo>"
           "</devicetemplate>";
    // Query reads the index in memory; only Load and ResetCache walk the folder.
    EXPECT_EQ(Devices(catalog.Get(), L"//deviceinfo[targetdef]").size(), 3u) << "not before the reset";
    EXPECT_EQ(Call(catalog.Get(), L"ResetCache", L""), Variant(1));
    std::vector<Device> after = Devices(catalog.Get(), L"//deviceinfo[targetdef]");
    EXPECT_EQ(after.size(), 4u);
    // Looks the device up by value, so the check does not depend on where the new file sorts.
    EXPECT_NE(std::find(after.begin(), after.end(), Device{L"NEW_1p0", L"ConvertedTargetDefs/NEW_1.0.PCT"}),
              after.end());

    // The list taken before the reset still reads (its document is its own).
    EXPECT_EQ(Call(catalog.Get(), L"ResetCache", WideFromUtf8(folder.string())), Variant(1));
    Variant first = Member(held.GetDispatch(), DISPATCH_METHOD, L"item", {Variant(0)});
    // In the new index NEW_1.0.PCT sorts before PLC_2.1.0.PCT, so a list that had moved to it
    // would give NEW_1p0 here and a length of 4.
    EXPECT_EQ(Attribute(first.GetDispatch(), L"deviceid"), L"PLC_2p1p0");
    EXPECT_EQ(Member(held.GetDispatch(), DISPATCH_PROPERTYGET, L"length"), Variant(3));
}
