// The LD engine: a body of every kind through load, save and the compiler; networks, cell size and prefixes;
// the ladder elements (kinds, geometry, pins, model exchange).
#include <gtest/gtest.h>

#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "EngineFixture.h"
#include "LDFixtures.h"
#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "os/Profile.h"

using namespace ldtest;

namespace {
// A writable document that records what the engine tells it, so tests can look at declarations and
// parse errors afterwards.
struct Doc : CGraphManagerDocIntf {
    std::vector<std::pair<std::wstring, std::wstring>> declared;
    std::vector<std::wstring> parseErrors;
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    void DeclareInstance(const std::wstring& type, const std::wstring& name) override
    {
        declared.emplace_back(type, name);
    }
    void ReportParseError(const std::wstring& text) override { parseErrors.push_back(text); }
};

// Message ids are collected instead of shown. The hook captures this object's address, so an
// Engine must stay where it was built.
struct Engine : graphtest::EngineFixture<CLDManager, Doc> {
    std::vector<unsigned> messages;
    Engine() { engine.ShowMessage = [this](unsigned id) { messages.push_back(id); }; }
};

// Compiles a ladder body as the program Main and returns the messages, one per line. Success is
// `built` set to true together with an empty result; a test has to check both.
std::wstring Compile(const std::wstring& body, bool* built)
{
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    // The declarations are read first, since they create the program Main and the types and
    // variables that the ladder text names.
    EXPECT_TRUE(reader.PreProcessModule(EveryKindDeclarations(), L"main"));
    auto* main = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    EXPECT_TRUE(main);
    main->SetModuleName(L"main");
    // Language and text are replaced together before the preprocessor runs, so that it reads the
    // body as ladder and not as the ST placeholder.
    main->SetLanguage(TYSRC_LD);
    main->SetSourceText(body);
    CPlcModulePreprocessorEnv env;
    // The declarations contain a function block with a METHOD, hence the object-oriented setting.
    env.objectOriented = true;
    CPlcModulePreprocessor pre(&module, &errors, env);
    *built = pre.Execute();
    std::wstring all;
    errors.GoTop();
    while (PLCERRREC* rec = errors.GetNext())
        all += std::to_wstring(rec->number) + L" " + rec->link + L" " + rec->message + L"\n";
    // A build can succeed and still produce nothing; the added line makes the caller's check for
    // empty messages fail in that case.
    if (*built && main->GetInstrList().IsEmpty())
        all += L"no instructions\n";
    return all;
}
} // namespace

TEST(LDManager, EveryKindOpensSavesToTheSameTextAndCompiles)
{
    Engine f;
    // The fixture's own text is both the input and the expected output of the round trip.
    const std::wstring body = EveryKindBody()->Serialize(false, true);
    ASSERT_TRUE(f.engine.LoadBody(body, nullptr));
    ASSERT_EQ(f.engine.GetNetworkCount(), 3);
    CNetworkWnd* first = f.engine.GetNetworkAt(0);
    // Label, two rails, four contacts, a coil.
    EXPECT_EQ(f.engine.GetBlockCount(first), 8);
    // The contacts are numbered from 2, after the rails 0 and 1, so kind 3 is looked up as CN:5.
    for (int kind = 0; kind <= 3; ++kind) {
        auto* contact = dynamic_cast<CGraphContact*>(f.Block(first, FBDOBJ_CONTACT, kind + 2));
        ASSERT_TRUE(contact);
        EXPECT_EQ(contact->GetKind(), kind);
    }
    CNetworkWnd* second = f.engine.GetNetworkAt(1);
    // Kind 0 is the coil of the first network; here kinds 1 to 5 are CL:2 to CL:6.
    for (int kind = 1; kind <= 5; ++kind) {
        auto* coil = dynamic_cast<CGraphCoil*>(f.Block(second, FBDOBJ_COIL, kind + 1));
        ASSERT_TRUE(coil);
        EXPECT_EQ(coil->GetKind(), kind);
    }
    // The rails' pins stand on the rows of their wires.
    CGraphPwrRail* left = f.engine.GetLeftRail(second);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->GetPinCount(), 5);
    // The fifth rung lies on row 1 + 2 * 5 = 11, and the left rail's pins stand one column right
    // of the rail.
    EXPECT_EQ(left->GetPin(4)->GetGridPos(), qe::CPoint(1, 11));
    // Loading must have joined both ends of each wire to a pin, in all three networks.
    for (int n = 0; n < 3; ++n)
        for (CConnection* wire : *f.engine.GetConnectionList(f.engine.GetNetworkAt(n)))
            EXPECT_FALSE(wire->IsDangling()) << n << " " << wire->GetNumber();
    const std::wstring saved = f.Save();
    EXPECT_EQ(saved, body) << WideToUtf8String(saved);
    // Reopened, it saves the same again.
    Engine g;
    // A separate engine, so that nothing kept from the first load can help the second.
    ASSERT_TRUE(g.engine.LoadBody(saved, nullptr));
    EXPECT_EQ(g.Save(), saved);
    // The body without the method call, through the engine, compiles without messages.
    Engine h;
    ASSERT_TRUE(h.engine.LoadBody(EveryKindBody(false)->Serialize(false, true), nullptr));
    bool built = false;
    const std::wstring messages = Compile(h.Save(), &built);
    EXPECT_TRUE(built) << WideToUtf8String(messages);
    EXPECT_TRUE(messages.empty()) << WideToUtf8String(messages);
}

TEST(LDManager, TheLeftRailIsWrittenAsSideZeroAndReadRightOnlyForOne)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody()->Serialize(false, true), nullptr));
    // The model built from the network belongs to the caller, so it is held in a unique_ptr.
    std::unique_ptr<CPlcFBDNetwork> model(f.engine.BuildNetworkModel(f.engine.GetNetworkAt(0)));
    const CPlcObjList& rails = model->GetList(FBDListKind::Rails);
    // The size is asserted because the next lines index both rails, left first.
    ASSERT_EQ(rails.size(), 2u);
    EXPECT_EQ(static_cast<CPlcLDPowerRail*>(rails[0])->GetSide(), 0);
    EXPECT_EQ(static_cast<CPlcLDPowerRail*>(rails[1])->GetSide(), 1);
    // The text the model reads back (side 0-1 only) opens.
    std::wstring text;
    // Only the first network is written, which shows that a part of the body is readable text by
    // itself.
    ASSERT_TRUE(f.engine.SerializeNetworks({f.engine.GetNetworkAt(0)}, text));
    EXPECT_NE(text.find(L"@powerRail id=\"PR:1\" x=30 side=1"), std::wstring::npos) << WideToUtf8String(text);
    std::wstring error;
    // On failure the result is null and the reason is in `error`, which the check below prints.
    std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeLD(text, &error));
    EXPECT_TRUE(back) << WideToUtf8String(error);
}

TEST(LDManager, AnUnparsableBodyReportsTheModelsMessageAndOpensNothing)
{
    Engine f;
    // The element name is unknown to the model, so the whole parse gives null instead of a body
    // with the line left out.
    std::unique_ptr<CPlcFBDCode> code(f.engine.ParseBody(L"$N:1^ 10,10\n@nonsense id=1\n$E\n", true));
    EXPECT_FALSE(code);
    // Checked before LoadBody parses the same text, so exactly one report belongs to the single
    // ParseBody call.
    ASSERT_EQ(f.doc.parseErrors.size(), 1u);
    EXPECT_FALSE(f.doc.parseErrors[0].empty());
    EXPECT_FALSE(f.engine.LoadBody(L"$N:1^ 10,10\n@nonsense id=1\n$E\n", nullptr));
    // A failed load leaves no half-built network behind.
    EXPECT_EQ(f.engine.GetNetworkCount(), 0);
}

TEST(LDManager, NetworksCellAndPrefixes)
{
    Engine f;
    // The height is given as 0, and the engine puts 8 rows in its place, as the size check shows.
    CNetworkWnd* network = f.engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 0, 0, true);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->GetGridSize().cy, 8);
    CGraphBlock* label = f.engine.FindLabelBlock(network);
    ASSERT_TRUE(label);
    // The label's column is computed from the text height, so the expected value is asked of the
    // engine and not written as a number.
    EXPECT_EQ(label->GetGridPos(), qe::CPoint(f.engine.GetTextHeight(), 0));
    EXPECT_EQ(f.engine.GetMainLineRow(network), 3);
    // The cell doubles the text height unless the old grid size is set.
    const int h = f.engine.GetTextHeight();
    EXPECT_EQ(f.engine.GetGridCellSize(), qe::CSize(2 * h, 2 * h));
    f.engine.SetOldGridSize(true);
    EXPECT_EQ(f.engine.GetGridCellSize(), qe::CSize(h, h));
    // The rail prefix gives 0, while the contact, coil and function block prefixes give their
    // object types.
    EXPECT_EQ(f.engine.TypeFromPrefix(L"PR"), 0);
    EXPECT_EQ(f.engine.TypeFromPrefix(L"CN"), FBDOBJ_CONTACT);
    EXPECT_EQ(f.engine.TypeFromPrefix(L"CL"), FBDOBJ_COIL);
    EXPECT_EQ(f.engine.TypeFromPrefix(L"FB"), FBDOBJ_FUNCTIONBLOCK);
    EXPECT_TRUE(f.engine.DeleteNetwork(network));
    // Deleting a network also removes its main line, so the lookup gives null.
    EXPECT_EQ(f.engine.GetMainLine(network), nullptr);
}
