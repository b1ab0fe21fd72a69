/*
 * Checks two classes through their public calls: a project tree model filled from a parsed module,
 * and a workspace status that keeps records by name. The tree test parses IEC source into a
 * module, fills the model from it, walks the items by integer index and turns a program's item
 * into a message with a pointer parameter. The module has to outlive these checks, because that
 * pointer refers to one of its objects.
 */
#include "Dravonix/tree/core/ProjectTreeModel.h"

#include <gtest/gtest.h>

#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"

namespace {
// Keeps the order of the given indices, so one comparison checks a whole level. The indices must
// come from the same fill of the model.
std::vector<std::wstring> Texts(const CProjectTreeModel& model, const std::vector<int>& items)
{
    std::vector<std::wstring> texts;
    for (int item : items)
        texts.push_back(model.Items()[static_cast<std::size_t>(item)].text);
    return texts;
}
} // namespace

TEST(ProjectTreeModel, TheMainModulesObjects)
{
    CPlcModule module(L"MAIN");
    plc::CIecReader reader(LR"(TYPE Axis : STRUCT position : DINT; END_STRUCT; END_TYPE
FUNCTION_BLOCK Ramp
VAR_INPUT target : INT; END_VAR
VAR_OUTPUT value : INT; END_VAR
value := target;
END_FUNCTION_BLOCK
PROGRAM BeltControl
VAR speed : INT; END_VAR
speed := 1;
END_PROGRAM
PROGRAM Lift
VAR height : INT; END_VAR
height := 2;
END_PROGRAM
)",
                           L"tree");
    ASSERT_TRUE(reader.ReadModule(module, nullptr));

    CProjectTreeModel model;
    model.Fill(&module, L"conveyor");
    ASSERT_FALSE(model.Items().empty());
    EXPECT_EQ(model.Items()[0].kind, CProjectTreeModel::ItemKind::Root);
    EXPECT_EQ(model.Items()[0].text, L"conveyor");
    // The source declares no function, and a category without objects is left out, so three
    // categories are expected.
    EXPECT_EQ(Texts(model, model.Children(0)),
              (std::vector<std::wstring>{L"Programs", L"Function blocks", L"Structures"}));
    const int programs = model.Children(0)[0];
    EXPECT_EQ(Texts(model, model.Children(programs)), (std::vector<std::wstring>{L"BeltControl", L"Lift"}));

    // Double click: an object item opens its editor through the frame; categories and tasks open nothing.
    const int beltControl = model.Children(programs)[0];
    // OpenRequest answers through these two variables. The object pointer travels as an integer
    // and is cast back below.
    std::uint32_t message = 0;
    std::intptr_t lParam = 0;
    ASSERT_TRUE(model.OpenRequest(beltControl, message, lParam));
    EXPECT_EQ(message, WM_OPEN_OBJECT);
    auto* object = reinterpret_cast<CPlcObject*>(lParam);
    EXPECT_EQ(object->GetName(), L"BeltControl");
    EXPECT_EQ(model.FindObject(object), beltControl);
    EXPECT_FALSE(model.OpenRequest(programs, message, lParam));
    EXPECT_FALSE(model.OpenRequest(0, message, lParam));
    EXPECT_FALSE(model.OpenRequest(9999, message, lParam));

    // A second fill replaces the first. Without a module one item is left.
    model.Fill(nullptr, L"none");
    EXPECT_EQ(model.Items().size(), 1u);
}

TEST(WorkspaceStatus, RecordsInMemory)
{
    CWorkspaceStatus status;
    EXPECT_EQ(status.Load(L"/nowhere/p.wkpx"), CWorkspaceStatus::NotRead);
    EXPECT_EQ(status.GetPouStatus(L"Main"), nullptr);
    CPouStatus* pou = status.AddPouStatus(L"Main");
    ASSERT_NE(pou, nullptr);
    // Written through the returned pointer: the lookup below must give the same address, so Add
    // hands out the stored record itself.
    pou->columnWidths[0] = 120;
    EXPECT_EQ(status.GetPouStatus(L"Main"), pou);
    EXPECT_FALSE(pou->isGroup);
    EXPECT_TRUE(status.AddGlobalVarGroupStatus(L"Belt")->isGroup);
    EXPECT_EQ(status.GetPouStatus(L"main"), nullptr); // full names compare exactly
    status.m_freeText = L"layout";
    EXPECT_EQ(status.m_freeText, L"layout");
}
