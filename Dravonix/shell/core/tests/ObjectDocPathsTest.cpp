/*
 * Checks the paths under which objects are opened as documents: a folder, a number and a suffix
 * that tells kind and language. A table hands out the number when a path is asked for and turns
 * the path back into the object until that object is dropped. Modules go through the same table
 * but have their own lookup, so neither kind is taken for the other. A last test covers the height
 * limit of a splitter row.
 */
#include "Dravonix/shell/core/ObjectDocPaths.h"

#include <gtest/gtest.h>

#include <memory>

#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

TEST(ObjectDocPaths, SuffixesByKindAndLanguage)
{
    // Languages 3 and 6 share the ST suffix, and 7 has none. A macro has suffixes of its own and
    // knows only some of the languages, so language 1 gives FBD for a function block and nothing
    // for a macro.
    const struct {
        std::unique_ptr<CPlcObject> object;
        const wchar_t* suffix;
    } rows[] = {
        {std::make_unique<CPlcProgram>(L"P", 0), L".$$IL$$"},
        {std::make_unique<CPlcFunctionBlock>(L"F", 1), L".$$FBD$$"},
        {std::make_unique<CPlcFunction>(L"F", 2), L".$$LD$$"},
        {std::make_unique<CPlcProgram>(L"P", 3), L".$$ST$$"},
        {std::make_unique<CPlcProgram>(L"P", 4), L".$$SFC$$"},
        {std::make_unique<CPlcProgram>(L"P", 5), L".$$LD2$$"},
        {std::make_unique<CPlcProgram>(L"P", 6), L".$$ST$$"},
        {std::make_unique<CPlcProgram>(L"P", 7), L""},
        {std::make_unique<CPlcMacro>(L"M", 0), L".$$MACIL$$"},
        {std::make_unique<CPlcMacro>(L"M", 3), L".$$MACST$$"},
        {std::make_unique<CPlcMacro>(L"M", 1), L""},
        {std::make_unique<CPlcStruct>(L"S"), L".$$STRUCT$$"},
        {std::make_unique<CPlcVar>(L"v"), L""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.suffix, CObjectDocPaths::SuffixOf(*row.object)) << row.object->GetName();
}

// A number read back from a path names the object only while it lives in this table: a made-up number, a
// number of another table and a dropped one name nothing.
TEST(ObjectDocPaths, NumbersResolveOnlyWhileLive)
{
    CObjectDocPaths paths;
    CPlcProgram main(L"Main", 3), other(L"Other", 0);
    const std::wstring path = paths.Path(L"/p/conveyor/", &main);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, paths.Path(L"/p/conveyor/", &main)); // stable
    EXPECT_NE(path, paths.Path(L"/p/conveyor/", &other));
    // The suffix .$$ST$$ is seven characters long.
    EXPECT_EQ(L".$$ST$$", path.substr(path.size() - 7));
    EXPECT_EQ(&main, paths.Resolve(path));
    EXPECT_EQ(nullptr, paths.Resolve(L"/p/conveyor/12345.$$ST$$"));
    EXPECT_EQ(nullptr, paths.Resolve(L"/p/conveyor/abc.$$ST$$"));
    // Too large for 32 bits; it must be refused and not wrap round to a number that might be live.
    EXPECT_EQ(nullptr, paths.Resolve(L"/p/conveyor/99999999999999.$$ST$$"));
    EXPECT_EQ(nullptr, paths.Resolve(L"/p/conveyor/.$$ST$$"));
    CObjectDocPaths stranger;
    EXPECT_EQ(nullptr, stranger.Resolve(path));
    paths.Drop(&main);
    EXPECT_EQ(nullptr, paths.Resolve(path));
    // Asking twice for the path of main made one entry, so after its removal only the entry of
    // other is left.
    EXPECT_EQ(1u, paths.Count());
    paths.DropAll();
    EXPECT_EQ(0u, paths.Count());
    EXPECT_EQ(L"", paths.Path(L"/p/", nullptr));
    // The parser alone needs no table and accepts a sign, as the numbers are signed 32-bit values.
    EXPECT_EQ(std::optional<std::int32_t>(-42), CObjectDocPaths::NumberOfPath(L"/a/b/-42.$$IL$$"));
}

// The global variables' document is named by its module's number; an object's number never names a module.
TEST(ObjectDocPaths, ModuleNumbersNameOnlyModules)
{
    CObjectDocPaths paths;
    CPlcModule module(L"conveyor");
    CPlcProgram main(L"Main", 3);
    const std::wstring vars = paths.ModulePath(L"/p/", &module, L".$$VARS$$");
    ASSERT_FALSE(vars.empty());
    EXPECT_EQ(vars, paths.ModulePath(L"/p/", &module, L".$$VARS$$"));
    EXPECT_EQ(&module, paths.ResolveModule(vars));
    EXPECT_EQ(nullptr, paths.Resolve(vars));
    EXPECT_EQ(nullptr, paths.ResolveModule(paths.Path(L"/p/", &main)));
    EXPECT_EQ(L"", paths.ModulePath(L"/p/", nullptr, L".$$VARS$$"));
    // Dropping all entries clears the modules' numbers along with the objects'.
    paths.DropAll();
    EXPECT_EQ(nullptr, paths.ResolveModule(vars));
}

#include "Dravonix/shell/core/ChildFrameRules.h"

TEST(ChildFrameRules, SplitterRowAtMostNinetyPercent)
{
    // The limit is 90 percent of the client height, rounded down: 400 allows 360, so 361 is cut,
    // and 333 allows 299. A request of 0xFFFF yields no height at all.
    const struct {
        unsigned requested;
        int client;
        std::optional<int> height;
    } rows[] = {{100, 400, 100}, {360, 400, 360}, {361, 400, 360}, {5000, 333, 299}, {0xFFFF, 400, std::nullopt},
                {50, 0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(row.height, childframe::SplitterRowHeight(row.requested, row.client)) << row.requested;
}
