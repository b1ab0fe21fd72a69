#pragma once
// What an extension sees of the program hosting it. `Init(IExtensionHost*)` hands the interface over; the
// extension keeps it until `Terminate`. Every other export takes and returns Variants by value.
#include <cstdint>
#include <string>

#include "os/MessageTarget.h"
#include "os/Variant.h"

// Toolkit classes travel through here only as pointers; this library never includes the toolkit.
class wxWindow;
class wxDocTemplate;

namespace qe::shell {
// A frame an extension registers: the host routes its private messages (kFirstFrameMessage ...
// kLastFrameMessage reaching the main window) and the commands of its menus to it.
class IRegisteredFrame {
public:
    virtual ~IRegisteredFrame() = default;
    virtual LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // True when the frame handled the command.
    virtual bool OnFrameCommand(UINT command) = 0;
    // Whether the command is enabled (and checked); false when the frame does not know it.
    virtual bool OnFrameCommandState(UINT command, bool& enabled, bool& checked) = 0;
};

inline constexpr UINT kFirstFrameMessage = 0x2B10;
inline constexpr UINT kLastFrameMessage = 0x2B31;

// The answer of a handler that vetoes an event.
inline constexpr std::int32_t kEventVeto = static_cast<std::int32_t>(0x80000000u);

// The operations in their order in the interface.
class IExtensionHost {
public:
    // Named values: "$$..." names live in the process, other names belong to the open PLC project.
    virtual bool SetValue(const wchar_t* name, int reserved, const Variant& value) = 0;
    // A copy the caller owns; VT_EMPTY when nothing is set.
    virtual Variant GetValue(const wchar_t* name, int reserved) = 0;
    // Fires an event to the application and the other extensions; kEventVeto when one of them vetoed.
    virtual std::int32_t FireMessage(const wchar_t* event, const Variant& argument, int flags) = 0;
    // Calls a function by name; true when it ran (result, when given, is then filled).
    virtual bool CallFunction(const wchar_t* name, Variant* result, int count, const Variant* args) = 0;
    // Ends in "/".
    virtual std::wstring GetProgramFolder() = 0;
    virtual std::wstring GetProjectPath() = 0;
    virtual void SetModified(int modified) = 0;
    virtual std::wstring GetCatalogFolder() = 0;
    virtual bool ShowHelp(std::uint32_t command, std::uintptr_t data) = 0;
    virtual void AddDocTemplate(wxDocTemplate* docTemplate) = 0;
    virtual void RegisterFrame(IRegisteredFrame* frame) = 0;
    virtual void AddToolBar(wxWindow* toolBar, const wchar_t* title, int flags) = 0;
    // Shows or hides what the host made for the extension: its dock bars (each as the user last left it) and its
    // toolbars. An extension whose windows serve only a document of its own hides them while none is open.
    virtual void ShowExtensionBars(bool show) { (void)show; }

protected:
    ~IExtensionHost() = default;
};

// The GUI side of the host: the toolkit half implements it; headless runs and tests record.
class IShellGui {
public:
    virtual ~IShellGui() = default;
    virtual void AddDocTemplate(const std::wstring& extension, wxDocTemplate* docTemplate) = 0;
    virtual void RegisterFrame(const std::wstring& extension, IRegisteredFrame* frame) = 0;
    virtual void AddToolBar(const std::wstring& extension, wxWindow* toolBar, const std::wstring& title, int flags) = 0;
    virtual void ShowExtensionBars(const std::wstring& extension, bool show) { (void)extension, (void)show; }
};
} // namespace qe::shell
