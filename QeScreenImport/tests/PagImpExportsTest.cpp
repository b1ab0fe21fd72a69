// The plain exports, called as an outside caller calls them: the library loaded by its stored name and every
// export found by name, Variants in and out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#include "PagImpFixture.h"
#include "QeScreenImport/PagImpFile.h"
#include "QeTest/TempFolder.h"
#include "os/Library.h"
#include "os/Variant.h"

namespace qe {
// "VT_BOOL -1" rather than the object's bytes.
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << Utf8FromWide(VarTypeName(v.Type())) << ' ' << (v.Type() == VT_BOOL ? std::to_string(v.GetBoolValue())
                                                                             : Utf8FromWide(VariantToText(v)));
}
} // namespace qe

namespace {

using qe::SafeArray;
using qe::Variant;

// Brackets each test with Init, because the handle map is static in the library and a test may
// leave objects in it. What an object holds can't be asked through the exports, so the tests save
// it, read the file back and compare the recorded calls.
class PagImpExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring error;
        library = qe::Library::Load(L"QeScreenImport.dll", &error);
        ASSERT_TRUE(library) << qe::Utf8FromWide(error);
        // The cast must match the export's signature exactly, since nothing checks it. Init takes
        // and returns plain integers, so it is called through this pointer and not through Call.
        init = reinterpret_cast<int (*)(std::intptr_t)>(library->GetProcAddress("Init"));
        ASSERT_TRUE(init);
        ASSERT_EQ(init(0), 1);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT in SetUp has failed; the pointer is then still null if
        // the library or the export was not found.
        if (init)
            init(0);
    }

    // The EXPECT judges only whether the export could be called. An export that answers VT_BOOL
    // false still counts as called, so callers compare the result themselves.
    Variant Call(const char* name, std::vector<Variant> args = {})
    {
        Variant result;
        EXPECT_TRUE(library->CallVariantExport(name, args, result)) << name;
        return result;
    }
    Variant New() { return Call("PagImpFile_New"); }
    // The file the handle's object saves, read back through a recording receiver.
    std::vector<std::wstring> Saved(const Variant& handle)
    {
        // Every save goes to the same name, so a second call within a test replaces the first
        // file.
        EXPECT_EQ(Call("PagImpFile_Save", {handle, Variant(folder("out.pagimp"))}), True);
        RecordingImporter importer;
        EXPECT_TRUE(CPagImpFile::Import(folder("out.pagimp"), importer, nullptr));
        return importer.calls;
    }

    // VT_VARIANT is the one element type IsVariantArray accepts; another type is passed only to
    // build an array that AddEnum must refuse.
    static Variant Array(std::vector<Variant> elements, qe::VARTYPE type = qe::VT_VARIANT)
    {
        return Variant::FromArray(SafeArray(type, std::move(elements)));
    }

    const Variant True = Variant::FromBool(true);
    const Variant False = Variant::FromBool(false);
    TempFolder folder;
    std::unique_ptr<qe::Library> library;
    // Points into the loaded library, so it may be called only while library holds it. TearDown
    // runs before the members are destroyed, so its last call is still in time.
    int (*init)(std::intptr_t) = nullptr;
};

TEST_F(PagImpExports, OutsideCallerBuildsAndSavesAFile)
{
    EXPECT_EQ(Call("PagImpFile_FileExt"), Variant(L".pagimp"));
    const Variant h = New();
    ASSERT_EQ(h.Type(), qe::VT_UI4);
    EXPECT_EQ(Call("PagImpFile_SetPlcVariables", {h, Variant(L"first")}), True);
    // Replaces the first text instead of adding to it; only this one is expected in the saved
    // file.
    EXPECT_EQ(Call("PagImpFile_SetPlcVariables", {h, Variant(L"VAR_GLOBAL x : INT; END_VAR")}), True);
    EXPECT_EQ(Call("PagImpFile_AddResourceString", {h, Variant(L"S1"), Variant(L"Hall\u00f6"), True}), True);
    EXPECT_EQ(Call("PagImpFile_AddResourceString", {h, Variant(L"S2"), Variant(L"two"), False}), True);
    // The value 1 comes twice: the pairs go into a map in array order, so "c" replaces "a" and the
    // result is 1=c, 2=b.
    EXPECT_EQ(Call("PagImpFile_AddEnum", {h, Variant(L"Mode"),
                                          Array({Variant(1), Variant(2), Variant(1)}),
                                          Array({Variant(L"a"), Variant(L"b"), Variant(L"c")}), Variant(3), True}),
              True);
    // A count of -1 becomes 0 pairs, which two empty arrays satisfy; the enumeration is still
    // added, without values.
    EXPECT_EQ(Call("PagImpFile_AddEnum",
                   {h, Variant(L"None"), Array({}), Array({}), Variant::FromInt(qe::VT_I2, -1), False}),
              True);
    // S2 comes before S1 although it was added later, because the writer puts all kept strings
    // ahead of the overwriting ones. Enumerations keep the order in which they were added.
    const std::vector<std::wstring> expected = {
        L"vars VAR_GLOBAL x : INT; END_VAR",
        L"string S2=two keep",
        L"string S1=Hall\u00f6 overwrite",
        L"enum Mode{1=c,2=b} overwrite",
        L"enum None{} keep",
    };
    EXPECT_EQ(Saved(h), expected);
}

TEST_F(PagImpExports, IncludeExpFileTakesTheWholeFile)
{
    const Variant h = New();
    // The byte E9 alone is not valid UTF-8; it must arrive as U+00E9.
    folder.Write("vars.exp", "VAR_GLOBAL\r\n  T\xe9mp : INT;\r\nEND_VAR\r\n");
    EXPECT_EQ(Call("PagImpFile_IncludeExpFile", {h, Variant(folder("vars.exp"))}), True);
    // The carriage returns survive because the writer closes the CDATA section, writes each as a
    // character reference and opens a new section; the reader joins the pieces again.
    EXPECT_EQ(Saved(h).at(0), L"vars VAR_GLOBAL\r\n  T\u00e9mp : INT;\r\nEND_VAR\r\n") << "line ends as in the file";
    EXPECT_EQ(Call("PagImpFile_IncludeExpFile", {h, Variant(folder("missing.exp"))}), False);
    EXPECT_EQ(Call("PagImpFile_IncludeExpFile", {h, Variant(folder())}), False) << "a folder is no file";
}

// Every wrong argument answers VT_BOOL false and leaves the object as it was.
TEST_F(PagImpExports, WrongArgumentsAnswerFalseAndChangeNothing)
{
    const Variant h = New();
    // Handles count up one by one, so a number 1000 further on names no object here.
    const Variant unknown = Variant::FromUInt(qe::VT_UI4, h.GetUInt() + 1000);
    // Both arrays are valid for a count of 2, so a row that uses them fails only for the argument
    // it names.
    const Variant texts2 = Array({Variant(L"a"), Variant(L"b")});
    const Variant values2 = Array({Variant(1), Variant(2)});
    struct Row {
        const char* why;
        const char* name;
        std::vector<Variant> args;
    };
    // In the AddEnum rows with a bad second element the first pair is already collected, but in a
    // local map that never reaches the object. The huge count must stay unsigned: read as signed
    // it would be -1, ask for 0 pairs and add an empty enumeration instead of answering false.
    const std::vector<Row> rows = {
        {"unknown handle", "PagImpFile_SetPlcVariables", {unknown, Variant(L"x")}},
        {"declarations not a text", "PagImpFile_SetPlcVariables", {h, Variant(5)}},
        {"empty declarations", "PagImpFile_SetPlcVariables", {h, Variant()}},
        {"path not a text", "PagImpFile_IncludeExpFile", {h, Variant::Null()}},
        {"unknown handle", "PagImpFile_AddResourceString", {unknown, Variant(L"i"), Variant(L"t"), True}},
        {"id not a text", "PagImpFile_AddResourceString", {h, Variant(7), Variant(L"t"), True}},
        {"text not a text", "PagImpFile_AddResourceString", {h, Variant(L"i"), Variant(1.5), True}},
        {"flag as VT_I4 1", "PagImpFile_AddResourceString", {h, Variant(L"i"), Variant(L"t"), Variant(1)}},
        {"unknown handle", "PagImpFile_AddEnum", {unknown, Variant(L"E"), values2, texts2, Variant(2), True}},
        {"name not a text", "PagImpFile_AddEnum", {h, Variant(3), values2, texts2, Variant(2), True}},
        {"values not an array", "PagImpFile_AddEnum", {h, Variant(L"E"), Variant(1), texts2, Variant(2), True}},
        {"count not an integer", "PagImpFile_AddEnum", {h, Variant(L"E"), values2, texts2, Variant(2.0), True}},
        {"count as a text", "PagImpFile_AddEnum", {h, Variant(L"E"), values2, texts2, Variant(L"2"), True}},
        {"flag as VT_I4", "PagImpFile_AddEnum", {h, Variant(L"E"), values2, texts2, Variant(2), Variant(-1)}},
        {"second text empty-typed", "PagImpFile_AddEnum",
         {h, Variant(L"E"), values2, Array({Variant(L"a"), Variant()}), Variant(2), True}},
        {"a value that is no integer", "PagImpFile_AddEnum",
         {h, Variant(L"E"), Array({Variant(1), Variant(L"2")}), texts2, Variant(2), True}},
        {"texts as a VT_BSTR array (elements not Variants)", "PagImpFile_AddEnum",
         {h, Variant(L"E"), values2, Array({Variant(L"a"), Variant(L"b")}, qe::VT_BSTR), Variant(2), True}},
        {"values as a VT_I4 array", "PagImpFile_AddEnum",
         {h, Variant(L"E"), Array({Variant(1), Variant(2)}, qe::VT_I4), texts2, Variant(2), True}},
        {"count above the texts' length", "PagImpFile_AddEnum",
         {h, Variant(L"E"), Array({Variant(1), Variant(2), Variant(3)}), texts2, Variant(3), True}},
        {"count above both lengths", "PagImpFile_AddEnum", {h, Variant(L"E"), values2, texts2, Variant(3), True}},
        {"huge count", "PagImpFile_AddEnum",
         {h, Variant(L"E"), values2, texts2, Variant::FromUInt(qe::VT_UI8, ~0ull), True}},
        {"unknown handle", "PagImpFile_Save", {unknown, Variant(folder("x.pagimp"))}},
        {"path not a text", "PagImpFile_Save", {h, Variant(1)}},
        {"folder that does not exist", "PagImpFile_Save", {h, Variant(folder("no/such/x.pagimp"))}},
        {"unknown handle", "PagImpFile_Delete", {unknown}},
    };
    for (const Row& row : rows) {
        // All rows fail at the same EXPECT, so the trace tells which one it was.
        SCOPED_TRACE(std::string(row.name) + ": " + row.why);
        EXPECT_EQ(Call(row.name, row.args), False);
    }
    // The PlcVariables element is written even when empty, so an untouched object reads back as
    // one call with an empty text.
    EXPECT_EQ(Saved(h), std::vector<std::wstring>{L"vars "}) << "nothing was added";
    // The unknown handle is refused before any file is written.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.pagimp"));
}

TEST_F(PagImpExports, HandlesLiveFromNewToDeleteOrInit)
{
    const Variant a = New();
    const Variant b = New();
    EXPECT_NE(a.GetUInt(), b.GetUInt());
    // A handle is read as its 32-bit value whatever the Variant's type.
    EXPECT_EQ(Call("PagImpFile_SetPlcVariables", {Variant::FromInt(qe::VT_I4, a.GetRawValue32()), Variant(L"x")}),
              True);
    EXPECT_EQ(Call("PagImpFile_Delete", {a}), True);
    EXPECT_EQ(Call("PagImpFile_Delete", {a}), False) << "deleted twice";
    EXPECT_EQ(Call("PagImpFile_SetPlcVariables", {a, Variant(L"x")}), False);
    EXPECT_EQ(Call("PagImpFile_SetPlcVariables", {b, Variant(L"x")}), True) << "the other one lives";

    // The counter goes on after a deletion, so the number of the deleted object is not handed out
    // again here.
    const Variant c = New();
    EXPECT_NE(c.GetUInt(), b.GetUInt());
    // The host value is ignored. Clear empties the map but leaves the counter, so b and c do not
    // come to name later objects soon after.
    ASSERT_EQ(init(12345), 1);
    EXPECT_EQ(Call("PagImpFile_Delete", {b}), False);
    EXPECT_EQ(Call("PagImpFile_Delete", {c}), False);
    EXPECT_EQ(Call("PagImpFile_Save", {c, Variant(folder("x.pagimp"))}), False);
}

// Init deletes the objects, not only their handles: the memory their texts held is given back (the heap's
// own count; AddressSanitizer's heap has none, there its leak check at exit judges).
TEST_F(PagImpExports, InitFreesEveryObject)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap keeps no such count";
#else
    const std::wstring big(4u << 20, L'x'); // 16 MiB as wide text, per object
    // Large blocks may be mapped separately from the heap, and glibc counts those in hblkhd, not
    // in uordblks; the sum covers both cases.
    const auto inUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    // Taken after big exists, so the test's own copy is in every reading and cancels out.
    const size_t before = inUse();
    // The handles are dropped at once, which leaves Init as the only way to free these objects.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Call("PagImpFile_SetPlcVariables", {New(), Variant(big)}), True);
    EXPECT_GT(inUse(), before + 3 * big.size() * sizeof(wchar_t));
    ASSERT_EQ(init(0), 1);
    // The 1 MiB of slack allows for small leftovers, yet a single surviving text of 16 MiB would
    // exceed it.
    EXPECT_LT(inUse(), before + (1u << 20));
#endif
}

} // namespace
