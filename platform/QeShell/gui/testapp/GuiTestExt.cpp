// The GUI test extension of the framework's test application, loaded as "QeShellGuiTestExt.dll". It has the
// designer's export shapes with real windows: panes under the host's dock bars, three toolbars (5221, 5222,
// 5223), a menu, a document template for ".$$TEST$$" and a registered frame whose command and message handlers
// write what reaches them to standard output. Its save pair, registered as the designer's is, always needs saving;
// each save appends "save" (or "save failed", with QESHELL_TEST_SAVE_FAILS=1) to the file QESHELL_TEST_LOG names.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/wx.h>

#include "QeShell/core/ExtensionHost.h"
#include "os/HandleTable.h"
#include "os/Variant.h"

using qe::Variant;
using namespace qe::shell;

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr const wchar_t* kModule = L"QeShellGuiTestExt.dll";
// The commands of toolbar 5223: 33300 is handled by the frame, 33301 greyed by its update handler.
constexpr int kFirstCommand = 33300;
constexpr int kHandledCommand = 33300;
constexpr int kGreyedCommand = 33301;

std::thread::id g_uiThread;
IExtensionHost* g_host = nullptr;
std::vector<qe::Handle32> g_handles;
wxMenu* g_menu = nullptr;

void Say(const char* format, unsigned value)
{
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

class Frame : public IRegisteredFrame {
public:
    qe::LRESULT OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM) override
    {
        std::printf("ext message %x on %s thread\n", message,
                    std::this_thread::get_id() == g_uiThread ? "ui" : "other");
        std::fflush(stdout);
        return static_cast<qe::LRESULT>(wParam + 1);
    }
    bool OnFrameCommand(qe::UINT command) override
    {
        if (command != kHandledCommand)
            return false;
        Say("ext command %u", command);
        return true;
    }
    bool OnFrameCommandState(qe::UINT command, bool& enabled, bool& checked) override
    {
        if (command != kGreyedCommand)
            return false;
        enabled = false;
        checked = false;
        return true;
    }
} g_frame;

// A page document: its path names a page, nothing is read or written.
class TestDoc : public wxDocument {
public:
    bool DoOpenDocument(const wxString&) override { return true; }
    bool DoSaveDocument(const wxString&) override { return true; }
    wxDECLARE_DYNAMIC_CLASS(TestDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(TestDoc, wxDocument);

class TestView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long) override
    {
        auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp->GetTopWindow());
        if (!parent)
            return false;
        auto* frame =
            new wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>(doc, this, parent, wxID_ANY, "Test page");
        auto* bar = new wxMenuBar;
        auto* page = new wxMenu;
        page->Append(33320, "Page &Properties");
        bar->Append(page, "&Page");
        frame->SetMenuBar(bar);
        auto* panel = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "testPage");
        panel->SetBackgroundColour(wxColour(0, 200, 200));
        // No help context: F1 opens the start page of the help. A click gives the page the focus.
        panel->Bind(wxEVT_LEFT_DOWN, [panel](wxMouseEvent& e) {
            panel->SetFocus();
            e.Skip();
        });
        SetFrame(frame);
        frame->Show();
        return true;
    }
    void OnDraw(wxDC*) override {}
    wxDECLARE_DYNAMIC_CLASS(TestView);
};
wxIMPLEMENT_DYNAMIC_CLASS(TestView, wxView);

bool NeedsSave()
{
    return true;
}
bool Save()
{
    const char* fails = std::getenv("QESHELL_TEST_SAVE_FAILS");
    const bool failed = fails && std::string(fails) == "1";
    if (const char* log = std::getenv("QESHELL_TEST_LOG"); log && *log)
        if (FILE* file = std::fopen(log, "a")) {
            std::fputs(failed ? "save failed\n" : "save\n", file);
            std::fclose(file);
        }
    return !failed;
}

qe::Handle32 Register(void* object, const wchar_t* kind)
{
    qe::Handle32 h = qe::HandleTable::Process().Register(object, kModule, kind);
    g_handles.push_back(h);
    return h;
}

Variant UInt(qe::Handle32 h)
{
    return Variant::FromUInt(qe::VT_UINT, h);
}

wxBitmap Square(const wxColour& colour)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// A pane of one colour under the host's parent.
Variant Pane(const Variant& parent, const wxColour& colour, const char* name)
{
    auto* window = static_cast<wxWindow*>(
        qe::HandleTable::Process().Resolve(static_cast<qe::Handle32>(parent.GetUInt()), L"QeShell", L"wxWindow"));
    if (!window)
        return {};
    auto* panel = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, name);
    panel->SetBackgroundColour(colour);
    return UInt(Register(panel, L"wxWindow"));
}
} // namespace

QE_EXPORT int Init(IExtensionHost* host)
{
    g_host = host;
    g_uiThread = std::this_thread::get_id();
    host->RegisterFrame(&g_frame);
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (top) {
        const wxColour colours[] = {wxColour(200, 0, 0), wxColour(0, 160, 0), wxColour(0, 0, 200)};
        for (int bar = 0; bar < 3; ++bar) {
            auto* toolBar = new wxAuiToolBar(top, 5221 + bar);
            const int count = bar == 2 ? 13 : 3;
            for (int i = 0; i < count; ++i)
                toolBar->AddTool(kFirstCommand + (bar == 2 ? i : 20 + bar * 3 + i), wxString(), Square(colours[bar]),
                                 wxString::Format("tool %d", i));
            toolBar->Realize();
            const wchar_t* titles[] = {L"Page", L"Objects", L"Layout"};
            host->AddToolBar(toolBar, titles[bar], 0);
        }
    }
    if (wxDocManager* manager = wxDocManager::GetDocumentManager())
        host->AddDocTemplate(new wxDocTemplate(manager, "Test page", "*.$$TEST$$", "", "$$TEST$$", "Test Doc",
                                               "Test View", CLASSINFO(TestDoc), CLASSINFO(TestView)));
    const Variant functions[] = {UInt(Register(reinterpret_cast<void*>(&Save), L"function:bool()")),
                                 UInt(Register(reinterpret_cast<void*>(&NeedsSave), L"function:bool()"))};
    host->CallFunction(L"extfunct.AddExternalPrjSaveFunc", nullptr, 2, functions);
    return 1;
}

QE_EXPORT Variant Terminate()
{
    for (qe::Handle32 h : g_handles)
        qe::HandleTable::Process().Unregister(h);
    g_handles.clear();
    delete g_menu;
    g_menu = nullptr;
    g_host = nullptr;
    return {};
}

QE_EXPORT Variant GetPrjObjWnd(Variant parent)
{
    return Pane(parent, wxColour(128, 0, 128), "extResources");
}
QE_EXPORT Variant GetPropertiesWnd(Variant parent)
{
    return Pane(parent, wxColour(255, 128, 0), "extProperties");
}
// Answers a number that is no live handle: the host leaves its bar empty.
QE_EXPORT Variant GetTemplatesWnd(Variant)
{
    return UInt(0x7FFFFFF1u);
}
QE_EXPORT Variant GetMainMenubar()
{
    if (!g_menu) {
        g_menu = new wxMenu("Test Ext");
        g_menu->Append(kHandledCommand, "Ext &Command");
    }
    return UInt(Register(g_menu, L"wxMenu"));
}

// The merged mode of a page project: the command 32775 joins toolbar 5223 at 12 through the program's
// functions (and leaves it again).
QE_EXPORT Variant SetMerged_HMI_PLC_Project(Variant merged, Variant)
{
    if (!g_host || merged.Type() != qe::VT_BOOL)
        return {};
    Variant args[] = {Variant::FromInt(qe::VT_INT, 5223), Variant::FromInt(qe::VT_INT, 32775),
                      Variant::FromInt(qe::VT_INT, 12)};
    Variant result;
    if (merged.GetBool())
        g_host->CallFunction(L"extfunct.ToolbarAddButton", &result, 3, args);
    else
        g_host->CallFunction(L"extfunct.ToolbarRemoveButton", &result, 2, args);
    return result;
}
