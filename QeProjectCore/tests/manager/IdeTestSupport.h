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

#include <pugixml.hpp>

#include "ManagerTestSupport.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeTranslator/PPlcModule.h"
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
    long value;
    std::wstring text; // the text of event 35
};

constexpr unsigned kRunMessage = qe::WM_USER + 77;

class HeadlessIde : public qe::MessageLoop, public CMessageBoxHost {
public:
    explicit HeadlessIde(const std::wstring& program = ProgramFolder())
        : qe::MessageLoop([this](qe::UINT m, qe::WPARAM w, qe::LPARAM l) { return Handle(m, w, l); })
    {
        Start();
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
        if (event.code == prj::PRJEVT_PROJECT_ABORTED)
            event.text = prj::TakeText(event.value);
        else if (event.code == prj::PRJEVT_OBJECT_ADDED)
            event.value = reinterpret_cast<long>(prj::TakeAddedObject(event.value).object);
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
} // namespace idetest
