/*
 * Covers how stored Windows names turn into files of this platform, how a plugin loaded by such a
 * name is called, and how the program's own functions are found in a table. Calls take Variants
 * and answer in a Variant; the returned bool says only whether the call could be made, so an
 * argument the function refuses shows in the result. Objects made by a plugin run code from its
 * library and have to be released before the library is unloaded.
 */
#include "os/Library.h"

#include <gtest/gtest.h>

#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/ProgramFolder.h"

using namespace qe;

TEST(Library, StoredNamesMapToThisPlatformsFiles)
{
    // Each name goes through both mappings. The library one turns .dll and .ocx into lib and .so
    // around the base name, the program one drops .exe, and each leaves the other's extensions
    // alone. Case doesn't matter for the extension, and backslashes become slashes in both.
    struct Case {
        const wchar_t* stored;
        const wchar_t* library;
        const wchar_t* program;
    } cases[] = {
        {L"QeCoreStrings.dll", L"libQeCoreStrings.so", L"QeCoreStrings.dll"},
        {L"DRXRtKalvaniPlc.DLL", L"libDRXRtKalvaniPlc.so", L"DRXRtKalvaniPlc.DLL"},
        {L"QxCellGrid3.ocx", L"libQxCellGrid3.so", L"QxCellGrid3.ocx"},
        {L"Plugins\\Arm.dll", L"Plugins/libArm.so", L"Plugins/Arm.dll"},
        {L"..\\Dravonix5\\Dravonixc.exe", L"../Dravonix5/Dravonixc.exe", L"../Dravonix5/Dravonixc"},
        {L"kalvani.EXE", L"kalvani.EXE", L"kalvani"}, // programs are no libraries
        {L"NoExtension", L"libNoExtension.so", L"NoExtension"},
        {L"libAlready.so", L"libAlready.so", L"libAlready.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapLibraryName(c.stored), c.library) << c.stored;
        EXPECT_EQ(MapProgramName(c.stored), c.program) << c.stored;
    }
    // A bare name is placed in the program folder, while an absolute path keeps its own folder.
    EXPECT_EQ(ResolveLibraryPath(L"X.dll"), GetProgramFolder() / "libX.so");
    EXPECT_EQ(ResolveProgramPath(L"/opt/tools/Y.exe"), std::filesystem::path("/opt/tools/Y"));
}

TEST(Library, TestPluginLoadsByItsWindowsNameAndAnswersByTheConventions)
{
    // Checked first because the bare plugin name is resolved against the program folder; a test
    // program run from elsewhere stops here with a clear reason.
    ASSERT_EQ(GetProgramFolder(), std::filesystem::path(QE_BIN_DIR));
    std::wstring error;
    auto plugin = Library::Load(L"QeOsTestPlugin.dll", &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->File().filename(), "libQeOsTestPlugin.so");

    // The cast has to match the real signature of the export, as neither the compiler nor the
    // loader checks it.
    auto init = reinterpret_cast<int (*)()>(plugin->GetProcAddress("Init"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(), 1);

    Variant result;
    Variant seven[] = {Variant(7)};
    ASSERT_TRUE(plugin->CallVariantExport("Twice", seven, result));
    EXPECT_EQ(result, Variant(14));

    Variant text[] = {Variant(L"7")};
    // The call counts as made although the plugin refuses the text "7", so a caller has to look at
    // the type of the result to notice.
    ASSERT_TRUE(plugin->CallVariantExport("Twice", text, result));
    EXPECT_EQ(result.Type(), VT_BOOL);
    EXPECT_EQ(result.GetBoolValue(), VARIANT_FALSE) << "a wrong argument type answers VT_BOOL FALSE";

    Variant repeat[] = {Variant(L"ab"), Variant(3)};
    ASSERT_TRUE(plugin->CallVariantExport("Repeat", repeat, result));
    EXPECT_EQ(result, Variant(L"ababab"));
    Variant swapped[] = {Variant(3), Variant(L"ab")};
    ASSERT_TRUE(plugin->CallVariantExport("Repeat", swapped, result));
    EXPECT_EQ(result, Variant::FromBool(false));

    EXPECT_FALSE(plugin->CallVariantExport("NoSuchExport", {}, result));
}

TEST(Library, ObjectsMadeInAPluginAreInvokedByNameAndDispid)
{
    auto plugin = Library::Load(L"QeOsTestPlugin.dll");
    ASSERT_TRUE(plugin);
    Variant made;
    ASSERT_TRUE(plugin->CallVariantExport("CreateCounter", {}, made));
    ASSERT_EQ(made.Type(), VT_DISPATCH);
    // A borrowed pointer: made owns the reference, so counter must not be used once made is
    // cleared.
    IDispatch* counter = made.GetDispatch();
    ASSERT_NE(counter, nullptr);

    std::wstring name = L"add";
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(counter->GetIDsOfNames(std::span<const std::wstring>(&name, 1), &id), S_OK);
    Variant five[] = {Variant(5)}, result;
    ASSERT_EQ(counter->Invoke(id, DISPATCH_METHOD, five, &result, nullptr), S_OK);
    ASSERT_EQ(counter->Invoke(id, DISPATCH_METHOD, five, &result, nullptr), S_OK);
    // The total is kept in the object between calls, so two calls with 5 read back as 10.
    ASSERT_EQ(counter->Invoke(2, DISPATCH_PROPERTYGET, {}, &result, nullptr), S_OK);
    EXPECT_EQ(result, Variant(10));
    made.Clear(); // the object goes while its code is still loaded
}

TEST(Library, MissingLibrariesReportTheLoadersReason)
{
    std::wstring error;
    EXPECT_FALSE(Library::Load(L"NoSuchPlugin.dll", &error));
    // The message has to name the mapped file, which is the one the loader looked for, and not the
    // stored name.
    EXPECT_NE(error.find(L"libNoSuchPlugin.so"), std::wstring::npos) << error;
}

namespace {
Variant Sum(Variant a, Variant b)
{
    // An omitted b is caught before it is converted, so one argument 2 answers 2, while 2 and 40
    // answer 42.
    if (b.IsMissing())
        return Variant(VariantToInt(a, 0));
    return Variant(VariantToInt(a, 0) + VariantToInt(b, 0));
}
} // namespace
// Enters Sum in the program's table with its parameter count; this 2 is the limit that the call
// with three arguments runs into.
QE_PROGRAM_EXPORT(Sum, 2);

TEST(Library, ProgramExportsAreFoundInTheExplicitTable)
{
    ExportTable& table = ExportTable::Program();
    ASSERT_NE(table.Find(L"extfunct.Sum"), nullptr);
    // The bare name and the one with the extfunct prefix must lead to the same entry.
    EXPECT_EQ(table.Find(L"Sum"), table.Find(L"extfunct.Sum"));
    EXPECT_EQ(table.Find(L"extfunct.Nothing"), nullptr);

    Variant result;
    Variant two[] = {Variant(2), Variant(40)};
    ASSERT_TRUE(table.Call(L"extfunct.Sum", two, result));
    EXPECT_EQ(result, Variant(42));
    Variant one[] = {Variant(2)};
    ASSERT_TRUE(table.Call(L"extfunct.Sum", one, result)) << "missing trailing arguments are passed as omitted";
    EXPECT_EQ(result, Variant(2));
    Variant three[] = {Variant(1), Variant(2), Variant(3)};
    EXPECT_FALSE(table.Call(L"extfunct.Sum", three, result)) << "more arguments than the function takes";
}

TEST(Library, ClassesOfAPluginAreCreatableByProgIdWhileItIsLoaded)
{
    ClassRegistry& classes = ClassRegistry::Process();
    HRESULT hr = S_OK;
    // Fails before the plugin is loaded, which proves that the class comes from the plugin and not
    // from the program.
    EXPECT_FALSE(classes.CreateObject(L"QeOsTest.Counter.1", &hr));
    EXPECT_EQ(hr, CO_E_CLASSSTRING);
    {
        // Loading adds the plugin's classes to the registry. The handle lives until the end of
        // this block, and its end takes them out again.
        auto plugin = Library::Load(L"QeOsTestPlugin.dll");
        ASSERT_TRUE(plugin);
        RefPtr<IDispatch> counter = classes.CreateObject(L"qeostest.counter.1", &hr);
        ASSERT_TRUE(counter) << std::hex << hr;
        Variant three[] = {Variant(3)}, result;
        std::wstring name = L"Add";
        DISPID id;
        ASSERT_EQ(counter->GetIDsOfNames(std::span<const std::wstring>(&name, 1), &id), S_OK);
        ASSERT_EQ(counter->Invoke(id, DISPATCH_METHOD, three, &result, nullptr), S_OK);
        EXPECT_EQ(result, Variant(3));

        Guid clsid;
        ASSERT_EQ(classes.CLSIDFromProgID(L"QeOsTest.Counter.1", clsid), S_OK);
        // The object made here is a temporary and is released at the end of the statement, while
        // the plugin is still loaded.
        EXPECT_TRUE(classes.CreateObject(clsid.ToString())) << "by CLSID text too";
        void* none = nullptr;
        // A known class asked for an unknown interface and an unknown class give different codes;
        // the generated ids match nothing registered.
        EXPECT_EQ(classes.CreateInstance(clsid, Guid::Generate(), &none), E_NOINTERFACE);
        EXPECT_EQ(classes.CreateInstance(Guid::Generate(), IID_IDispatch, &none), REGDB_E_CLASSNOTREG);
        counter.Reset(); // before the code goes
    }
    EXPECT_FALSE(classes.CreateObject(L"QeOsTest.Counter.1", &hr)) << "unloading takes the class back";
}
