#pragma once
// A headless main window for the project manager in the benchmarks (bench/project_store, bench/ide_open): a
// message loop on a thread of its own where the facade is called and reports; it hands the tasks back and
// signals the end of the preprocessing.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"

class HeadlessWindow {
public:
    HeadlessWindow()
        : m_loop([this](qe::UINT m, qe::WPARAM w, qe::LPARAM l) { return Handle(m, w, l); }),
          m_manager(L"/opt/dravonix", qe::WideFromUtf8(std::filesystem::temp_directory_path().string()))
    {
        m_loop.Start();
        m_manager.SetMainWindow(&m_loop, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
    }
    ~HeadlessWindow()
    {
        Run([this] { m_manager.Close(false); });
        m_loop.Stop();
    }
    void Run(const std::function<void()>& fn)
    {
        std::function<void()> call = fn;
        m_loop.Send(kRun, 0, reinterpret_cast<qe::LPARAM>(&call));
    }
    // Opens the project and waits (at most a minute) for the end of its preprocessing.
    bool OpenUntilPreprocessed(const std::wstring& path)
    {
        {
            std::lock_guard hold(m_lock);
            m_ended = false;
        }
        bool opened = false;
        Run([&] { opened = m_manager.Open(path, true, false, CPrjManager::RESTORE_NEVER); });
        std::unique_lock hold(m_lock);
        return opened && m_changed.wait_for(hold, std::chrono::minutes(1), [&] { return m_ended; }) &&
               m_manager.IsPreProcessed();
    }
    void Close()
    {
        Run([this] { m_manager.Close(false); });
    }

private:
    static constexpr qe::UINT kRun = qe::WM_USER + 77;
    qe::LRESULT Handle(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        if (message == kRun)
            (*reinterpret_cast<std::function<void()>*>(lParam))();
        else if (message == prj::kIdeTaskMessage)
            m_manager.Message(unsigned(wParam), long(lParam));
        else if (message == prj::kIdeEventMessage && wParam == prj::PRJEVT_PREPROCESS_END) {
            std::lock_guard hold(m_lock);
            m_ended = true;
            m_changed.notify_all();
        }
        return 0;
    }
    qe::MessageLoop m_loop;
    CPrjManager m_manager;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

