/*
 * Checks the message catalogue from its callers' side: a hand-written map says which arguments go
 * with each number, and the loaded module's texts must fit it. Conversions reads the argument
 * kinds out of a format, and FormatWithSamples really formats it with values of those kinds. The
 * Catalogue fixture loads the module once and shares the handle among its tests. Together the
 * first two tests compare map and table in both directions; the others cover formatting, failure
 * behaviour and translation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <dlfcn.h>

#include <fmt/args.h>
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeTest/TempFolder.h"
#include "QeBase/ProgramError.h"
#include "QeCoreStrings/CoreStrings.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/ResString.h"

namespace {
// The argument lists the callers pass, one letter per argument: d integer, s text, f floating point.
// Written from the callers' side, independently of the texts.
const std::map<unsigned, const char*> kArguments = {
    {20001, ""},           {20002, ""},
    {20003, ""},           {20004, "s"},
    {20005, "s"},          {20008, ""},
    {20009, ""},           {20011, ""},
    {20012, ""},           {20013, ""},
    {20017, ""},           {20018, "ddsddsdds"},
    {20019, "ddsddsdds"},  {20028, "s"},
    {20029, "s"},          {20033, ""},
    {20034, "s"},          {20036, ""},
    {20037, ""},           {20038, ""},
    {20046, ""},           {20047, ""},
    {20048, ""},           {20049, ""},
    {20050, ""},           {20051, ""},
    {20052, ""},           {20053, ""},
    {20054, ""},           {20055, ""},
    {20056, ""},           {20057, ""},
    {20058, ""},           {20059, ""},
    {20060, ""},           {20061, "s"},
    {20066, ""},           {20067, ""},
    {20071, ""},           {20072, ""},
    {20073, ""},           {20074, ""},
    {20075, ""},           {20076, ""},
    {20077, ""},           {20078, ""},
    {20079, ""},           {20080, ""},
    {20081, ""},           {20082, ""},
    {20083, ""},           {20084, ""},
    {20085, ""},           {20086, "s"},
    {20087, "d"},          {20088, ""},
    {20089, ""},           {20090, ""},
    {20091, "ss"},         {20092, "d"},
    {20093, ""},           {20094, "s"},
    {20096, ""},           {20097, ""},
    {20098, ""},           {20099, ""},
    {20100, ""},           {20101, ""},
    {20102, ""},           {20103, ""},
    {20105, ""},           {20106, "s"},
    {20110, ""},           {20111, ""},
    {20112, ""},           {20113, ""},
    {20114, ""},           {20115, ""},
    {20116, ""},           {20117, "s"},
    {20118, ""},
    {20119, "s"},          {20120, ""},
    {20121, "s"},          {20123, ""},
    {20124, ""},           {20125, ""},
    {20126, "d"},          {20127, ""},
    {20130, "s"},          {20131, "s"},
    {20132, ""},           {20133, "s"},
    {20134, ""},           {20135, "s"},
    {20136, "s"},          {20137, ""},
    {20139, "s"},          {20140, "s"},
    {20141, ""},           {20142, "ss"},
    {20143, ""},           {20144, ""},
    {20145, ""},           {20146, "s"},
    {20150, ""},           {20151, "ss"},
    {20152, "ss"},         {20153, ""},
    {20154, "ss"},         {20155, ""},
    {20156, ""},           {20157, "ss"},
    {20158, ""},           {20159, "ssd"},
    {20161, "s"},          {20162, "s"},
    {20165, ""},           {20166, ""},
    {20167, "dss"},        {20168, "s"},
    {20169, ""},           {20170, ""},
    {20171, "s"},          {20172, ""},
    {20173, ""},           {20174, "ssssss"},
    {20175, "ssssssssss"}, {20177, "ssssss"},
    {20178, "ss"},         {20179, "ss"},
    {20180, "ss"},         {20181, "ss"},
    {20182, "ssss"},       {20183, "ss"},
    {20184, ""},           {20185, "ss"},
    {20186, ""},           {20188, "s"},
    {20189, "ss"},         {20190, ""},
    {20191, ""},           {20192, "sdd"},
    {20193, "sd"},         {20194, ""},
    {20195, "sd"},         {20196, ""},
    {20197, ""},           {20198, ""},
    {20199, ""},           {20200, ""},
    {20201, "sds"},        {20202, "sds"},
    {20203, "ssds"},       {20204, "s"},
    {20205, "ssds"},       {20206, "ssds"},
    {20207, "dds"},        {20208, "dds"},
    {20209, "ddsdds"},     {20210, "ddsddsdds"},
    {20211, "ddsdds"},     {20212, "ss"},
    {20213, "sss"},        {20214, "dss"},
    {20216, ""},           {20217, ""},
    {20218, "dd"},         {20219, "s"},
    {20220, "ss"},         {20225, ""},
    {20228, ""},           {20229, "ss"},
    {20230, ""},           {20231, "ss"},
    {20232, ""},           {20233, ""},
    {20234, ""},           {20235, ""},
    {20236, ""},           {20237, ""},
    {20238, ""},           {20239, "dddsdddsddds"},
    {20240, ""},           {20241, "s"},
    {20245, ""},           {20246, ""},
    {20247, "s"},
};

// Conversion letters of a printf format; "?" marks a malformed conversion.
std::string Conversions(const std::wstring& format)
{
    // Walks the format and skips flags, width, precision and length in printf's order until the
    // conversion letter. "%-5.2lf%%" gives "f": the minus, 5.2 and l are passed over, and the
    // doubled percent sign takes no argument. A star as width is not skipped and comes out as "?".
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        // Steps past the percent sign; it may be the last character, hence the bounds checks in
        // each test that follows.
        ++i;
        if (i < format.size() && format[i] == L'%')
            continue;
        while (i < format.size() && std::wstring(L"-+ #0").find(format[i]) != std::wstring::npos)
            ++i;
        while (i < format.size() && (iswdigit(format[i]) || format[i] == L'.'))
            ++i;
        while (i < format.size() && std::wstring(L"hlLzjt").find(format[i]) != std::wstring::npos)
            ++i;
        // A format that ends in the middle of a conversion yields the null character here and so
        // falls through to "?".
        wchar_t c = i < format.size() ? format[i] : L'\0';
        // The letter c counts as an integer, because a character is passed as one.
        if (std::wstring(L"diuxXoc").find(c) != std::wstring::npos && c)
            out += 'd';
        else if (std::wstring(L"feEgG").find(c) != std::wstring::npos && c)
            out += 'f';
        else if (c == L's')
            out += 's';
        else
            out += '?';
    }
    return out;
}

std::wstring FormatWithSamples(const std::wstring& format, const std::string& arguments)
{
    // The argument list is known only at run time, so the samples go into a dynamic store instead
    // of a fixed call. fmt throws when a format asks for an argument that was not stored, but
    // surplus arguments pass unnoticed; the comparison with Conversions catches those.
    fmt::dynamic_format_arg_store<fmt::wprintf_context> store;
    for (char a : arguments) {
        if (a == 'd')
            store.push_back(42);
        else if (a == 'f')
            store.push_back(1.5);
        else
            store.push_back(std::wstring(L"TEXT"));
    }
    return fmt::vsprintf(std::wstring_view(format), store);
}

// The module handle is static because the suite's set-up and tear-down are static and run once for
// all its tests, not once per test.
class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::wstring error;
        s_module = LoadResourceModule(L"QeCoreStrings.dll", &error);
        // A failed load reports the loader's own message, narrowed character by character for the
        // test output.
        ASSERT_NE(s_module, nullptr) << std::string(error.begin(), error.end());
    }
    static void TearDownTestSuite() { FreeResourceModule(s_module); }
    static void* s_module;
};
void* Catalogue::s_module = nullptr;
} // namespace

TEST_F(Catalogue, EveryMessageTakesItsCallersArguments)
{
    for (const auto& [number, arguments] : kArguments) {
        std::wstring text = LoadResString(number, s_module);
        // A number without a text reads as empty. This stops the test at the first one, while the
        // checks below it go on through the whole map.
        ASSERT_FALSE(text.empty()) << number;
        EXPECT_EQ(Conversions(text), arguments) << number << ": " << std::string(text.begin(), text.end());
        // Matching letters alone do not prove that the format can be used, so it is also run with
        // real values.
        EXPECT_NO_THROW(FormatWithSamples(text, arguments)) << number;
    }
    // 20173 is used as it stands and with four extensions.
    std::wstring filter = LoadResString(20173, s_module);
    // The text has no conversions, so the four extra arguments must leave it unchanged.
    EXPECT_EQ(FormatResString(20173, s_module, L".plclib", L".plclib", L".pll", L".pll"), filter);
    // Taking the last character is valid because the loop above has already ended the test if this
    // text were empty.
    EXPECT_EQ(filter.back(), L'|');
}

TEST_F(Catalogue, TableHoldsNothingElse)
{
    // The table is the module's one export.
    auto tableFn = reinterpret_cast<decltype(&QeCoreStringsTable)>(::dlsym(s_module, "QeCoreStringsTable"));
    // The symbol is looked up by its plain name, which works because the function has C linkage.
    ASSERT_NE(tableFn, nullptr);
    std::size_t count = 0;
    const qe::ResourceStringEntry* table = tableFn(&count);
    ASSERT_NE(table, nullptr);
    std::set<unsigned> seen;
    for (std::size_t i = 0; i < count; ++i) {
        // An insertion that reports false means the number was already in the set, so the table
        // lists it twice.
        EXPECT_TRUE(seen.insert(table[i].id).second) << "twice: " << table[i].id;
        EXPECT_TRUE(kArguments.count(table[i].id)) << "no caller: " << table[i].id;
    }
    // Every number seen was also checked against the map, so equal sizes mean that both hold the
    // same numbers.
    EXPECT_EQ(seen.size(), kArguments.size());
}

TEST_F(Catalogue, FormatsAndFailsSoftly)
{
    // The integer argument takes the place of the text's one conversion.
    EXPECT_EQ(FormatResString(20126, s_module, 2), L"The command could not be started (error 2).\n");
    EXPECT_EQ(FormatResString(20004, s_module, std::wstring(L"app.bin")), L"Downloading file app.bin... ");
    // Wrong arguments give the unformatted text and a program error, never an exception.
    std::vector<qe::ProgramErrorInfo> errors;
    // The reporter writes into the local list, so the previous one has to be back before the list
    // goes out of scope.
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& i) { errors.push_back(i); });
    EXPECT_EQ(FormatResString(20126, s_module, L"two"), LoadResString(20126, s_module));
    // Restored before the first fatal check; an early return from that check would otherwise leave
    // a reporter referring to a dead list.
    qe::SetProgramErrorReporter(previous);
    ASSERT_EQ(errors.size(), 1u);
    // The error text names the message number, so the faulty call can be found.
    EXPECT_NE(errors[0].text.find(L"20126"), std::wstring::npos);
    // Without a module (the catalogue could not be loaded) texts are empty.
    EXPECT_EQ(LoadResString(20002, nullptr), L"");
    EXPECT_EQ(FormatResString(20004, nullptr, L"x"), L"");
    // An unknown number gives an empty text just as a missing module does.
    EXPECT_EQ(LoadResString(1, s_module), L"");
}

TEST_F(Catalogue, TextsGoThroughTheDictionaryExceptTheDefaultGroupName)
{
    TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the dictionary reads it. Each line holds the source text, a tab and the translation;
    // a line break inside a text is written as a backslash and an n, while a real one ends the
    // entry.
    std::ofstream(folder / "lang-de.dict", std::ios::binary)
        << "done.\\n\tfertig.\\n\nVariables\tVariablen\nDownloading file %s... \tLade Datei %s... \n";
    {
        // The dictionary is not passed to any lookup: it takes effect by existing, which is why
        // the inner block limits its life.
        CDictionaryMng dictionary(folder);
        ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
        EXPECT_EQ(LoadResString(20003, s_module), L"fertig.\n");
        // Translation comes before formatting: the entry's key still contains the %s, and the name
        // is put into the German text.
        EXPECT_EQ(FormatResString(20004, s_module, L"a.bin"), L"Lade Datei a.bin... ");
        // The dictionary has an entry for this word, yet this number keeps its original text.
        EXPECT_EQ(LoadResString(20237, s_module), L"Variables");
        EXPECT_EQ(LoadResString(20002, s_module), L"FAILED\n"); // no entry: as it stands
    }
    EXPECT_EQ(LoadResString(20003, s_module), L"done.\n"); // the dictionary is gone with its object
}
