// The designer's HMI target catalogue on the catalogue server and its fixtures: the query's results, the targets'
// values against xmllint's reading of the same templates, the old ".def" conversion (judged by xmllint), its owner
// rule beside the IDE's, and the description's split against Python's regular expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeScreenHub/PageManager.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/core/PrsDefFile.h"
#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/Utf8.h"

using HmiTargets = skevora::CPrsDefFile;

namespace {
std::wstring Fixture()
{
    return qe::WideFromUtf8(QE_CATALOG_FIXTURE);
}

// What the judge printed, without its last line break.
std::string Judge(const std::string& command)
{
    std::string output = RunCommand(command);
    // Strips all closing line breaks, so a judge that prints just a line break compares equal to
    // "". Breaks between lines stay for tests that read line by line.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The catalogue server with every member call counted by name.
class CountingCatalog : public qe::IDispatch {
public:
    explicit CountingCatalog(qe::RefPtr<qe::IDispatch> inner) : m_inner(std::move(inner)) {}
    qe::HRESULT QueryInterface(const qe::Guid& iid, void** out) override
    {
        // Other interfaces are refused rather than passed to the inner server, since a pointer
        // from there would lead callers past the counter.
        if (iid == qe::IID_IUnknown || iid == qe::IID_IDispatch) {
            *out = static_cast<qe::IDispatch*>(this);
            AddRef();
            return qe::S_OK;
        }
        *out = nullptr;
        return qe::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return m_refs.Add(); }
    std::uint32_t Release() override
    {
        // The count is kept in a local because the object, and m_refs with it, is gone after the
        // delete.
        const std::uint32_t left = m_refs.Drop();
        if (left == 0)
            delete this;
        return left;
    }
    qe::HRESULT GetIDsOfNames(std::span<const std::wstring> names, qe::DISPID* ids) override
    {
        const qe::HRESULT hr = m_inner->GetIDsOfNames(names, ids);
        // Invoke gets a number and no name, so the pairs are noted here, where the caller looks
        // the names up. A call whose id was not looked up through this object would count under
        // "".
        for (std::size_t i = 0; i < names.size(); ++i)
            m_names[ids[i]] = names[i];
        return hr;
    }
    qe::HRESULT Invoke(qe::DISPID id, std::uint16_t flags, std::span<const qe::Variant> args, qe::Variant* result,
                       qe::ExcepInfo* excep) override
    {
        // Counted before the call is passed on, so a failing call counts as well.
        ++calls[m_names[id]];
        return m_inner->Invoke(id, flags, args, result, excep);
    }
    std::map<std::wstring, int> calls;

private:
    qe::RefPtr<qe::IDispatch> m_inner;
    std::map<qe::DISPID, std::wstring> m_names;
    qe::RefCount m_refs;
};

// Null when the registry can't create the server; the test that uses it checks for that before
// going on.
qe::RefPtr<CountingCatalog> CountingServer()
{
    qe::RefPtr<qe::IDispatch> server = qe::ClassRegistry::Process().CreateObject(L"QeCatalogHost4.CatalogInterface");
    return server ? qe::RefPtr<CountingCatalog>(new CountingCatalog(server)) : nullptr;
}

// A server that loads any folder and answers no node list.
class LoadOnlyServer : public qe::DispatchImpl<LoadOnlyServer> {
public:
    LoadOnlyServer();
    qe::HRESULT Load(qe::DispatchCall& call)
    {
        // A true VT_BOOL takes QueryTargets past its LoadFailed check, so the test reaches the
        // query.
        call.SetResult(qe::Variant::FromBool(true));
        return qe::S_OK;
    }
    qe::HRESULT Query(qe::DispatchCall& call)
    {
        // A text instead of a dispatch object makes QueryTargets answer QueryFailed.
        call.SetResult(qe::Variant(L"not a list"));
        return qe::S_OK;
    }
    static const Member kMembers[];
};
// The names have to match the ones QueryTargets calls. A misspelt "Load" would give LoadFailed and
// hide the case this server is for.
const LoadOnlyServer::Member LoadOnlyServer::kMembers[] = {
    {L"Load", 1, qe::DISPATCH_METHOD, &LoadOnlyServer::Load},
    {L"Query", 2, qe::DISPATCH_METHOD, &LoadOnlyServer::Query},
};
LoadOnlyServer::LoadOnlyServer() : DispatchImpl(kMembers) {}
} // namespace

TEST(HmiCatalog, QueryTargetsAnswersItsThreeResults)
{
    HmiTargets catalog;
    ASSERT_TRUE(catalog.LoadCatalog(Fixture()));
    EXPECT_EQ(catalog.QueryTargets(), HmiTargets::QueryOk);

    HmiTargets missing;
    // LoadCatalog makes the server and stores the path without looking for the folder, so a
    // missing folder shows up first in QueryTargets.
    ASSERT_TRUE(missing.LoadCatalog(Fixture() + L"/no such folder"));
    EXPECT_EQ(missing.QueryTargets(), HmiTargets::LoadFailed);
    EXPECT_EQ(missing.GetTargetCount(), 0);

    HmiTargets noList;
    ASSERT_TRUE(noList.LoadCatalog(Fixture(), qe::MakeRef<LoadOnlyServer>()));
    EXPECT_EQ(noList.QueryTargets(), HmiTargets::QueryFailed);

    HmiTargets noServer;
    // The null server is stored as it is, and QueryTargets then answers LoadFailed without a call.
    EXPECT_FALSE(noServer.LoadCatalog(Fixture(), nullptr));
    EXPECT_EQ(noServer.QueryTargets(), HmiTargets::LoadFailed);
}

// The devices with an HMI definition are those xmllint finds in the templates, with their paths below the
// template's folder.
TEST(HmiCatalog, TargetsAgreeWithXmllint)
{
    HmiTargets catalog;
    ASSERT_TRUE(catalog.LoadCatalog(Fixture()));
    ASSERT_EQ(catalog.QueryTargets(), HmiTargets::QueryOk);
    std::string ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QE_CATALOG_FIXTURE)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".pct" && ext != ".PCT" && ext != ".xml")
            continue;
        // XPath's string() is empty for a template without an HMI device, so such files add
        // nothing to ids. Several HMI devices would run together into one text, which is why the
        // count is asserted to be 1 before the comparison.
        ids += Judge("xmllint --xpath 'string(//deviceinfo[HMIdef]/@deviceid)' '" + entry.path().string() +
                   "' 2>/dev/null");
    }
    ASSERT_EQ(catalog.GetTargetCount(), 1);
    EXPECT_EQ(qe::Utf8FromWide(catalog.GetTargetId(0)), ids);
    const std::string pct = std::string(QE_CATALOG_FIXTURE) + "/Hmi/Panel.pct";
    const std::string target = Judge("xmllint --xpath 'string(//deviceinfo[HMIdef]/HMIdef/target)' '" + pct + "'");
    // xmllint prints the text as stored, with backslashes. They are turned here as the designer
    // turns them for a path.
    std::wstring slashed = qe::WideFromUtf8(target);
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    EXPECT_EQ(catalog.GetTarget(0), catalog.GetCatalogFolder() + L"/Hmi/" + slashed);
    EXPECT_EQ(catalog.GetTargetCaption(0), L"Panel 7 3.1");
    // The vector starts with one entry, so two fonts make 3: the result is the vector's size, not
    // the number added. Read without the path option, the fonts keep their backslashes and get no
    // folder.
    std::vector<std::wstring> fonts{L"kept"};
    EXPECT_EQ(catalog.GetTargetValues(0, L"HMIdef/fonts/font", fonts, false), 3) << "appended to what was there";
    EXPECT_EQ(fonts, (std::vector<std::wstring>{L"kept", L"Fonts\\Sans12.plf", L"Fonts\\Mono8.plf"}));
}

TEST(HmiCatalog, IdsLookupsFlagsAndNewProjectRecords)
{
    struct IdRow {
        const char* why;
        const wchar_t* name;
        const wchar_t* version;
        const wchar_t* id;
    };
    // The empty row shows that "_HMI_" comes from the format itself and remains without name and
    // version.
    const IdRow ids[] = {
        {"blank gone, slash an underscore, dot a p", L"PLC A/B", L"1.2", L"PLCA_B_HMI_1p2"},
        {"a plain name", L"Panel", L"3", L"Panel_HMI_3"},
        {"empty", L"", L"", L"_HMI_"},
    };
    for (const IdRow& row : ids)
        EXPECT_EQ(HmiTargets::BuildTargetId(row.name, row.version), row.id) << row.why;

    struct BoolRow {
        const wchar_t* text;
        bool value;
    };
    // "2" is false: among numbers just the text "1" counts as true.
    for (const BoolRow& row : {BoolRow{L"yes", true}, {L"TRUE", true}, {L"1", true}, {L"no", false},
                               {L"0", false}, {L"2", false}, {L"", false}})
        EXPECT_EQ(HmiTargets::StringToBool(row.text), row.value) << qe::Utf8FromWide(row.text);

    HmiTargets catalog;
    ASSERT_TRUE(catalog.LoadCatalog(Fixture()));
    ASSERT_EQ(catalog.QueryTargets(), HmiTargets::QueryOk);
    EXPECT_EQ(catalog.FindTarget(L"PANEL_7"), 0);
    EXPECT_EQ(catalog.FindTarget(L"panel_7"), -1) << "letter case counts";
    // DeviceA has no HMIdef, so the catalogue query leaves it out of the list.
    EXPECT_EQ(catalog.FindTarget(L"DeviceA"), -1) << "a PLC device is no HMI target";
    EXPECT_FALSE(catalog.HasExportedVars(0)) << "expvars=\"false\"";
    EXPECT_EQ(catalog.GetAlternativeTargetID(0), L"PANEL_OLD");
    // Out of range gives "" and not the "_HMI_" that empty attributes would build.
    EXPECT_EQ(catalog.GetTargetId(5), L"");

    EXPECT_FALSE(catalog.GetTargetFiles(0, nullptr));
    CNewPrjData record;
    // Index 1 is one past the only target. The refused calls leave the record untouched, which the
    // next call relies on: its lists are appended to, and their sizes are checked below.
    EXPECT_FALSE(catalog.GetTargetFiles(1, &record));
    ASSERT_TRUE(catalog.GetTargetFiles(0, &record));
    EXPECT_EQ(record.m_targetId, L"PANEL_7");
    EXPECT_EQ(record.m_altTargetId, L"PANEL_OLD");
    EXPECT_FALSE(record.m_hasExpVars);
    EXPECT_TRUE(EndsWith(record.m_targetFile, L"/Hmi/Targets/Panel7.tgt"));
    EXPECT_TRUE(EndsWith(record.m_targetImageFile, L"/Hmi/Targets/Panel7.imgx"));
    EXPECT_TRUE(EndsWith(record.m_templateProject, L"/Hmi/Targets/Panel7.hmiprj"));
    // A missing element stays empty even though GetDef reads it as a path; the template's folder
    // is not put in front of nothing.
    EXPECT_EQ(record.m_targetDefFile, L"") << "the template names none";
    // Asserted, not just expected, because the next line reads the second entry.
    ASSERT_EQ(record.m_fontFiles.size(), 2u);
    EXPECT_TRUE(EndsWith(record.m_fontFiles[1], L"/Hmi/Fonts/Mono8.plf"));
    ASSERT_EQ(record.m_plcLibFiles.size(), 1u);
    EXPECT_TRUE(record.m_bitmapFiles.empty() && record.m_targetFiles.empty());
}

// The caption and version of a description split as Python's re.match(r"(.*) ([0-9.]+)$") splits it.
TEST(HmiCatalog, DescriptionSplitAgreesWithPython)
{
    // Covers a caption ending in a number ("Panel 7" splits into "Panel" and "7"), an empty
    // caption (" 2.0"), a doubled blank that is trimmed from the caption, and two texts that do
    // not match: one with a blank at the end and one with a letter after the digits.
    const std::vector<std::string> descriptions = {"Panel 7 3.1", "Panel 7", "Panel", "Panel 1.", " 2.0",
                                                   "A/B  1.0.2", "Panel 7 3.1 ", "Text 12a", "Two  words 10"};
    // The script goes to the shell in double quotes and each description sits in single quotes
    // inside it. New descriptions must therefore hold no quotes, backslashes, dollar signs or
    // backticks.
    std::string script = "import re\nfor d in [";
    for (const std::string& d : descriptions)
        script += "'" + d + "',";
    // Python's match is anchored at the start alone; the "$" makes it cover the whole text, as
    // std::regex_match does.
    script += "]:\n    m = re.match(r'(.*) ([0-9.]+)$', d)\n"
              "    print((m.group(1).strip(' \\t') + '|' + m.group(2)) if m else (d + '|1.0'))\n";
    std::istringstream judged(Judge(Python() + " -c \"" + script + "\""));
    for (const std::string& description : descriptions) {
        std::string expected;
        // The script prints one line per description in the same order, so the two loops stay in
        // step.
        std::getline(judged, expected);
        std::wstring caption, version;
        HmiTargets::SplitDescription(qe::WideFromUtf8(description), caption, version);
        EXPECT_EQ(qe::Utf8FromWide(caption + L"|" + version), expected) << description;
    }
}

// Old definitions of display targets become templates of "ConvertedHMIDefs": the category file, one ".PCT" per
// target read back by xmllint, the ".def" renamed ".BAK"; a second run converts nothing and does not reset the
// server's cache. A "/" in a caption reaches only the file name; a file field naming another folder is refused.
TEST(HmiCatalog, OldDefinitionsBecomeHmiTemplatesOnce)
{
    TempFolder temp;
    temp.Write("prog/panels.def",
               "; old panels\n"
               "TARGVER \"Panel 7/B 3.1\" \"panel.tgt\" \"panel.def\" \"sans.plf\" \"logo.plb\" \"panel.imgx\" "
               "\"extra.txt\" \"../x.txt\" \"sub\\y.txt\" \"C:outside.txt\"\n"
               "TARGVER \"Bare panel\" \"logo.plb\" \"\"\n"
               "LANG \"English\" \"en.dll\" \"en.err\"\n");
    temp.Write("prog/plc.def", "TARGVER \"PLC 2.1\" \"plc.tgt\" \"plc.img\"\n");
    for (const char* file : {"panel.tgt", "panel.def", "panel.imgx", "extra.txt", "plc.tgt", "plc.img"})
        temp.Write(std::string("prog/Targets/") + file, file);
    // Beside Targets and not in it, because fonts and bitmaps are taken from "../Fonts" and
    // "../Bitmaps" of the source folder.
    temp.Write("prog/Fonts/sans.plf", "font");
    temp.Write("prog/Bitmaps/logo.plb", "bitmap");
    // This is the file "../x.txt" would reach from prog/Targets. Since it exists, the logged error
    // comes from the check of the name and not from a missing source.
    temp.Write("prog/x.txt", "outside");
    temp.Write("catalog/readme.txt", "no templates yet");

    auto server = CountingServer();
    ASSERT_TRUE(server);
    HmiTargets catalog;
    ASSERT_TRUE(catalog.LoadCatalog(temp("catalog"), server));
    // False although both templates are written: the three refused names are in the log, and an
    // empty log alone gives true.
    EXPECT_FALSE(catalog.ConvertOldDefFiles(temp("prog"), temp("prog/Targets")));
    EXPECT_EQ(catalog.GetErrorLog(), L"../x.txt - Can not copy file\nsub\\y.txt - Can not copy file\n"
                                     L"C:outside.txt - Can not copy file\n");
    // Two targets were converted, but the cache is reset once for the whole run.
    EXPECT_EQ(server->calls[L"ResetCache"], 1);
    EXPECT_TRUE(temp.Exists("prog/panels.def.BAK"));
    EXPECT_TRUE(temp.Exists("prog/plc.def")) << "the IDE's own file stays for the IDE";
    EXPECT_TRUE(temp.Exists("prog/Targets/panel.tgt")) << "sources are copied, not moved";
    EXPECT_TRUE(temp.Exists("catalog/ConvertedHMIDefs/ConvertedHMIDefs.pcc"));
    EXPECT_TRUE(temp.Exists("catalog/ConvertedHMIDefs/Targets/sans.plf"));
    // Copied unchecked, "../x.txt" would have landed here, one level above the category's Targets
    // folder.
    EXPECT_FALSE(temp.Exists("catalog/ConvertedHMIDefs/x.txt"));

    const std::string converted = temp.path().string() + "/catalog/ConvertedHMIDefs/";
    const std::string pct = converted + "Panel 7_B_3.1.PCT";
    ASSERT_TRUE(std::filesystem::exists(pct));
    // Error output is kept, so a failed comparison shows xmllint's message instead of an empty
    // text.
    auto xpath = [&](const std::string& file, const std::string& path) {
        return Judge("xmllint --xpath '" + path + "' '" + file + "' 2>&1");
    };
    EXPECT_EQ(xpath(pct, "string(/devicetemplate/deviceinfo/@deviceid)"), "Panel7_B_HMI_3p1");
    EXPECT_EQ(xpath(pct, "string(/devicetemplate/deviceinfo/@caption)"), "Panel 7/B");
    EXPECT_EQ(xpath(pct, "string(/devicetemplate/deviceinfo/@name)"), "Panel 7/B_HMIDef");
    EXPECT_EQ(xpath(pct, "name(/devicetemplate/deviceinfo/*[1])"), "HMIdef");
    EXPECT_EQ(xpath(pct, "name(/devicetemplate/deviceinfo/*[2])"), "description");
    EXPECT_EQ(xpath(pct, "string(//HMIdef/def)"), "Targets\\panel.def");
    // Three files sit directly in HMIdef; extra.txt, sans.plf and logo.plb bring one list each.
    // The three refused names add nothing.
    EXPECT_EQ(xpath(pct, "count(//HMIdef/*)"), "6") << "target, def, image, files, fonts, bitmaps";
    EXPECT_EQ(xpath(pct, "name(//HMIdef/*[4])"), "files");
    EXPECT_EQ(xpath(pct, "string(//fonts/font)"), "Targets\\sans.plf");
    // This description has no number at its end, so the version falls back to "1.0", in the file
    // name as well.
    const std::string bare = converted + "Bare panel_1.0.PCT";
    EXPECT_EQ(xpath(bare, "string(/devicetemplate/deviceinfo/@version)"), "1.0");
    EXPECT_EQ(xpath(bare, "count(//HMIdef/files) + count(//HMIdef/fonts)"), "0");
    // logo.plb stands in the record's first file field and still becomes a bitmap: the extension
    // decides, not the field. The empty second field is skipped.
    EXPECT_EQ(xpath(bare, "string(//HMIdef/bitmaps/bitmap)"), "Targets\\logo.plb");

    // The server lists the converted targets.
    ASSERT_EQ(catalog.QueryTargets(), HmiTargets::QueryOk);
    // The two are "Panel 7/B" and "Bare panel". They show up after a new QueryTargets, since the
    // conversion does not refill the list.
    EXPECT_EQ(catalog.GetTargetCount(), 2);
    // Looked up by id because the test does not rely on the order in which the server lists the
    // templates.
    const int panel = catalog.FindTarget(L"Panel7_B_HMI_3p1");
    ASSERT_GE(panel, 0);
    EXPECT_TRUE(EndsWith(catalog.GetDef(panel), L"/ConvertedHMIDefs/Targets/panel.def"));
    EXPECT_TRUE(catalog.HasExportedVars(panel)) << "no expvars attribute: exported variables are supported";

    // A second start: nothing of ours left, no conversion, no cache reset, no error.
    EXPECT_TRUE(catalog.ConvertOldDefFiles(temp("prog"), temp("prog/Targets")));
    // The three messages of the first run are gone: the log is cleared at the start of a
    // conversion.
    EXPECT_EQ(catalog.GetErrorLog(), L"");
    EXPECT_EQ(server->calls[L"ResetCache"], 1);

    // The IDE converts its own file and leaves the designer's backup alone.
    ::CPrsDefFile ide;
    ASSERT_TRUE(ide.Init(temp("catalog")));
    EXPECT_TRUE(ide.ConvertOldTargetDefs(temp("prog"), temp("prog/Targets")));
    EXPECT_TRUE(temp.Exists("prog/plc.def.BAK"));
    EXPECT_TRUE(temp.Exists("catalog/ConvertedTargetDefs/PLC_2.1.PCT"));
    EXPECT_TRUE(temp.Exists("prog/Targets/panel.tgt")) << "the designer's sources are not the IDE's to rename";
}

// A file that cannot be read is reported and left for the next start.
TEST(HmiCatalog, UnreadableDefinitionsStay)
{
    TempFolder temp;
    temp.Write("prog/broken.def", "TARGVER \"only a name\"\n");
    HmiTargets catalog;
    ASSERT_TRUE(catalog.LoadCatalog(temp("catalog")));
    EXPECT_FALSE(catalog.ConvertOldDefFiles(temp("prog"), temp("prog/Targets")));
    // The file yields nothing to convert, so ConvertOldDefFiles returns with this message before
    // it makes the category or renames anything. The two checks below depend on that early return.
    EXPECT_EQ(catalog.GetErrorLog(), temp("prog/broken.def") + L" - Invalid file format\n");
    EXPECT_TRUE(temp.Exists("prog/broken.def"));
    EXPECT_FALSE(temp.Exists("catalog/ConvertedHMIDefs")) << "nothing of ours to convert: no category";
}
