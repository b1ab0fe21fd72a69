#pragma once
// A headless IDE for the project manager's tests: the main window is a message loop on a thread of its own
// (the user-interface thread), its message boxes answer from a script, and the facade is called on that
// thread. The project is a copy of the example project with a main source of the test's choosing.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ManagerTestSupport.h"
#include "QeBase/WndTask.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcSource.h"
#include "os/MessageTarget.h"

namespace idetest {
namespace fs = std::filesystem;

// The program folder of these tests: its extension configuration names the test processor plug-in
// for the example's processor.
inline std::wstring ProgramFolder()
{
    return qe::WideFromUtf8(QE_TEST_DATA "/manager/ide");
}

inline fs::path ExampleFolder()
{
    return fs::path(QE_TEST_DATA) / ".." / ".." / ".." / "examples" / "conveyor";
}

// Copies the example project into folder/sub and gives it the main source (IEC text); the project path.
inline std::wstring MakeProject(const TempFolder& folder, const std::wstring& iec, const std::string& sub = "prj")
{
    const fs::path target = folder.path() / sub;
    fs::create_directories(target);
    fs::copy(ExampleFolder(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::wstring path = qe::WideFromUtf8((target / "conveyor.plcprj").string());
    if (iec.empty())
        return path;
    CPlcModule module(L"MAIN");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    if (!reader.PreProcessModule(iec, L"main.plc"))
        return L"";
    CPlcSource writer(true);
    pugi::xml_document doc;
    CWorkspaceFileSystem wks;
    wks.Init(path);
    std::wstring message;
    if (!wks.LoadWorkspace(message, nullptr))
        return L"";
    wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true));
    if (!wks.SaveWorkspace(nullptr, message, true, L""))
        return L"";
    return path;
}

struct Event {
    unsigned code;
    long value;        // for event 3 the added object
    std::wstring text; // the text of event 35
    int position = 0;  // event 3: the record's position and open flag
    int open = 0;
};

// The main source of most tests: globals (one located in a data block the target does not initialise), a
// block with a method and a program with a local that shadows a global.
inline const wchar_t* const kExampleMain = LR"(VAR_GLOBAL
	speed : INT := 5;
	level AT %MB60000.0 : BYTE := 42;
END_VAR
FUNCTION_BLOCK Motor
VAR_INPUT
	run : BOOL;
END_VAR
METHOD Start : BOOL
{CODE:ST}
Start := run;
END_METHOD
{CODE:ST}
run := run;
END_FUNCTION_BLOCK
PROGRAM Main
VAR
	m : Motor;
	speed : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

constexpr unsigned kRunMessage = qe::WM_USER + 77;

class HeadlessIde : public qe::MessageLoop, public CMessageBoxHost {
public:
    explicit HeadlessIde(const std::wstring& program = ProgramFolder())
        : qe::MessageLoop([this](qe::UINT m, qe::WPARAM w, qe::LPARAM l) { return Handle(m, w, l); })
    {
        Start();
        // Waits of tasks on this thread keep answering what their threads send to it, as a GUI's would.
        CWndTask::SetWaitPump([this] {
            if (OnOwnThread())
                Pump();
        });
        manager = std::make_unique<TestPrjManager>(program, qe::WideFromUtf8(fs::temp_directory_path().string()));
        manager->SetOutputWindow(&output);
        manager->SetMainWindow(this, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
    }
    ~HeadlessIde() override
    {
        Ui([this] {
            if (manager) {
                manager->Close(false);
                manager.reset();
            }
        });
        Stop();
        CWndTask::SetWaitPump(nullptr);
    }

    // Runs fn on the user-interface thread and waits for it.
    void Ui(const std::function<void()>& fn)
    {
        std::function<void()> call = fn;
        Send(kRunMessage, 0, reinterpret_cast<qe::LPARAM>(&call));
    }
    bool UiOpen(const std::wstring& path, bool preprocess = true, int restore = CPrjManager::RESTORE_NEVER)
    {
        bool result = false;
        Ui([&] { result = manager->Open(path, preprocess, false, restore); });
        return result;
    }
    // Waits (bounded) for an event.
    bool WaitFor(unsigned code, int ms = 20000)
    {
        std::unique_lock hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const Event& e : m_events)
                if (e.code == code)
                    return true;
            return false;
        });
    }
    std::vector<unsigned> Codes()
    {
        std::lock_guard hold(m_lock);
        std::vector<unsigned> codes;
        for (const Event& e : m_events)
            codes.push_back(e.code);
        return codes;
    }
    std::vector<Event> Events()
    {
        std::lock_guard hold(m_lock);
        return {m_events.begin(), m_events.end()};
    }
    void ClearEvents()
    {
        std::lock_guard hold(m_lock);
        m_events.clear();
    }
    // The answer to an event (default 0).
    void Answer(unsigned code, long answer)
    {
        std::lock_guard hold(m_lock);
        m_answers[code] = answer;
    }

    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        std::lock_guard hold(m_lock);
        boxes.push_back(text);
        boxFlags.push_back(flags);
        if (boxAnswers.empty())
            return prj::DefaultButtonAnswer(flags);
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }

    std::unique_ptr<TestPrjManager> manager;
    RecordingPane output;
    std::vector<std::wstring> boxes;
    std::vector<unsigned> boxFlags;
    std::deque<int> boxAnswers;

private:
    qe::LRESULT Handle(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        if (message == kRunMessage) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        if (message == prj::kIdeTaskMessage) {
            if (manager)
                manager->Message(static_cast<unsigned>(wParam), static_cast<long>(lParam));
            return 0;
        }
        if (message != prj::kIdeEventMessage)
            return 0;
        Event event{static_cast<unsigned>(wParam), static_cast<long>(lParam), L""};
        if (event.code == prj::PRJEVT_PROJECT_ABORTED) {
            event.text = prj::TakeText(event.value);
        } else if (event.code == prj::PRJEVT_OBJECT_ADDED) {
            const prj::PRJ_ADDED_OBJECT record = prj::TakeAddedObject(event.value);
            event.value = reinterpret_cast<long>(record.object);
            event.position = record.position;
            event.open = record.open;
        }
        std::lock_guard hold(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
        auto it = m_answers.find(event.code);
        return it == m_answers.end() ? 0 : it->second;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Event> m_events;
    std::map<unsigned, long> m_answers;
};
// The IEC text of a small function "name" of x.
inline std::string SmallFunction(const std::string& name)
{
    return "FUNCTION " + name + " : INT\nVAR_INPUT\n\tx : INT;\nEND_VAR\n{CODE:ST}\n" + name + " := x;\nEND_FUNCTION\n";
}

// A test on a copy of the example project with kExampleMain; the case rule is put back afterwards.
class ExampleProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kExampleMain);
        ASSERT_FALSE(path.empty());
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_case); }
    // Opens the project in the IDE and waits for the end of its preprocessing; the events so far are dropped.
    static void OpenPreprocessed(HeadlessIde& ide, const std::wstring& project)
    {
        ASSERT_TRUE(ide.UiOpen(project));
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
        ide.ClearEvents();
    }

    TempFolder dir;
    std::wstring path;

private:
    bool m_case = false;
};
} // namespace idetest
