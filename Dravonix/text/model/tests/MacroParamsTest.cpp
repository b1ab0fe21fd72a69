// The macro editors' parameter list: cell edits as a table, parameters added from a copied variable or empty,
// deleted, and what storing writes into the macro (a working copy until then).
#include <gtest/gtest.h>

#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcVar.h"
#include "text/model/MacroParams.h"

using namespace macroedit;

namespace {

CPlcMacro Macro()
{
    CPlcMacro macro(L"PulseOut", TYSRC_IL);
    auto* first = new CPlcVar(L"IN", L"BOOL");
    first->SetDescription(L"the input");
    macro.AddParameter(first);
    macro.AddParameter(new CPlcVar(L"Q", L"BOOL"));
    macro.SetSourceText(L"LD IN\nST Q");
    return macro;
}

TEST(MacroParams, CellEditsAsATable)
{
    const struct {
        int row, column;
        const wchar_t* text;
        bool accepted, modified;
        const wchar_t* error;
        const wchar_t* name;        // of the row afterwards
        const wchar_t* description; // of the row afterwards
    } cases[] = {
        {1, kColName, L"IN", false, false, kDuplicateName, L"Q", L""},         // another parameter's name
        {0, kColName, L"IN", true, false, L"", L"IN", L"the input"},            // its own name: nothing changes
        {1, kColName, L"in", true, true, L"", L"in", L""},                      // names compare with regard to case
        {0, kColDescription, L"a;b;", true, true, L"", L"IN", L"a b "},         // ";" becomes a blank
        {0, kColDescription, L"the input", true, false, L"", L"IN", L"the input"},
        {0, 7, L"x", true, false, L"", L"IN", L"the input"},                    // other columns: accepted, unchanged
        {2, kColName, L"X", false, false, L"", nullptr, nullptr},               // no such row
        {-1, kColDescription, L"X", false, false, L"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const CPlcMacro macro = Macro();
        CMacroParams params;
        params.Load(macro);
        const CellEdit edit = params.SetCell(c.row, c.column, c.text);
        EXPECT_EQ(edit.accepted, c.accepted) << c.row << " " << c.column;
        EXPECT_EQ(edit.modified, c.modified) << c.row << " " << c.column;
        EXPECT_EQ(edit.error, c.error) << c.row << " " << c.column;
        std::wstring name, description;
        EXPECT_EQ(params.GetCell(c.row, kColName, name), c.name != nullptr);
        params.GetCell(c.row, kColDescription, description);
        if (c.name) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(description, c.description);
        }
        // The macro itself keeps its parameters until the document is stored.
        EXPECT_EQ(macro.GetParameters()[0]->GetName(), L"IN");
        EXPECT_EQ(macro.GetParameters()[1]->GetName(), L"Q");
        std::wstring other = L"unchanged";
        EXPECT_TRUE(params.GetCell(0, 5, other));
        EXPECT_EQ(other, L"");
    }
}

TEST(MacroParams, AddDeleteFindAndStore)
{
    CPlcMacro macro = Macro();
    CMacroParams params;
    params.Load(macro);
    CPlcVar copied(L"speed", L"INT");
    copied.SetDescription(L"belt speed");
    CPlcVar* added = params.Add(&copied, L"speed_1");
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params.At(2), added);
    EXPECT_EQ(added->GetName(), L"speed_1");
    EXPECT_EQ(added->GetDescription(), L"belt speed") << "a copy of the variable";
    EXPECT_EQ(copied.GetName(), L"speed") << "the copied variable stays as it is";
    CPlcVar* empty = params.Add(nullptr, L"ignored");
    EXPECT_EQ(empty->GetName(), L"");
    EXPECT_EQ(params.Count(), 4);

    EXPECT_EQ(params.Find(L"speed_1"), 2);
    EXPECT_EQ(params.Find(L""), -1);
    EXPECT_EQ(params.Find(L"none"), -1);
    EXPECT_FALSE(params.Delete(4));
    EXPECT_FALSE(params.Delete(-1));
    EXPECT_TRUE(params.Delete(3));
    EXPECT_TRUE(params.Delete(0));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.At(0)->GetName(), L"Q");
    ASSERT_EQ(macro.GetParameters().GetCount(), 2u) << "the working copy only";

    params.Store(macro, L"LD Q\nST speed_1\n");
    ASSERT_EQ(macro.GetParameters().GetCount(), 2u);
    EXPECT_EQ(macro.GetParameters()[1]->GetName(), L"speed_1");
    EXPECT_NE(macro.GetParameters()[1], params.At(1)) << "the macro gets copies";
    EXPECT_EQ(macro.GetSourceText(), L"LD Q\nST speed_1\n");
    EXPECT_TRUE(macro.IsProcessed()) << macro.GetProcessError();
    // Reopened: the working copy is the stored list.
    CMacroParams again;
    again.Load(macro);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(again.Find(L"Q"), 0);
}

} // namespace
