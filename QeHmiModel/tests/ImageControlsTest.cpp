// Images, animations, progress bars and custom controls.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

// Writes image, animation, progress bar and custom controls as XML, queries the text by XPath and
// reads it back, mostly expecting a second write to give the same text. The fixture sets the file
// version before each test body, so the writing and reading depend on that shared setting. The
// template tests declare one variable in a module, run TransformInTemplate with it and look at
// which references survive.
class ImageControlsTest : public ::testing::Test {
protected:
    ImageControlsTest() { versions.File(CurrentFileVersion); }
    HmiSettings settings;
    ControlVersions versions;
};

TEST_F(ImageControlsTest, ImageMovementsAreWrittenAsVariablesOnly)
{
    // A movement is written only when it is a variable name. Numbers such as 10, -2.5 and 16#FF,
    // and the empty text, come out as "*".
    struct Case {
        const wchar_t *moveX, *moveY;
        const char *writtenX, *writtenY;
    } cases[] = {
        {L"10", L"PosY", "*", "PosY"},
        {L"", L"PosY", "*", "PosY"},
        {L"PosX", L"", "PosX", "*"},
        {L"-2.5", L"16#FF", "*", "*"},
    };
    for (const Case& c : cases) {
        CPageCodeImage image;
        image.m_moveX = c.moveX;
        image.m_moveY = c.moveY;
        const std::string xml = WriteControl(image, L"IMG");
        EXPECT_EQ(Lint(xml, "string(/IMG/MOVX)"), c.writtenX);
        EXPECT_EQ(Lint(xml, "string(/IMG/MOVY)"), c.writtenY);
        EXPECT_EQ(image.m_moveX, c.moveX); // the object keeps its values
    }
    // An IMG element without children is enough for an image. The missing bitmap is an empty text
    // in the object and "*" once written.
    auto image = ReadNew<CPageCodeImage>("<IMG name=\"I\"/>");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_bitmap, L"");
    const std::string xml = WriteControl(*image, L"IMG");
    EXPECT_EQ(Lint(xml, "string(/IMG/BMP)"), "*");
    // The order of the elements counts here, not just their presence.
    EXPECT_EQ(ChildNames(xml), "BORDPTS BORDCOL STYLE XPOS YPOS XDIM YDIM BMP BCKIMG VISIBLE POS MOVX MOVY ZORDER");
}

TEST_F(ImageControlsTest, AnimationKeepsItsDataTypeAndLosesItsImageListInTemplates)
{
    CPageCodeAnimation anim;
    anim.m_variable = L"Frame";
    anim.m_dataType = L"INT";
    anim.m_imageList = L"Fans";
    // The member can be set on an animation, but no MOVX is written for it, so the value is lost
    // in the file.
    anim.m_moveX = L"NotStored";
    anim.SetEventCode(L"OnPress", L"Spin");
    const std::string xml = WriteControl(anim, L"ANIM");
    // The data type travels as an attribute of the SELECT element and comes back into m_dataType
    // from there.
    EXPECT_EQ(Lint(xml, "string(/ANIM/SELECT/@type)"), "INT");
    EXPECT_EQ(Lint(xml, "count(/ANIM/MOVX)"), "0");
    auto back = ReadNew<CPageCodeAnimation>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_dataType, L"INT");
    EXPECT_EQ(back->m_variable, L"Frame");
    EXPECT_EQ(WriteControl(*back, L"ANIM"), xml);

    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    // Shown is the only declared name. Frame is unknown to the module, so the variable is emptied
    // and its data type INT goes with it, while m_visible stays.
    module->AddVar(new CPlcVar(L"Shown", L"BOOL"));
    anim.m_visible = L"Shown";
    anim.TransformInTemplate(module);
    EXPECT_EQ(anim.m_imageList, L"");
    EXPECT_EQ(anim.m_visible, L"Shown");
    EXPECT_EQ(anim.m_variable, L"");
    EXPECT_EQ(anim.m_dataType, L"");
    EXPECT_EQ(anim.GetEventCode(L"OnPress"), L"");
}

TEST_F(ImageControlsTest, ProgressLimitsAndTemplates)
{
    CPageCodeProgress bar;
    // The three fields are emptied first to show that the writer itself supplies 0, 100 and TRUE.
    bar.m_minimum.clear();
    bar.m_maximum.clear();
    bar.m_refresh.clear();
    const std::string xml = WriteControl(bar, L"PROGRESS");
    EXPECT_EQ(Lint(xml, "string(/PROGRESS/VARMIN)"), "0");
    EXPECT_EQ(Lint(xml, "string(/PROGRESS/VARMAX)"), "100");
    EXPECT_EQ(Lint(xml, "string(/PROGRESS/REFRESH)"), "TRUE");
    EXPECT_EQ(Lint(xml, "string(/PROGRESS/TYPE)"), "UNDEF");
    auto back = ReadNew<CPageCodeProgress>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(WriteControl(*back, L"PROGRESS"), xml);

    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    module->AddVar(new CPlcVar(L"Low", L"INT"));
    CPageCodeProgress templ;
    templ.m_variable = L"42"; // a constant stays, unlike an edit field's variable
    templ.m_minimum = L"Low";
    // High is not declared in the module and is emptied, while the declared Low survives as the
    // minimum.
    templ.m_maximum = L"High";
    templ.TransformInTemplate(module);
    EXPECT_EQ(templ.m_variable, L"42");
    EXPECT_EQ(templ.m_dataType, L"UNDEF");
    EXPECT_EQ(templ.m_minimum, L"Low");
    EXPECT_EQ(templ.m_maximum, L"");
}

TEST_F(ImageControlsTest, CustomControlIdentifiers)
{
    struct Case {
        const char* id;
        bool reads;
        // Compared only when the page is read. The range is that of 16 unsigned bits: 65535 is the
        // last good value, and 70000 is refused instead of wrapping to 4464.
        std::uint16_t value;
    } cases[] = {
        {"65535", true, 65535}, {"0", true, 0},   {"70000", false, 0},
        {"abc", false, 0},      {"-1", false, 0}, {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "(none)");
        // A null id leaves the attribute out altogether, which is refused just like a malformed
        // number.
        const std::string element = std::string("<CUSTOM name=\"C\"") +
                                    (c.id ? std::string(" id=\"") + c.id + "\"" : "") + "><EVENTS/></CUSTOM>";
        // Through the page reader: a bad identifier makes the page's reading answer false, with the reason.
        const std::string page = "<PAGE name=\"P\"><ATTRIBUTES/><OBJECTS><CUSTOMS>" + element +
                                 "</CUSTOMS></OBJECTS><EVENTS/><ACTIONS/></PAGE>";
        CXmlDocument doc;
        // The text must parse first, so that a null page below can be put down to the identifier
        // and not to broken XML.
        ASSERT_TRUE(doc.LoadText(qe::xml::ToWide(page.c_str())));
        CPageErrors errors;
        std::unique_ptr<CPageCodeObj> read(
            CPageCode::GenControlFromXML(doc, doc.document_element(), PAGEOBJ_WND, nullptr, &errors));
        EXPECT_EQ(read != nullptr, c.reads);
        if (c.reads) {
            // A pointer borrowed from the page that read holds, so it is not wrapped in a second
            // unique_ptr.
            auto* custom = static_cast<CPageCodeCustomCtrl*>(
                static_cast<CPageCodeWnd*>(read.get())->m_customControlList.GetHead());
            EXPECT_EQ(custom->m_id, c.value);
            EXPECT_EQ(Lint(WriteControl(*custom, L"CUSTOM"), "string(/CUSTOM/@id)"), c.id);
        }
    }
}

} // namespace
