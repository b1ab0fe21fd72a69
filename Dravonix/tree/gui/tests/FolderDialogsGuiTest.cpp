// The folder properties dialog driven through its hooks: a bad version and a short password refused (the
// dialog stays open and writes nothing), read-only stamped on everything below the folder and cleared again
// only with the right password, and a subfolder offering no generation options.
#include <gtest/gtest.h>

#include <sstream>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/tree/gui/FolderDialogs.h"
#include "QeTest/GuiTest.h"

namespace {
const char* kDocument = R"(<libWorkspace><root nextID="9"><folder name="Lib" id="1"><Pou name="A" id="2" genCrypted="true"/>
<folder name="Sub" id="3"><Pou name="B" id="4" ROPassword="other"/></folder></folder></root></libWorkspace>)";

template <class T> T* Control(wxDialog& dialog, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
}

void Click(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

std::string Xml(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}
} // namespace

TEST(FolderDialogsGui, RefusalsStampsAndSubfolders)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(kDocument));
    const pugi::xml_node lib = document.select_node("//folder[@id='1']").node();
    const std::string before = Xml(document);
    std::vector<std::wstring> boxes;

    // A version that is not X.Y.Z, then a password for encryption of three characters: refused, nothing written.
    for (const auto& [version, password, box] :
         {std::tuple{"1.2", "", L"Wrong version format.\nMust be X.Y.Z or empty."},
          std::tuple{"1.2.3", "abc", L"Password is too short.\nMust be at least 4 characters."}}) {
        CDlgFolderPropertyEdit dialog(nullptr, lib);
        const char* versionText = version; // a lambda takes no structured binding
        const char* passwordText = password;
        dialog.m_message = [&](const std::wstring& text) { boxes.push_back(text); };
        dialog.m_run = [&](wxDialog& shown) {
            Click(Control<wxCheckBox>(shown, "enable"), true);
            Control<wxTextCtrl>(shown, "version")->SetValue(versionText);
            Control<wxTextCtrl>(shown, "password")->SetValue(passwordText);
            return kDlgOk;
        };
        EXPECT_EQ(dialog.DoModal(), kDlgCancel);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), box);
    }
    EXPECT_EQ(Xml(document), before);

    // Read-only with a password, generation enabled with "Crypt all contents": every element below gets the
    // stamp, the "genCrypted" marks go.
    CDlgFolderPropertyEdit set(nullptr, lib);
    set.m_askPassword = [](bool setting, std::wstring& password) {
        password = L"secret1";
        return setting;
    };
    set.m_run = [&](wxDialog& shown) {
        Click(Control<wxCheckBox>(shown, "enable"), true);
        Control<wxTextCtrl>(shown, "version")->SetValue("1.2.3");
        Control<wxTextCtrl>(shown, "password")->SetValue("abcd");
        Click(Control<wxCheckBox>(shown, "cryptAll"), true);
        Click(Control<wxCheckBox>(shown, "readOnly"), true);
        // Read-only: the generation options are disabled.
        EXPECT_FALSE(Control<wxCheckBox>(shown, "enable")->IsEnabled());
        return kDlgOk;
    };
    ASSERT_EQ(set.DoModal(), kDlgOk);
    const std::string stamp = lib.attribute("ROPassword").value();
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(document.select_nodes(("//*[@ROPassword='" + stamp + "']").c_str()).size(), 4u);
    EXPECT_TRUE(document.select_nodes("//*[@genCrypted]").empty());
    EXPECT_STREQ(lib.attribute("version").value(), "1.2.3");

    // Clearing with a wrong password is refused and keeps the box checked.
    boxes.clear();
    CDlgFolderPropertyEdit wrong(nullptr, lib);
    wrong.m_message = [&](const std::wstring& text) { boxes.push_back(text); };
    wrong.m_askPassword = [](bool, std::wstring& password) {
        password = L"guess";
        return true;
    };
    wrong.m_run = [&](wxDialog& shown) {
        Click(Control<wxCheckBox>(shown, "readOnly"), false);
        EXPECT_TRUE(Control<wxCheckBox>(shown, "readOnly")->GetValue());
        return kDlgCancel;
    };
    EXPECT_EQ(wrong.DoModal(), kDlgCancel);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Wrong password."});

    // The right password clears the folder's stamp below it.
    CDlgFolderPropertyEdit clear(nullptr, lib);
    clear.m_askPassword = [](bool, std::wstring& password) {
        password = L"secret1";
        return true;
    };
    clear.m_run = [&](wxDialog& shown) {
        Click(Control<wxCheckBox>(shown, "readOnly"), false);
        return kDlgOk;
    };
    ASSERT_EQ(clear.DoModal(), kDlgOk);
    EXPECT_TRUE(document.select_nodes("//*[@ROPassword]").empty());

    // A subfolder: no generation options.
    CDlgFolderPropertyEdit sub(nullptr, document.select_node("//folder[@id='3']").node());
    sub.m_run = [&](wxDialog& shown) {
        EXPECT_FALSE(Control<wxCheckBox>(shown, "enable")->IsEnabled());
        EXPECT_FALSE(Control<wxTextCtrl>(shown, "version")->IsEnabled());
        return kDlgCancel;
    };
    EXPECT_EQ(sub.DoModal(), kDlgCancel);
}
