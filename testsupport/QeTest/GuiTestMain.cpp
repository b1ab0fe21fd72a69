// The main of every GUI test executable: wx is started without running its event loop; a loop object is
// made active so that tests can pump events themselves (GuiTest.h).
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

namespace {
// A failed toolkit assertion fails the test that ran into it and lets it go on: the toolkit's own handler opens a
// modal dialog that nobody answers, and the executable would hang until ctest's timeout.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion \"" << cond.utf8_str().data() << "\" failed in " << func.utf8_str().data() << "(): "
        << msg.utf8_str().data();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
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
