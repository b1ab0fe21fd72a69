// The constant block of the generated code: the fixed vocabulary, image lists, project constants, language
// ids and the resource arrays, judged by a Python reader that decodes the arrays back into the fixture's
// tables (UTF-8, code page 1252, the low byte of each UTF-16 unit; little-endian values; 0xCD padding) and by
// the compiler's reader, which takes the block, the explicit strings and the string ids without a message.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DravonixcJudge.h"
#include "GeneratorFixture.h"
#include "QeBase/Utf8.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

// Two languages with a gap in their numbers: "English (UK)" (1) and "Deutsch" (4). English holds a text
// beyond ASCII, an empty one and one that would end its comment; the enumeration "Mode" (id 0x12) names a
// resource string by its id in one value.
struct ConstantsProject : Project {
    std::vector<std::vector<CStringTablePair>> strings{
        {{L"Hello", L"Hello"}, {L"Price", L"\u20ac 5 \u00e9"}, {L"Blank", L""}, {L"Tricky", L"a *) b := 1; (* c"}},
        {{L"Hello", L"Gr\u00fc\u00df Gott"}, {L"Price", L"5 \u20ac"}, {L"Blank", L""}, {L"Tricky", L"x"}}};
    std::vector<CSimpleEnumsArray> enums;
    std::map<std::wstring, int> languages{{L"English (UK)", 1}, {L"Deutsch", 4}};
    std::vector<std::uint8_t> keyCodes{1, 2, 0, 3};
    std::vector<std::wstring> keyNames{L"kKEY_UP", L"", L"kKEY_NULL", L"kKEY_ENTER"};

    ConstantsProject()
    {
        enums.push_back({L"English (UK)",
                         {{0x12, L"Mode", {{258, L"Fast"}, {-1, L"Hello"}, {3, L"\u03a9hm"}}}, {0x13, L"Empty", {}}}});
        enums.push_back({L"Deutsch", {{0x12, L"Mode", {{258, L"Schnell"}, {-1, L"Hello"}, {3, L""}}}}});
        Gen().AssignResStrings(&strings);
        Gen().AssignEnums(&enums);
        Gen().AssignLanguages(&languages);
        Gen().AssignKeyCodes(&keyCodes);
        Gen().AssignKeyNames(&keyNames);
        Gen().AssignResLanguageProperty(false); // strings and enumerations in the code
    }
};

std::string JudgeArrays(const std::wstring& code, bool unicode)
{
    TempFolder temp;
    const fs::path file = temp.path() / "constants.st";
    std::ofstream(file, std::ios::binary) << WideToUtf8String(code);
    const fs::path judge = fs::path(QE_TEST_DATA) / "../tools/constants_judge.py";
    const auto [status, output] =
        RunTool(Python() + " " + judge.string() + " " + file.string() + (unicode ? " unicode" : " ansi"));
    EXPECT_EQ(status, 0) << output;
    return output;
}

// The reader's messages for a text of declarations, none when it reads.
std::string ReaderMessages(const std::wstring& code)
{
    CPlcErrors errors;
    CPlcModule main(L"MAIN");
    {
        CPPlcModule reader(&main, nullptr, nullptr, &errors);
        if (!reader.PreProcessPlcString(code, L"HMIInterface.pll"))
            errors.GoTop();
    }
    std::string messages;
    errors.GoTop();
    for (int i = 0; i < errors.NumErrors() + errors.NumWarnings(); ++i)
        messages += Narrow(errors.GetNextErrorString()) + "\n";
    return messages;
}

std::wstring Block(const std::wstring& constants)
{
    return L"VAR_GLOBAL CONSTANT\n" + constants + L"\nEND_VAR\n";
}

} // namespace

TEST(Constants, ResourceArraysDecodeBackIntoTheTables)
{
    for (bool unicode : {true, false}) {
        ConstantsProject project;
        project.Gen().SetUseUnicode(unicode);
        std::wstring out;
        ASSERT_TRUE(project.Gen().GenerateConstants(out));
        const std::string english = "S English__UK_ ", german = "S Deutsch ";
        // Without Unicode a string is its code page 1252 form; an enumeration text the low byte of each unit.
        const std::string omega = unicode ? "\xce\xa9hm" : "\xc2\xa9hm"; // U+03A9 -> 0xA9 read as U+00A9
        const std::string expected =
            english + "Hello\n" + english + "\xe2\x82\xac 5 \xc3\xa9\n" + english + " \n" + english +
            "a *) b := 1; (* c\n" + german + "Gr\xc3\xbc\xc3\x9f Gott\n" + german + "5 \xe2\x82\xac\n" + german +
            " \n" + german + "x\n" + "E English__UK_ 18 258 Fast\nE English__UK_ 18 -1 Hello\nE English__UK_ 18 3 " +
            omega + "\nE Deutsch 18 258 Schnell\nE Deutsch 18 -1 Gr\xc3\xbc\xc3\x9f Gott\n" + "E Deutsch 18 3  \n";
        EXPECT_EQ(JudgeArrays(out, unicode), expected) << "unicode " << unicode;
        EXPECT_NE(out.find(L"\tkLangEnglish__UK_ : UDINT := 1;\n\tkLangDeutsch : UDINT := 4;\n"), std::wstring::npos);
        // The text that would end its comment is parted; its bytes stay as they are.
        EXPECT_NE(out.find(L"(* a * ) b := 1; ( * c *) 16#61, 16#20, 16#2A, 16#29, "), std::wstring::npos);
        EXPECT_EQ(ReaderMessages(Block(out)), "") << Narrow(out);
    }
}

TEST(Constants, FixedVocabularyAndOptions)
{
    ConstantsProject project;
    std::wstring out;
    ASSERT_TRUE(project.Gen().GenerateConstants(out));
    EXPECT_NE(out.find(L"\n\t{G:\"Keys\"}\n\tkKEY_UP : USINT := 1;\n\tkKEY_ENTER : USINT := 3;\n"), std::wstring::npos);
    EXPECT_EQ(out.find(L"kKEY_NULL"), std::wstring::npos);
    EXPECT_EQ(out.find(L"kACS_WAITING"), std::wstring::npos);
    EXPECT_EQ(out.find(L"kPAR_ERR_INPROGRESS"), std::wstring::npos);
    EXPECT_NE(out.find(L"\ttyString : USINT := 17;\n"), std::wstring::npos);
    EXPECT_NE(out.find(L"\tkEV_WM_CHANGESETPAGE : UINT := 8;\n"), std::wstring::npos);

    ConstantsProject other;
    other.Gen().SetUseWaiting(true);
    other.Gen().SetUseBackgroundParams(true);
    std::wstring more;
    ASSERT_TRUE(other.Gen().GenerateConstants(more));
    EXPECT_NE(more.find(L"\tkACS_OPEN : USINT := 9;\n\tkACS_WAITING : USINT := 10;\n"), std::wstring::npos);
    EXPECT_NE(more.find(L"\tkPAR_ERR_INPROGRESS : UINT := 10;\n"), std::wstring::npos);

    // Key arrays of different sizes are an internal fault.
    ConstantsProject broken;
    broken.keyNames.pop_back();
    std::wstring none;
    EXPECT_FALSE(broken.Gen().GenerateConstants(none));
}

TEST(Constants, EdgeCasesOfImageListsLanguagesAndProjectConstants)
{
    ConstantsProject project;
    // The last language without strings and without enumerations: -1 and both arrays closed after English.
    project.strings[1].clear();
    project.enums[1].enums.clear();
    CPageImgListManager lists;
    CPageImgList* list = lists.AddList(L"Icons-1");
    list->AddElem(L"*", L"*", L"bmpD");
    list->AddElem(L"10", L"20", L"bmpB");
    list->AddElem(L"0", L"9", L"bmpA");
    for (const wchar_t* name : {L"bmpA", L"bmpB", L"bmpD"})
        project.Gen().AddBitmapName(name, false);
    project.Gen().AssignImgListMng(&lists);
    auto* text = new CPlcVar(L"Title", L"STRING");
    text->SetAttribute(2);
    text->SetInit(CPlcInit(L"'abc'"));
    project.procs.GetGlobVarsList()->AddTail(text);
    auto* table = new CPlcVar(L"Limits", L"INT");
    table->SetDims(CVarDims(3));
    table->SetAttribute(2);
    table->SetInit(CPlcInit(L"[1, 2]"));
    project.procs.GetGlobVarsList()->AddTail(table);
    auto* plain = new CPlcVar(L"Plain", L"INT");
    project.procs.GetGlobVarsList()->AddTail(plain);

    std::wstring out;
    ASSERT_TRUE(project.Gen().GenerateConstants(out));
    ExpectGolden(out, "constants", "edge_cases");
    EXPECT_EQ(ReaderMessages(Block(out)), "") << Narrow(out);
    const std::string decoded = JudgeArrays(out, false);
    EXPECT_EQ(decoded.find("ERROR"), std::string::npos) << decoded;

    // An invalid list: one 'V' error naming the list and nothing after the image lists.
    ConstantsProject bad;
    CPageImgListManager badLists;
    badLists.AddList(L"Lonely")->AddElem(L"0", L"9", L"bmpA");
    bad.Gen().AddBitmapName(L"bmpA", false);
    bad.Gen().AssignImgListMng(&badLists);
    std::wstring partial;
    EXPECT_FALSE(bad.Gen().GenerateConstants(partial));
    EXPECT_EQ(bad.Errors(), std::vector<std::string>{"V2567"});
    EXPECT_EQ(partial.find(L"kLang"), std::wstring::npos);

    // Languages whose identifier forms collide, and one missing from the language map.
    ConstantsProject twins;
    twins.enums[1].languageId = L"English [UK]";
    twins.languages[L"English [UK]"] = 4;
    std::wstring both;
    ASSERT_TRUE(twins.Gen().GenerateConstants(both));
    EXPECT_NE(both.find(L"\tkLangEnglish__UK_ : UDINT := 1;\n\tkLangEnglish__UK__4 : UDINT := 4;\n"),
              std::wstring::npos);
    EXPECT_NE(both.find(L"\tkbLangIdxEnglish__UK__4 : UDINT := "), std::wstring::npos);
    EXPECT_EQ(twins.Gen().GetLanguageIdentifier(L"English [UK]"), L"English__UK__4");
    ConstantsProject lost;
    lost.languages.erase(L"Deutsch");
    std::wstring unused;
    EXPECT_FALSE(lost.Gen().GenerateConstants(unused));
}

TEST(Constants, IdentifierForm)
{
    for (auto [name, form] : {std::pair{L"English (UK)", L"English__UK_"},
                              {L"Icons-1", L"Icons_1"},
                              {L"1st", L"_1st"},
                              {L"Plain_2", L"Plain_2"},
                              {L"\u00c9t\u00e9", L"_t_"}})
        EXPECT_EQ(CPlcCodeGenerator::IdentifierForm(name), form);
    // The reader refuses the name as it stands and takes its identifier form.
    EXPECT_NE(ReaderMessages(Block(L"\tkLangEnglish (UK) : UDINT := 1;\n")), "");
    EXPECT_EQ(ReaderMessages(Block(L"\tkLangEnglish__UK_ : UDINT := 1;\n")), "");
}

TEST(Constants, ExplicitStringsAndStringIds)
{
    ConstantsProject project;
    std::wstring first, again, second;
    ASSERT_TRUE(project.Gen().GenerateExplicitString(L"Start", first));
    ASSERT_TRUE(project.Gen().GenerateExplicitString(L"Stop it", second));
    ASSERT_TRUE(project.Gen().GenerateExplicitString(L"Start", again));
    EXPECT_FALSE(project.Gen().GenerateExplicitString(L"", again));
    EXPECT_EQ(first, L"?kStr00001");
    EXPECT_EQ(again, L"?kStr00001");
    EXPECT_EQ(second, L"?kStr00002");
    std::wstring block = L"left over";
    ASSERT_TRUE(project.Gen().GenerateExplicitVars(block));
    EXPECT_EQ(block, L"VAR_GLOBAL CONSTANT\n\n\tkStr00001 :STRING[6] := 'Start';\n"
                     L"\tkStr00002 :STRING[8] := 'Stop it';\n\nEND_VAR\n");
    std::wstring ids;
    ASSERT_TRUE(project.Gen().GenerateResourceIDDeclaration(ids));
    EXPECT_NE(ids.find(L"\tVAR_GLOBAL CONSTANT\n\n\t{G:\"String IDs\"}\n\tksHello : UINT := 0;\n\tksPrice : UINT := "
                       L"1;\n\tksBlank : UINT := 2;\n\tksTricky : UINT := 3;\n\t\nEND_VAR\n"),
              std::wstring::npos)
        << Narrow(ids);
    EXPECT_EQ(ReaderMessages(block + ids), "") << Narrow(block + ids);

    ConstantsProject empty;
    empty.strings[0].clear();
    std::wstring banner;
    ASSERT_TRUE(empty.Gen().GenerateResourceIDDeclaration(banner));
    EXPECT_EQ(banner.find(L"VAR_GLOBAL"), std::wstring::npos);
    ASSERT_TRUE(empty.Gen().GenerateExplicitVars(banner));
    EXPECT_EQ(banner, L"");
}

TEST(Constants, DravonixcBuildsTheBlockTheExplicitStringsAndTheStringIds)
{
    if (!std::filesystem::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    ConstantsProject p;
    p.strings[1].clear(); // a language without strings: -1
    std::wstring constants, explicitVars, ids, name;
    ASSERT_TRUE(p.Gen().GenerateConstants(constants));
    ASSERT_TRUE(p.Gen().GenerateExplicitString(L"Start", name));
    ASSERT_TRUE(p.Gen().GenerateExplicitVars(explicitVars));
    ASSERT_TRUE(p.Gen().GenerateResourceIDDeclaration(ids));
    TempFolder temp;
    judge::ExpectDravonixcBuilds(temp.path(), explicitVars + Block(constants) + ids, "HmiConstants.plc");
}
