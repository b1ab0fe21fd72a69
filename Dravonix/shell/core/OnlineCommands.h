#pragma once
// The on-line half of the main frame without windows: the three state panes of the status bar (connection,
// code, mode) with their texts and colours, the mapping of the project manager's connection status onto
// them, and the download road from the Download command to the project manager's download task. The frame
// (Dravonix/shell/gui/FrameOnline.cpp) draws the panes and carries out the road's steps through the host.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace online {

// The three state panes, left to right after the message pane.
enum class Pane { Mode, Code, Connection };

// What one pane shows in one state. Colours are 0xRRGGBB; buttonFace: the theme's button colour instead.
struct PaneLook {
    unsigned stringId; // 0: the literal text
    const wchar_t* literal;
    std::uint32_t textRgb;
    std::uint32_t backRgb;
    bool buttonFace;
};
// The look of a state; none for a state outside the pane's table.
std::optional<PaneLook> LookOf(Pane pane, int state);
// The text of a look, through the dictionary.
std::wstring TextOf(const PaneLook& look);

struct PaneStates {
    int connection = 0;
    int code = 0;
    int mode = 0;
    bool operator==(const PaneStates&) const = default;
};

// What the status bar last showed. Set answers whether anything is to be repainted: false for an unchanged
// state, and for a state outside the tables (an internal error; the bar keeps what it shows).
class CStatusPanes {
public:
    bool Set(const PaneStates& states);
    const PaneStates& Shown() const { return m_shown; }

private:
    PaneStates m_shown; // at creation: not connected, no code state, edit mode
};

// What the status tick reads from the project manager.
struct StatusInput {
    bool halted = false;
    bool debugMode = false;
    bool debugIdDiffers = false;
    bool readOnly = false;
    int connectionStatus = 0; // the project manager's enuPrjConnStatus, 0 to 6
    bool modified = false;    // the project or an open document
};
// The panes of the input; connection and code -1 for a status outside 0 to 6.
PaneStates PanesOf(const StatusInput& input);
// Statuses after which live debug and debug mode are left (different code, application not running).
bool LeavesDebugMode(int connectionStatus);

// ---- download road
// Message box flags and answers the road uses (the desktop's values).
inline constexpr unsigned kYesNoCancel = 0x3, kYesNo = 0x4;
inline constexpr unsigned kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30;
inline constexpr int kIdYes = 6, kIdNo = 7, kIdCancel = 2;

// The string numbers of the road's messages.
namespace str {
inline constexpr unsigned kNotCompiled = 1523;
inline constexpr unsigned kRefused = 1772;
inline constexpr unsigned kResetQuestion = 1773;
inline constexpr unsigned kCommError = 1774;
inline constexpr unsigned kCodeAlreadyThere = 1775;
inline constexpr unsigned kCannotAccept = 1778;
inline constexpr unsigned kColdQuestion = 1922;
inline constexpr unsigned kWarmQuestion = 1924;
inline constexpr unsigned kImproperAnswer = 1925;
} // namespace str

// What the road asks of the frame and its project manager.
class CDownloadHost {
public:
    virtual ~CDownloadHost() = default;
    virtual bool IsCompiling() = 0;
    virtual bool CheckTargetRuntimeInfo() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsCompiled() = 0;
    virtual bool IsBatch() = 0;         // a batch run of the command line
    virtual bool IsBatchDownload() = 0; // its batch download
    virtual bool DownloadAfterBuild() = 0;
    virtual void SetDownloadAfterBuild() = 0;
    virtual void StartBuild() = 0;
    // A message box with the string; answers kIdYes, kIdNo or kIdCancel.
    virtual int Box(unsigned stringId, unsigned flags) = 0;
    virtual bool VerifyCodeID() = 0;
    virtual bool VerifyTargetSymTabCodeID(bool& upToDate) = 0;
    virtual bool SwapCodeArea() = 0;
    virtual bool CheckCodeCompatibility(bool& compatible) = 0;
    virtual std::uint16_t CanDownload() = 0;
    virtual bool HasIECRestartSupport() = 0;
    virtual bool Download(bool all) = 0;
    virtual void ShowTransferProgress() = 0;
};

enum class RoadStep {
    Stopped,      // refused, failed or cancelled
    BuildStarted, // the download follows the build
    Wait,         // run Continue after 100 ms
    Downloading,  // the download task runs
};

// Steps 1 to 3: up to the wait.
RoadStep BeginDownload(CDownloadHost& host);
// The rest after the wait.
RoadStep ContinueDownload(CDownloadHost& host, bool all);


// ---- target control: restarts, halt and reboot of the connected target
enum class Control { HotRestart, WarmRestart, ColdRestart, Halt, Reboot };
struct ControlState {
    bool open = false, connected = false, monitor = false, iecRestart = false, debugMode = false, running = false;
};
struct ControlRow {
    unsigned question;    // Yes/No question
    unsigned questionIcon;
    unsigned error;       // shown when the target refuses
};
ControlRow RowOf(Control command);
bool ControlEnabled(Control command, const ControlState& state);
// The start mode of a restart (StartPLC); 0 for halt and reboot.
std::uint16_t StartModeOf(Control command, bool iecRestart);

// ---- source module
// The proposed file name: the project name, "_", day, month, year, hour, minute, second (two digits each but
// the year) and the extension ("_%02d%02d%d%02d%02d%02d%s").
std::wstring SourceModuleName(const std::wstring& projectName, const std::tm& local, const std::wstring& extension);

} // namespace online
