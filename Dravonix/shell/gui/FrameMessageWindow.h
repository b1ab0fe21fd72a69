#pragma once
// A window that takes the main frame's broadcasts (CMainFrame::BroadcastMessage): project events with lParam
// 0, object list changes, renames. Panes and editor views derive from it beside their wx class.
#include <cstdint>

class IFrameMessageWindow {
public:
    virtual ~IFrameMessageWindow() = default;
    virtual std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
