// The SFC program of the example project (examples/conveyor, "Stepper"): its body is the model's own text of
// the chart built here, the engine opens and saves it unchanged, and the SFC compiler builds it. With
// QE_REGENERATE_SFC_EXAMPLE set the body is printed (what goes into conveyor.plcprj).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/lower/SfcLowering.h"

using namespace sfctest;

namespace {
std::wstring SequencerBody()
{
    // One loop: Init, transition 1, Fill, transition 2 and a jump back to Init. The numbers given
    // to pins are wire numbers: Init's output and transition 1's input both carry 1, Fill has 2
    // and 3, and the jump's input has 4.
    ModelChart chart;
    auto* n = new CPlcSFCNetwork;
    n->SetNumber(1);
    n->SetSize(60, 40);
    chart.code.AddNetwork(n);
    Step(*n, L"Init", 10, 0, 0, 1, true)->SetActionN(L"Reset");
    Step(*n, L"Fill", 10, 11, 2, 3)->SetActionN(L"Count");
    Transition(*n, 1, 10, 7, SFCBranchKind::Simple, {{true, 0, 10, 1, L"beltSpeed > 0", 4}, {false, 1, 10, 2}});
    Transition(*n, 2, 10, 18, SFCBranchKind::Simple, {{true, 0, 10, 3, L"fillCount >= 10", 4}, {false, 1, 10, 4}});
    auto* jump = new CPlcSFCJump;
    jump->SetObjectName(L"1");
    jump->SetPosition(10, 22);
    // The way back is by the step's name; no wire runs from the jump to Init.
    jump->SetTarget(L"Init");
    jump->AddPin(true, L"I0")->SetReference(4);
    n->AddNetworkObject(jump);
    // The points must meet the pins: a step is five rows high and a transition three, so Init at
    // row 0 ends at row 5 and wire 1 bridges rows 5 to 7.
    Wire(*n, 1, L"ACT:Init", L"O1", L"TR:1", L"I0", {P(10, 5), P(10, 7)});
    Wire(*n, 2, L"TR:1", L"O1", L"ACT:Fill", L"I0", {P(10, 10), P(10, 11)});
    Wire(*n, 3, L"ACT:Fill", L"O1", L"TR:2", L"I0", {P(10, 16), P(10, 18)});
    Wire(*n, 4, L"TR:2", L"O1", L"J:1", L"I0", {P(10, 21), P(10, 22)});
    // Comes after all blocks and wires have been added, since the references lead from one to the
    // other.
    n->ResolveReferences();
    // The names must match those given to SetActionN above, as a step refers to its action by
    // name.
    Code(chart.actions, L"Reset", false, TYSRC_ST, L"fillCount := 0;");
    Code(chart.actions, L"Count", false, TYSRC_ST, L"fillCount := fillCount + 1;");
    return CPlcSFCCode::SerializeSFC(chart, true);
}

std::string ExampleProject()
{
    // Binary mode hands the bytes to the XML parser untranslated. A file that cannot be opened
    // gives an empty text, on which the test's load_buffer assertion fails.
    std::ifstream in(std::string(QE_SOURCE_ROOT) + "/examples/conveyor/conveyor.plcprj", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(SfcExample, TheExampleChartIsTheModelsTextAndSurvivesTheEngine)
{
    const std::wstring body = SequencerBody();
    // Printing does not skip the checks below: after a change to the chart the test fails until
    // the project file holds the new body.
    if (std::getenv("QE_REGENERATE_SFC_EXAMPLE"))
        std::cout << WideToUtf8String(body) << std::endl;
    Engine e;
    e.engine.SetXmlProject(true);
    ASSERT_TRUE(e.engine.OpenBody(body, nullptr)) << WideToUtf8String(e.engine.GetLastError());
    EXPECT_EQ(e.engine.GetActions().GetCount(), 2u);
    std::wstring saved;
    ASSERT_TRUE(e.engine.SaveBody(saved));
    EXPECT_EQ(saved, body);
    // The example project holds this body (its code bodies' CDATA ends split, as the XML writer splits them).
    pugi::xml_document project;
    const std::string text = ExampleProject();
    ASSERT_TRUE(project.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_cdata));
    pugi::xml_node program = project.select_node("//program[@name='Stepper']").node();
    ASSERT_TRUE(program);
    EXPECT_STREQ(program.attribute("language").value(), "SFC");
    // Compared as exact text, so a change to the chart or to the serializer's format also needs a
    // new body in the project.
    EXPECT_EQ(qe::xml::GetText(program.child("body")), body);
}

TEST(SfcExample, TheExampleChartCompiles)
{
    // Declared before the reader, which is given pointers to them, so they are destroyed after it.
    CPlcModule module(L"conveyor");
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    // Declares the two variables the chart uses, beltSpeed and fillCount. The IL body merely
    // completes the program; language and text are replaced by the chart below.
    ASSERT_TRUE(reader.PreProcessModule(LR"(
VAR_GLOBAL beltSpeed : INT; END_VAR
PROGRAM Stepper
VAR fillCount : INT; END_VAR
{CODE:IL}
	LD	fillCount
END_PROGRAM
)",
                                        L"conveyor.plc"));
    auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Stepper"));
    ASSERT_TRUE(pou);
    pou->SetLanguage(TYSRC_SFC);
    pou->SetSourceText(SequencerBody());
    const bool ok = graph::CompileSfcBody(*pou, graph::SfcBuild{&module, {}, &errors});
    std::wstring messages;
    // The error list is read from its start until an empty string marks the end; the messages are
    // collected so that a failed build shows its reasons.
    errors.GoTop();
    for (std::wstring m = errors.GetNextErrorString(); !m.empty(); m = errors.GetNextErrorString())
        messages += m + L"\n";
    EXPECT_TRUE(ok) << WideToUtf8String(messages);
    EXPECT_FALSE(pou->GetInstrList().IsEmpty());
}
