/*
 * Makes the main frame's decisions without touching a window: where it starts, whether it closes,
 * who gets a command, which messages and prompts appear. State comes in as plain values, and
 * actions such as closing a project come in as callbacks, so most results are values for the
 * caller to carry out. SavePlacement and ResolveStartPlacement form a pair over the same
 * "Settings" keys, and RouteCommand walks the list CommandRoute builds.
 */
#include "Dravonix/shell/core/FrameLogic.h"

#include <cstdlib>
#include <limits>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "os/Profile.h"

namespace frame {
namespace {
constexpr const wchar_t* kSettings = L"Settings";
}

Placement ResolveStartPlacement(qe::Profile& profile, int processShowCommand, int screenWidth, int screenHeight)
{
    Placement placement;
    placement.showCommand = processShowCommand;
    // Only an ordinary start takes the stored window state; a start asked for in another way, such
    // as minimized, keeps its own. Without a stored value the frame starts maximized.
    if (processShowCommand == SW_SHOWNORMAL || processShowCommand == SW_SHOW || processShowCommand == SW_SHOWDEFAULT)
        placement.showCommand = static_cast<int>(profile.GetInt(kSettings, L"WinPos", SW_SHOWMAXIMIZED));
    if (placement.showCommand == SW_SHOWMAXIMIZED)
        return placement;
    bool inRange = true;
    // A stored value that does not fit an int marks the whole rectangle as unusable, since a plain
    // cast would turn it into some other position.
    auto coordinate = [&](const wchar_t* key) {
        const std::int64_t value = profile.GetInt(kSettings, key, 0);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            inRange = false;
            return 0;
        }
        return static_cast<int>(value);
    };
    Rect rect;
    rect.top = coordinate(L"Top");
    rect.bottom = coordinate(L"Bottom");
    rect.left = coordinate(L"Left");
    rect.right = coordinate(L"Right");
    if (!inRange)
        return placement;
    // Missing keys read as 0, so four zeros mean that nothing was stored.
    const bool anySet = rect.top != 0 || rect.bottom != 0 || rect.left != 0 || rect.right != 0;
    // Only the far limits are checked, so negative coordinates pass. The limit itself is already
    // out: on a screen 1920 wide, a right edge of 1919 passes and 1920 does not.
    const bool onScreen =
        rect.top < screenHeight && rect.bottom < screenHeight && rect.left < screenWidth && rect.right < screenWidth;
    // A rectangle turned inside out would give a frame of negative size, one wider or taller than an int a size
    // the window cannot take: keep the default placement.
    constexpr std::int64_t kMaxSize = std::numeric_limits<int>::max();
    if (anySet && onScreen && rect.Width() > 0 && rect.Height() > 0 && rect.Width() <= kMaxSize &&
        rect.Height() <= kMaxSize)
        placement.rect = rect;
    return placement;
}

void SavePlacement(qe::Profile& profile, const Rect& normalRect, int showCommand)
{
    profile.WriteInt(kSettings, L"Top", normalRect.top);
    profile.WriteInt(kSettings, L"Bottom", normalRect.bottom);
    profile.WriteInt(kSettings, L"Left", normalRect.left);
    profile.WriteInt(kSettings, L"Right", normalRect.right);
    profile.WriteInt(kSettings, L"WinPos", showCommand);
}

CloseDecision DecideClose(const CloseState& state, const std::function<bool()>& closeProject)
{
    CloseDecision decision;
    decision.leaveFullScreen = state.fullScreen;
    // The order matters: closeProject may ask the user, so it is called only when neither the
    // preview nor an automation lock already keeps the frame from closing. An empty callback
    // counts as consent. Leaving full screen is decided apart from this, even for a close that is
    // then ignored or refused.
    if (state.printPreview) {
        decision.action = CloseActionKind::Ignore;
    } else if (state.automationLocks > 0) {
        decision.action = CloseActionKind::HideOnly;
    } else if (closeProject && !closeProject()) {
        decision.action = CloseActionKind::Refused;
    } else {
        decision.action = CloseActionKind::Close;
    }
    return decision;
}

std::vector<RouteTargetKind> CommandRoute(const RouteState& state)
{
    std::vector<RouteTargetKind> route;
    // Targets go from the most specific to the frame, which always ends the route. With a tree
    // view focused and the local variables grid being edited, the route is Focus, LocalVarsView,
    // Frame; without an active pane it is Frame alone.
    if (state.paneActive && state.focus != FocusKind::None) {
        if (state.focus == FocusKind::TreeView || state.focus == FocusKind::VarsGridView ||
            state.focus == FocusKind::LibraryListView)
            route.push_back(RouteTargetKind::Focus);
        if (state.localVarsPaneActive && state.localVarsGridEditing)
            route.push_back(RouteTargetKind::LocalVarsView);
    }
    route.push_back(RouteTargetKind::Frame);
    return route;
}

RouteTargetKind RouteCommand(const RouteState& state, const std::function<bool(RouteTargetKind)>& deliver)
{
    for (RouteTargetKind target : CommandRoute(state)) {
        if (target == RouteTargetKind::Frame) {
            // The frame's answer is not looked at: a result of Frame says where the command ended
            // up, not that it was handled.
            if (deliver)
                deliver(target);
            return target;
        }
        if (deliver && deliver(target))
            return target;
    }
    return RouteTargetKind::Frame;
}

std::optional<std::wstring> PromptFromString(const std::wstring& text)
{
    // "Open a file\nOpen" gives "Open a file"; without a line break the whole text is the prompt.
    const std::wstring prompt = text.substr(0, text.find(L'\n'));
    if (prompt.empty() || prompt == L"####")
        return std::nullopt;
    return prompt;
}

std::optional<std::wstring> CommandPrompt(unsigned commandId)
{
    return PromptFromString(LoadTranslatedString(commandId));
}

FrameSettings ReadFrameSettings(qe::Profile& profile)
{
    FrameSettings settings;
    // Stored in minutes: the default 1 gives 60000 ms, and 5 gives 300000.
    settings.autosavePeriodMs = profile.GetInt(kSettings, L"AutosaveTime", 1) * 60000;
    settings.autosaveEnabled = profile.GetInt(kSettings, L"EnableAutosave", 1) != 0;
    settings.statusRefresh = profile.GetInt(kSettings, L"PollingEnab", 1) != 0;
    settings.lastProjectFolder = profile.GetString(kSettings, L"LastPrjDir", L"");
    return settings;
}

unsigned CFrameMessages::StyleFor(unsigned type) const
{
    return m_topMost ? type | prj::MB_SYSTEMMODAL : type;
}

int CFrameMessages::ShowMessage(const std::wstring& text, unsigned type)
{
    // -1 tells the caller that no box was shown. The quiet mode and the check for empty text apply
    // only here; FrameMessageBox shows its box regardless of both.
    if (m_quiet || text.empty() || !m_box)
        return -1;
    return m_box->MessageBox(text, L"", StyleFor(type));
}

int CFrameMessages::FrameMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type)
{
    if (!m_box)
        return -1;
    return m_box->MessageBox(text, caption, StyleFor(type));
}

OpenRequestResultKind HandleOpenProjectMessage(wchar_t* path, bool flag, bool haveManager,
                                               const OpenProjectRequest& request)
{
    const bool havePath = path != nullptr;
    const std::wstring text = havePath ? std::wstring(path) : std::wstring();
    // The function owns `path`, which must come from malloc, and frees it on every way out; the
    // text is copied first for that reason. Freeing null does nothing.
    std::free(path);
    if (!havePath || !haveManager)
        return OpenRequestResultKind::NoPathOrManager;
    // The project manager's Open closes any project without asking: stop here when the user kept it.
    if (request.closeProject && !request.closeProject())
        return OpenRequestResultKind::CloseRefused;
    // The previous project is already closed at this point, so a failure leaves the frame without
    // one. A missing callback counts as a failure.
    if (!request.open || !request.open(text, flag))
        return OpenRequestResultKind::OpenFailed;
    return OpenRequestResultKind::Opened;
}
} // namespace frame
