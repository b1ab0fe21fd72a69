#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "QeBase/FileManager.h"
#include "QeBase/XmlHelpers.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTypeDef.h"
#include "TestSupport.h"

namespace {

std::wstring Fixture(const char* name)
{
    std::wstring text;
    EXPECT_TRUE(CFileManager::ReadFullFile(
        std::wstring(L"" QE_TEST_DATA "/source/") + std::wstring(name, name + std::strlen(name)), text))
        << name;
    return text;
}

std::wstring ErrorsOf(CPlcErrors& errors)
{
    std::wstring all;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        all += line + L"\n";
    return all;
}

// Reads a source into a fresh module; every error fails the test.
struct Loaded {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    Loaded(const std::wstring& text, bool withResource = true)
    {
        CPPlcModule reader(&module, withResource ? &resource : nullptr, nullptr, &errors);
        ok = reader.PreProcessModule(text, L"fixture");
    }
};

std::wstring WriteText(Loaded& l)
{
    CPlcSource writer(true);
    writer.SaveModule(l.module, &l.resource);
    return writer.GetSourceText();
}

std::wstring WriteXml(Loaded& l)
{
    pugi::xml_document doc;
    CPlcSource writer(true);
    pugi::xml_node section = writer.XMLSaveModule(l.module, &l.resource, doc);
    return XmlGetFormattedString(section, true, true);
}

} // namespace

TEST(PlcSourceRoundTrip, TextWriterReaderWriterIsIdentical)
{
    CaseRuleGuard rule(true);
    Loaded first(Fixture("every_kind.plc"));
    ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
    std::wstring text1 = WriteText(first);
    Loaded second(text1);
    ASSERT_TRUE(second.ok) << ErrorsOf(second.errors) << text1;
    std::wstring text2 = WriteText(second);
    EXPECT_EQ(text1, text2);
    // The fixture is in the writer's own form, so the first write gives it back after the banners.
    EXPECT_NE(text1.find(L"FUNCTION_BLOCK Motor EXTENDS Device IMPLEMENTS IRun, IStop\nVAR_INPUT\n"),
              std::wstring::npos)
        << text1;
}

TEST(PlcSourceRoundTrip, XmlWriterReaderWriterIsByteIdentical)
{
    CaseRuleGuard rule(true);
    Loaded first(Fixture("every_kind.plc"));
    ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
    std::wstring xml1 = WriteXml(first);
    Loaded second(xml1);
    ASSERT_TRUE(second.ok) << ErrorsOf(second.errors);
    std::wstring xml2 = WriteXml(second);
    EXPECT_EQ(xml1, xml2);
    // Text and XML carry the same model.
    EXPECT_EQ(WriteText(first), WriteText(second));
}
