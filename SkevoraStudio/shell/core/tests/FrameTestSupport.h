#pragma once
// The designer's hosted frame in the recording application, headless: the plug-in loaded by name as the IDE loads
// it, its frame a CMainFrameGUI whose windows are recordings (TestUi), its boxes and dialogs scripted, the IDE's
// main window a message loop this thread pumps (it routes 0x2B10 ... 0x2B31 to the registered frame, as the IDE's
// does). Page projects are made from the HMI example's target record in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QeHmiTest/NewPrjRecord.h"
#include "QeScreenHub/PageManager.h"
#include "QeShellTest/ShellTestApp.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/core/DesignerExports.h"
#include "SkevoraStudio/shell/core/MainFrameGUI.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/MessageTarget.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"

namespace skevora::test {
namespace fs = std::filesystem;

inline const fs::path kSourceRoot = QE_SOURCE_ROOT;

// The calls of the program functions "extfunct.SelectOutputTab" and "extfunct.ToolbarAddButton" (ExportsTest.cpp
// offers them as the IDE does).
extern std::vector<std::vector<qe::Variant>> g_selectOutputTab, g_toolbarAddButton;

// The IDE's main window as the tests have it: the thread that made it is its user-interface thread, where a sent
// message is handled at once (as a window's own thread does); from other threads (a task) messages queue until that
// thread pumps.
class UiWindow : public qe::MessageTarget {
public:
    explicit UiWindow(qe::MessageLoop::Handler handler) : m_handler(handler), m_queue(std::move(handler)) {}
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        return m_queue.Post(message, wParam, lParam);
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        return OnUiThread() ? m_handler(message, wParam, lParam) : m_queue.Send(message, wParam, lParam);
    }
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        if (!OnUiThread())
            return m_queue.SendNotify(message, wParam, lParam);
        m_handler(message, wParam, lParam);
        return true;
    }
    std::size_t Pump() { return m_queue.Pump(); }
    void Stop() { m_queue.Stop(); }

private:
    bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }
    qe::MessageLoop::Handler m_handler;
    qe::MessageLoop m_queue;
    std::thread::id m_uiThread = std::this_thread::get_id();
};

// Boxes answered from a script (default: the first button) and kept.
class ScriptedBoxes : public IUiService {
public:
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        boxes.push_back({text, flags});
        if (answers.empty())
            return (flags & 0xF) == kMbYesNo || (flags & 0xF) == kMbYesNoCancel ? kIdYes : kIdOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool Saw(const std::wstring& start) const
    {
        for (const auto& box : boxes)
            if (box.first.rfind(start, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::pair<std::wstring, unsigned>> boxes;
    std::deque<int> answers;
};

// Dialogs answered from scripts: each function, when set, plays the user (true: OK).
class ScriptedDialogs : public IDesignerDialogs {
public:
    bool FixScript(const std::wstring& errors, std::wstring& script) override
    {
        return fixScript && fixScript(errors, script);
    }
    bool BuildDownloadEvents(BuildEvents& events) override { return buildEvents && buildEvents(events); }
    bool ProjectProfiles(std::vector<ProfileChoice>& rows) override { return profiles && profiles(rows); }
    bool NewVariable(CPlcVar&) override { return false; }
    bool PagesProperties(CPageManager&) override { return false; }
    bool NewProcedureName(std::wstring& name) override { return newProcedure && newProcedure(name); }
    bool TemplatesList(CPageManager& manager) override { return templatesList && templatesList(manager); }
    void InstallSimulatorChoosers(CSimulationManager&) override {}

    std::function<bool(const std::wstring&, std::wstring&)> fixScript;
    std::function<bool(BuildEvents&)> buildEvents;
    std::function<bool(std::vector<ProfileChoice>&)> profiles;
    std::function<bool(std::wstring&)> newProcedure;
    std::function<bool(CPageManager&)> templatesList;
};

// The frame's windows as recordings.
class TestUi : public IFrameUi {
public:
    TestUi(UiWindow& window, ScriptedBoxes& boxes, ScriptedDialogs& dialogs)
        : m_window(window), m_boxes(boxes), m_dialogs(dialogs)
    {}
    void SetFrame(CMainFrame&) override {}
    qe::MessageTarget* NotificationTarget() override { return &m_window; }
    void RunAfter(int milliseconds, std::function<void()> fn) override
    {
        m_later.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), std::move(fn)});
    }
    bool PumpMessages() override
    {
        if (onPump)
            onPump();
        m_window.Pump();
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < m_later.size();) {
            if (m_later[i].first > now) {
                ++i;
                continue;
            }
            auto fn = std::move(m_later[i].second);
            m_later.erase(m_later.begin() + static_cast<std::ptrdiff_t>(i));
            fn();
        }
        return true;
    }
    int MessageBox(const std::wstring& text, unsigned flags) override { return m_boxes.MessageBox(text, flags); }
    IDesignerDialogs& Dialogs() override { return m_dialogs; }
    bool HasWindow() const override { return false; }
    void SetTitle(const std::wstring&) override {}
    std::wstring BaseTitle() const override { return {}; }
    void SetStatusText(int, const std::wstring&) override {}
    void ShowOutputPane() override {}
    void SendHostCommand(int command) override { commands.push_back(command); }
    void* CreateToolBar(unsigned resourceId, const std::wstring&) override
    {
        toolBars.push_back(resourceId);
        return nullptr;
    }
    void FillProfileCombo(const std::vector<std::pair<std::wstring, std::int32_t>>& items, int selected) override
    {
        combo = items;
        comboSelected = selected;
    }
    void* CreatePane(PaneKind kind, void* parent) override
    {
        if (!parent)
            return nullptr;
        return &panes[kind];
    }
    void RefreshPane(PaneKind kind) override { ++refreshes[kind]; }
    void RefreshTreeBranches(bool, bool) override { ++branchRefreshes; }
    bool RefreshDeviceTab(int) override { return false; }
    void RefreshPlcVarsTab() override {}
    bool OpenDocument(const std::wstring& path, const std::wstring& page) override
    {
        opened.push_back({path, page});
        return true;
    }

    // Runs at each pump (a wait loop's turn), as a user's input would.
    std::function<void()> onPump;
    std::vector<int> commands;
    std::vector<unsigned> toolBars;
    std::vector<std::pair<std::wstring, std::int32_t>> combo;
    int comboSelected = -2;
    std::map<PaneKind, int> panes;
    std::map<PaneKind, int> refreshes;
    int branchRefreshes = 0;
    // The documents opened: pseudo path, page handed over.
    std::vector<std::pair<std::wstring, std::wstring>> opened;

private:
    UiWindow& m_window;
    ScriptedBoxes& m_boxes;
    ScriptedDialogs& m_dialogs;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> m_later;
};

class DesignerHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue of the conveyor's operator panel, in a folder of its own (the start-up may write there).
        fs::copy(kSourceRoot / "examples/conveyor/target", temp.path() / "Catalog", fs::copy_options::recursive);
        app.SetCatalogFolder(qe::WideFromPath(temp.path() / "Catalog"));
        app.GetExtensionMng().SetUiThread(&window);
        Hooks().uiService = &boxes;
        Hooks().frameFactory = [this](CPageBuilderAppBase& designer) -> std::unique_ptr<IDesignerFrame> {
            app.log.push_back(L"frame");
            if (failFrame)
                return nullptr;
            auto frameUi = std::make_unique<TestUi>(window, boxes, dialogs);
            ui = frameUi.get();
            return std::make_unique<CMainFrameGUI>(designer, std::move(frameUi));
        };
    }
    void TearDown() override
    {
        // A task still running ends before the page manager goes.
        if (CMainFrame* frame = exports::Frame())
            if (frame->GetPageManager())
                PumpUntil([&] { return !frame->IsTaskRunning(); }, 60000);
        app.GetExtensionMng().TerminateAll();
        Hooks() = DesignerHooks{};
    }

    bool Load() { return app.GetExtensionMng().LoadExtension(L"SkevoraStudio.dll"); }
    // Calls an export of the designer as the host does; `called` false when the host refused the call.
    qe::Variant Call(const wchar_t* member, std::vector<qe::Variant> args = {}, bool* called = nullptr)
    {
        qe::Variant result;
        const bool ok = app.GetExtensionMng().CallExtension(L"SkevoraStudio.dll", member, args, result);
        if (called)
            *called = ok;
        return result;
    }
    CMainFrameGUI& Frame() { return *exports::HostedFrame(); }
    CPageManager& Manager() { return *Frame().GetPageManager(); }

    // Pumps the main window until done() holds; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (ui)
                ui->PumpMessages();
            else
                window.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Sends a message to the main window from another thread (as a task thread does) while this one pumps it;
    // the handler's answer, or -999 when it did not answer in time.
    qe::LRESULT SendFromTask(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        std::atomic<bool> done{false};
        qe::LRESULT result = -999;
        std::thread task([&] {
            result = window.Send(message, wParam, lParam);
            done = true;
        });
        const bool answered = PumpUntil([&] { return done.load(); }, 30000);
        if (!answered)
            window.Stop();
        task.join();
        return answered ? result : -999;
    }

    // The HMI example's project made from its target record in <temp>/<name>: the .pajx.
    fs::path MakeProject(const std::string& name)
    {
        CNewPrjData data;
        const fs::path folder = temp.path() / name;
        if (!hmitest::LoadNewPrjRecord(kSourceRoot / "examples/hmi/newproject.xml", folder, data))
            return {};
        std::wstring path;
        CPageManager maker(qe::WideFromPath(qe::GetProgramFolder()), nullptr, nullptr, L"");
        maker.SetCmdLineCompFlag(true);
        EXPECT_EQ(maker.CreateNewProject(data, path), L"");
        return qe::PathFromWide(path);
    }
    // Opens a project through the frame and waits until it is preprocessed.
    bool OpenAndPreprocess(const fs::path& project)
    {
        if (!Frame().OpenHmiProject(qe::WideFromPath(project)))
            return false;
        return PumpUntil([&] { return !Manager().IsBckOperationRunning(); }) && Manager().IsPreprocessed();
    }

    UiWindow window{[this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) {
        qe::LRESULT result = 0;
        app.GetExtensionMng().HandleMainWindowMessage(message, wParam, lParam, result);
        return result;
    }};
    TempFolder temp;
    qe::shell::test::TestApp app;
    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    TestUi* ui = nullptr;
    bool failFrame = false;
};

} // namespace skevora::test
