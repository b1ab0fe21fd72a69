// The page document's value dialogs on the screen (Xvfb) over the HMI example's project: each kind of request runs
// its dialog, modal, which is closed as a user would (Cancel, or OK for the description): Cancel answers false and
// leaves the value, OK answers the dialog's value; a track request without its chart and a drop's kind question
// cancelled answer nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "QeHmiTest/HmiExampleProject.h"
#include "QeTest/GuiTest.h"
#include "SkevoraStudio/shell/gui/PageValueDialogsGui.h"

using namespace skevora;

namespace {

// The class of a window as the compiler names it ("skevora::CDlgShow").
std::string ClassOf(const wxWindow& window)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(window).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(window).name());
}

// Closes the first modal dialog that shows with the button given, remembering which dialog it was.
class ModalCloser : public wxTimer {
public:
    explicit ModalCloser(int button) : m_button(button) { Start(30); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && dialog->IsShown()) {
                Stop();
                seen = ClassOf(*dialog);
                title = dialog->GetTitle();
                dialog->EndModal(m_button);
                return;
            }
    }
    std::string seen; // the dialog's class, empty while none showed
    wxString title;

private:
    int m_button;
};

class PageValueDialogs : public HmiExampleProject {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateProject());
        pm = Open();
        ASSERT_NE(pm, nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "page");
        frame->Show();
        dialogs = std::make_unique<CPageValueDialogsGui>([this] { return frame; }, [this] { return pm.get(); },
                                                         nullptr);
    }
    void TearDown() override
    {
        dialogs.reset();
        frame->Destroy();
        qetest::Pump();
        pm.reset();
    }
    std::unique_ptr<CPageManager> pm;
    wxFrame* frame = nullptr;
    std::unique_ptr<CPageValueDialogsGui> dialogs;
};

} // namespace

TEST_F(PageValueDialogs, EachRequestRunsItsDialogAndCancelKeepsTheValue)
{
    using K = ValueDialogKind;
    struct Case {
        ValueDialogRequest request;
        const char* dialog;
    };
    const Case cases[] = {
        {{K::RealFormat, L"Format", {}, {}, {}}, "skevora::CDlgFormat"},
        {{K::XLabelFormat, L"X label format", {}, {}, {}}, "skevora::CDlgFormat"},
        {{K::IntFormat, L"Format", {0}, {}, {}}, "skevora::CDlgFormat"},
        {{K::IntFormat, L"Format", {1}, {}, {}}, "skevora::CDlgFormat"},
        {{K::StringFormat, L"Format", {}, {}, {}}, "skevora::CDlgStringFormat"},
        {{K::SelectVariable, L"Variable", {1, 0, 1, 0, 0}, typesets::Elementary, {}}, "skevora::CDlgSelVar"},
        {{K::SelectVariable, L"Visible", {0, 0, 1, 0, 1}, typesets::Boolean, {}}, "skevora::CDlgSelVar"},
        {{K::ResourceString, L"Text", {}, {}, {}}, "skevora::CDlgResStringSel"},
        {{K::ButtonForeground, L"Text/img", {}, {}, {}}, "skevora::CDlgBtnForeSel"},
        {{K::Description, L"Description", {}, {}, {}}, "skevora::CDlgShow"},
        {{K::SelectEvent, L"OnLoad", {}, {}, {L"Main"}}, "skevora::CDlgSelEvent"},
    };
    for (const Case& c : cases) {
        ValueDialogRequest request = c.request;
        request.page = L"Main";
        request.workingPage = pm->GetPage(L"Main");
        SCOPED_TRACE(std::string(c.dialog) + " for " + wxString(request.property).ToStdString());
        std::wstring value = L"unchanged";
        ModalCloser closer(wxID_CANCEL);
        EXPECT_FALSE(dialogs->Run(request, value));
        EXPECT_EQ(closer.seen, c.dialog);
        EXPECT_EQ(value, L"unchanged");
    }
}

TEST_F(PageValueDialogs, TheDescriptionComesBackOnOkAndATrackWithoutItsChartRunsNothing)
{
    std::wstring text = L"first line\r\nsecond line";
    {
        ModalCloser closer(wxID_OK);
        EXPECT_TRUE(dialogs->Run({ValueDialogKind::Description, L"Description", {}, {}, {}}, text));
        EXPECT_EQ(closer.seen, "skevora::CDlgShow");
        EXPECT_EQ(closer.title, "Description");
    }
    EXPECT_EQ(text, L"first line\r\nsecond line");

    // The track dialog edits the chart's record: without the object nothing runs.
    std::wstring variable = L"Speed";
    ModalCloser none(wxID_CANCEL);
    EXPECT_FALSE(dialogs->Run({ValueDialogKind::TrackDefinition, L"Track 1", {0}, {}, {L"Speed", L""}}, variable));
    qetest::Pump();
    EXPECT_EQ(none.seen, "");
    EXPECT_EQ(variable, L"Speed");
}

TEST_F(PageValueDialogs, ADropsKindQuestionCancelledCreatesNothing)
{
    ModalCloser closer(wxID_CANCEL);
    EXPECT_EQ(dialogs->AskObjectKind(5, false), 0);
    EXPECT_EQ(closer.seen, "skevora::CDlgInsertObject");
}
