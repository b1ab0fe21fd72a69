// The plug-in loaded by name into the recording application, as the IDE loads it: the calls Init makes on the host
// in their order, the eleven templates with their host menus, the save pair, a failing frame, Terminate; and the
// plug-in's exported symbols against the IDE's classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "QeBase/ProgramError.h"
#include "QeShellTest/ShellTestApp.h"
#include "QeTest/RunCommand.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/HandleTable.h"
#include "os/Library.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"

using namespace skevora;
using qe::shell::test::TestApp;

namespace {
constexpr const wchar_t* kPlugin = L"SkevoraStudio.dll";

// Boxes answered OK and kept.
class ScriptedBoxes : public IUiService {
public:
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        boxes.push_back({text, flags});
        return kIdOk;
    }
    std::vector<std::pair<std::wstring, unsigned>> boxes;
};

// Stands for the designer's frame at Init step 4: recorded in the application's log.
class RecordingFrame : public IDesignerFrame {
public:
    CPageManager* GetPageManager() override { return nullptr; }
    bool SaveHmiProject() override { return false; }
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetCatalogFolder(qe::WideFromUtf8(QE_CATALOG_FIXTURE));
        Hooks().uiService = &boxes;
        Hooks().frameFactory = [this](CPageBuilderAppBase&) -> std::unique_ptr<IDesignerFrame> {
            app.log.push_back(L"frame");
            if (failFrame)
                return nullptr;
            return std::make_unique<RecordingFrame>();
        };
    }
    void TearDown() override
    {
        app.GetExtensionMng().TerminateAll();
        Hooks() = DesignerHooks{};
    }
    std::vector<std::wstring> Expected() const
    {
        std::vector<std::wstring> expected{L"GetProgramFolder", L"GetCatalogFolder", L"frame"};
        expected.insert(expected.end(), 11, L"AddDocTemplate");
        expected.push_back(L"extfunct.AddExternalPrjSaveFunc");
        return expected;
    }

    TestApp app;
    ScriptedBoxes boxes;
    bool failFrame = false;
};

// The system's class names ("C" and a capital) a library defines with strong symbols outside any namespace
// ("CMainFrame" of "CMainFrame::Build(...)"). Weak ones are left out: inline functions and template instances of
// another library's classes that a library emits for its own calls are that library's code.
std::set<std::string> GlobalClasses(const std::filesystem::path& library)
{
    std::set<std::string> classes;
    std::istringstream symbols(RunCommand("nm -DC --defined-only '" + library.string() + "' 2>/dev/null"));
    static const std::regex kSymbol(R"(^[0-9a-f]+ [TDBR] (?:vtable for |typeinfo for |typeinfo name for )?(C[A-Z][A-Za-z0-9_]*)::)");
    std::string line;
    while (std::getline(symbols, line)) {
        std::smatch match;
        if (std::regex_search(line, match, kSymbol))
            classes.insert(match[1].str());
    }
    return classes;
}
} // namespace

TEST_F(Startup, InitCallsTheHostInOrderAndRegistersTemplatesAndTheSavePair)
{
    const std::size_t handlesBefore = qe::HandleTable::Process().LiveCount();
    ASSERT_TRUE(app.GetExtensionMng().LoadExtension(kPlugin));
    EXPECT_EQ(app.log, Expected());
    EXPECT_TRUE(boxes.boxes.empty()) << qe::Utf8FromWide(boxes.boxes.empty() ? L"" : boxes.boxes[0].first);

    CPageBuilderAppBase* designer = TheApp();
    ASSERT_NE(designer, nullptr);
    const unsigned order[] = {5104, 5117, 5134, 5137, 5131, 5126, 5184, 5193, 5211, 5179, 5502};
    ASSERT_EQ(designer->Templates().size(), std::size(order));
    ASSERT_EQ(app.docTemplates.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const CDesignerTemplate& docTemplate = *designer->Templates()[i];
        EXPECT_EQ(docTemplate.Spec().resourceId, order[i]);
        // The recording host has no document manager: the templates reach it without a toolkit part.
        EXPECT_EQ(app.docTemplates[i], designer->Templates()[i]->ToolkitTemplate());
        // The host's menus: its own numbers, none of the five commands it has no place for.
        const Menu& menu = docTemplate.SharedMenu();
        for (int gone : {36142, 36055, 36139, 36074, 36153, 32794})
            EXPECT_EQ(FindCommand(menu, gone), nullptr) << order[i] << " still has " << gone;
        const MenuItem* newProject = FindCommand(menu, 36010);
        ASSERT_NE(newProject, nullptr) << order[i];
        EXPECT_EQ(newProject->text, L"&New project\tCtrl+N");
        EXPECT_NE(FindCommand(menu, 32776), nullptr) << "Close project carries the host's 32776";
    }

    // The catalogue of the fixture: its one device with an HMI definition.
    EXPECT_EQ(designer->Catalog().GetTargetCount(), 1);
    EXPECT_EQ(designer->Catalog().GetTargetId(0), L"PANEL_7");

    // The save pair: two live function handles of the plug-in; nothing to save without a page project.
    qe::shell::CExtensionMng& extensions = app.GetExtensionMng();
    EXPECT_EQ(extensions.ExternalSaveCount(), 1u);
    EXPECT_FALSE(extensions.AnyExternalNeedsSave());
    EXPECT_TRUE(extensions.SaveExternalProjects());
    EXPECT_EQ(qe::HandleTable::Process().LiveCount(), handlesBefore + 2);

    // Terminate: the pair and the handles go, the templates with them.
    extensions.TerminateAll();
    EXPECT_EQ(extensions.ExternalSaveCount(), 0u);
    EXPECT_EQ(qe::HandleTable::Process().LiveCount(), handlesBefore);
}

// Step 4 fails: Init still answers 1, nothing after the frame happens, and GetPageManager reports and answers null.
TEST_F(Startup, AFailingFrameStopsTheStartUpButInitAnswersOne)
{
    failFrame = true;
    ASSERT_TRUE(app.GetExtensionMng().LoadExtension(kPlugin));
    EXPECT_EQ(app.log, (std::vector<std::wstring>{L"GetProgramFolder", L"GetCatalogFolder", L"frame"}));
    EXPECT_EQ(app.GetExtensionMng().ExternalSaveCount(), 0u);
    ASSERT_NE(TheApp(), nullptr);
    EXPECT_TRUE(TheApp()->Templates().empty());
    const unsigned reports = qe::ProgramErrorCount();
    EXPECT_EQ(TheApp()->GetPageManager(), nullptr);
    EXPECT_EQ(qe::ProgramErrorCount(), reports + 1);

    // The export's own answer, called as the host calls it.
    std::wstring why;
    auto library = qe::Library::Load(kPlugin, &why);
    ASSERT_TRUE(library) << qe::Utf8FromWide(why);
    using InitFn = int (*)(qe::shell::IExtensionHost*);
    auto init = reinterpret_cast<InitFn>(library->GetProcAddress("Init"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr), 1) << "no host at all: nothing happens, 1 all the same";
}

// Without the catalogue server's folder: box 5199, the start-up goes on to the save pair.
TEST_F(Startup, AMissingCatalogueIsABoxAndTheStartUpGoesOn)
{
    app.SetCatalogFolder(L"");
    ASSERT_TRUE(app.GetExtensionMng().LoadExtension(kPlugin));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first.rfind(L"Catalog Manager not correctly installed !", 0), 0u);
    EXPECT_EQ(boxes.boxes[0].second, kMbOk | kMbIconError);
    EXPECT_EQ(app.log.back(), L"extfunct.AddExternalPrjSaveFunc");
}

// The IDE's libraries export global classes of the designer's names (CMainFrame, CPrsDefFile, CDockOutputWnd ...):
// the designer's libraries define none of them, so neither can run the other's code.
TEST(PluginSymbols, TheDesignerSharesNoClassWithTheIde)
{
    const std::filesystem::path bin = qe::GetProgramFolder();
    std::set<std::string> ide;
    for (const auto& entry : std::filesystem::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("libDravonix", 0) == 0 && entry.path().extension() == ".so") {
            const std::set<std::string> classes = GlobalClasses(entry.path());
            ide.insert(classes.begin(), classes.end());
        }
    }
    ASSERT_TRUE(ide.count("CMainFrame")) << "the IDE's libraries are read";
    ASSERT_TRUE(ide.count("CPrsDefFile"));
    for (const char* library : {"libSkevoraStudio.so", "libSkevoraShellCore.so"}) {
        ASSERT_TRUE(std::filesystem::exists(bin / library)) << library;
        // Every class of the designer lies in namespace skevora: none of the system's names outside it.
        for (const std::string& name : GlobalClasses(bin / library))
            ADD_FAILURE() << library << " defines " << name << (ide.count(name) ? ", a class of the IDE," : "")
                          << " outside namespace skevora";
    }
}
