// Find in the graphic bodies: which blocks of FBD, LD, LD2 and SFC bodies give results, with which code
// references, and how an unreadable body is reported.
#include <gtest/gtest.h>

#include <memory>

#include "../manager/ManagerTestSupport.h"
#include "../refactor/GraphElements.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
using namespace prj;

// Stands in for the message box: it keeps the text, drops the caption and flags, and answers 1 at
// once, so a search that reports a bad body neither blocks nor goes unseen by the test.
struct RecordingBox : CMessageBoxHost {
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned) override
    {
        texts.push_back(text);
        return 1;
    }
    std::vector<std::wstring> texts;
};

// Wraps a serialised body in a program and hands it to the module. Nothing here deletes the
// program, and the order of these calls decides the order in which the tests expect its finds.
CPlcProgram* Pou(CPlcModule& module, const wchar_t* name, int language, const std::wstring& body)
{
    auto* pou = new CPlcProgram(name, language);
    pou->SetSourceText(body);
    module.AddObject(pou);
    return pou;
}

class FindGraphicTest : public ::testing::Test {
protected:
    // Builds the graphic bodies as object trees and serialises them, so the search has to parse
    // them back from source text. The network orders differ (3, 1, 2) to make the number before
    // the dollar sign in a code reference recognisable.
    void SetUp() override
    {
        // The setting is static and outlives this fixture, so the old value is saved before the
        // change and put back in TearDown.
        m_oldSensitivity = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        {
            CPlcFBDCode code;
            auto* n = new CPlcFBDNetwork;
            n->SetOrder(3);
            // Type and instance have different names, so a search for Motor as a whole word can
            // tell whether the type is looked at.
            Element(*n, FBDOBJ_FUNCTIONBLOCK, L"FB:Motor1", L"Motor", L"Motor1");
            Element(*n, FBDOBJ_VARIABLE, L"V:7", L"level");
            code.AddNetwork(n);
            Pou(*module, L"Fbd", TYSRC_FBD, code.Serialize(false, false));
        }
        {
            CPlcFBDCode code;
            auto* n = new CPlcLDNetwork;
            n->SetOrder(1);
            Element(*n, FBDOBJ_CONTACT, L"CN:1", L"lamp");
            // Contact and coil share one name but not one id, so a search for lamp must give two
            // records, 1$CN:1 and 1$CL:2.
            Element(*n, FBDOBJ_COIL, L"CL:2", L"lamp");
            code.AddNetwork(n);
            Pou(*module, L"Ld", TYSRC_LD, code.Serialize(false, true));
        }
        {
            CPlcLD2Code code;
            auto* n = new CPlcLD2Network;
            n->SetOrder(2);
            code.AddNetwork(n);
            auto* a = new CPlcLD2Assignment;
            n->AddAssignment(a);
            auto* contact = new CPlcLD2Contact(L"lamp");
            // The network hands out the ids. The contact asks before the return does, and the
            // expected reference 2$1 relies on the contact holding id 1.
            contact->SetID(n->GetNextID());
            a->SetInput(contact);
            auto* ret = new CPlcLD2Return;
            ret->SetID(n->GetNextID());
            a->AddOutput(ret);
            Pou(*module, L"Ld2", TYSRC_LD2, code.XMLSerialize());
            // The rocket element makes this body unreadable. It stands before the Sfc program, so
            // the finds in Sfc show that the failure did not end the search.
            Pou(*module, L"Broken", TYSRC_LD2, L"<LD2><network order=\"N:1\"><rocket/></network></LD2>");
        }
        {
            CPlcSFCParseResult result;
            auto* n = new CPlcSFCNetwork;
            n->SetNumber(1);
            result.GetSFCCode()->AddNetwork(n);
            auto* step = new CPlcSFCAction;
            // The step and its N action are both called lamp, yet the test expects a single
            // ACT:lamp record for them.
            step->SetObjectName(L"lamp");
            step->SetActionN(L"lamp");
            step->SetInitial(true);
            n->AddNetworkObject(step);
            auto* tr = new CPlcSFCTransition;
            tr->SetObjectName(L"5");
            // Both pins of the transition carry a condition with lamp in it, one a plain variable
            // and one an expression. That is why 1$TR:5 is expected twice.
            tr->AddPin(true, L"I0")->AddCondition(L"lamp")->variable = true;
            tr->AddPin(false, L"O0")->AddCondition(L"lamp AND level > 2")->expression = true;
            n->AddNetworkObject(tr);
            CPlcProgram* action = CPlcSFCCode::NewCodeObject(nullptr, L"lamp", false, TYSRC_ST);
            // The action's own text is free of lamp, so it adds nothing to that search.
            action->SetSourceText(L"x := 1;");
            result.GetActions().AddTail(action);
            Pou(*module, L"Sfc", TYSRC_SFC, CPlcSFCCode::SerializeSFC(result, false));
        }
        m_manager.SetMainModule(std::move(module));
        m_manager.SetTargetModule(std::make_unique<CPlcModule>(L"TGT"));
        m_manager.SetFindWindow(&m_pane);
        // This pointer is static too and refers to a fixture member; TearDown must clear it before
        // the box is destroyed.
        CPrjManager::SetAppMessageBox(&m_box);
    }
    void TearDown() override
    {
        CPrjManager::SetAppMessageBox(nullptr);
        CPlcObject::SetCaseSensitivity(m_oldSensitivity);
    }
    // Each graphic record as "POU|code reference|text".
    std::vector<std::wstring> Find(const wchar_t* pattern)
    {
        m_manager.FindInPrj(pattern, true, true, Programs, SYMLOC_ANY, nullptr, pattern);
        CFindManager& engine = *m_manager.GetFindManager();
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < engine.GetCount(); ++i) {
            const PLCERRREC* r = engine.FindIndex(i);
            // Leaves out records that have no code reference, no object, or an object that is no
            // POU, so only finds placed in a body are compared.
            if (r->ref.IsCodeRefMode() && r->ref.GetObject() && r->ref.GetObject()->IsPOU())
                out.push_back(r->ref.GetObject()->GetName() + L"|" + r->ref.GetCodeRef() + L"|" + r->argument);
        }
        return out;
    }

    TestPrjManager m_manager;
    RecordingPane m_pane;
    RecordingBox m_box;
    bool m_oldSensitivity = true;
};

TEST_F(FindGraphicTest, BlocksOfEveryGraphicLanguage)
{
    using V = std::vector<std::wstring>;
    // Network order 3, the dollar sign and the element id FB:Motor1 make up the reference.
    EXPECT_EQ(Find(L"Motor1"), (V{L"Fbd|3$FB:Motor1|FBD Scheme"}));
    EXPECT_EQ(Find(L"Motor"), V{}); // the instance's type is not searched
    const V lamp = Find(L"lamp");
    EXPECT_EQ(lamp, (V{L"Ld|1$CN:1|LD Scheme", L"Ld|1$CL:2|LD Scheme", L"Ld2|2$1|LD2 Scheme",
                       L"Sfc|1$ACT:lamp|SFC Scheme", L"Sfc|1$TR:5|SFC Scheme", L"Sfc|1$TR:5|SFC Scheme"}))
        << qe::Utf8FromWide(lamp.empty() ? L"" : lamp[0]);
    EXPECT_EQ(Find(L"RETURN"), V{}); // an LD2 return is nothing typed
    // The unreadable LD2 body is reported once per search, and the search went on with the others.
    EXPECT_EQ(m_box.texts, (V{L"exception loading LD2!", L"exception loading LD2!", L"exception loading LD2!",
                              L"exception loading LD2!"}));
}

TEST_F(FindGraphicTest, ResultsDocumentGivesTheCodeReferenceAsLine)
{
    // The results document is made from what the engine still holds of the last search, so the
    // search has to come first.
    Find(L"Motor1");
    const std::wstring xml = m_manager.GetFindManager()->GetResultsXMLString();
    EXPECT_NE(xml.find(L"srcline=\"3$FB:Motor1\""), std::wstring::npos) << qe::Utf8FromWide(xml);
}

} // namespace
