#pragma once
// A page project for the project tree's tests: the HMI example made once per run from its target record (three
// pages Main, Details and the message page Overload, bitmaps, an image list, a set and an enumeration), copied for
// each test and opened by a page manager in command-line mode, with a recording main window and scripted dialogs.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeHmiTest/HmiFakes.h"
#include "QeHmiTest/NewPrjRecord.h"
#include "QeScreenHub/PageManager.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/PrjObjCommands.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace treetest {

namespace fs = std::filesystem;

inline const fs::path kSourceRoot = QE_SOURCE_ROOT;

// What the main window received: (message, wParam); WM_HMI_OPEN_OBJECT's record is copied.
class RecordingWindow : public qe::MessageTarget {
public:
    struct Message {
        qe::UINT message;
        qe::WPARAM wParam;
        qe::LPARAM lParam;
        bool posted;
    };
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam, true});
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam, false});
        if (message == 0x2B12 && lParam)
            openedPages.push_back(reinterpret_cast<const skevora::PrjOpenObjectRecord*>(lParam)->pageName);
        if (message == WM_PAGEMNG_NOTIFY && wParam == PGMEVT_RESOURCE_DELETED && lParam)
            deleted.push_back(*reinterpret_cast<const CResourceDeleted*>(lParam));
        return 0;
    }
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        Send(message, wParam, lParam);
        return true;
    }
    std::vector<Message> messages;
    std::vector<std::wstring> openedPages;
    std::vector<CResourceDeleted> deleted;
};

// The dialogs, answered from queues (an empty queue answers Cancel); every box is recorded.
class ScriptedUi : public skevora::IPrjObjUi {
public:
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        boxes.push_back({text, flags});
        if (answers.empty())
            return skevora::kIdCancel;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool OpenFileDialog(const std::wstring&, const std::wstring&, std::wstring& path) override { return Next(path); }
    bool SaveFileDialog(const std::wstring&, const std::wstring&, bool, std::wstring& path) override
    {
        return Next(path);
    }
    bool RenamePage(std::wstring& name, const std::wstring&) override
    {
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }
    bool ShowText(const std::wstring& title, std::wstring& text, bool) override
    {
        shownTexts.push_back(title + L"|" + text);
        return textAnswer;
    }
    bool ImportBitmap(CPageManager&) override { return false; }
    void BrowseTemplate(CPageManager&, CTemplatePage& page) override { browsed.push_back(page.GetNumPages()); }

    struct Box {
        std::wstring text;
        unsigned flags;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::deque<std::wstring> paths;
    std::deque<std::wstring> names;
    std::vector<std::wstring> shownTexts;
    std::vector<int> browsed; // the page counts of the templates shown
    bool textAnswer = true;

private:
    bool Next(std::wstring& path)
    {
        if (paths.empty())
            return false;
        path = paths.front();
        paths.pop_front();
        return true;
    }
};

// An open editor: a working copy written into the model by SaveModified.
class FakeDocument : public skevora::IDesignerDocument {
public:
    std::wstring GetPathName() const override { return L"doc"; }
    bool IsModified() const override { return modified; }
    void SetModifiedFlag(bool on) override { modified = on; }
    bool SaveModified() override
    {
        if (commit)
            commit();
        modified = false;
        ++saves;
        return true;
    }
    void CloseDocument() override {}
    std::wstring ClassName() const override { return L"CPageBuilderDoc"; }
    std::vector<skevora::IDesignerView*> GetViews() const override { return {}; }
    bool modified = false;
    int saves = 0;
    std::function<void()> commit;
};

// The open editors by (object, kind); closing one clears its flag and drops it, as the application's CloseDocument.
class FakeDocuments : public skevora::IPrjDocuments {
public:
    skevora::IDesignerDocument* FindObjectDocument(const void* object, int kind) override
    {
        auto found = open.find({object, kind});
        return found == open.end() ? nullptr : found->second;
    }
    void CloseObjectDocument(const void* object, int kind) override
    {
        auto found = open.find({object, kind});
        if (found == open.end())
            return;
        found->second->SetModifiedFlag(false);
        closed.push_back(kind);
        open.erase(found);
    }
    void CommitAllDocuments() override
    {
        for (auto& [key, document] : open)
            document->SaveModified();
        ++commits;
    }
    bool RemoveFrameset() override { return framesetRemoval; }
    void PostFrameCommand(int command) override { frameCommands.push_back(command); }

    std::map<std::pair<const void*, int>, skevora::IDesignerDocument*> open;
    std::vector<int> closed;
    std::vector<int> frameCommands;
    int commits = 0;
    bool framesetRemoval = true;
};

// The example made once (its folder kept for the run).
inline const fs::path& ExampleTemplate()
{
    static TempFolder folder;
    static fs::path made = [] {
        CNewPrjData data;
        const fs::path project = folder.path() / "counter";
        if (!hmitest::LoadNewPrjRecord(kSourceRoot / "examples/hmi/newproject.xml", project, data))
            return fs::path();
        TempFolder app;
        CPageManager maker(app(), nullptr, nullptr, L"");
        maker.SetCmdLineCompFlag(true);
        std::wstring path;
        if (!maker.CreateNewProject(data, path).empty())
            return fs::path();
        return project;
    }();
    return made;
}

class Project {
public:
    Project() : m_previous(qe::GetCurrentFolder()) {}
    ~Project()
    {
        manager.reset();
        qe::SetCurrentFolder(m_previous);
    }

    // A copy of the example opened into a new page manager, the tree filled.
    // prepare: changes the copy before it is opened.
    bool Open(const std::function<void(const fs::path&)>& prepare = {})
    {
        const fs::path source = ExampleTemplate();
        if (source.empty())
            return false;
        project = work.path() / "counter";
        fs::remove_all(project);
        fs::copy(source, project, fs::copy_options::recursive);
        if (prepare)
            prepare(project);
        manager = std::make_unique<CPageManager>(app(), &window, &user, L"");
        manager->SetCmdLineCompFlag(true);
        if (manager->Open(qe::WideFromPath(project / "counter.pajx")) != PGMERR_DONE)
            return false;
        manager->WaitBckOperationEnd();
        tree.SetPageManager(manager.get());
        tree.SetMainWindow(&window);
        tree.FillTree();
        return manager->IsOpen() && manager->GetPage(L"Main");
    }
    // The node of a page / the first node with the label under a parent.
    skevora::TreeItem PageItem(const wchar_t* name) { return tree.GetPageItem(manager->GetPage(name)); }
    void SelectPage(const wchar_t* name) { tree.Select(PageItem(name)); }
    std::wstring Path(const std::string& name) const { return qe::WideFromPath(work.path() / name); }

    TempFolder app;
    TempFolder work;
    fs::path project;
    RecordingWindow window;
    FakeUserInteraction user;
    std::unique_ptr<CPageManager> manager;
    skevora::CPrjObjTree tree;
    ScriptedUi ui;
    FakeDocuments documents;
    skevora::CPrjObjCommands commands{tree, ui, documents};

private:
    std::wstring m_previous;
};

class TreeTest : public ::testing::Test, public Project {
protected:
    void SetUp() override { ASSERT_TRUE(Open()); }
};

} // namespace treetest
