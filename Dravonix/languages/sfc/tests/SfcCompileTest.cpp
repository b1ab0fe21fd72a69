// The written body is what the compiler builds: the engine's save of the fixture chart compiles.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/lower/SfcLowering.h"

using namespace sfctest;

TEST(SfcCompile, TheSavedBodyCompiles)
{
    // Each body format gets its own engine, module and error list, so nothing from the first pass
    // can help the second to compile.
    for (bool xml : {false, true}) {
        Engine e;
        e.engine.SetXmlProject(xml);
        ASSERT_TRUE(e.engine.OpenBody(FixtureBody(xml), nullptr));
        std::wstring body;
        ASSERT_TRUE(e.engine.SaveBody(body));
        CPlcModule module(L"chart");
        CPlcResource resource;
        CPlcErrors errors;
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ASSERT_TRUE(reader.PreProcessModule(LR"(
PROGRAM Main
VAR Count, Level, a, b : INT; Go, Ready, X : BOOL; END_VAR
{CODE:IL}
	LD	Go
END_PROGRAM
)",
                                            L"chart.plc"));
        auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
        ASSERT_TRUE(pou);
        // The program above is declared with a short IL body only to give the chart its variables,
        // such as Go and Level. Language and source text must both be switched before
        // CompileSfcBody, which is handed this POU.
        pou->SetLanguage(TYSRC_SFC);
        pou->SetSourceText(body);
        const bool ok = graph::CompileSfcBody(*pou, graph::SfcBuild{&module, {}, &errors});
        // The compiler's messages are gathered so that a failed expectation shows them; an empty
        // string ends the list.
        std::wstring messages;
        errors.GoTop();
        for (std::wstring m = errors.GetNextErrorString(); !m.empty(); m = errors.GetNextErrorString())
            messages += m + L"\n";
        EXPECT_TRUE(ok) << "xml " << xml << "\n" << WideToUtf8String(messages);
        EXPECT_FALSE(pou->GetInstrList().IsEmpty());
    }
}
