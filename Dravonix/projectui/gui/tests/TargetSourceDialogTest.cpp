// "Import project from target" on the example with the program's plug-ins: the rows are the targets whose
// plug-in uploads sources, and Verify Connection reaches the simulated target running as its own process
// (qesimtarget), and fails once that process is gone.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
template <class T> T* Child(wxWindow* parent, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
}

// qesimtarget with the identity the example expects, until the object goes; Ready() once it said "ready".
class SimTarget {
public:
    explicit SimTarget(const fs::path& folder)
    {
        const std::string image = (fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor" / "conveyor.imgx").string();
        m_socket = (folder / "link.sock").string();
        const std::string state = (folder / "state").string(), control = (folder / "control.sock").string();
        const std::string program = (fs::path(QE_BIN_DIR) / "qesimtarget").string();
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execl(program.c_str(), program.c_str(), "--image", image.c_str(), "--socket", m_socket.c_str(), "--state",
                  state.c_str(), "--control", control.c_str(), "--name", "plc1", "--id", "ArmCortex", "--proc",
                  "ArmCortex", "--comm", "Cpu1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        if (FILE* in = fdopen(out[0], "r")) {
            char line[64] = {};
            m_ready = m_pid > 0 && fgets(line, sizeof line, in) && std::string(line).rfind("ready", 0) == 0;
            fclose(in);
        }
    }
    ~SimTarget() { Stop(); }
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool Ready() const { return m_ready; }
    std::wstring Connection() const { return qe::WideFromUtf8("SIM:target=plc1#UNIX:" + m_socket); }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_socket;
};
} // namespace

TEST(TargetSourceDialog, ListsSourceTargetsAndVerifiesTheConnectionWithTheSimulatedTarget)
{
    TempFolder temp;
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
    auto mng = std::make_shared<CAutomationMng>();
    ASSERT_TRUE(mng->CreateOwnPrjManager());
    ASSERT_TRUE(mng->Open(qe::WideFromUtf8((temp.path() / "prj" / "conveyor.plcprj").string()), true));
    CPrjManager* project = mng->GetPrjManager();
    for (int i = 0; i < 3000 && project->IsCompiling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto target = std::make_unique<SimTarget>(temp.path());
    ASSERT_TRUE(target->Ready());

    CDlgTargetSource dialog(project->GetComm());
    dialog.m_projectTargetId = project->GetTargetID();
    std::vector<std::string> messages;
    dialog.m_message = [&](const wxString& text, long) { messages.push_back(text.ToStdString()); };
    bool ran = false;
    dialog.m_run = [&](wxDialog& shown) {
        auto* list = Child<wxListCtrl>(&shown, "targets");
        auto* connection = Child<wxTextCtrl>(&shown, "connection");
        auto* verify = Child<wxButton>(&shown, "verify");
        auto* verified = Child<wxStaticText>(&shown, "verified");
        wxWindow* upload = shown.FindWindow(wxID_OK);
        if (!list || !connection || !verify || !verified || !upload)
            return kDlgCancel;
        // The two targets of the program's configuration that take sources, by description, in the one column
        // (the plug-ins' names stay out of sight).
        std::vector<std::string> rows;
        for (long row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(list->GetItemText(row, 0).ToStdString());
        EXPECT_EQ(rows, (std::vector<std::string>{"Simulated PLC (ARM32)", "Simulator of the PLC (ARM32)"}));
        EXPECT_EQ(list->GetColumnCount(), 1);
        // QE_SAVE_SHOTS names a folder that keeps a picture of the dialog for a look.
        if (const char* folder = std::getenv("QE_SAVE_SHOTS")) {
            qetest::Pump();
            qetest::WriteImage(qetest::Screenshot(&shown), std::string(folder) + "/import_from_target.png");
        }
        auto select = [&](long row) {
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
            e.SetEventObject(list);
            e.m_itemIndex = row;
            list->GetEventHandler()->ProcessEvent(e);
        };
        auto press = [&](wxButton* button) {
            wxCommandEvent e(wxEVT_BUTTON, button->GetId());
            e.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(e);
        };
        select(0);
        EXPECT_FALSE(verify->IsEnabled());
        connection->SetValue(target->Connection()); // what Configure Connection leaves
        EXPECT_TRUE(verify->IsEnabled());
        press(verify);
        EXPECT_EQ(verified->GetLabel().ToStdString(), "Connection verified");
        EXPECT_TRUE(upload->IsEnabled());
        EXPECT_FALSE(project->GetComm()->IsConnected()); // the test connection is closed again
        // The target gone: the same connection fails and Upload Sources is off.
        target->Stop();
        press(verify);
        EXPECT_EQ(verified->GetLabel().ToStdString(), "Connection not available");
        EXPECT_FALSE(upload->IsEnabled());
        // Another row clears the connection.
        select(1);
        EXPECT_TRUE(connection->GetValue().empty());
        EXPECT_FALSE(verify->IsEnabled());
        EXPECT_FALSE(verified->IsShown());
        // A connection for the second row: Upload Sources answers with that row's plug-in.
        connection->SetValue(target->Connection());
        EXPECT_TRUE(upload->IsEnabled());
        ran = true;
        return kDlgOk;
    };
    EXPECT_EQ(dialog.DoModal(), kDlgOk);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog.m_extension, L"Cpu1_SIM");
    EXPECT_EQ(dialog.m_connection, target->Connection());
    EXPECT_EQ(messages, (std::vector<std::string>{"The connection with the target is available.",
                                                  "No connection available for uploading sources."}));
}
