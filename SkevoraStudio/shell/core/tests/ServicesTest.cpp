// The application object's services over test templates and documents: pseudo paths and the handles behind them,
// documents found, closed and committed by path, translated texts, the "ClpPlcObj" reader, and the save pair's
// query on a real page manager whose background task runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeHmiTest/NewPrjRecord.h"
#include "QeScreenHub/PageManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Environment.h"
#include "os/HandleTable.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {

class TestDocument : public IDesignerDocument {
public:
    TestDocument(std::wstring path, std::wstring className) : path(std::move(path)), className(std::move(className)) {}
    std::wstring GetPathName() const override { return path; }
    bool IsModified() const override { return modified; }
    void SetModifiedFlag(bool on) override { modified = on; }
    bool SaveModified() override
    {
        if (refuses)
            return false;
        if (modified)
            ++commits;
        modified = false;
        return true;
    }
    void CloseDocument() override { closed = !modified; }
    std::wstring ClassName() const override { return className; }
    std::vector<IDesignerView*> GetViews() const override { return {}; }

    std::wstring path, className;
    bool modified = false, closed = false;
    bool refuses = false; // a text it cannot write back (a procedure holding a reserved keyword)
    int commits = 0;
};

class TestTemplate : public CDesignerTemplate {
public:
    using CDesignerTemplate::CDesignerTemplate;
    std::vector<IDesignerDocument*> Documents() const override
    {
        std::vector<IDesignerDocument*> open;
        for (const auto& document : documents)
            if (!document->closed)
                open.push_back(document.get());
        return open;
    }
    std::vector<std::unique_ptr<TestDocument>> documents;
};

class TestFrame : public IDesignerFrame {
public:
    CPageManager* GetPageManager() override { return manager.get(); }
    bool SaveHmiProject() override { return manager && manager->Save(true) == PGMERR_DONE; }
    std::unique_ptr<CPageManager> manager;
};

// The application object with test templates and a test frame; Init with a host is not needed for the services.
class TestAppObject : public CPageBuilderAppBase {
public:
    void* GetResourceHandle() const override { return DesignerModule(); }
    // Init on the host with the frame (taken over) and boxes answered OK; the hooks go again afterwards.
    int Start(qe::shell::IExtensionHost& host, TestFrame* frame)
    {
        Hooks().frameFactory = [frame](CPageBuilderAppBase&) { return std::unique_ptr<IDesignerFrame>(frame); };
        Hooks().uiService = &boxes;
        const int answer = Init(&host);
        Hooks() = DesignerHooks{};
        return answer;
    }
    TestTemplate* TemplateOf(enuDocType kind) const
    {
        for (CDesignerTemplate* t : Templates())
            if (t->Spec().kind == kind)
                return static_cast<TestTemplate*>(t);
        return nullptr;
    }

protected:
    std::unique_ptr<CDesignerTemplate> CreateDocTemplate(const DocTemplateSpec& spec) override
    {
        return std::make_unique<TestTemplate>(spec);
    }
    std::unique_ptr<IDesignerFrame> CreateMainFrame() override { return nullptr; }
    IUiService& DefaultUiService() override { return boxes; }

    class : public IUiService {
    public:
        int MessageBox(const std::wstring&, unsigned) override { return kIdOk; }
    } boxes;
};

// A host that answers the folders and takes everything else.
class QuietHost : public qe::shell::IExtensionHost {
public:
    bool SetValue(const wchar_t*, int, const qe::Variant&) override { return true; }
    qe::Variant GetValue(const wchar_t*, int) override { return {}; }
    std::int32_t FireMessage(const wchar_t*, const qe::Variant&, int) override { return 0; }
    bool CallFunction(const wchar_t*, qe::Variant* result, int, const qe::Variant*) override
    {
        if (result)
            *result = qe::Variant::FromBool(true);
        return true;
    }
    std::wstring GetProgramFolder() override { return programFolder; }
    std::wstring GetProjectPath() override { return {}; }
    void SetModified(int) override {}
    std::wstring GetCatalogFolder() override { return catalogFolder; }
    bool ShowHelp(std::uint32_t, std::uintptr_t) override { return true; }
    void AddDocTemplate(wxDocTemplate*) override {}
    void RegisterFrame(qe::shell::IRegisteredFrame*) override {}
    void AddToolBar(wxWindow*, const wchar_t*, int) override {}

    std::wstring programFolder, catalogFolder;
};

struct PageObject {
    int dummy = 0;
};

} // namespace

// A page's path is the folder, the number of its handle and ".$$PAG$$", and resolves back; a number never given,
// one dropped, one of another module and one of another kind name nothing. The one-per-project documents have
// fixed names.
TEST(DocumentPaths, HandlesNameTheirObjectsOnly)
{
    CDocumentPaths paths;
    PageObject page, other;
    const std::wstring folder = L"/work/Line1/";
    const std::wstring path = paths.MakeDocumentPath(folder, &page, DOCKIND_PAGE);
    const std::optional<std::int32_t> number = CDocumentPaths::NumberOfPath(path, L".$$PAG$$");
    ASSERT_TRUE(number);
    EXPECT_EQ(path, folder + std::to_wstring(*number) + L".$$PAG$$");
    EXPECT_EQ(paths.Resolve(path, DOCKIND_PAGE), &page);
    EXPECT_EQ(paths.MakeDocumentPath(L"/work/Line1", &page, DOCKIND_PAGE), path) << "a separator is added once";

    struct Row {
        const char* why;
        std::wstring path;
        int kind;
    };
    const qe::Handle32 foreign = qe::HandleTable::Process().Register(&other, L"Dravonix", L".$$PAG$$");
    const Row nothing[] = {
        {"a number never given", folder + L"1234.$$PAG$$", DOCKIND_PAGE},
        {"another module's number", folder + std::to_wstring(static_cast<std::int32_t>(foreign)) + L".$$PAG$$",
         DOCKIND_PAGE},
        {"the page's number as a bitmap", folder + std::to_wstring(*number) + L".$$BMP$$", RESKIND_BITMAP},
        {"the page's path asked as a set", path, RESKIND_SET},
        {"no number", folder + L"x1.$$PAG$$", DOCKIND_PAGE},
        {"a fixed name", folder + L"StringTable.$$STR$$", DOCKIND_STRINGTABLE},
    };
    for (const Row& row : nothing)
        EXPECT_EQ(paths.Resolve(row.path, row.kind), nullptr) << row.why;
    qe::HandleTable::Process().Unregister(foreign);

    EXPECT_EQ(paths.MakeDocumentPath(folder, nullptr, DOCKIND_STRINGTABLE), folder + L"StringTable.$$STR$$");
    EXPECT_EQ(paths.MakeDocumentPath(folder, nullptr, DOCKIND_FONTSTYLES), folder + L"FontStyles.$$FONTSTYLES$$");
    EXPECT_EQ(paths.MakeDocumentPath(folder, nullptr, DOCKIND_EXPRESSIONS), folder + L"Expressions.$$EXPRESSIONS$$");
    EXPECT_EQ(paths.MakeDocumentPath(folder, nullptr, DOCKIND_PAGE), L"") << "a page needs its object";
    EXPECT_EQ(paths.MakeDocumentPath(folder, &page, 11), L"");

    paths.Drop(&page);
    EXPECT_EQ(paths.Resolve(path, DOCKIND_PAGE), nullptr) << "dropped";
    EXPECT_EQ(paths.Count(), 0u);
}

TEST(Services, DocumentsByPathAcrossTemplates)
{
    TestAppObject designer;
    QuietHost host;
    host.programFolder = L"/nowhere/";
    ASSERT_EQ(designer.Start(host, new TestFrame), 1);
    ASSERT_EQ(designer.Templates().size(), 11u);

    const std::wstring folder = L"/work/Line1/";
    PageObject page;
    const std::wstring pagePath = designer.DocumentPaths().MakeDocumentPath(folder, &page, DOCKIND_PAGE);
    const std::wstring stringsPath = designer.DocumentPaths().MakeDocumentPath(folder, nullptr, DOCKIND_STRINGTABLE);
    EXPECT_EQ(stringsPath, L"/work/Line1/StringTable.$$STR$$");
    TestTemplate* pages = designer.TemplateOf(DOCKIND_PAGE);
    TestTemplate* strings = designer.TemplateOf(DOCKIND_STRINGTABLE);
    ASSERT_TRUE(pages && strings);
    pages->documents.push_back(std::make_unique<TestDocument>(pagePath, L"CPageBuilderDoc"));
    strings->documents.push_back(std::make_unique<TestDocument>(stringsPath, L"CStringDoc"));
    TestDocument& pageDoc = *pages->documents[0];
    TestDocument& stringDoc = *strings->documents[0];

    EXPECT_EQ(designer.FindDocument(pagePath), &pageDoc);
    EXPECT_EQ(designer.FindDocument(stringsPath), &stringDoc);
    EXPECT_EQ(designer.FindDocument(folder + L"1234.$$PAG$$"), nullptr);
    EXPECT_EQ(designer.GetDocuments().size(), 2u);
    EXPECT_EQ(designer.GetDocuments(L"CStringDoc"), std::vector<IDesignerDocument*>{&stringDoc});

    // Commit: every modified document writes its changes once, without a question.
    pageDoc.modified = true;
    designer.CommitAllDocuments();
    EXPECT_EQ(pageDoc.commits, 1);
    EXPECT_EQ(stringDoc.commits, 0);
    EXPECT_FALSE(pageDoc.modified);
    // A document that cannot write its changes back makes the commit answer false (the save or close then waits).
    stringDoc.modified = stringDoc.refuses = true;
    EXPECT_FALSE(designer.CommitAllDocuments());
    EXPECT_TRUE(stringDoc.modified);
    stringDoc.modified = stringDoc.refuses = false;
    EXPECT_TRUE(designer.CommitAllDocuments());

    // Close: the modified flag is cleared first, so the document goes without asking.
    stringDoc.modified = true;
    EXPECT_TRUE(designer.CloseDocument(stringsPath));
    EXPECT_TRUE(stringDoc.closed);
    EXPECT_EQ(stringDoc.commits, 0) << "closed unsaved, as asked";
    EXPECT_FALSE(designer.CloseDocument(stringsPath)) << "no longer open";
    EXPECT_EQ(designer.FindDocument(stringsPath), nullptr);

    // Texts: the designer's own (no dictionary: untranslated), formatted printf-style.
    EXPECT_EQ(designer.LoadTranslatedString(IDS_PAGE_SUFFIX), L".$$PAG$$");
    EXPECT_EQ(designer.FormatTranslatedString(IDS_CATALOG_LOAD_ERROR), L"Error loading catalog from\n");

    designer.Terminate();
    EXPECT_TRUE(designer.Templates().empty());
}

// "ClpPlcObj": only a variable of the designer's handle, and only one that is a data block or a global the page
// manager knows; anything else (another kind of object, a stale or foreign handle, a plain block) is null.
TEST(Services, PlcObjectDropsCarryVariablesOnly)
{
    TestAppObject designer;
    CPlcVar dataBlock, stranger;
    dataBlock.SetName(L"Recipe");
    dataBlock.SetDataBlock(true);
    stranger.SetName(L"Stranger");
    CPlcObject function(PLCOBJ_FUNCTION, L"Scale");
    auto drop = [&](void* object, const wchar_t* module) {
        qe::DataObject data;
        const qe::Handle32 handle = qe::HandleTable::Process().Register(object, module, kClpPlcObj);
        data.SetHandle(designer.PlcObjFormat(), handle);
        CPlcVar* found = designer.GetPlcObjFromDataObject(data, L"Main");
        qe::HandleTable::Process().Unregister(handle);
        return found;
    };
    EXPECT_EQ(drop(&dataBlock, kHandleModule), &dataBlock);
    EXPECT_EQ(drop(&function, kHandleModule), nullptr) << "not a variable, whatever its name";
    EXPECT_EQ(drop(&stranger, kHandleModule), nullptr) << "no frame, no page manager: not a known variable";
    EXPECT_EQ(drop(&dataBlock, L"Dravonix"), nullptr) << "another module's handle";
    qe::DataObject plain;
    plain.SetText(designer.PlcObjFormat(), L"Recipe");
    EXPECT_EQ(designer.GetPlcObjFromDataObject(plain, nullptr), nullptr);
    EXPECT_EQ(designer.GetParamFromDataObject(plain), nullptr);
}

// The host's question before it saves: no while the page manager's background task runs, even when the page project
// is modified; yes once the task has ended; and the save is the frame's.
TEST(Services, ExternalProjectNeedsSaveWaitsForTheBackgroundTask)
{
    const std::wstring previous = qe::GetCurrentFolder();
    TempFolder temp;
    std::atomic<bool> taskEnded{false};
    qe::MessageLoop designerWindow([&](qe::UINT message, qe::WPARAM wParam, qe::LPARAM) -> qe::LRESULT {
        if (message == WM_PAGEMNG_TASK && wParam == 0)
            taskEnded = true;
        return 1; // every notification agreed to (closing too)
    });
    designerWindow.Start();
    FakeUserInteraction user;
    CNewPrjData data;
    const std::filesystem::path project = temp.path() / "counter";
    ASSERT_TRUE(hmitest::LoadNewPrjRecord(std::filesystem::path(QE_SOURCE_ROOT) / "examples/hmi/newproject.xml",
                                          project, data));
    std::wstring path;
    {
        CPageManager maker(temp(), &designerWindow, &user, L"");
        maker.SetCmdLineCompFlag(true);
        ASSERT_EQ(maker.CreateNewProject(data, path), L"");
    }

    TestAppObject designer;
    QuietHost host;
    auto* frame = new TestFrame;
    frame->manager = std::make_unique<CPageManager>(temp(), &designerWindow, &user, L"dravonixc");
    ASSERT_EQ(designer.Start(host, frame), 1);
    CPageManager& manager = *frame->manager;
    EXPECT_FALSE(CPageBuilderAppBase::ExternalProjectNeedsSave()) << "no page project open";

    // The preprocessing task of the opening: its end waits for the designer window, which does not handle it yet.
    ASSERT_EQ(manager.Open(path), PGMERR_DONE);
    manager.SetModifiedFlag(true);
    EXPECT_TRUE(manager.IsBckOperationRunning());
    EXPECT_FALSE(CPageBuilderAppBase::ExternalProjectNeedsSave());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!taskEnded && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(taskEnded);
    manager.Message(0, 0);
    ASSERT_FALSE(manager.IsBckOperationRunning());
    manager.SetModifiedFlag(true);
    EXPECT_TRUE(CPageBuilderAppBase::ExternalProjectNeedsSave());
    EXPECT_TRUE(CPageBuilderAppBase::SaveExternalProject());
    EXPECT_FALSE(CPageBuilderAppBase::ExternalProjectNeedsSave()) << "saved";

    manager.Close();
    designer.Terminate();
    designerWindow.Stop();
    qe::SetCurrentFolder(previous);
}
