#pragma once
// The conveyor's operator display as a page project on the fixture HMI target, opened in command-line mode:
// the fixture of the generation run's tests and of the command-line compiler runs that follow it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeHmiCodegen/tests/ConveyorDisplay.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeScreenHub/PageManager.h"
#include "PageManagerFixture.h"
#include "XmlJudge.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace gendriver {
namespace fs = std::filesystem;
using namespace gentest;


inline const fs::path kHmiTarget = fs::path(QE_TEST_DATA) / "../../../testsupport/QeHmiTest/hmitarget";
inline const fs::path kHarness = fs::path(QE_TEST_DATA) / "../../../QeHmiCodegen/tests/data/harness";
inline const fs::path kScreenHubData = fs::path(QE_TEST_DATA);

inline std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ErrorTexts(CPageErrors& errors)
{
    std::string text;
    for (std::size_t i = 0; i < errors.GetPageRecordCount(); ++i) {
        const PAGERRREC* record = errors.GetPageRecord(i);
        text += std::string(1, char(record->letter)) + std::to_string(record->code) + " " +
                (record->argument ? qe::Utf8FromWide(*record->argument) : std::string()) + "\n";
    }
    return text;
}

inline std::string Shell(const std::string& command)
{
    return RunCommand(command + " 2>&1");
}

// The fixture target's definition without the keys of the edit mode (ENUM 102).
inline std::string DefinitionWithoutEditKeys(const fs::path& file)
{
    std::string text = Read(file), kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ENUM\t102\t", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The page source written as a fresh designer writes it: the controls' versions of another project opened
// earlier in the process do not go into it.
inline void WriteDisplay(const fs::path& path, const std::function<void(Project&)>& more = {}, bool globalTimer = false)
{
    ControlVersions fresh;
    fresh.Static(0).Line(0).Rect(0).TextBox(0).Edit(0).ComboBox(0).CheckBox(0).Button(0).Image(0).Animation(0)
        .Progress(0).Custom(0).Chart(0).Trend(0);
    WritePageSource(path, L"Main", globalTimer, more);
}

// The conveyor's display as a page project on the fixture HMI target: the target's files copied beside it,
// its definition with edit keys, the harness's devices and auxiliary source, the bitmap Logo kept on the
// target.
class GenerationDriver : public PageManagerTest {
public:
    GenerationDriver()
    {
        // The preprocessing applies the target's control versions to the whole process: they go back after.
        versions.File(CPageCode::GetVersion())
            .Static(CPageCodeString::GetVersion())
            .Line(CPageCodeLine::GetVersion())
            .Rect(CPageCodeRect::GetVersion())
            .TextBox(CPageCodeTextBox::GetVersion())
            .Edit(CPageCodeEdit::GetVersion())
            .ComboBox(CPageCodeComboBox::GetVersion())
            .CheckBox(CPageCodeCheckBox::GetVersion())
            .Button(CPageCodeButton::GetVersion())
            .Image(CPageCodeImage::GetVersion())
            .Animation(CPageCodeAnimation::GetVersion())
            .Progress(CPageCodeProgress::GetVersion())
            .Custom(CPageCodeCustomCtrl::GetVersion())
            .Chart(CPageCodeChart::GetVersion())
            .Trend(CPageCodeTrend::GetVersion());
        folder = temp.path() / "prj";
        fs::copy(kHmiTarget, folder, fs::copy_options::recursive);
        fs::copy_file(folder / "hmi.imgx", folder / "conveyor.imgx");
        Write(folder / "hmi.def", Read(kHmiTarget / "hmi.def"));
        fs::copy_file(kHarness / "aux.plc", folder / "aux.plc");
        fs::copy_file(kScreenHubData / "preproc" / "logo.plk", folder / "Logo.plk");
        WriteDisplay(folder / "conveyor.pagx");
        WriteProject();
    }
    void WriteProject(const std::string& extra = "")
    {
        std::string devices = Read(kHarness / "devices.xml");
        devices = devices.substr(devices.find("<parameters>"));
        Write(folder / "conveyor.pajx",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pagProject name=\"conveyor\">\n"
              "  <pages>conveyor.pagx</pages>\n"
              "  <target id=\"ArmCortex\"><def>hmi.def</def><tgt>hmi.tgt</tgt></target>\n"
              "  <bitmaps><bitmap availableOnTarget=\"true\">Logo.plk</bitmap></bitmaps>\n"
              "  <auxplcs><auxplc filename=\"aux.plc\"/></auxplcs>\n" +
                  extra + devices + "</pagProject>\n");
    }
    // The fixture definition with a line replaced (or the text appended when from is empty).
    void Definition(const std::string& from, const std::string& to)
    {
        std::string text = Read(kHmiTarget / "hmi.def");
        if (from.empty()) {
            text += to;
        } else {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        Write(folder / "hmi.def", text);
    }
    // Opened in command-line mode and preprocessed.
    std::unique_ptr<CPageManager> Open()
    {
        auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, compiler);
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        EXPECT_EQ(pm->Open((folder / "conveyor.pajx").wstring()), PGMERR_DONE);
        pm->WaitBckOperationEnd();
        EXPECT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
        return pm;
    }
    // CompileIEC(2) to its end; the output it printed.
    std::string Generate(CPageManager& pm)
    {
        out.text.clear();
        designer.Take();
        EXPECT_FALSE(pm.CompileIEC(COMPTYPE_GENERATE, false));
        pm.WaitBckOperationEnd();
        return qe::Utf8FromWide(out.text);
    }
    // xmllint --xpath of a UTF-8 file; "" when nothing matches.
    static std::string XPath8(const fs::path& file, const std::string& xpath)
    {
        std::string text = RunCommand("xmllint --xpath " + Quoted(xpath) + " " + Quoted(file.string()) + " 2>/dev/null");
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    static std::string XPath16(const fs::path& file, const std::string& xpath)
    {
        return ::XPath16(file.string(), xpath);
    }
    // The run's lines without the ones of the given kinds of step.
    std::string Without(std::string text, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines) {
            const std::size_t at = text.find(line);
            if (at != std::string::npos)
                text.erase(at, line.size());
        }
        return text;
    }

    ControlVersions versions;
    struct TimerVersion {
        int previous = CPageCodeInfo::GetGTVersion();
        ~TimerVersion() { CPageCodeInfo::SetGTVersion(previous); }
    } timerVersion;
    TempFolder temp;
    fs::path folder;
    // The compiler name given to the page manager (after the application folder).
    std::wstring compiler = L"dravonixc";
};

// What a successful run prints, written from the run's messages.
} // namespace gendriver
