// The main of every GUI test executable: wx is started without running its event loop; a loop object is
// made active so that tests can pump events themselves (GuiTest.h).
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wx could not start (no display?)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
