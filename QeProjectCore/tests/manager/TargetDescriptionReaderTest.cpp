// The target description reader on a ".tgtx" fixture (checked by xmllint) and on small documents.
#include <gtest/gtest.h>

#include <cstdlib>

#include <pugixml.hpp>

#include "QeProjectCore/build/TargetDescriptionReader.h"
#include "QeProjectCore/manager/MessageTable.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "os/Utf8.h"

namespace {
// These tests feed target descriptions to CTargetDescriptionReader and check what ReadResource
// leaves in a CPlcResource and in the error list. The fixture test starts from a resource that
// already holds tasks, so it shows merging, appending and rejection together. The tests on inline
// documents cover refusal, where the resource must stay as it was, and the limits on tasks and
// periods. The last test calls the two static text parsers directly, without any XML.
const char* const kFixture = QE_TEST_DATA "/manager/twotasks.tgtx";

// The cast is unchecked, so index must lie inside the list; the tests compare GetCount first or
// rely on tasks they have just read.
CPlcTask* Task(CPlcResource& resource, std::size_t index)
{
    return static_cast<CPlcTask*>(resource.GetTaskList().GetAt(index));
}

TEST(TargetDescriptionReader, FixtureIsWellFormedXml)
{
    // std::system hands back the command's status, so 0 needs xmllint to be installed as well as
    // the file to be well formed. The single quotes keep a path with spaces in one argument.
    EXPECT_EQ(std::system((std::string("xmllint --noout '") + kFixture + "'").c_str()), 0);
}

TEST(TargetDescriptionReader, MergesTasksByIdAndSkipsInvalidOnes)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(kFixture));
    CPlcResource resource(L"Old", L"OldCpu");
    // The pointer is kept so that the test can later tell an updated task from a replacement with
    // the same values.
    auto* old = new CPlcTask(L"Quick", 1);
    old->AddProgram(L"Main");
    resource.GetTaskList().AddTail(old);
    resource.GetTaskList().AddTail(new CPlcTask(L"Slow", 2));
    CPlcErrors errors;
    std::size_t rows = 0;
    errors.SetErrTab(GetPrjErrTab(rows), rows);

    // The result is true although four tasks of the fixture are rejected: a bad task costs only
    // itself, not the whole read.
    ASSERT_TRUE(CTargetDescriptionReader(doc.document_element(), &errors).ReadResource(&resource));
    EXPECT_EQ(resource.GetName(), L"Cpu1");
    EXPECT_EQ(resource.GetTypeName(), L"ArmCortex");
    // Two tasks were there before and two new ones are appended behind them, which gives 4; the
    // rejected ones add nothing.
    ASSERT_EQ(resource.GetTaskList().GetCount(), 4u);

    // The task of id 1 keeps its place and its programs, and takes the described values.
    CPlcTask* fast = Task(resource, 0);
    EXPECT_EQ(fast, old);
    EXPECT_EQ(fast->GetName(), L"Fast");
    // The lookup must work with the new name, since the task was called Quick when it entered the
    // list.
    EXPECT_EQ(resource.FindTask(L"Fast"), fast);
    EXPECT_EQ(fast->GetPrograms(), std::vector<std::wstring>{L"Main"});
    EXPECT_EQ(fast->GetPeriod(), 2000u);
    EXPECT_EQ(fast->GetDescription(), L"Fast loop");
    EXPECT_TRUE(fast->GetLineDisplay());
    EXPECT_TRUE(fast->IsHidden());
    EXPECT_EQ(fast->GetTaskType(), CPlcTask::TaskCyclic);
    EXPECT_EQ(fast->GetMinPeriod(), 1000);
    EXPECT_EQ(fast->GetMaxPeriod(), 50000);
    EXPECT_EQ(fast->GetBaseTaskID(), 2);
    EXPECT_EQ(fast->GetFasterTaskID(), 3);
    EXPECT_EQ(fast->GetSlowerTaskID(), 4);
    EXPECT_EQ(fast->GetValidPeriods(), (std::vector<int>{10, 20, 50}));

    // The task with id 2 also stays in its old position, so the new tasks start at index 2.
    EXPECT_EQ(Task(resource, 1)->GetName(), L"Slow");
    CPlcTask* once = Task(resource, 2);
    EXPECT_EQ(once->GetName(), L"Once");
    EXPECT_EQ(once->GetTaskType(), CPlcTask::TaskSingle);
    EXPECT_FALSE(once->IsHidden());
    EXPECT_TRUE(once->GetValidPeriods().empty());
    CPlcTask* loose = Task(resource, 3);
    EXPECT_EQ(loose->GetPeriod(), 15u);
    EXPECT_TRUE(loose->GetLineDisplay());
    EXPECT_TRUE(loose->IsHidden());

    // "Cyclic", a task without name, id or period: 2081 each, with the name.
    std::vector<std::wstring> invalid;
    // GetNext walks from the current position and returns null at the end, so the walk is first
    // set to the start.
    errors.GoTop();
    while (PLCERRREC* record = errors.GetNext()) {
        EXPECT_EQ(record->number, 2081);
        invalid.push_back(record->argument);
    }
    // The order is that of the reports. The empty string stands for the task that has no name to
    // give.
    EXPECT_EQ(invalid, (std::vector<std::wstring>{L"Capital", L"", L"NoId", L"NoPeriod"}));
}

TEST(TargetDescriptionReader, RefusesWithoutResourceNameOrProcessor)
{
    // Each text lacks one thing more specific than the one before: the resources element, the
    // resource, its name, its processor. The last two carry a complete task, which would show up
    // in the list if tasks were read before the attributes are checked.
    const char* const documents[] = {
        "<target/>",
        "<target><resources/></target>",
        "<target><resources><resource processor='P'><task name='T' id='1' period='1'/></resource></resources></target>",
        "<target><resources><resource name='R'><task name='T' id='1' period='1'/></resource></resources></target>",
    };
    for (const char* text : documents) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        CPlcResource resource(L"Kept", L"KeptCpu");
        // Id 0 matches no task in the documents, so a task read by mistake would raise the count
        // to 2 instead of merging unnoticed.
        resource.GetTaskList().AddTail(new CPlcTask(L"T0", 0));
        // The null error list is accepted here; refusal is told by the return value alone.
        EXPECT_FALSE(CTargetDescriptionReader(doc.document_element(), nullptr).ReadResource(&resource)) << text;
        EXPECT_EQ(resource.GetName(), L"Kept");
        EXPECT_EQ(resource.GetTaskList().GetCount(), 1u);
    }
    CPlcResource resource;
    EXPECT_FALSE(CTargetDescriptionReader(pugi::xml_node(), nullptr).ReadResource(&resource));
    pugi::xml_document doc;
    // This document has both name and processor, so the null resource is the only reason left for
    // the refusal.
    doc.load_string("<target><resources><resource name='R' processor='P'/></resources></target>");
    EXPECT_FALSE(CTargetDescriptionReader(doc.document_element(), nullptr).ReadResource(nullptr));
}

TEST(TargetDescriptionReader, TaskAndPeriodCountsStopAtTheLimit)
{
    // Extra 0 fills both lists exactly to the limit, and extra 1 goes one past it.
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(extra);
        std::string text = "<target><resources><resource name='R' processor='P'>";
        text += "<task name='P' id='0' period='1'><constraints><validPeriods>";
        for (std::size_t i = 0; i < CTargetDescriptionReader::kMaxValidPeriods + extra; ++i)
            text += "<period>" + std::to_string(i) + "</period>";
        text += "</validPeriods></constraints></task>";
        // Counting starts at 1 because the task with id 0 above already takes one place, so the
        // total is kMaxTasks + extra. The ids must differ, or tasks would merge and the limit
        // would not be reached.
        for (std::size_t i = 1; i < CTargetDescriptionReader::kMaxTasks + extra; ++i)
            text += "<task name='T" + std::to_string(i) + "' id='" + std::to_string(i) + "' period='1'/>";
        text += "</resource></resources></target>";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str()));
        CPlcResource resource;
        CPlcErrors errors;
        ASSERT_TRUE(CTargetDescriptionReader(doc.document_element(), &errors).ReadResource(&resource));
        EXPECT_EQ(resource.GetTaskList().GetCount(), CTargetDescriptionReader::kMaxTasks);
        EXPECT_EQ(Task(resource, 0)->GetValidPeriods().size(), CTargetDescriptionReader::kMaxValidPeriods);
        // With extra 1 both the tasks and the periods are one over, yet one error is expected, so
        // the two cuts do not give an error each.
        EXPECT_EQ(errors.GetCount(), extra);
    }
}

TEST(TargetDescriptionReader, ValueTexts)
{
    // Leading space and a sign are accepted, and reading stops at the first character that is no
    // digit, so " 12ms" gives 12; without digits the result is 0. The magnitude is capped at
    // 4294967295 before the sign applies: -4294967296 becomes -4294967295.
    const std::pair<const wchar_t*, std::int64_t> numbers[] = {
        {L"15", 15},
        {L"-7", -7},
        {L"+4", 4},
        {L" 12ms", 12},
        {L"x1", 0},
        {L"", 0},
        {L"-", 0},
        {L"99999999999999999999999999", 4294967295},
        {L"-4294967296", -4294967295},
    };
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(CTargetDescriptionReader::ParseDecimal(text), value) << qe::Utf8FromWide(text);
    // Case does not matter in "TRUE" and "Yes", but "on" is not among the accepted words and
    // counts as false.
    const std::pair<const wchar_t*, bool> flags[] = {
        {L"true", true}, {L"TRUE", true}, {L"Yes", true}, {L"1", true}, {L"no", false}, {L"0", false}, {L"on", false},
    };
    for (const auto& [text, value] : flags)
        EXPECT_EQ(CTargetDescriptionReader::ParseFlag(text), value) << qe::Utf8FromWide(text);
}
} // namespace
