// The generated global variables and the page variables: a minimal project; a plant with RETAIN and plain
// project globals, initial values (a STRING, an ARRAY longer than its values), a page in no tree, an alarm
// page, the frame set with a control, a chart at version 1, two image lists (golden data/globals/plant.st,
// reviewed by hand); the page variables' declarations and initial values.
//
// QE_UPDATE_GOLDENS=1 writes the golden anew; review every change by hand before committing it.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

using namespace gentest;

namespace {

CPlcVar* GlobalVar(Project& p, const std::wstring& name, const std::wstring& type, const std::wstring& init = {},
                   bool retain = false)
{
    auto* var = new CPlcVar(name, type);
    if (!init.empty())
        var->GetInit().SetInitString(init);
    var->SetRetain(retain);
    p.procs.GetPagePLCModule(L"")->AddVar(var);
    return var;
}

bool Has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST(Globals, MinimalProject)
{
    Project p;
    p.Page(L"Main");
    ASSERT_TRUE(p.Gen().AssignHandles());
    ASSERT_TRUE(p.Gen().BuildCallTree());
    std::wstring out;
    ASSERT_TRUE(p.Gen().GenerateGlobalVars(out, true));
    // The paging variables of sets are always there (the sets' own writer).
    EXPECT_EQ(out, L"\n\t{G:\"Call stack\"}\n\tgiStackPtr : INT;\n\tguiCallStack : ARRAY[ 0..9 ] OF UINT;\n"
                   L"\n\t{G:\"Sets\"}\n\t$PagIndex : UINT;\n\t$PagNumber : UINT;\n\t$waitRefresh : BOOL;\n\n\t{G:\"Main_vars\"}\n\tfbMain : Main;\n\tfbRefrMain : RefrMain;\n");
    EXPECT_EQ(CPlcCodeGenerator::Indent(), L"");
    std::wstring retained;
    ASSERT_TRUE(p.Gen().GenerateRetainGlobVars(retained));
    EXPECT_EQ(retained, L"");
}

TEST(Globals, Plant)
{
    ControlVersions versions;
    versions.Chart(1).CheckBox(2).Static(1);
    Project p;
    CPageCodeWnd* main = p.Page(L"Main");
    p.PageVar(L"Main", L"Speed", L"INT");
    p.Control<CPageCodeCheckBox>(main, L"Run", 4, 4, 1)->m_variable = L"Speed";
    auto* chart = p.Control<CPageCodeChart>(main, L"Plot", 40, 40, 2);
    chart->m_samples = L"10";
    // A page no page opens and no alarm shows: nothing of it, not even its controls.
    CPageCodeWnd* orphan = p.Page(L"Orphan", 1);
    p.Control<CPageCodeCheckBox>(orphan, L"Lost", 0, 0, 1)->m_variable = L"Nothing";
    p.Page(L"Fault", 1, 200);
    p.code.m_frameset.m_topMargin = 20;
    p.Control<CPageCodeString>(&p.code.m_frameset, L"Clock", 2, 2, 1)->m_text = L"12:00";
    // Project globals: a RETAIN one first, then plain ones.
    GlobalVar(p, L"Hold", L"INT", L"4", true);
    GlobalVar(p, L"Limit", L"INT");
    GlobalVar(p, L"Title", L"STRING", L"'abc'");
    GlobalVar(p, L"Table", L"INT", L"[1, 2, 3]")->SetSize(L"10");
    // Image lists: four records with a default, and a name that is no identifier.
    p.code.m_imageLists.AddList(L"Main Icons");
    CPageImgList* icons = p.code.m_imageLists.FindList(L"Main Icons");
    icons->AddElem(L"2", L"3", L"Off");
    icons->AddElem(L"*", L"*", L"Off");
    icons->AddElem(L"0", L"1", L"On");
    icons->AddElem(L"4", L"9", L"On");
    p.code.m_imageLists.AddList(L"Icons-1");
    CPageImgList* other = p.code.m_imageLists.FindList(L"Icons-1");
    other->AddElem(L"0", L"0", L"Off");
    other->AddElem(L"1", L"1", L"On");
    CPlcCodeGenerator& gen = p.Gen();
    gen.ResetBitmapList();
    gen.AddBitmapName(L"On", false);
    gen.AddBitmapName(L"Off", false);
    gen.AssignImgListMng(&p.code.m_imageLists);
    gen.SetRefreshMonoTask(true);
    ASSERT_TRUE(gen.AssignHandles());
    ASSERT_TRUE(gen.BuildCallTree());

    std::wstring out;
    ASSERT_TRUE(gen.GenerateGlobalVars(out, true)) << (p.Errors().empty() ? "" : p.Errors()[0]);
    std::wstring retained;
    ASSERT_TRUE(gen.GenerateRetainGlobVars(retained));
    ExpectGolden(L"VAR_GLOBAL\n" + out + L"END_VAR\n\nVAR_GLOBAL RETAIN\n" + retained + L"END_VAR\n", "globals",
                 "plant");

    EXPECT_FALSE(Has(out, L"Orphan")) << "a page in no tree";
    EXPECT_FALSE(Has(out, L"Hold")) << "RETAIN apart";
    EXPECT_TRUE(Has(retained, L"\n\t{G:\"Project\"}\n\tHold : INT := 4;\n"));
    EXPECT_TRUE(Has(out, L"\n\t{G:\"Project\"}\n\tLimit : INT;\n"));
    EXPECT_TRUE(Has(out, L"\tTitle : STRING"));
    EXPECT_TRUE(Has(out, L":= 'abc';"));
    EXPECT_TRUE(Has(out, L"Table : ARRAY"));
    EXPECT_TRUE(Has(out, L"[1, 2, 3, 0, 0, 0, 0, 0, 0, 0]") || Has(out, L"[1,2,3,0,0,0,0,0,0,0]")) << Narrow(out);
    // The frame-set page: its group and its control, no block instances of its own.
    EXPECT_TRUE(Has(out, L"{G:\"Frameset_vars\"}\n\tfbFramesetClock : Static01"));
    EXPECT_FALSE(Has(out, L"fbFrameset : "));
    // A chart at version 1 has data but no declaration.
    EXPECT_NE(chart->GetCodeGenData(), nullptr);
    EXPECT_FALSE(Has(out, L"fbMainPlot"));
    EXPECT_TRUE(Has(out, L"\tarrImgListBmpMain_Icons : ARRAY[ 0..2 ] OF UDINT;\n"));
    EXPECT_TRUE(Has(out, L"\tarrImgListBmpIcons_1 : ARRAY[ 0..1 ] OF UDINT;\n"));
    EXPECT_TRUE(Has(out, L"\tfbMsgHandler : MsgHandler;\n"));
    EXPECT_FALSE(Has(out, L"fbRefrMsgHandler")) << "one refresh program";
}

TEST(Globals, AFramesetWithoutControlsWritesNothing)
{
    Project p;
    p.Page(L"Main");
    p.code.m_frameset.m_topMargin = 20;
    ASSERT_TRUE(p.Gen().AssignHandles());
    ASSERT_TRUE(p.Gen().BuildCallTree());
    std::wstring out;
    ASSERT_TRUE(p.Gen().GenerateGlobalVars(out, false));
    EXPECT_FALSE(Has(out, L"Frameset"));
}

TEST(Globals, AnInvalidImageListStopsWithItsRecord)
{
    Project p;
    p.Page(L"Main");
    p.code.m_imageLists.AddList(L"Icons");
    CPageImgList* icons = p.code.m_imageLists.FindList(L"Icons");
    icons->AddElem(L"0", L"1", L"On");
    icons->AddElem(L"2", L"3", L"Unknown");
    p.Gen().ResetBitmapList();
    p.Gen().AddBitmapName(L"On", false);
    p.Gen().AssignImgListMng(&p.code.m_imageLists);
    ASSERT_TRUE(p.Gen().AssignHandles());
    ASSERT_TRUE(p.Gen().BuildCallTree());
    std::wstring out;
    EXPECT_FALSE(p.Gen().GenerateGlobalVars(out, false));
    ASSERT_EQ(p.Errors().size(), 1u);
    EXPECT_EQ(p.Errors()[0].substr(0, 5), "V2568");
}

TEST(PageVariables, DeclarationsAndInitialValues)
{
    Project p;
    CPageCodeWnd* main = p.Page(L"Main");
    p.PageVar(L"Main", L"Count", L"INT")->GetInit().SetInitString(L"5");
    p.PageVar(L"Main", L"On", L"BOOL")->GetInit().SetInitString(L"TRUE");
    CPlcVar* values = p.PageVar(L"Main", L"Values", L"INT");
    values->SetSize(L"5");
    values->GetInit().SetInitString(L"[0, 3, 0, 0, 7]");
    p.PageVar(L"Main", L"Note", L"STRING")->GetInit().SetInitString(L"'a$'b'");
    p.PageVar(L"Main", L"Free", L"REAL");
    p.Gen();
    CPlcCodeGenerator::Indent() = L"\t";
    const std::wstring declarations = p.Gen().GenerateLocalVariables(main);
    EXPECT_TRUE(Has(declarations, L"\tMain_Count : INT;\n")) << Narrow(declarations);
    EXPECT_TRUE(Has(declarations, L"\tMain_Free : REAL;\n"));
    EXPECT_EQ(p.Gen().GenerateInitLocalVars(main),
              L"\n\t(* Setting init value of local variables *)\n\tMain_Count := 5;\n\tMain_On := TRUE;\n"
              L"\tMain_Values[ 1 ] := 3;\n\tMain_Values[ 4 ] := 7;\n\tMain_Note := 'a$'b';\n\n");
    // The frame-set page has no variables of its own; a page without initial values no initialisation.
    EXPECT_EQ(p.Gen().GenerateInitLocalVars(p.Page(L"Empty")), L"");
    CPlcCodeGenerator::Indent().clear();
}
