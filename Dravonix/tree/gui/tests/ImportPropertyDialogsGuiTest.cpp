// "Import object", "Object properties", "Method invocation" and "Enum value list" under Xvfb, driven by xdotool
// keys: the import dialog's rename, overwrite, skip and Escape answers and its refusals; the properties dialog
// keeps a refused version and leaves the object alone, and Tab types a tab into the description; the method list
// chooses by Return; the element list chooses nothing without a selected row.
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "Dravonix/tree/gui/ImportDialogs.h"
#include "Dravonix/tree/gui/ObjPropertyDialogs.h"
#include "Dravonix/tree/gui/ObjectChoosers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/tree/core/ImportLibMng.h"
#include "QeBase/Utf8.h"
#include "QeBase/gui/ListCtrlEx.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Stands in for an opened project: a main module MAIN with a program Lift and a function block
// Motor. The tests rely on both names, Motor as the object that is edited or clashes and Lift as a
// name already taken.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe")
    {
        // The setting is made on the class and not on this manager, and it comes before the module
        // and its objects are created.
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        module->AddObject(new CPlcProgram(L"Lift"));
        module->AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
        SetMainModule(std::move(module));
        // No project file is opened here, so the inherited flag is set by hand.
        m_open = true;
    }
};

// The screenshot is taken on every run, so an empty image fails the test even when QE_SAVE_SHOTS
// is unset; only writing the PNG depends on that variable.
void Keep(wxWindow& window, const std::string& name)
{
    const qe::PixelImage image = qetest::Screenshot(&window);
    EXPECT_GT(image.width, 0);
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Sends one or more keys separated by spaces, as in "a Tab b". The predicate is never true, so the
// pump runs for its full limit of 400 and the dialog has time to handle the keys before the caller
// looks at it.
void Keys(const std::string& keys)
{
    qetest::RunPumping("xdotool key " + keys);
    qetest::PumpUntil([] { return false; }, 400);
}

// Replaces the content of the focused text box and confirms with Return. Ctrl+a selects the old
// text, so the typed text overwrites it. The text stands in single quotes on a command line and
// must not contain one itself.
void Type(const std::string& text)
{
    qetest::RunPumping("xdotool key ctrl+a");
    qetest::RunPumping("xdotool type --delay 30 '" + text + "'");
    Keys("Return");
}

// Gives each test its own project and a visible owner window. The tests set a dialog class's
// static s_modalHook, which then plays the user's part while DoModal runs: it shows the dialog,
// acts on it and returns.
class ImportPropertyDialogs : public testing::Test {
protected:
    Manager manager;
    wxFrame* frame = nullptr;
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(20, 20), wxSize(300, 200));
        frame->Show();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while their lambdas refer to the test's
        // locals. Left set, they would run with dangling references in a later test.
        CDlgObjBrowserImport::s_modalHook = nullptr;
        CDlgObjProperty::s_modalHook = nullptr;
        CDlgMethodsList::s_modalHook = nullptr;
        CDlgSelectEnumElement::s_modalHook = nullptr;
        CDlgMethodProperty::s_modalHook = nullptr;
        // Destroy only schedules a top-level window for deletion; the pump afterwards lets the
        // event loop carry it out.
        frame->Destroy();
        qetest::Pump();
    }
    // Must come before any simulated key: xdotool is given no window, so its keys go to whatever
    // has the focus. The dialog is therefore on screen before the focus is set.
    static void Present(wxDialog& dialog, wxWindow* focus)
    {
        dialog.Show();
        dialog.Raise();
        qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); });
        focus->SetFocus();
        qetest::Pump();
    }
    // Looks the block up by name on each call, so it no longer finds the block once a test has
    // renamed it.
    CPlcObject* Motor() { return manager.GetMainModule()->FindObject(L"Motor"); }
};

TEST_F(ImportPropertyDialogs, ImportObjectAnswersAndRefusals)
{
    // Has the same name as the project's block, which is the clash the dialog has to settle.
    CPlcFunctionBlock library(L"Motor", TYSRC_ST);
    // Rename: refusals first (empty, a project name), then a free name.
    CDlgObjBrowserImport::s_modalHook = [&](CDlgObjBrowserImport& d) {
        Present(d, d.NameBox());
        Keep(d, "import-object");
        EXPECT_TRUE(d.RenameButton()->GetValue());
        EXPECT_EQ(d.Question()->GetLabel(), "PLC Object (Function block) 'Motor' already exists.\n\nHow do you want to proceed?");
        // A single space replaces the proposed name and is refused as empty, so blanks alone do
        // not count as a name.
        Type(" ");
        EXPECT_EQ(d.LastMessage(), libimport::str::kEmptyName);
        Type("Lift");
        EXPECT_EQ(d.LastMessage(), libimport::str::kNameExists);
        Type("Motor9");
        // An accepted name leaves 0 here, so the id of the earlier refusal does not linger.
        EXPECT_EQ(d.LastMessage(), 0u);
        return wxID_OK;
    };
    {
        CDlgObjBrowserImport dialog(frame, &library, Motor(), manager, true);
        EXPECT_EQ(dialog.DoModal(), libimport::kDlgOk);
        EXPECT_EQ(dialog.GetObjectName(), L"Motor9");
    }
    // Overwrite and skip by the radio buttons, Escape by its key.
    for (int which = 0; which < 3; ++which) {
        // The rounds are 0 for overwrite, 1 for skip and 2 for Escape.
        CDlgObjBrowserImport::s_modalHook = [&](CDlgObjBrowserImport& d) {
            Present(d, d.NameBox());
            if (which == 2) {
                Keys("Escape");
                return wxID_CANCEL;
            }
            (which == 0 ? d.OverwriteButton() : d.SkipButton())->SetValue(true);
            // Setting a radio button from code sends no event, so the choice takes effect through
            // this call.
            d.Confirm();
            return wxID_OK;
        };
        CDlgObjBrowserImport dialog(frame, &library, Motor(), manager, true);
        const int answer = dialog.DoModal();
        // For skip the hook returns wxID_OK, yet kDlgCancel is expected: the answer comes from the
        // dialog's own state and not from the hook's return value.
        EXPECT_EQ(answer, which == 0 ? libimport::kDlgOk : which == 1 ? libimport::kDlgCancel : libimport::kDlgEscape);
        if (which == 0)
            EXPECT_EQ(dialog.GetObjectName(), L"Motor");
        EXPECT_EQ(dialog.Skip(), which == 1);
    }
    // A group clash offers the group texts; "Merge contents" only when overwriting is allowed.
    CPlcVarGroup group(L"Drives");
    CDlgObjBrowserImport::s_modalHook = [&](CDlgObjBrowserImport& d) {
        EXPECT_EQ(d.OverwriteButton()->GetLabel(), "Merge contents into the existing group");
        EXPECT_EQ(d.SkipButton()->GetLabel(), "Do not import this group");
        EXPECT_FALSE(d.OverwriteButton()->IsEnabled());
        return wxID_CANCEL;
    };
    // The last argument is false here, unlike in the dialogs above; it is what disables the
    // overwrite button.
    CDlgObjBrowserImport groupDialog(frame, &group, &group, manager, false);
    groupDialog.DoModal();
}

TEST_F(ImportPropertyDialogs, PropertiesKeepARefusedVersionAndTabTypesATab)
{
    // The pointer is kept because the name lookup fails after the rename to Pump.
    CPlcObject* motor = Motor();
    motor->SetVersion(L"1.0.0");
    CDlgObjProperty::s_modalHook = [&](CDlgObjProperty& d) {
        Present(d, d.VersionBox);
        Keep(d, "object-properties");
        EXPECT_EQ(d.GetTitle(), "Object properties (Function block)");
        // The new name is entered before the bad version, so a confirmation that stored fields one
        // by one would show up as a renamed object below.
        d.NameBox->ChangeValue("Pump");
        // Two parts are refused with message 290, while the three parts of "1.2.3" are accepted
        // further down. The focus is still in the version box from Present.
        Type("1.2");
        EXPECT_EQ(d.LastMessage(), 290u);
        EXPECT_EQ(motor->GetName(), L"Motor");
        d.DescriptionBox->SetFocus();
        qetest::Pump();
        // If Tab moved the focus, "b" would land in another control and the description would be
        // just "a".
        Keys("a Tab b");
        EXPECT_EQ(d.DescriptionBox->GetValue(), "a\tb");
        // Five pictures: "+" adds no sixth.
        d.Model()->pictures.assign(5, L"p.png");
        d.AddPicture(L"/nonexistent.png");
        EXPECT_EQ(d.Model()->pictures.size(), 5u);
        d.VersionBox->ChangeValue("1.2.3");
        d.Confirm();
        return wxID_OK;
    };
    CDlgObjPropertyFunctionBlock dialog(frame);
    dialog.SetObject(motor);
    dialog.SetPrjManager(&manager);
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(motor->GetName(), L"Pump");
    EXPECT_EQ(motor->GetVersion(), L"1.2.3");
    EXPECT_EQ(motor->GetDescription(), L"a\tb");
}

// The properties command takes the object's element of the folder document by its tree item's id: a stale
// element of the same name earlier in the document is not the one the dialog edits.
TEST_F(ImportPropertyDialogs, PropertiesEditTheElementOfTheTreeItemsId)
{
    // Lift appears twice: id 3 without a password attribute, id 7 with ROPassword. Only the id
    // tells them apart.
    pugi::xml_document folders;
    ASSERT_TRUE(folders.load_string("<libWorkspace><root nextID='9'>"
                                    "<folder name='Old' id='2'><Pou name='Lift' id='3'/></folder>"
                                    "<folder name='Cells' id='6'><Pou name='Lift' id='7' ROPassword='QUJD'/></folder>"
                                    "</root></libWorkspace>"));
    manager.GetWorkspace().SetIsUsingCustomWorkspace(true);
    manager.GetWorkspace().SetWksDOM(folders.document_element());
    CPlcObject* lift = manager.GetMainModule()->FindObject(L"Lift");
    struct Case {
        int id;
        bool readOnlyEnabled, readOnly;
    };
    // Id 7 finds the element with ROPassword, so the box is enabled and ticked; id 3 finds the one
    // without, so it is enabled and clear. Id -1 matches nothing and id 6 is a folder, so both
    // leave the box disabled.
    for (const Case c : {Case{7, true, true}, Case{3, true, false}, Case{-1, false, false}, Case{6, false, false}}) {
        bool seen = false;
        CDlgObjProperty::s_modalHook = [&](CDlgObjProperty& d) {
            seen = true;
            EXPECT_EQ(d.ReadOnlyBox->IsEnabled(), c.readOnlyEnabled) << c.id;
            EXPECT_EQ(d.ReadOnlyBox->GetValue(), c.readOnly) << c.id;
            return wxID_CANCEL;
        };
        // Starts as true, so the check for false below proves that a cancelled dialog writes the
        // result.
        bool renamed = true, inheritance = true;
        EXPECT_FALSE(EditObjectProperties(frame, manager, *lift, {}, renamed, inheritance, c.id));
        // Without this flag the checks inside the hook would pass unnoticed if the dialog never
        // opened.
        EXPECT_TRUE(seen);
        EXPECT_FALSE(renamed);
    }
    // The document is local to this test while the manager lives on until the fixture goes, so the
    // custom workspace is switched off first.
    manager.GetWorkspace().SetIsUsingCustomWorkspace(false);
}

TEST_F(ImportPropertyDialogs, MethodAndElementLists)
{
    // The cast is unchecked and relies on Manager having created Motor as a function block.
    auto* block = static_cast<CPlcFunctionBlock*>(Motor());
    auto* start = new CPlcMethod(L"Start", TYSRC_ST);
    ASSERT_TRUE(block->AddMethod(start));
    CDlgMethodsList::s_modalHook = [&](CDlgMethodsList& d) {
        Present(d, d.List());
        Keep(d, "method-invocation");
        // One added method gives two rows; the method stands at index 1, written as block.method.
        EXPECT_EQ(d.List()->GetCount(), 2u);
        EXPECT_EQ(d.List()->GetString(1), "Motor.Start");
        d.List()->SetSelection(1);
        return wxID_OK;
    };
    CDlgMethodsList methods(frame, block, true, false, {}, &manager);
    EXPECT_EQ(methods.DoModal(), wxID_OK);
    EXPECT_EQ(methods.GetMethod(), start);

    CPlcEnum colours(L"Colour");
    colours.AddElement(L"Red", 0, L"stop");
    colours.AddElement(L"Amber", 1);
    colours.AddElement(L"Green", 2, L"go");
    // Lives outside the hook because two dialogs share it: the first run selects nothing, the
    // second selects row 1.
    int round = 0;
    CDlgSelectEnumElement::s_modalHook = [&](CDlgSelectEnumElement& d) {
        Present(d, d.List());
        if (round++ == 0) {
            Keep(d, "enum-values");
            EXPECT_EQ(d.List()->GetItemText(0), "Red");
            EXPECT_EQ(d.List()->GetItemText(2, 2), "go");
            return wxID_OK; // nothing selected: no choice
        }
        d.List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return wxID_OK;
    };
    {
        CDlgSelectEnumElement elements(frame);
        elements.SetEnum(&colours);
        // The hook answered wxID_OK, but without a selected row the dialog turns that into a
        // cancel.
        EXPECT_EQ(elements.DoModal(), wxID_CANCEL);
        EXPECT_EQ(elements.GetElement(), nullptr);
    }
    CDlgSelectEnumElement elements(frame);
    elements.SetEnum(&colours);
    EXPECT_EQ(elements.DoModal(), wxID_OK);
    // Compares pointers: the dialog hands back the enum's own element, here Amber at index 1.
    EXPECT_EQ(elements.GetElement(), colours.GetElement(1));
}
TEST_F(ImportPropertyDialogs, PropertiesDialogsOpenTranslated)
{
    // A German dictionary of the user's language: the title and the labels come up translated.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "objprop-dictionary";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // dictionary reads it. Each entry is the source text, a tab and the translation.
    std::ofstream(folder / "lang-de.dict") << "#language\tDeutsch\n"
                                              "Object properties (Function block)\tObjekteigenschaften (Funktionsbaustein)\n"
                                              "Description:\tBeschreibung:\n"
                                              "&Cancel\t&Abbrechen\n";
    CDictionaryMng dictionary(folder);
    // Loaded before any dialog is constructed, so that their titles and labels can come up
    // translated.
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    // Every label of the dialog, the frames' contents too.
    std::function<void(wxWindow&, std::wstring&)> collect = [&](wxWindow& window, std::wstring& all) {
        for (wxWindow* child : window.GetChildren()) {
            all += child->GetLabel().ToStdWstring() + L"|";
            collect(*child, all);
        }
    };
    auto labels = [&](wxWindow& dialog) {
        // With a bar in front and one after each label, a search for "|Beschreibung:|" matches a
        // whole label and not part of a longer one.
        std::wstring all = L"|";
        collect(dialog, all);
        return all;
    };
    CDlgObjProperty::s_modalHook = [&](CDlgObjProperty& d) {
        EXPECT_EQ(d.GetTitle(), wxString::FromUTF8("Objekteigenschaften (Funktionsbaustein)"));
        const std::wstring all = labels(d);
        EXPECT_NE(all.find(L"|Beschreibung:|"), std::wstring::npos) << WideToUtf8String(all);
        EXPECT_NE(all.find(L"&Abbrechen"), std::wstring::npos) << WideToUtf8String(all);
        return wxID_CANCEL;
    };
    CDlgObjPropertyFunctionBlock dialog(frame);
    dialog.SetObject(Motor());
    dialog.SetPrjManager(&manager);
    dialog.DoModal();
    CDlgMethodProperty::s_modalHook = [&](CDlgMethodProperty& d) {
        EXPECT_NE(labels(d).find(L"|Beschreibung:|"), std::wstring::npos) << WideToUtf8String(labels(d));
        return wxID_CANCEL;
    };
    auto* block = static_cast<CPlcFunctionBlock*>(Motor());
    auto* start = new CPlcMethod(L"Start", TYSRC_ST);
    ASSERT_TRUE(block->AddMethod(start));
    CDlgMethodProperty method(frame);
    method.m_method = start;
    method.m_manager = &manager;
    method.DoModal();
    // The dialogs were never handed this dictionary, so its effect reaches beyond this object;
    // unloading it keeps the translation out of later tests.
    dictionary.Unload();
    std::filesystem::remove_all(folder);
}
} // namespace

// A double click on a row of the import browser imports the row once (the list reports the click both as a
// double click and as an activation; a second import of the same objects asked to save or to rename them).
TEST_F(ImportPropertyDialogs, ADoubleClickInTheImportBrowserImportsOnce)
{
    CPrjSymbols symbols(manager.GetMainModule());
    CDlgObjBrowser browser(frame, &manager, BROWSE_IMPORT, 0x30F, 0x30F, &symbols);
    std::vector<std::wstring> imports;
    // Records a name for each object imported, so a second import of the same row would make the
    // list longer than one.
    browser.ImportObjects = [&](const std::vector<CPlcObject*>& objects) {
        for (CPlcObject* object : objects)
            imports.push_back(object->GetName());
    };
    CDlgObjBrowser::s_modalHook = [&](CDlgObjBrowser& dialog) {
        Present(dialog, dialog.List());
        CListCtrlEx* list = dialog.List();
        EXPECT_GT(list->GetItemCount(), 0);
        wxRect row;
        EXPECT_TRUE(list->GetItemRect(0, row));
        // xdotool works in screen coordinates, so the point inside the row, 30 to the right and at
        // half its height, is converted from the list's own.
        const wxPoint at = list->ClientToScreen(wxPoint(row.x + 30, row.y + row.height / 2));
        qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                           " click --repeat 2 --delay 60 1");
        // Waits out the whole limit, so that a late second import is still recorded before the
        // dialog is hidden.
        qetest::PumpUntil([] { return false; }, 500);
        dialog.Hide();
        return int(wxID_CANCEL);
    };
    browser.DoModal();
    // TearDown does not clear this hook. It is reset before the ASSERT, which would leave the test
    // early on failure.
    CDlgObjBrowser::s_modalHook = nullptr;
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0], browser.Model().Rows()[0].object->GetName());
}
