/*
 * Checks small helper classes of the emitter one at a time: splitting source text into lines, the
 * text form of a relocation record, the exception that carries an error to its report, the
 * compiler options and the task control record. Nothing is compiled and no image is built; a test
 * fills an object by hand and reads it back through its getters, its text form or a conversion to
 * a plain record. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/RelocationRecord.h"
#include "QeEmitter/SourceText.h"
#include "QeEmitter/TaskControlBits.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcTask.h"

namespace {

TEST(SourceText, SplitsAtEveryLineEnd)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> lines;
    };
    // CRLF counts as one line end, and a lone CR or LF counts too, so "a\r\nb\nc\rd" gives four
    // lines. A line end closes a line and does not open another: "\n" is one empty line,
    // "a\n\nb\n" has three lines, and the empty text has none.
    const Case cases[] = {
        {L"", {}},
        {L"one", {L"one"}},
        {L"a\r\nb\nc\rd", {L"a", L"b", L"c", L"d"}},
        {L"a\n\nb\n", {L"a", L"", L"b"}},
        {L"\n", {L""}},
        {L"x\r\n\r\n", {L"x", L""}},
    };
    for (const Case& c : cases) {
        CSourceText text;
        text.Open(c.text);
        std::vector<std::wstring> lines;
        // The text put in beforehand would show up in the result if GetLine reported an empty line
        // without clearing its output.
        std::wstring line = L"untouched";
        for (int n = 0; text.GetLine(n, line); ++n)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_FALSE(text.GetLine(-1, line));
        text.Close();
        EXPECT_FALSE(text.GetLine(0, line));
    }
}

TEST(RelocationRecord, TextRoundTrip)
{
    // The rows include a block number (12) and the largest 32-bit offset, which must survive the
    // way through text.
    const CRelocationRecord records[] = {{L'C', 0, 4}, {L'D', 0x1A40, 4}, {L'K', 8, 2, 12}, {L'R', 0xFFFFFFFF, 1}};
    for (const CRelocationRecord& record : records) {
        CRelocationRecord back;
        ASSERT_TRUE(back.FromString(record.ToString())) << record.ToString();
        EXPECT_EQ(back, record);
    }
    // The form is area letter, block number if there is one, offset in upper-case hex and size in
    // decimal: block 12 in area K with offset 8 and size 2 reads K12:0x8:2.
    EXPECT_EQ(CRelocationRecord(L'D', 0x1A40, 4).ToString(), L"D:0x1A40:4");
    EXPECT_EQ(CRelocationRecord(L'K', 8, 2, 12).ToString(), L"K12:0x8:2");
    EXPECT_TRUE(CRelocationRecord().ToString().empty());

    // One record goes through all the bad texts and is compared once at the end, so a parser that
    // stored the area or offset before it met the error would be caught.
    CRelocationRecord kept(L'B', 1, 1);
    for (const wchar_t* bad : {L"", L"D", L"D:0x:4", L"D:1A:4", L"D:0x1G:4", L"D:0x10:", L"1:0x10:4", L"D:0x10:4x"})
        EXPECT_FALSE(kept.FromString(bad)) << bad;
    EXPECT_EQ(kept, CRelocationRecord(L'B', 1, 1));
}

TEST(CodeGenerationException, CarriesWhatTheReportNeeds)
{
    CSourceRef ref;
    ref.SetLine(12);
    ref.SetSourceName(L"MAIN");
    try {
        throw CCodeGenerationException(47, L'G', &ref, L"INIT");
    } catch (const CCodeGenerationException& e) {
        EXPECT_EQ(e.GetCode(), 47);
        EXPECT_EQ(e.GetClass(), L'G');
        ASSERT_NE(e.GetSourceRef(), nullptr);
        EXPECT_EQ(e.GetSourceRef()->GetLine(), 12);
        EXPECT_EQ(e.GetName(), L"INIT");
    }
    // An error without a place in the source passes a null reference, and a handler has to test
    // for that before it asks for the line.
    EXPECT_EQ(CCodeGenerationException(43, L'G', nullptr, L"???").GetSourceRef(), nullptr);
}

TEST(CompilerOptions, DefaultsCopiesAndLists)
{
    CCompilerOptions options;
    EXPECT_TRUE(options == CCompilerOptions::DEFAULT);
    EXPECT_TRUE(options.IsBExtCheck());
    EXPECT_TRUE(options.IsWarningEnable());
    EXPECT_EQ(options.GetCopyStructWarningThreshold(), 200);
    EXPECT_FALSE(options.IsGenerateCrossReference());
    EXPECT_TRUE(options.IsGlobalInitSupported());

    options.SetGenerateCrossReference(true, true);
    EXPECT_TRUE(options.IsGenerateCrossReferenceOneShot());
    options.SetGenerateCrossReference(false, false);
    EXPECT_FALSE(options.IsGenerateCrossReferenceOneShot());
    // The mask has its top bit set, so it has to be carried as an unsigned 32-bit value.
    options.SetCrossReferenceOptions(0x8000000F);
    EXPECT_EQ(options.GetCrossReferenceOptions(), 0x8000000Fu);

    // A warning named twice is kept once, at the place where it was first added.
    options.AddMaskedWarning(L"P2084");
    options.AddMaskedWarning(L"G128");
    options.AddMaskedWarning(L"P2084");
    EXPECT_EQ(options.GetMaskedWarnings(), (std::list<std::wstring>{L"P2084", L"G128"}));

    options.AddApplDataBlock({1, L'M', L'B', 100, 3});
    options.AddApplDataBlock({1, L'I', L'W', 8, 1});
    options.AddApplDataBlock({1, L'M', L'D', 50, 2}); // same index and area: replaces
    ASSERT_EQ(options.GetNumApplDataBlocks(), 2);
    PRJUSERDB block;
    ASSERT_TRUE(options.GetApplDataBlock(0, block));
    EXPECT_EQ(block, (PRJUSERDB{1, L'M', L'D', 50, 2}));
    EXPECT_FALSE(options.GetApplDataBlock(2, block));
    EXPECT_FALSE(options.GetApplDataBlock(-1, block));

    CCompilerOptions copy = options; // the build works on a copy
    EXPECT_TRUE(copy == options);
    // Removal reports whether a block matched. The original must still have two blocks after the
    // copy has dropped one, so the lists may not be shared.
    EXPECT_FALSE(copy.RemoveApplDataBlock(1, L'Q'));
    EXPECT_TRUE(copy.RemoveApplDataBlock(1, L'M'));
    EXPECT_EQ(copy.GetNumApplDataBlocks(), 1);
    EXPECT_EQ(options.GetNumApplDataBlocks(), 2);
    copy.RemoveAllApplDataBlock();
    copy.RemoveAllMaskedWarning();
    EXPECT_EQ(copy.GetNumApplDataBlocks(), 0);
    EXPECT_TRUE(copy.GetMaskedWarnings().empty());
}

TEST(TaskControlBits, ExtendedAndShortForms)
{
    // The third field marks a task as modified. The fourth sets that bit and one more, as the
    // expected words below show.
    std::vector<CTaskControlBits::TaskStatus> tasks = {
        {1, L"Boot", false, false}, {2, L"Timed", true, false}, {7, L"Fast", false, true}};

    CTaskControlBits extended(true);
    extended.SetModId(0xC0DE0001);
    // The pointer is no symbol table. It only says that a base exists, so the call must not read
    // through it.
    extended.SetIncrementalApplicationInfo(false, true, reinterpret_cast<CSymbolTable*>(&extended));
    extended.SetTaskModificationStatus(tasks);
    _TASKCTRLBITS record = extended;
    EXPECT_EQ(record.modId, 0xC0DE0001u);
    EXPECT_EQ(record.allocationInfo, CTaskControlBits::ALLOC_EXTENDED | CTaskControlBits::ALLOC_INCREMENTAL |
                                         CTaskControlBits::ALLOC_RETAIN_REALLOCATED);
    // The extended form uses one word per task, with the id in the upper half and the state in the
    // lower: 1 for present, 3 for modified, 7 with the fourth field set. Task 7 therefore gives
    // 0x00070007 in the third word.
    EXPECT_EQ(record.taskBits[0], 0x00010001u);
    EXPECT_EQ(record.taskBits[1], 0x00020003u);
    EXPECT_EQ(record.taskBits[2], 0x00070007u);
    EXPECT_EQ(record.taskBits[3], 0u);
    std::wstring info = extended.PrintDebugInfo();
    EXPECT_NE(info.find(L"task 2 Timed: modified"), std::wstring::npos);
    EXPECT_NE(info.find(L"incremental"), std::wstring::npos);

    CTaskControlBits shortForm(false);
    shortForm.SetIncrementalApplicationInfo(true, false, nullptr);
    shortForm.SetTaskModificationStatus(tasks);
    record = shortForm;
    EXPECT_EQ(record.allocationInfo, CTaskControlBits::ALLOC_DATA_REALLOCATED);
    // The short form uses one bit per task, by place in the list and not by id. Three tasks give
    // 0x7 in the first word, and changes to the second and third give 0x6 in the next.
    EXPECT_EQ(record.taskBits[0], 0x7u);
    EXPECT_EQ(record.taskBits[1], 0x6u);

    // More tasks than slots: a change beyond them counts as a new data layout.
    std::vector<CTaskControlBits::TaskStatus> many(49);
    // The marked task is the last of 49, at index 48.
    many[48].modified = true;
    CTaskControlBits overflow(true);
    overflow.SetTaskModificationStatus(many);
    EXPECT_NE(static_cast<_TASKCTRLBITS>(overflow).allocationInfo & CTaskControlBits::ALLOC_DATA_REALLOCATED, 0u);
}

TEST(TaskControlBits, FromTheModuleTaskList)
{
    CPlcObjList list(false, L"tasks");
    auto* boot = new CPlcTask(L"Boot", 1);
    auto* timed = new CPlcTask(L"Timed", 2);
    auto* hidden = new CPlcTask(L"Unused", 0xFFFF);
    boot->SetLastModifiedDate(100);
    timed->SetLastModifiedDate(300);
    list.AddTail(boot);
    list.AddTail(timed);
    list.AddTail(hidden);

    CTaskControlBits full(true);
    full.SetTaskModificationStatus(list);
    _TASKCTRLBITS record = full;
    EXPECT_EQ(record.taskBits[0], 0x00010007u); // no base: new
    EXPECT_EQ(record.taskBits[1], 0x00020007u);
    EXPECT_EQ(record.taskBits[2], 0u); // id 0xFFFF has no task record

    CTaskControlBits incremental(true);
    // With a base time of 200, the task dated 100 is only present (1), and the one dated 300 is
    // modified (3).
    incremental.SetIncrementalApplicationInfo(false, false, reinterpret_cast<CSymbolTable*>(&list));
    incremental.SetBaseTime(200);
    incremental.SetTaskModificationStatus(list);
    record = incremental;
    EXPECT_EQ(record.taskBits[0], 0x00010001u);
    EXPECT_EQ(record.taskBits[1], 0x00020003u);
}

} // namespace
