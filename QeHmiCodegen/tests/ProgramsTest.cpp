// The programs: PageDraw's start-up (strings, bitmaps, environment, network devices), edit keys, languages,
// window attributes, image lists, trend initialisation and the page loop; PageRefresh as a loop or one
// program for all pages; PageTrend. Golden data/programs/waiting_monotask.st (reviewed by hand); every body
// through the compiler's Structured Text parser with the waiting statement.
//
// QE_UPDATE_GOLDENS=1 writes the golden anew; review every change by hand before committing it.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "StBodyJudge.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"

using namespace gentest;

namespace {

bool Has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// The parser's messages for the body of every program of the text.
std::string BodyMessages(const std::wstring& text)
{
    return StBodyMessages(text, StPouKind::Program, L"END_PROGRAM");
}

// Main opens Settings (a key) and the pop-up Popup (a button); Settings opens Popup as well; Main has a
// trend on the page variable Level; the languages A, B and C; the image list "Main Icons".
struct Plant : Project {
    ControlVersions versions;
    std::vector<std::uint8_t> keyCodes = std::vector<std::uint8_t>(15, 0);
    std::vector<std::wstring> keyNames = std::vector<std::wstring>(15, L"kKEY_NULL");
    std::vector<CSimpleEnumsArray> enums;
    std::map<std::wstring, int> languages{{L"A", 1}, {L"B", 2}, {L"C", 3}};
    CPageCodeTrend* trend = nullptr;

    explicit Plant(int languageCount = 3)
    {
        CPageCodeWnd* main = Page(L"Main");
        PageVar(L"Main", L"Level", L"INT")->SetSize(L"100");
        trend = Control<CPageCodeTrend>(main, L"Speed", 10, 40, 1);
        trend->m_tracks[0].m_variable = L"Level";
        CPageCodeButton* button = Button(main, L"Open", 2);
        button->m_action = new CPageCodeAction;
        button->m_action->m_actionId = 1;
        button->m_action->m_text = L"Popup";
        Action(main->m_actionList, 112, 1, L"Settings");
        CPageCodeWnd* settings = Page(L"Settings");
        Action(settings->m_actionList, 113, 1, L"Popup");
        Page(L"Popup", 1);
        keyNames[5] = L"kKEY_ENTER";
        keyNames[6] = L"kKEY_ESC";
        for (int i = 0; i < languageCount; ++i)
            enums.push_back({std::wstring(1, wchar_t(L'A' + i)), {}});
        code.m_imageLists.AddList(L"Main Icons");
        CPageImgList* icons = code.m_imageLists.FindList(L"Main Icons");
        icons->AddElem(L"2", L"3", L"Dark");
        icons->AddElem(L"*", L"*", L"Dark");
        icons->AddElem(L"0", L"1", L"Lamp");
        CPlcCodeGenerator& gen = Gen();
        gen.AssignKeyCodes(&keyCodes);
        gen.AssignKeyNames(&keyNames);
        gen.AssignEnums(&enums);
        gen.AssignLanguages(&languages);
        gen.AssignResLanguageProperty(false);
        gen.ResetBitmapList();
        gen.AddBitmapName(L"Lamp", false);
        gen.AddBitmapName(L"Dark", false);
        gen.AssignImgListMng(&code.m_imageLists);
        gen.SetInitZeroReq(false);
    }

    // The constants (language ids), the globals (instance data), then the programs.
    std::wstring Programs()
    {
        CPlcCodeGenerator& gen = Gen();
        EXPECT_TRUE(gen.AssignHandles());
        EXPECT_TRUE(gen.BuildCallTree());
        std::wstring scratch;
        EXPECT_TRUE(gen.GenerateLanguageIDs(scratch));
        EXPECT_TRUE(gen.GenerateGlobalVars(scratch, false)) << (Errors().empty() ? "" : Errors()[0]);
        std::wstring out;
        EXPECT_TRUE(gen.GeneratePrograms(out)) << (Errors().empty() ? "" : Errors()[0]);
        EXPECT_EQ(CPlcCodeGenerator::Indent(), L"");
        return out;
    }
};

} // namespace

TEST(Programs, WaitingAndOneRefreshProgram)
{
    Plant p;
    p.Gen().SetUseWaiting(true);
    p.Gen().SetRefreshMonoTask(true);
    p.Gen().SetHasInitFunction(true);
    const std::wstring out = p.Programs();
    ExpectGolden(out, "programs", "waiting_monotask");
    EXPECT_EQ(BodyMessages(out), "");
    // C, B, A: IF, ELSIF, ELSE.
    const std::size_t c = out.find(L"IF sysLangID = kLangC THEN");
    const std::size_t b = out.find(L"ELSIF sysLangID = kLangB THEN");
    const std::size_t a = out.find(L"ELSE\n", b);
    EXPECT_TRUE(c != std::wstring::npos && b > c && a != std::wstring::npos && a > b) << Narrow(out);
    // Hexadecimal labels, the pop-up opened from two pages labelled once.
    EXPECT_TRUE(Has(out, L"16#00: fbRefrMain();"));
    std::size_t labels = 0;
    for (std::size_t at = out.find(L": fbRefrPopup();"); at != std::wstring::npos;
         at = out.find(L": fbRefrPopup();", at + 1))
        ++labels;
    EXPECT_EQ(labels, 1u);
    // The pop-up is one node with two callers: a depth-first walk meets it twice.
    const CPageTreeNode* popup = p.Gen().FindAllTrees(L"Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_parents.size(), 2u);
    EXPECT_TRUE(Has(out, L"WAITING FALSE DO"));
    EXPECT_FALSE(Has(out, L"Video_Sleep( 100 )"));
    EXPECT_TRUE(Has(out, L"res := Video_SetEditKey( 5, kKEY_ENTER );"));
    // The image list's slots follow the constant table: the default record has none.
    EXPECT_TRUE(Has(out, L"arrImgListBmpMain_Icons[ 0 ] := ?Lamp;\n\tarrImgListBmpMain_Icons[ 1 ] := ?Dark;\n"));
    EXPECT_FALSE(Has(out, L"arrImgListBmpMain_Icons[ 2 ]"));
    // The constant table's rows in the same order: the values of slot 0 (0 to 1), then of slot 1 (2 to 3).
    std::wstring constants;
    ASSERT_TRUE(p.Gen().GenerateConstants(constants));
    const std::size_t table = constants.find(L"kImgListBmpMain_Icons : ARRAY[ 0..3 ] OF UDINT := 0, 1,");
    ASSERT_NE(table, std::wstring::npos) << Narrow(constants);
    EXPECT_NE(constants.find(L"2, 3;", table), std::wstring::npos) << Narrow(constants);
}

TEST(Programs, WhileLoopsSleepOnlyInTheRefreshProgram)
{
    Plant p(1);
    const std::wstring out = p.Programs();
    EXPECT_EQ(BodyMessages(out), "");
    const std::size_t refresh = out.find(L"PROGRAM PageRefresh");
    ASSERT_NE(refresh, std::wstring::npos);
    EXPECT_TRUE(Has(out.substr(0, refresh), L"WHILE TRUE DO"));
    EXPECT_FALSE(Has(out.substr(0, refresh), L"Video_Sleep"));
    EXPECT_TRUE(Has(out.substr(refresh), L"\t\tres := Video_Sleep( 100 );\n"));
    // Decimal labels in the loops; one language, no choice.
    EXPECT_TRUE(Has(out, L"\n\t\t\t0:\n"));
    EXPECT_FALSE(Has(out, L"sysLangID"));
    EXPECT_TRUE(Has(out, L"res := Video_LoadLanguage( 0, 0 );"));
    EXPECT_FALSE(Has(out, L"Video_InitHMI")) << "no initialisation function";
}

TEST(Programs, NetworkDevices)
{
    struct Device {
        int id;
        const wchar_t* name;
        COMM_PROTOCOL protocol;
        const wchar_t* address;
    };
    struct Case {
        const char* what;
        std::vector<Device> devices;
        std::vector<std::string> errors;
        std::vector<std::wstring> lines;
    };
    const std::vector<Case> cases = {
        {"configured and skipped",
         {{3, L"Drive", COMM_PROTOCOL_MODBUS_RTU, L"7"},
          {4, L"Local", COMM_PROTOCOL_NOT_SPECIFIED, L""},
          {5, L"Panel", COMM_PROTOCOL_MODBUS_TCP, L"10.0.0.2"}},
         {},
         {L"(* Drive configuration (id: 3)*)\n\tres := Video_SetDeviceCfg( 3, kCOMM_PROTO_ID_MODBUS_RTU, 16#00000007 );",
          L"(* Panel configuration (id: 5)*)"}},
        {"the same id twice", {{3, L"Drive", COMM_PROTOCOL_LOCAL, L"1"}, {3, L"Other", COMM_PROTOCOL_LOCAL, L"1"}},
         {"P5129 Other"}, {}},
        {"RTU address out of range", {{3, L"Drive", COMM_PROTOCOL_MODBUS_RTU, L"300"}}, {"P2832 Drive"}, {}},
        {"TCP address malformed", {{3, L"Drive", COMM_PROTOCOL_MODBUS_TCP, L"10.0.0"}}, {"P2833 Drive"}, {}},
        {"CANopen address out of range", {{3, L"Drive", COMM_PROTOCOL_CANOPEN, L"128"}}, {"P2834 Drive"}, {}},
    };
    for (const Case& c : cases) {
        Plant p(1);
        CDeviceContainer devices;
        for (const Device& d : c.devices) {
            auto device = std::make_unique<CDeviceParam>();
            device->SetDevId(d.id);
            device->SetDevName(d.name);
            device->SetCommDeviceProtocolId(d.protocol);
            device->SetCommDeviceProtocolAddress(d.address);
            devices.AddDevice(std::move(device));
        }
        p.Gen().SetParametersManager(&devices);
        p.Gen().SetHasInitFunction(true);
        ASSERT_TRUE(p.Gen().AssignHandles());
        ASSERT_TRUE(p.Gen().BuildCallTree());
        std::wstring out;
        EXPECT_EQ(p.Gen().GeneratePrograms(out), c.errors.empty()) << c.what;
        // Device errors (class 'P') go to the error list's compiler side.
        std::vector<std::string> errors;
        p.errors.GoTop();
        for (int i = 0; i < p.errors.NumErrors(); ++i)
            errors.push_back(Narrow(p.errors.GetNextErrorString()));
        ASSERT_EQ(errors.size(), c.errors.size()) << c.what;
        for (std::size_t i = 0; i < errors.size(); ++i) {
            const std::string code = c.errors[i].substr(0, c.errors[i].find(' '));
            const std::string name = c.errors[i].substr(c.errors[i].find(' ') + 1);
            EXPECT_NE(errors[i].find(code), std::string::npos) << c.what << ": " << errors[i];
            EXPECT_NE(errors[i].find(name), std::string::npos) << c.what << ": " << errors[i];
        }
        for (const std::wstring& line : c.lines)
            EXPECT_TRUE(Has(out, line)) << c.what << "\n" << Narrow(out);
        EXPECT_FALSE(Has(out, L"Local configuration")) << c.what;
        p.Gen().SetParametersManager(nullptr);
    }
}

TEST(Programs, TrendMembersWithoutInlineDeclarations)
{
    Plant p(1);
    p.Gen().SetInlineDeclarationMode(false);
    const std::wstring out = p.Programs();
    EXPECT_TRUE(Has(out, L"\tIF NOT giTrendInit THEN \n"));
    EXPECT_TRUE(Has(out, L"\t\t(* Speed *)\n\t\tfbMainSpeed.x1 := 10;\n\t\tfbMainSpeed.x2 := 34;\n"));
    EXPECT_FALSE(Has(out, L"pFont")) << "an empty font writes no font input";
    EXPECT_TRUE(Has(out, L"\t\tfbMainSpeed.accMode := kACS_INIT;\n\t\tfbMainSpeed();\n"));
    EXPECT_TRUE(Has(out, L"PROGRAM PageTrend\n"));
    EXPECT_TRUE(Has(out, L"\t\tfbMainSpeed.accMode := kACS_QUERY;\n"));
    EXPECT_EQ(BodyMessages(out), "");

    // A trend sampled by a variable is refused before any program is written.
    Plant q(1);
    q.PageVar(L"Main", L"Period", L"INT");
    q.trend->m_samples = L"Period";
    ASSERT_TRUE(q.Gen().AssignHandles());
    ASSERT_TRUE(q.Gen().BuildCallTree());
    std::wstring globals;
    EXPECT_FALSE(q.Gen().GenerateGlobalVars(globals, false));
    EXPECT_EQ(q.Errors(), std::vector<std::string>{"V2347 Period"});
}

TEST(Programs, TheGlobalTimerRunsInTheOneRefreshProgramFromItsFirstVersion)
{
    const int previous = CPageCodeInfo::GetGTVersion();
    for (int version : {0, 1}) {
        Plant p(1);
        p.Gen().SetRefreshMonoTask(true);
        p.Gen().AssignGlobTimProc(L"Tick");
        CPageCodeInfo::SetGTVersion(version);
        const std::wstring out = p.Programs();
        EXPECT_EQ(Has(out, L"\n\t(* Procedure associated with the global timer *)\n\tfbGlobTimer();\n"), version > 0);
    }
    CPageCodeInfo::SetGTVersion(previous);
}
