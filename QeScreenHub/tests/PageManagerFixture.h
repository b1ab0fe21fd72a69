#pragma once
// A page manager for the tests: a recording designer window (a message loop on its own thread), a recording
// output window, the process's current folder as the test found it (the page manager leaves it alone) put back
// afterwards.
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiTest/HmiFakes.h"
#include "QeScreenHub/PageManager.h"
#include "QeTest/TempFolder.h"
#include "os/Environment.h"

class RecordingOutWindow : public qe::hmi::COutWindow {
public:
    std::wstring text;
    int clears = 0;
    void Clear() override
    {
        ++clears;
        text.clear();
    }
    void AppendText(const std::wstring& t) override { text += t; }
};

// Records (message, wParam) of every message it receives and answers `answer`.
class RecordingDesigner {
public:
    RecordingDesigner()
        : loop([this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM) {
              std::lock_guard<std::mutex> guard(lock);
              received.emplace_back(message, wParam);
              return answer;
          })
    {
        loop.Start();
    }
    ~RecordingDesigner() { loop.Stop(); }
    std::vector<std::pair<qe::UINT, qe::WPARAM>> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(received, {});
    }

    std::mutex lock;
    std::vector<std::pair<qe::UINT, qe::WPARAM>> received;
    qe::LRESULT answer = 0;
    qe::MessageLoop loop;
};

class PageManagerTest : public ::testing::Test {
protected:
    PageManagerTest() : m_previous(qe::GetCurrentFolder()) {}
    ~PageManagerTest() override { qe::SetCurrentFolder(m_previous); }
    // The process's current folder when the test began.
    std::filesystem::path CallerFolder() const { return std::filesystem::path(m_previous); }

    TempFolder app;
    RecordingDesigner designer;
    FakeUserInteraction user;
    RecordingOutWindow out;

private:
    std::wstring m_previous;
};
