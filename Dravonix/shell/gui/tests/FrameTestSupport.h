#pragma once
// The main frame of the IDE started in a test process, as the program starts it on a first start (no stored
// layout, no settings): the application whose message boxes answer as the test says, the assert handler, and
// the start and the end of the frame. Shared by the shell's and the editors' window tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "Dravonix/shell/gui/MainFrame.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "os/Profile.h"

namespace frametest {

// The application of the tests: its message boxes answer `answer`, and are recorded.
class TestApp : public qe::shell::CQeFrameworkApp {
public:
    TestApp()
    {
        qe::shell::FrameworkParameters p;
        p.applicationName = L"Dravonix";
        p.showSplash = false;
        SetParameters(p);
    }
    int MessageBox(const std::wstring& text, const std::wstring&, std::uint32_t) override
    {
        asked.push_back(text);
        return answer;
    }
    int answer = qe::shell::kIdNo;
    std::vector<std::wstring> asked;
};

// The system's command ids lie above the range wx's menus check for (as the framework application passes it
// over, the test executable's own application does too); any other failed check fails the test.
inline void AssertHandler(const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message)
{
    if (condition.Contains("0x7fff") || condition.Contains("32767"))
        return;
    ADD_FAILURE() << file << ":" << line << " " << condition << " " << message;
}

// The folder the test process started in. An opened project makes its own folder the working folder (as the
// IDE does), and a test's project lies in a temporary folder that is gone when the test ends: every test gives
// the process its starting folder back.
inline const std::filesystem::path& StartingFolder()
{
    static const std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

// A first start: no stored profile; the application and its main frame built and shown (beforeFrame, when given, sees
// the application started and the frame not yet built). False when the application or the frame did not start.
inline bool StartFrame(std::unique_ptr<TestApp>& app, CMainFrame*& frame,
                       const std::function<void(TestApp&)>& beforeFrame = {})
{
    StartingFolder();
    wxSetAssertHandler(AssertHandler);
    std::filesystem::remove(qe::Profile::Application().File());
    static wxAppConsole* const wxInstance = wxApp::GetInstance();
    app = std::make_unique<TestApp>();
    wxApp::SetInstance(wxInstance);
    if (!app->OnInit())
        return false;
    if (beforeFrame)
        beforeFrame(*app);
    frame = new CMainFrame;
    if (!frame->Build(*app, nullptr, false))
        return false;
    app->SetMainFrame(frame);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    qetest::Pump();
    return true;
}

// The frame destroyed and the application ended (after the test closed its documents).
inline void StopFrame(std::unique_ptr<TestApp>& app, CMainFrame* frame)
{
    std::error_code ignored;
    std::filesystem::current_path(StartingFolder(), ignored);
    frame->Destroy();
    qetest::Pump();
    wxTheApp->SetTopWindow(nullptr);
    app->GetExtensionMng().TerminateAll();
    wxAppConsole* wxInstance = wxApp::GetInstance();
    app.reset();
    wxApp::SetInstance(wxInstance);
}

} // namespace frametest
