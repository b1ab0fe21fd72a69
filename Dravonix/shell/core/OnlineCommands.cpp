/*
 * Decides what the status panes show, whether a download may go ahead, and which target control
 * commands are available. PanesOf turns the raw status into row numbers, CStatusPanes::Set accepts
 * them only when LookOf finds a row for each, and TextOf gives a row's caption. A download runs in
 * two steps, BeginDownload and then ContinueDownload, which act only through the host and return a
 * RoadStep telling the caller how the road stands. The control functions at the end work from
 * their arguments alone.
 */
#include "Dravonix/shell/core/OnlineCommands.h"

#include <iterator>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"

namespace online {
namespace {
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGreen = 0x008C00, kYellow = 0xFFFF00,
                        kRed = 0xC80000, kOrange = 0xFF8000, kBlue = 0x81A2FF, kAmber = 0xFFD200,
                        kPureRed = 0xFF0000, kPureBlue = 0x0000FF;

// The row's position is the pane's state number, so the order here must match the numbers PanesOf
// returns. Inserting a row in the middle would shift the later states to wrong captions.
const PaneLook kConnection[] = {
    {1547, nullptr, kBlack, 0, true},      // NOT CONNECTED
    {1548, nullptr, kWhite, kGreen, false}, // CONNECTED
    {1549, nullptr, kYellow, kRed, false},  // ERROR
    {1631, nullptr, kBlack, kOrange, false}, // SIM. NOT READY
};
// The first row has string id 0 and carries its caption as a literal, which TextOf falls back on.
const PaneLook kCode[] = {
    {0, L" ---- ", kBlack, 0, true},
    {1904, nullptr, kBlack, kBlue, false},   // NO CODE
    {1625, nullptr, kBlack, kAmber, false},  // DIFF. CODE
    {1911, nullptr, kBlack, kYellow, false}, // DIFF. CODE (SYM)
    {1910, nullptr, kWhite, kGreen, false},  // SOURCE OK
    {1916, nullptr, kBlack, kBlue, false},   // NOT RUNNING
};
const PaneLook kMode[] = {
    {1837, nullptr, kBlack, 0, true},          // EDIT MODE
    {1838, nullptr, kPureBlue, kWhite, false}, // DEBUG MODE
    {1839, nullptr, kPureRed, 0, true},        // READ ONLY
    {104, nullptr, kPureRed, kWhite, false},   // HALTED
    {108, nullptr, kPureRed, kWhite, false},   // DEBUG ERROR
};

// N is deduced from the array, so a table can grow without a separate count to keep in step. A
// state outside it, such as -1, gives nullopt instead of a read past the end.
template <std::size_t N> std::optional<PaneLook> Row(const PaneLook (&table)[N], int state)
{
    if (state < 0 || static_cast<std::size_t>(state) >= N)
        return std::nullopt;
    return table[state];
}
} // namespace

std::optional<PaneLook> LookOf(Pane pane, int state)
{
    switch (pane) {
    case Pane::Connection:
        return Row(kConnection, state);
    case Pane::Code:
        return Row(kCode, state);
    case Pane::Mode:
        return Row(kMode, state);
    }
    return std::nullopt;
}

std::wstring TextOf(const PaneLook& look)
{
    // A row with id 0 must have a literal, because a wstring cannot be built from a null pointer.
    return look.stringId ? LoadTranslatedString(look.stringId) : std::wstring(look.literal);
}

// True only when the states changed and were stored. Unchanged states return early, before the
// lookups.
bool CStatusPanes::Set(const PaneStates& states)
{
    if (states == m_shown)
        return false;
    // All three panes are checked before anything is stored, so one bad state leaves the previous
    // set in m_shown untouched.
    if (!LookOf(Pane::Connection, states.connection) || !LookOf(Pane::Code, states.code) ||
        !LookOf(Pane::Mode, states.mode)) {
        ProgramError("StatusBarEx", __LINE__);
        return false;
    }
    m_shown = states;
    return true;
}

PaneStates PanesOf(const StatusInput& in)
{
    PaneStates out;
    // Halted wins over debug mode, and debug mode over read only. A halted target in debug mode
    // with differing ids gives 3, not 4.
    out.mode = in.halted ? 3 : in.debugMode ? (in.debugIdDiffers ? 4 : 1) : in.readOnly ? 2 : 0;
    // The connection and code panes of statuses 0 to 6 (status 2 with changes shows the symbols' state).
    static const int kPanes[7][2] = {{0, 0}, {2, 0}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 5}};
    // An unknown status gives -1 for both panes, which LookOf has no row for, so Set rejects the
    // whole set. The check also guards the index into kPanes.
    if (in.connectionStatus < 0 || in.connectionStatus > 6) {
        out.connection = out.code = -1;
        return out;
    }
    out.connection = kPanes[in.connectionStatus][0];
    // Status 2 normally gives code state 4 (SOURCE OK). With changes it gives 3 (DIFF. CODE
    // (SYM)), while the connection pane stays at 1.
    out.code = in.connectionStatus == 2 && in.modified ? 3 : kPanes[in.connectionStatus][1];
    return out;
}

bool LeavesDebugMode(int connectionStatus)
{
    // In PanesOf these two statuses give the code states DIFF. CODE and NOT RUNNING.
    return connectionStatus == 4 || connectionStatus == 6;
}

// ---- download road

RoadStep BeginDownload(CDownloadHost& host)
{
    if (host.IsCompiling())
        return RoadStep::Stopped;
    if (!host.CheckTargetRuntimeInfo()) {
        host.Disconnect();
        return RoadStep::Stopped;
    }
    if (!host.IsCompiled()) {
        // A batch run takes yes without asking, so it builds first.
        const int answer = host.IsBatch() ? kIdYes : host.Box(str::kNotCompiled, kYesNoCancel | kIconQuestion);
        if (answer == kIdYes) {
            // The mark is set before the build starts. ContinueDownload reads it to skip its
            // checks.
            host.SetDownloadAfterBuild();
            host.StartBuild();
            return RoadStep::BuildStarted;
        }
        // No goes on with the download without a build; cancel or any other answer stops.
        if (answer != kIdNo)
            return RoadStep::Stopped;
    }
    return RoadStep::Wait;
}

RoadStep ContinueDownload(CDownloadHost& host, bool all)
{
    if (host.IsCompiling())
        return RoadStep::Stopped;
    const bool batch = host.IsBatch();
    // After a build made for this download, the questions and code checks are skipped, so they
    // cannot ask for another build.
    if (!host.DownloadAfterBuild()) {
        // The short circuit matters: in batch neither VerifyCodeID nor the box is called.
        if (!batch && host.VerifyCodeID() && host.Box(str::kCodeAlreadyThere, kYesNo | kIconQuestion) != kIdYes)
            return RoadStep::Stopped;
        // Two results are kept apart: a false return stops the road, while a successful check that
        // clears the flag starts a build. The compatibility check below works the same way.
        bool upToDate = true;
        if (!host.VerifyTargetSymTabCodeID(upToDate))
            return RoadStep::Stopped;
        if (!upToDate) {
            host.SetDownloadAfterBuild();
            host.StartBuild();
            return RoadStep::BuildStarted;
        }
        if (host.IsBatchDownload())
            host.SwapCodeArea();
        bool compatible = true;
        if (!host.CheckCodeCompatibility(compatible))
            return RoadStep::Stopped;
        if (!compatible) {
            host.SetDownloadAfterBuild();
            host.StartBuild();
            return RoadStep::BuildStarted;
        }
    }
    // 0 and 8 go straight on, 2 and 7 need a yes outside batch, and the other answers stop with a
    // message, in batch too.
    switch (host.CanDownload()) {
    case 0:
    case 8:
        break;
    case 1:
        host.Box(str::kRefused, kIconWarning);
        return RoadStep::Stopped;
    case 2:
        if (!batch && host.Box(host.HasIECRestartSupport() ? str::kWarmQuestion : str::kResetQuestion,
                               kYesNo | kIconWarning) != kIdYes)
            return RoadStep::Stopped;
        break;
    case 5:
        host.Box(str::kCannotAccept, 0);
        return RoadStep::Stopped;
    case 6:
        host.Box(str::kCommError, 0);
        return RoadStep::Stopped;
    case 7:
        if (!batch && host.Box(str::kColdQuestion, kYesNo | kIconWarning) != kIdYes)
            return RoadStep::Stopped;
        break;
    default:
        host.Box(str::kImproperAnswer, kIconError);
        return RoadStep::Stopped;
    }
    if (!host.Download(all))
        return RoadStep::Stopped;
    if (!host.IsBatchDownload())
        host.ShowTransferProgress();
    return RoadStep::Downloading;
}

// ---- target control

ControlRow RowOf(Control command)
{
    switch (command) {
    case Control::HotRestart:
        return {235, kIconQuestion, 1906};
    case Control::WarmRestart:
        return {234, kIconWarning, 1906};
    case Control::ColdRestart:
        return {131, kIconWarning, 1906};
    case Control::Halt:
        return {1908, kIconQuestion, 1905};
    case Control::Reboot:
        return {258, kIconQuestion, 260};
    }
    return {};
}

bool ControlEnabled(Control command, const ControlState& s)
{
    // These conditions hold for all commands, so debug mode disables even Halt.
    if (!s.open || !s.connected || !s.monitor || s.debugMode)
        return false;
    switch (command) {
    case Control::HotRestart:
    case Control::ColdRestart:
        return s.iecRestart && !s.running;
    // Unlike the hot and cold restarts, this one does not need iecRestart; StartModeOf picks a
    // different mode without it.
    case Control::WarmRestart:
        return !s.running;
    case Control::Halt:
        return s.running;
    case Control::Reboot:
        return s.iecRestart;
    }
    return false;
}

std::uint16_t StartModeOf(Control command, bool iecRestart)
{
    switch (command) {
    case Control::HotRestart:
        return 263;
    case Control::WarmRestart:
        return iecRestart ? 262 : 257;
    case Control::ColdRestart:
        return 261;
    // Halt and Reboot have no start mode and give 0.
    default:
        return 0;
    }
}

std::wstring SourceModuleName(const std::wstring& projectName, const std::tm& t, const std::wstring& extension)
{
    // tm_mon counts from 0 and tm_year from 1900, hence the additions. 5 March 2024, 14:07:09
    // gives "_05032024140709" between name and extension. The day comes first, so names do not
    // sort by date.
    return projectName + fmt::format(L"_{:02d}{:02d}{:d}{:02d}{:02d}{:02d}", t.tm_mday, t.tm_mon + 1,
                                     t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec) +
           extension;
}

} // namespace online
