#pragma once
// A fresh copy of the HMI example (examples/hmi) made by the page manager from the example's target record, for
// end-to-end checks of the page widgets: the page manager opened in command-line mode (preprocessed), the
// command-line compiler run on it, the simulated target started as a process of its own and Counter watched.
// The test executable needs QE_TEST_DATA (its tests/data folder somewhere below the source root) and
// QE_BIN_DIR.
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "QeHmiTest/NewPrjRecord.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/tests/PageManagerFixture.h"
#include "QeTest/RunCommand.h"
#include "QeTest/SimTargetDaemon.h"
#include "os/Utf8.h"

class HmiExampleProject : public PageManagerTest {
protected:
    using path = std::filesystem::path;

    // The first folder above the test's data folder (taken apart by name: it need not exist) that holds the
    // examples.
    static path SourceRoot()
    {
        for (path folder = path(QE_TEST_DATA).parent_path(); !folder.empty() && folder != folder.parent_path();
             folder = folder.parent_path())
            if (std::filesystem::exists(folder / "examples" / "hmi"))
                return folder;
        return path(QE_TEST_DATA);
    }
    static path Example() { return SourceRoot() / "examples/hmi"; }
    static bool ToolsBuilt()
    {
        return std::filesystem::exists(path(QE_BIN_DIR) / "dravonixc") &&
               std::filesystem::exists(path(QE_BIN_DIR) / "qesimtarget");
    }

    // The new project "counter" in the test's folder; its page source file.
    bool CreateProject()
    {
        CNewPrjData data;
        project = work.path() / "counter";
        if (!hmitest::LoadNewPrjRecord(Example() / "newproject.xml", project, data))
            return false;
        std::wstring made;
        CPageManager maker(app(), &designer.loop, &user, L"");
        maker.SetCmdLineCompFlag(true);
        return maker.CreateNewProject(data, made).empty() && std::filesystem::exists(project / "counter.pagx");
    }
    path Pagx() const { return project / "counter.pagx"; }

    // The page manager on the project in command-line mode, preprocessed; compiles without a target check.
    std::unique_ptr<CPageManager> Open()
    {
        auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, L"..\\Dravonix5\\Dravonixc.exe");
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        EXPECT_EQ(pm->Open(qe::WideFromPath(project / "counter.pajx")), PGMERR_DONE);
        pm->WaitBckOperationEnd();
        EXPECT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
        pm->SetVerifyTargetID(false);
        pm->SetSkipUploadImgx(true);
        return pm;
    }

    // CompileIEC of the type (COMPTYPE_COMPILE, COMPTYPE_COMPILE_DOWNLOAD) to its end; the output window's text.
    std::string Compile(CPageManager& pm, int type)
    {
        out.text.clear();
        EXPECT_FALSE(pm.CompileIEC(type, false));
        pm.WaitBckOperationEnd();
        return qe::Utf8FromWide(out.text);
    }
    static bool HasMessageLine(const std::string& output)
    {
        return std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase));
    }

    // Compiles, downloads to a simulated target of its own and watches Counter: two reads 200 ms apart differ.
    // The generated code file is left in the project.
    void DownloadAndWatchCounter(CPageManager& pm)
    {
        std::filesystem::create_directories(work.path() / "sim" / "state");
        SimTargetDaemon daemon(work.path() / "sim", (project / "counter.imgx").string(),
                               {"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
        ASSERT_TRUE(daemon.Start());
        pm.SetCommConfStr(daemon.CommString(), false);
        pm.SetSkipUploadImgx(false);
        const std::string output = Compile(pm, COMPTYPE_COMPILE_DOWNLOAD);
        ASSERT_TRUE(pm.IsCompiled()) << output;
        EXPECT_FALSE(HasMessageLine(output)) << output;
        const std::string simquery = (SourceRoot() / "programs/dravonixc/tests/simquery.py").string();
        const auto [status, watch] = RunTool(Python() + " " + simquery + " --socket " + daemon.Socket() + " watch " +
                                             (project / "counter.sym.xml").string() + " Counter --interval 0.2 --period 100");
        EXPECT_EQ(status, 0) << watch << daemon.Control("run");
    }

    // xmllint's answer to an XPath on the page source (its standard output less the line end); empty when it
    // finds nothing.
    std::string XPath(const std::string& expression) const
    {
        std::string answer = RunCommand("xmllint --xpath '" + expression + "' '" + Pagx().string() + "' 2>/dev/null");
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
            answer.pop_back();
        return answer;
    }

    TempFolder work;
    path project;

private:
    // The page manager leaves the model's class-wide target pointing at its own target definition when it
    // closes; the settings are put back so that no later test reads a target that is gone.
    HmiSettings m_settings;
};
