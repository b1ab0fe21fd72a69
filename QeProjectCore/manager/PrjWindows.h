#pragma once
// What the IDE hands to the project manager: its output panes, its messages window and, beside the main
// window (a qe::MessageTarget), the message box. All of them may be absent (command-line runs).
#include <string>

// An output pane (build output, find results, debug messages). Text may arrive from any thread.
class COutWindow {
public:
    virtual ~COutWindow() = default;
    virtual void Clear() = 0;
    virtual void AddText(const std::wstring& text) = 0;
    // The line the user selected, empty when none.
    virtual std::wstring GetSelectedLine() { return {}; }
};

// The messages window: one text with MB_ICON* style flags (16 error).
class CMsgWindow {
public:
    virtual ~CMsgWindow() = default;
    virtual void ShowText(const std::wstring& text, unsigned flags) = 0;
};

// A message box (MB_* flags in, ID* answer out). The IDE's main window implements it beside
// qe::MessageTarget; a host may also install one for the whole application (CPrjManager::SetAppMessageBox).
class CMessageBoxHost {
public:
    virtual ~CMessageBoxHost() = default;
    virtual int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) = 0;
};

// Message box flags and answers the project side uses (the values of the desktop's message box).
namespace prj {
inline constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                          MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_CANCELTRYCONTINUE = 0x6, MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300,
                          MB_DEFMASK = 0xF00;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
                     IDTRYAGAIN = 10, IDCONTINUE = 11;
// The answer of the box's default button: the button the MB_DEFBUTTONn bits select among the buttons of
// the MB_ type (the first one when there are fewer buttons).
int DefaultButtonAnswer(unsigned flags);
} // namespace prj
