// The target declares its data blocks as globals of its module: reading the target module marks them
// (CPlcVar::IsDataBlock), reading any other module marks nothing, and the mark never reaches a written form.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "TestSupport.h"

namespace {

// The module the project manager reads its target definition into.
const wchar_t* const kTargetModule = L"TGT";

// A target definition: blocks in every section the target may use, beside globals that are no block.
const wchar_t* const kTarget = LR"(TYPE
	Rec : STRUCT
		a : DINT;
	END_STRUCT;
	ByteRow : ARRAY[0..3] OF BYTE;
END_TYPE
CONFIGURATION Plant
	RESOURCE Cpu1 ON ArmCortex
		TASK Fast(ID := 1, PERIOD := 1000);
		VAR_GLOBAL
			resInputs AT %IX0.0 : ARRAY[0..15] OF BOOL; {DE:"Digital inputs"}
		END_VAR
	END_RESOURCE
	VAR_GLOBAL
		cfgOutputs AT %QW1.0 : ARRAY[0..7] OF WORD; {DE:"Analog outputs"}
	END_VAR
END_CONFIGURATION
VAR_GLOBAL
	memBytes AT %MB60000.0 : ARRAY[0..4095] OF BYTE; {DE:"Memory bytes"}
	undescribed AT %MW60001.0 : ARRAY[0..1023] OF WORD;
	records AT %MB60003.0 : ARRAY[0..3] OF Rec; {DE:"Records"}
	grid AT %MD60004.0 : ARRAY[0..1, 0..2] OF DINT; {DE:"Grid"}
	texts AT %MB60005.0 : ARRAY[0..3] OF STRING[10]; {DE:"Texts"}
	tick AT %MD60006.0 : UDINT; {DE:"System tick, a scalar"}
	label AT %MB60007.0 : STRING[20]; {DE:"A string is no array"}
	alias AT %MB60008.0 : ByteRow; {DE:"An array type by name"}
	later AT %MB60009.4 : ARRAY[0..3] OF BYTE; {DE:"Not from the first element"}
	further AT %MW60010.0.1 : ARRAY[0..3] OF WORD; {DE:"With a further word"}
	free : ARRAY[0..9] OF INT; {DE:"No location"}
	named AT FontData : ARRAY[0..9] OF BYTE; {DE:"In a block named, not numbered"}
END_VAR
VAR_GLOBAL RETAIN
	retained AT %MD60002.0 : ARRAY[0..1023] OF DWORD; {DE:"Retained double words"}
END_VAR
VAR_GLOBAL CONSTANT
	constBytes AT %MB60011.0 : ARRAY[0..1] OF BYTE := [1, 2]; {DE:"Constant bytes"}
END_VAR
)";

// One row for each global of kTarget, looked up by name, so the order is free. A block is expected
// where the type is written as an array in the declaration itself and the location is numbered and
// points to the first element. The false rows each miss one of these: "later" starts at element 4,
// "alias" names its array type, "free" has no location.
const struct {
    const wchar_t* name;
    bool block;
    // Goes into the trace of a failing row, so the message gives the reason for the expectation
    // and not just the name.
    const char* why;
} kRows[] = {
    {L"resInputs", true, "a bit block declared in the resource"},
    {L"cfgOutputs", true, "a word block declared in the configuration"},
    {L"memBytes", true, "a byte block"},
    {L"undescribed", true, "the mark does not need a description (the allocator does)"},
    {L"records", true, "elements of a structure"},
    {L"grid", true, "two dimensions"},
    {L"texts", true, "an array of strings"},
    {L"retained", true, "a retained block"},
    {L"constBytes", true, "a constant block"},
    {L"tick", false, "a scalar lies in a block, it declares none"},
    {L"label", false, "a string is no array of elements"},
    {L"alias", false, "an array type by name is one element"},
    {L"later", false, "not at the block's first element"},
    {L"further", false, "a further word in the location"},
    {L"free", false, "no location"},
    {L"named", false, "a block by name is a place, not a declaration"},
};

// Reads a source into a fresh module on construction and keeps the outcome for the checks. The
// members are initialized before the constructor body runs, so the reader gets pointers to
// complete objects; the reader itself is gone afterwards and the results stay in module and
// errors.
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    Read(const std::wstring& name, const std::wstring& text, bool asString = false) : module(name)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        // The two entry points take different second arguments. The IEC file route gets a file
        // name, so there the module's own name comes in only through the module object.
        ok = asString ? reader.PreProcessPlcString(text, L"target.tgt") : reader.PreProcessModule(text, name);
    }
    // Searches the module's list and not the resource, so a global declared inside RESOURCE, such
    // as resInputs, is expected in the module too.
    CPlcVar* Var(const wchar_t* name) const { return module.GetGlobalVars().FindVar(name); }
};

// The document is kept until the string has been formatted from it, and only the string leaves the
// function.
std::wstring Xml(CPlcModule& module)
{
    pugi::xml_document doc;
    CPlcSource writer(true);
    return XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true);
}

// The writer collects the text while saving, so GetSourceText must come second. A new writer for
// each call keeps the text of one module out of the next.
std::wstring Text(CPlcModule& module)
{
    CPlcSource writer(true);
    writer.SaveModule(module, nullptr);
    return writer.GetSourceText();
}

// Reads one source four times, changing only the module name and the entry point, so a difference
// in the marks can come from nothing else. For memBytes the mark is expected in target and file
// but not in main and library; for tick it is expected nowhere.
TEST(DataBlockDeclaration, ReadingTheTargetModuleMarksItsBlocks)
{
    CaseRuleGuard rule(false);
    Read target(kTargetModule, kTarget);
    ASSERT_TRUE(target.ok) << qe::Utf8FromWide(ErrorsOf(target.errors));
    // Ties the table to the source: all 16 globals must arrive in the module's list, including the
    // one from the resource and the one from the configuration. A global added to kTarget without
    // a row stops the test here.
    ASSERT_EQ(target.module.GetGlobalVars().GetCount(), std::size(kRows));
    // The same source read as an IEC file into the target module, and into any other module.
    Read file(kTargetModule, kTarget, true);
    Read main(L"MAIN", kTarget);
    Read library(L"lib/io.plclib", kTarget);
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.why);
        // An ASSERT and not an EXPECT, because the next lines use the pointer.
        ASSERT_NE(target.Var(row.name), nullptr) << qe::Utf8FromWide(row.name);
        EXPECT_EQ(target.Var(row.name)->IsDataBlock(), row.block) << qe::Utf8FromWide(row.name);
        EXPECT_EQ(file.Var(row.name)->IsDataBlock(), row.block) << qe::Utf8FromWide(row.name);
        EXPECT_FALSE(main.Var(row.name)->IsDataBlock()) << "the project's own globals are placed, not blocks";
        EXPECT_FALSE(library.Var(row.name)->IsDataBlock());
    }
}

// A target kept as its own "target" element, as text or shaped like a "main" section.
TEST(DataBlockDeclaration, TargetElementsAsTextAndAsSectionAreMarkedAlike)
{
    CaseRuleGuard rule(false);
    // The declarations as ST source inside the element: one array at a block's first element and
    // one scalar.
    const std::wstring asText = L"<target id=\"T1\"><![CDATA[VAR_GLOBAL\n"
                                L"\tinputs AT %IB0.0 : ARRAY[0..63] OF BYTE; {DE:\"Input image\"}\n"
                                L"\ttick AT %MD60006.0 : UDINT;\nEND_VAR\n]]></target>";
    // The same two globals as attributes, with type and address spelled as in the text, so both
    // sources must give the same result.
    const std::wstring asSection = L"<target id=\"T1\"><globalVars><group name=\"System\">"
                                   L"<var name=\"inputs\" type=\"ARRAY[0..63] OF BYTE\" address=\"%IB0.0\" "
                                   L"descr=\"Input image\"/>"
                                   L"<var name=\"tick\" type=\"UDINT\" address=\"%MD60006.0\"/>"
                                   L"</group></globalVars></target>";
    for (const std::wstring& source : {asText, asSection}) {
        Read target(kTargetModule, source);
        ASSERT_TRUE(target.ok) << qe::Utf8FromWide(ErrorsOf(target.errors));
        ASSERT_NE(target.Var(L"inputs"), nullptr);
        EXPECT_TRUE(target.Var(L"inputs")->IsDataBlock());
        // The location must come through whole beside the mark, in both shapes.
        EXPECT_EQ(target.Var(L"inputs")->GetLocation().ToString(), L"%IB0.0");
        ASSERT_NE(target.Var(L"tick"), nullptr);
        // The counterexample: without it, a reader that marked every global with a location would
        // pass.
        EXPECT_FALSE(target.Var(L"tick")->IsDataBlock());
    }
}

// The mark is the reader's: the written text and XML of a marked module are those of the same module
// unmarked, and reading them back into the target module marks the same globals again.
TEST(DataBlockDeclaration, TheMarkIsNeverWritten)
{
    CaseRuleGuard rule(false);
    Read target(kTargetModule, kTarget);
    Read main(L"MAIN", kTarget);
    // Both reads must succeed first, or two equally incomplete modules could compare as equal
    // below.
    ASSERT_TRUE(target.ok && main.ok);
    const std::wstring text = Text(target.module);
    const std::wstring xml = Xml(target.module);
    // The main module holds the same globals without marks, so a mark that left any trace in the
    // text or the XML would make the two sides differ.
    EXPECT_EQ(text, Text(main.module));
    EXPECT_EQ(xml, Xml(main.module));
    for (const std::wstring& written : {text, xml}) {
        // The written forms carry no mark, so the reader has to derive it anew from the
        // declarations, once from the text and once from the XML.
        Read again(kTargetModule, written);
        ASSERT_TRUE(again.ok) << qe::Utf8FromWide(ErrorsOf(again.errors));
        for (const auto& row : kRows) {
            ASSERT_NE(again.Var(row.name), nullptr) << qe::Utf8FromWide(row.name);
            // The false rows count here as well: if writing "later" lost the ".4" of its address,
            // it would look like a block's first element and come back marked.
            EXPECT_EQ(again.Var(row.name)->IsDataBlock(), row.block) << qe::Utf8FromWide(row.name);
        }
    }
}

} // namespace
