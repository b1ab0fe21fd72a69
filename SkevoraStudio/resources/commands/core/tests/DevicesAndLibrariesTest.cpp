// Parameters management and its device grid over fixture description files and a target listing the protocol ids
// {0, 2, 3}; the PLC library list with its copies and the letter-case trap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QeScreenHub/PageManager.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"
#include "SkevoraStudio/resources/commands/core/ParManage.h"
#include "SkevoraStudio/resources/commands/core/PlcLibList.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
namespace fs = std::filesystem;

// Gives the full path of a fixture file below QE_TEST_DATA.
std::wstring Data(const char* name)
{
    return qe::WideFromUtf8((fs::path(QE_TEST_DATA) / name).string());
}

// Gives each test a fresh page manager in its own temporary folder. Dialogs made in one test share
// that manager and the recorded message texts, so a test can build a second dialog to see what the
// first one stored.
class ParManageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetWorkingDir(folder());
        // The target definition supplies the protocol ids and the word order column, so it has to
        // be open before a dialog is made. A failed ASSERT here keeps the test body from running.
        ASSERT_EQ(manager.GetTargetDef().Open(Data("devtarget.def")), CTargetDef::openOk);
    }
    CParManage Make(ParManageContext context = {})
    {
        // The lambda captures the fixture and reads answer at the time of the call, so a test can
        // change the answer after making the dialog.
        return CParManage(manager, context, [this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return answer;
        });
    }
    // Edits a cell as the window does: the in-place edit's end with the text.
    static void Edit(CParManage& dialog, int row, int column, const std::wstring& text)
    {
        dialog.Grid().EndEdit(row, column, &text);
    }
    // Dereferences the lookup result directly, so call it only with a name known to be in the
    // container.
    CDeviceParam& Device(const wchar_t* name) { return *manager.GetDevices().GetDeviceByName(name); }

    // Declared before manager, whose initializer calls folder(); members are built in declaration
    // order and destroyed in reverse, so the folder outlives the manager.
    TempFolder folder;
    CPageManager manager{folder(), nullptr, nullptr, L""};
    std::vector<std::wstring> boxes;
    // The button number each message box returns: 1 is OK, 2 is Cancel.
    int answer = 1;
};

TEST_F(ParManageTest, AddingDevicesFromFiles)
{
    CParManage dialog = Make();
    dialog.Open();
    EXPECT_EQ(dialog.Columns().size(), 6u) << "the target has the Modbus words order keyword";
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Drive.parx")));
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Drive.parx")));
    EXPECT_TRUE(manager.GetDevices().ExistsDevice(L"Drive_1")) << "the same file twice: the second gets _1";
    EXPECT_EQ(dialog.Grid().GetRowCount(), 2);
    EXPECT_NE(boxes.back().find(L"Device 'Drive_1' added to network from file:"), std::wstring::npos);
    EXPECT_TRUE(manager.IsModified());

    boxes.clear();
    EXPECT_FALSE(dialog.AddDeviceFile(Data("Broken.parx")));
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix; the
    // rest of the message is left open.
    EXPECT_EQ(boxes[0].rfind(L"Invalid parameter file ", 0), 0u);
    // The refused file left the two earlier devices as the only ones.
    EXPECT_EQ(manager.GetDevices().GetNumDevices(), 2);
    EXPECT_FALSE(dialog.AddDeviceFile(L""));
    EXPECT_EQ(boxes.back(), CommandText(IDS_CMD_BAD_PARAMETER_FILENAME));
}

TEST_F(ParManageTest, RemoteParametersQuestionAndTheProtectedId)
{
    // Without profile flags the question is skipped; the empty box list proves it, since the
    // preset answer alone would also give true.
    CParManage noProfile = Make();
    EXPECT_TRUE(noProfile.ConfirmAdd());
    EXPECT_TRUE(boxes.empty());
    // Cancel stays set for both of the next dialogs. The one without 0x20 asks and gets false; the
    // one with it returns true, which it could not do had it asked.
    answer = 2; // Cancel
    CParManage withoutRemote = Make({0x01u, 0});
    EXPECT_FALSE(withoutRemote.ConfirmAdd());
    CParManage remote = Make({0x20u, 0});
    EXPECT_TRUE(remote.ConfirmAdd());

    // Flag 8: the local device's id 0 is never given to a new device, and no row takes or gives it up.
    answer = 1;
    CParManage local = Make({0x08u | 0x20u, 0});
    local.Open();
    ASSERT_TRUE(local.AddDeviceFile(Data("Drive.parx")));
    ASSERT_TRUE(local.AddDeviceFile(Data("Valve.parx")));
    // Id 0 would be the first free one, but it is reserved as the local device id, so the first
    // device added gets 1.
    EXPECT_EQ(Device(L"Drive").GetDevId(), 1);
    boxes.clear();
    Edit(local, 0, 0, L"0");
    EXPECT_EQ(Device(L"Drive").GetDevId(), 1);
    EXPECT_TRUE(boxes.empty()) << "dropped without a message";
}

TEST_F(ParManageTest, IdAndNameEditsAreChecked)
{
    CParManage dialog = Make();
    dialog.Open();
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Drive.parx"))); // id 0
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Valve.parx"))); // id 1
    // The rows run in order on the same grid row and build on each other. Ids 0 and 254 are
    // accepted while -1 and 255 are not, which pins both ends of the range; id 1 is refused
    // because Valve holds it.
    const struct {
        int column;
        const wchar_t* text;
        unsigned message; // 0: accepted
    } rows[] = {
        {0, L"12a", IDS_CMD_BAD_NUMBER},
        {0, L"", IDS_CMD_BAD_NUMBER},
        {0, L"255", IDS_CMD_BAD_ID_RANGE},
        {0, L"-1", IDS_CMD_BAD_ID_RANGE},
        {0, L"1", IDS_CMD_SAME_ID},
        {1, L"VALVE", IDS_CMD_SAME_NAME},  // another device's name in another case
        {1, L"", IDS_CMD_BAD_DEVICE_NAME}, // the container would store a forced name
        {1, L"2nd drive", IDS_CMD_BAD_DEVICE_NAME},
        {0, L"254", 0},
        {0, L"0", 0},
        {1, L"Pump", 0},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so the count below belongs to this edit alone.
        boxes.clear();
        Edit(dialog, 0, row.column, row.text);
        if (row.message) {
            ASSERT_EQ(boxes.size(), 1u) << row.text;
            EXPECT_EQ(boxes[0], CommandText(row.message)) << row.text;
        } else {
            EXPECT_TRUE(boxes.empty()) << row.text;
        }
    }
    // Sub-items are numbered one below the columns, as column 0 is not among them: the name in
    // column 1 is sub-item 0.
    EXPECT_EQ(dialog.Grid().GetNodeAt(0)->Data().GetSubItem(0), L"Pump");
    EXPECT_TRUE(manager.GetDevices().ExistsDevice(L"Pump"));
    EXPECT_FALSE(manager.GetDevices().ExistsDevice(L"Drive"));
    EXPECT_EQ(Device(L"Pump").GetDevId(), 0);
    // Valve keeps its id, so the edits of row 0 did not reach the neighbouring device.
    EXPECT_EQ(Device(L"Valve").GetDevId(), 1);
}

// The target's ids {0, 2, 3} have a gap, so position and id differ from the second choice on and a
// mix-up of the two would show.
TEST_F(ParManageTest, ProtocolIsStoredAsItsIdNotItsPosition)
{
    CParManage dialog = Make();
    dialog.Open();
    EXPECT_EQ(dialog.ProtocolIds(), (std::vector<unsigned>{0, 2, 3}));
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Drive.parx")));
    CTreeGridModel& grid = dialog.Grid();
    grid.OnCellClick(0, 3);
    grid.OnCellClick(0, 3);
    // Takes the request the clicks left behind; it carries the row and the texts to offer.
    const ComboRequest combo = dialog.Rules().TakeComboRequest();
    ASSERT_EQ(combo.row, 0);
    EXPECT_EQ(combo.choices, (std::vector<std::wstring>{L" ", L"Remote ModbusRTU node", L"Remote ModbusTCP node"}));
    Edit(dialog, 0, 3, L"Remote ModbusRTU node"); // position 1 in the list, id 2
    EXPECT_EQ(Device(L"Drive").GetCommDeviceProtocolId(), COMM_PROTOCOL_MODBUS_RTU);
    boxes.clear();
    // An address out of range for RTU does not undo the edit: the text reaches the device and the
    // message follows.
    Edit(dialog, 0, 4, L"300");
    EXPECT_EQ(Device(L"Drive").GetCommDeviceProtocolAddress(), L"300") << "stored, then reported";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CommandText(IDS_CMD_BAD_RTU_ADDRESS));

    // A fresh dialog shows the cell by the device's id.
    CParManage again = Make();
    again.Open();
    EXPECT_EQ(again.Grid().GetNodeAt(0)->Data().GetSubItem(2), L"Remote ModbusRTU node");

    Edit(again, 0, 3, L"Local device"); // not offered by this target: no id matches, 0 is stored
    EXPECT_EQ(Device(L"Drive").GetCommDeviceProtocolId(), COMM_PROTOCOL_NOT_SPECIFIED);
    EXPECT_EQ(again.Grid().GetNodeAt(0)->Data().GetSubItem(3), L"") << "the local device's address is emptied";
}

// Uses one Modbus and one CANopen device, because the word order cell reacts to the protocol.
TEST_F(ParManageTest, WordOrderAndComboCells)
{
    CParManage dialog = Make();
    dialog.Open();
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Drive.parx"))); // default protocol Modbus
    ASSERT_TRUE(dialog.AddDeviceFile(Data("Valve.parx"))); // default protocol CANopen
    CTreeGridModel& grid = dialog.Grid();
    EXPECT_EQ(grid.GetNodeAt(0)->Data().GetSubItem(4), L" ") << "word order -1 shows blank";
    EXPECT_EQ(grid.GetNodeAt(1)->Data().GetSubItem(4), L" ");

    grid.OnCellClick(1, 5);
    grid.OnCellClick(1, 5);
    // Row -1 stands for no pending request; the edit request is checked as well, so the cell opens
    // neither a list nor a text field.
    EXPECT_EQ(dialog.Rules().TakeComboRequest().row, -1) << "a non-Modbus device's word order cell opens nothing";
    EXPECT_EQ(grid.TakeEditRequest().row, -1);

    Edit(dialog, 0, 5, L"Words swapped for REAL only");
    // The chosen text is stored as its number, here 2.
    EXPECT_EQ(Device(L"Drive").GetModbusOrderId(), 2);

    // Delete never removes a row; Remove Device does.
    grid.SelectRow(1);
    grid.OnKey(CTreeGridModel::Key::Delete);
    EXPECT_EQ(grid.GetRowCount(), 2);
    // Acts on row 1, still selected after the Delete key was ignored.
    EXPECT_TRUE(dialog.RemoveSelected());
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_FALSE(manager.GetDevices().ExistsDevice(L"Valve"));
}

TEST(PlcLibList, CopiesListsOnceAndKeepsTheListedFileInUse)
{
    TempFolder work;
    // The contents "old" and "new" show later which file ended up in the project folder.
    work.Write("prj/motor.pll", "old");
    work.Write("lib/Motor.pll", "new");
    work.Write("lib/Pumps.pll", "pumps");
    work.Write("prj/Local.pll", "local");
    CPageManager manager(work("prj"), nullptr, nullptr, L"");
    manager.SetWorkingDir(work("prj"));
    manager.AddLibPlcFile(L"motor.pll");
    // The dialog's folder is the project's; outside an open project the working folder stands in for it.
    std::vector<std::pair<unsigned, std::wstring>> output;
    CPlcLibList list(&manager, [&](unsigned message, const std::wstring& argument) {
        output.push_back({message, argument});
    });
    EXPECT_EQ(list.Names(), (std::vector<std::wstring>{L"motor"}));

    // Covers three cases in one call: a listed name in another case, a new library from another
    // folder, and one already in the project folder.
    list.Add({work("lib/Motor.pll"), work("lib/Pumps.pll"), work("prj/Local.pll")});
    EXPECT_EQ(list.Names(), (std::vector<std::wstring>{L"motor", L"Pumps", L"Local"}));
    EXPECT_EQ(work.Read("prj/motor.pll"), "new") << "the listed file takes the new library";
    // Holds only on a file system that tells letter case apart; elsewhere Motor.pll would find
    // motor.pll.
    EXPECT_FALSE(fs::exists(work.path() / "prj/Motor.pll")) << "no second file beside it";
    EXPECT_EQ(output.size(), 2u) << "a library already in the project folder is not copied";
    EXPECT_EQ(output[0].first, CPlcLibList::kMsgCopied);

    output.clear();
    // The missing file comes first, so a second message would show that Pumps.pll was still
    // processed after the failure.
    list.Add({work("lib/Missing.pll"), work("lib/Pumps.pll")});
    ASSERT_EQ(output.size(), 1u) << "a failing copy ends the whole operation";
    EXPECT_EQ(output[0].first, CPlcLibList::kMsgCopyError);

    // The path matches "Pumps.pll" without regard to case, and the order of the remaining entries
    // is kept.
    list.Remove({L"PUMPS.pll"});
    EXPECT_EQ(list.Paths(), (std::vector<std::wstring>{L"motor.pll", L"Local.pll"}));
    EXPECT_TRUE(list.Apply());
    ASSERT_EQ(manager.GetLibPlcFileNum(), 2);
    // Local.pll moves up from index 2 to 1 once Pumps.pll is gone.
    EXPECT_EQ(manager.GetLibPlcFileName(1), L"Local.pll");
}

TEST(PlcLibList, NoChangeAndRemoveAll)
{
    TempFolder work;
    CPageManager manager(work(), nullptr, nullptr, L"");
    manager.SetWorkingDir(work());
    manager.AddLibPlcFile(L"a.pll");
    // An empty output function is allowed; the list tests it before each call.
    CPlcLibList unchanged(&manager, nullptr);
    EXPECT_FALSE(unchanged.Apply()) << "OK without a change: not modified, the list rebuilt";
    EXPECT_EQ(manager.GetLibPlcFileNum(), 1);
    CPlcLibList cancelled(&manager, nullptr);
    cancelled.RemoveAll(); // Cancel: Apply never runs
    // The list edits its own copy, so the manager still has its entry until Apply runs.
    EXPECT_EQ(manager.GetLibPlcFileNum(), 1);
    CPlcLibList cleared(&manager, nullptr);
    cleared.RemoveAll();
    EXPECT_TRUE(cleared.Apply());
    EXPECT_EQ(manager.GetLibPlcFileNum(), 0);
}

} // namespace
} // namespace skevora
