// Free and taken places of data blocks (CDataBlockAllocator) and the facade's address checks on an opened
// example project. The target declares its blocks as global variables of its module, marked as data-block
// declarations with a description; the project's own located globals are the ones the allocator collects.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IdeTestSupport.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace {
using namespace idetest;

// Types of every kind the sizes depend on, and located globals in blocks 60000 (room left) and 60001 (full).
const wchar_t* const kMain = LR"(TYPE
	Rec : STRUCT
		a : DINT;
		b : INT;
	END_STRUCT;
	Pair : STRUCT
		r : Rec;
		flag : BOOL;
	END_STRUCT;
	Nothing : STRUCT
	END_STRUCT;
	Mode : (Off, Slow, Fast);
	Small : INT (0..9);
	Label : STRING[10];
	Row : ARRAY[0..3] OF BYTE;
	Alias : Rec;
END_TYPE
VAR_GLOBAL
	speed AT %MB60000.0 : DINT;
	level AT %MB60000.4 : INT;
	full AT %MB60001.0 : DINT;
	plain : INT;
END_VAR
FUNCTION_BLOCK Counter
VAR_INPUT
	step : DINT;
END_VAR
VAR
	count : INT;
END_VAR
{CODE:ST}
count := count + 1;
END_FUNCTION_BLOCK
PROGRAM Main
{CODE:IL}
LD 1
END_PROGRAM
)";

// A variable "name AT location : type"; location "" leaves it without one.
std::unique_ptr<CPlcVar> Var(const std::wstring& name, const std::wstring& location, const std::wstring& type)
{
    // A type or location that fails to parse is reported as a non-fatal failure and the variable
    // is still returned, so callers never get null. An unknown type name such as Missing parses
    // without error here; it shows up later, when the size is calculated.
    auto var = std::make_unique<CPlcVar>(name);
    EXPECT_EQ(plc::CIecReader::ParseDeclType(type, *var), 0) << qe::Utf8FromWide(type);
    if (!location.empty()) {
        CLocVar at;
        EXPECT_TRUE(at.FromString(location)) << qe::Utf8FromWide(location);
        var->SetLocation(at);
    }
    return var;
}

// The allocator with its sizes open to the tests.
class Allocator : public CDataBlockAllocator {
public:
    using CDataBlockAllocator::CalcBitSize;
};

// Answers from a script and records each question.
class RecordingUser : public CUserInteraction {
public:
    // One question as the user would have seen it. The caption is left out, so tests compare the
    // text and the button and icon flags only.
    struct Box {
        std::wstring text;
        unsigned flags;
    };
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        boxes.push_back({text, flags});
        return answer;
    }
    void Print(const std::wstring&) override {}
    bool IsInteractive() override { return true; }

    // Cancel is the default, so a question nobody expected turns the checked operation into a
    // failure instead of passing quietly.
    int answer = prj::IDCANCEL;
    std::vector<Box> boxes;
};

// Writes holes as "(offset,size)" pairs so a whole list compares as one string. The offset is a
// location index in units of the block, while the size is in bits: bytes 8 to 15 of a byte block
// give "(8,64)", and words 2 to 7 of a word block give "(2,96)".
std::string Text(const std::vector<HOLEREC>& holes)
{
    std::string text;
    for (const HOLEREC& hole : holes)
        text += "(" + std::to_string(hole.offset) + "," + std::to_string(hole.size) + ")";
    return text;
}

// Opens the example project once and shares it among all tests of the suite. A test that changes a
// project variable must put it back, or later tests see different taken ranges or marks.
// Allocators are created per test and read the project when Init is called.
class DataBlocks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Case sensitivity is a static setting of CPlcObject, so it is saved before the project is
        // opened and restored at teardown for the other suites in the process.
        s_case = CPlcObject::GetCaseSensitivity();
        s_dir = new TempFolder;
        const std::wstring path = MakeProject(*s_dir, kMain);
        ASSERT_FALSE(path.empty());
        s_ide = new HeadlessIde;
        ASSERT_TRUE(s_ide->UiOpen(path));
        // The blocks are added only after preprocessing has ended, since the code below works on
        // the modules of the opened project.
        ASSERT_TRUE(s_ide->WaitFor(prj::PRJEVT_PREPROCESS_END));
        // The target's blocks: 64 bytes, 4 bytes (full), 8 words, 4 records, two that cannot be used and one
        // that is not described.
        s_ide->Ui([] {
            CPlcGlobalVars& target = s_ide->manager->GetTargetModule()->GetGlobalVars();
            // Each block number stands for one case. 60000 to 60003 give usable units of 8, 8, 16
            // and 64 bits; 60004 has an unknown type and 60005 elements of size 0, so both are
            // found but refused; 60006 lacks the description and is not found at all.
            const struct {
                const wchar_t *name, *location, *type, *description;
            } blocks[] = {
                {L"sysBytes", L"%MB60000.0", L"ARRAY[0..63] OF BYTE", L"Bytes"},
                {L"sysFull", L"%MB60001.0", L"ARRAY[0..3] OF BYTE", L"Full bytes"},
                {L"sysWords", L"%MW60002.0", L"ARRAY[0..7] OF WORD", L"Words"},
                {L"sysRecs", L"%MB60003.0", L"ARRAY[0..3] OF Rec", L"Records"},
                {L"sysUnknown", L"%MB60004.0", L"Missing", L"Unknown element type"},
                {L"sysNothing", L"%MB60005.0", L"ARRAY[0..3] OF Nothing", L"Elements without size"},
                {L"sysUndescribed", L"%MB60006.0", L"ARRAY[0..3] OF BYTE", L""},
            };
            // Types the reader would refuse, as an editor may still hold them: structures that contain
            // themselves, directly and through another one.
            CPlcModule& main = *s_ide->manager->GetMainModule();
            // A member names its type by text, so a structure can refer to itself or to one that
            // is added later. Loop closes the circle in one step, LoopA and LoopB in two; a size
            // calculation that simply followed the members would not end.
            for (auto [name, member] : {std::pair{L"Loop", L"Loop"}, {L"LoopA", L"LoopB"}, {L"LoopB", L"LoopA"}}) {
                auto* loop = new CPlcStruct(name);
                loop->AddMember(new CPlcVar(L"next", member));
                main.AddObject(loop);
            }
            for (const auto& block : blocks) {
                std::unique_ptr<CPlcVar> var = Var(block.name, block.location, block.type);
                // The mark and a non-empty description together make a global of the target module
                // a block declaration. The variable is complete before release() hands it to the
                // module.
                var->SetDataBlock(true);
                var->SetDescription(block.description);
                ASSERT_TRUE(target.AddVar(var.release()));
            }
            // A failing ASSERT inside the lambda leaves only the lambda, not the suite setup. The
            // flag is therefore set last, and SetUp stops every test when any step before it
            // failed.
            s_ready = true;
        });
    }
    static void TearDownTestSuite()
    {
        // The project is closed before its folder is removed, because the folder holds the files
        // the project was opened from.
        delete s_ide;
        delete s_dir;
        CPlcObject::SetCaseSensitivity(s_case);
    }

    TestPrjManager& M() { return *s_ide->manager; }
    // Looks a declared block up through a throwaway allocator. The variable belongs to the target
    // module, so the pointer outlives the probe. An undeclared or undescribed number gives null.
    CPlcVar* Block(int number) const
    {
        Allocator probe;
        probe.Init(s_ide->manager.get());
        return probe.GetIOTargetVar(LOCVAR_MEMORY, number);
    }
    CPlcVar* Global(const wchar_t* name) { return M().GetMainModule()->GetGlobalVars().FindVar(name); }
    void SetUp() override { ASSERT_TRUE(s_ready) << "the example project did not open"; }

    static inline HeadlessIde* s_ide = nullptr;
    static inline TempFolder* s_dir = nullptr;
    static inline bool s_case = false;
    static inline bool s_ready = false;
};

TEST_F(DataBlocks, SizesFollowTheTypesOfTheProject)
{
    Allocator allocator;
    ASSERT_TRUE(allocator.Init(&M()));
    // Expected sizes in bits, worked out from the declarations in kMain. STRING without a length
    // is 32 characters and a terminator, 33 * 8 = 264. ARRAY[0..1, 0..2] OF DINT has 2 * 3
    // elements of 32 bits, 192. Row is an alias, so its four bytes count as one element: both
    // columns are 32, unlike an array written out in the declaration. Unknown and endless types
    // give -1, which stays distinct from the valid size 0 of Nothing.
    const struct {
        const char* why;
        const wchar_t* type;
        int bits;    // one element
        int allBits; // all elements
    } rows[] = {
        {"a BOOL takes a byte without bit addressing", L"BOOL", 8, 8},
        {"elementary", L"INT", 16, 16},
        {"elementary", L"LREAL", 64, 64},
        {"a string holds its characters and the terminator", L"STRING[10]", 88, 88},
        {"a string of the default length", L"STRING", 264, 264},
        {"arrays count their elements", L"ARRAY[0..9] OF INT", 16, 160},
        {"arrays of two dimensions", L"ARRAY[0..1, 0..2] OF DINT", 32, 192},
        {"structure: 4 + 2 bytes, rounded to its widest member", L"Rec", 64, 64},
        {"nested structure: 8 + 1 bytes, rounded to 4", L"Pair", 96, 96},
        {"structure without members", L"Nothing", 0, 0},
        {"enumeration", L"Mode", 32, 32},
        {"subrange: its base type", L"Small", 16, 16},
        {"alias of a string", L"Label", 88, 88},
        {"alias of an array", L"Row", 32, 32},
        {"alias of a structure", L"Alias", 64, 64},
        {"function block: INT local, then DINT input at 4", L"Counter", 64, 64},
        {"array of structures", L"ARRAY[0..2] OF Rec", 64, 192},
        {"unknown type", L"Missing", -1, -1},
        {"a structure that contains itself", L"Loop", -1, -1},
        {"two structures that contain each other", L"LoopA", -1, -1},
        {"array of an unknown type", L"ARRAY[0..2] OF Missing", -1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<CPlcVar> var = Var(L"v", L"", row.type);
        // The second argument chooses between one element and the whole variable. The variable has
        // no location, so the result depends on its type alone.
        EXPECT_EQ(allocator.CalcBitSize(var.get(), false), row.bits) << qe::Utf8FromWide(row.type);
        EXPECT_EQ(allocator.CalcBitSize(var.get(), true), row.allBits) << qe::Utf8FromWide(row.type);
    }
    EXPECT_EQ(allocator.CalcBitSize(nullptr, true), -1);
    CPlcVar undefined(L"u");
    EXPECT_EQ(allocator.CalcBitSize(&undefined, true), -1) << "type class 0";
    // 2^20 elements of 2^12 bits do not fit 31 bits.
    std::unique_ptr<CPlcVar> huge = Var(L"huge", L"", L"ARRAY[0..1048575] OF STRING[511]");
    // One string takes (511 + 1) * 8 = 4096 bits, and 1048576 of them make 2^32. In 32 bits that
    // product would wrap to 0 and look like a valid size, so the overflow has to be answered with
    // -1.
    EXPECT_EQ(allocator.CalcBitSize(huge.get(), true), -1);
}

// Walks through the states of an allocator: Init gives it the project, SetDataBlock the block and
// its unit, RecalcHoles the free places. A query made too early answers -1, false or null instead
// of working on missing data.
TEST_F(DataBlocks, UnitsComeFromTheBlock)
{
    Allocator allocator;
    EXPECT_EQ(allocator.GetTotalFreeSpace(), -1) << "before Init";
    ASSERT_TRUE(allocator.Init(&M()));
    EXPECT_EQ(allocator.GetTotalFreeSpace(), -1) << "before SetDataBlock";
    EXPECT_FALSE(allocator.RecalcHoles());
    // This byte has a known size and lies on a free place of a declared block, so the refusals
    // below come from the missing SetDataBlock and not from the variable.
    std::unique_ptr<CPlcVar> probe = Var(L"probe", L"%MB60000.8", L"BYTE");
    EXPECT_EQ(allocator.FindFreeSpace(probe.get()), -1);
    EXPECT_EQ(allocator.GetOverlappingDatablockVar(probe.get()), nullptr);
    EXPECT_FALSE(allocator.SetDataBlock(nullptr));

    // The free total counts units, not bits or bytes. Block 60000 has 64 bytes less 4 for speed
    // and 2 for level, so 58; block 60003 has four structures of 64 bits each and counts 4.
    const struct {
        int block;
        int unit;
        int freeUnits;
    } rows[] = {
        {60000, 8, 64 - 6}, // speed and level take bytes 0 to 5
        {60001, 8, 0},      // full takes all four bytes
        {60002, 16, 8},
        {60003, 64, 4}, // a block of structures steps by one structure
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        // One allocator goes through all rows, so each switch must also drop the holes of the
        // previous block. Until RecalcHoles runs again, the list is empty.
        ASSERT_TRUE(allocator.SetDataBlock(Block(row.block)));
        EXPECT_EQ(allocator.GetNumBits(), row.unit);
        EXPECT_TRUE(allocator.GetArrHoles().empty()) << "holes belong to the block they were computed for";
        ASSERT_TRUE(allocator.RecalcHoles());
        EXPECT_EQ(allocator.GetTotalFreeSpace(), row.freeUnits);
    }

    // A block whose end lies past the last index a location can hold.
    std::unique_ptr<CPlcVar> late = Var(L"late", L"%MB60010.2147483600", L"ARRAY[0..63] OF BYTE");
    // Makes sure the large index survived parsing. The start is valid; it is the end, 2147483600 +
    // 64 = 2147483664, that exceeds 2147483647.
    ASSERT_EQ(late->GetLocation().GetIndex(), 2147483600);
    ASSERT_TRUE(allocator.SetDataBlock(late.get()));
    EXPECT_FALSE(allocator.RecalcHoles());
    // The block is moved without a new SetDataBlock, so RecalcHoles has to read the location at
    // the time of the call. 2147483583 + 64 is exactly 2147483647, which is still accepted.
    late->GetLocation().SetIndex(2147483647 - 64);
    EXPECT_TRUE(allocator.RecalcHoles()) << "ending right at the last index";
    EXPECT_EQ(Text(allocator.GetArrHoles()), "(2147483583,512)");

    // An element type that is unknown (-1) or has no size (0) gives no unit: refused, and the block that was
    // current before is forgotten, so nothing divides by it.
    for (int refused : {60004, 60005}) {
        SCOPED_TRACE(refused);
        // A usable block with computed holes is set first. Otherwise the checks after the refusal
        // would also pass for an allocator that had merely never had a block.
        ASSERT_TRUE(allocator.SetDataBlock(Block(60000)));
        ASSERT_TRUE(allocator.RecalcHoles());
        // The declaration is found, so the refusal that follows is caused by its unit and not by a
        // null argument.
        ASSERT_NE(Block(refused), nullptr);
        EXPECT_FALSE(allocator.SetDataBlock(Block(refused)));
        EXPECT_EQ(allocator.GetDataBlock(), nullptr);
        EXPECT_EQ(allocator.GetNumBits(), 0);
        EXPECT_TRUE(allocator.GetArrHoles().empty());
        EXPECT_EQ(allocator.GetTotalFreeSpace(), -1);
        EXPECT_FALSE(allocator.RecalcHoles());
        EXPECT_EQ(allocator.FindFreeSpace(probe.get()), -1);
        EXPECT_EQ(allocator.GetOverlappingDatablockVar(probe.get()), nullptr);
    }
}

TEST_F(DataBlocks, DeclaredBlocksAreFoundByClassAndNumber)
{
    Allocator allocator;
    EXPECT_EQ(allocator.GetIOTargetVar(LOCVAR_MEMORY, 60000), nullptr) << "before Init";
    ASSERT_TRUE(allocator.Init(&M()));
    // Guards the next line, which dereferences the result of the same lookup.
    ASSERT_NE(allocator.GetIOTargetVar(LOCVAR_MEMORY, 60002), nullptr);
    EXPECT_EQ(allocator.GetIOTargetVar(LOCVAR_MEMORY, 60002)->GetName(), L"sysWords");
    EXPECT_EQ(allocator.GetIOTargetVar(LOCVAR_INPUT, 60002), nullptr) << "another location class";
    EXPECT_EQ(allocator.GetIOTargetVar(LOCVAR_MEMORY, 60006), nullptr) << "a block without description";
    EXPECT_EQ(allocator.GetIOTargetVar(LOCVAR_MEMORY, 61000), nullptr);
    // The located globals of the main module, in module order; the unlocated one is not among them.
    std::vector<std::wstring> located;
    for (CPlcObject* var : *allocator.GetLocatedVars())
        located.push_back(var->GetName());
    EXPECT_EQ(located, (std::vector<std::wstring>{L"speed", L"level", L"full"}));
    // The allocator takes only variables that have a location; null and a variable without an
    // address are both refused.
    EXPECT_FALSE(allocator.Add(nullptr));
    std::unique_ptr<CPlcVar> automatic = Var(L"auto", L"", L"INT");
    EXPECT_FALSE(allocator.Add(automatic.get()));

    // A project variable placed in a block carries the block's mark once checked; with a description it
    // still is no declaration of the block.
    CPlcVar* speed = Global(L"speed");
    // With a description and the data-block mark, speed has the same two traits as a declaration
    // in the target module. The lookup for 60000 must still return sysBytes, since speed lives in
    // the main module.
    speed->SetDescription(L"Motor speed");
    RecordingUser user;
    bool kept = false;
    s_ide->Ui([&] { kept = M().CheckDataBlockAllocation(speed, user); });
    EXPECT_TRUE(kept);
    EXPECT_TRUE(user.boxes.empty());
    // The mark is set although the place was free of other variables and nothing was asked. speed
    // does not count as overlapping itself.
    EXPECT_TRUE(speed->IsDataBlock());
    // A new allocator is initialised after the change, so its lookup is made with speed already
    // marked.
    Allocator after;
    ASSERT_TRUE(after.Init(&M()));
    ASSERT_NE(after.GetIOTargetVar(LOCVAR_MEMORY, 60000), nullptr);
    EXPECT_EQ(after.GetIOTargetVar(LOCVAR_MEMORY, 60000)->GetName(), L"sysBytes");
    // Undoes both changes, because the project is shared with the other tests of the suite.
    speed->SetDescription(L"");
    speed->SetDataBlock(false);

    Allocator closed;
    TestPrjManager none;
    EXPECT_FALSE(closed.Init(&none)) << "no open project";
    EXPECT_FALSE(closed.Init(nullptr));
}

// A byte block of 16 bytes at %MB60010 (not declared by the target: the allocator takes any block variable)
// and a word block of 8 words at %MW60011, with the variables of each row added to the project's.
TEST_F(DataBlocks, HolesLieBetweenTheTakenRanges)
{
    std::unique_ptr<CPlcVar> bytes = Var(L"bytes", L"%MB60010.0", L"ARRAY[0..15] OF BYTE");
    std::unique_ptr<CPlcVar> words = Var(L"words", L"%MW60011.0", L"ARRAY[0..7] OF WORD");
    struct Taken {
        const wchar_t *location, *type;
    };
    // Offsets count units of the block and sizes are in bits. DINT at 4 takes bytes 4 to 7,
    // leaving 0 to 3 (32 bits) and 8 to 15 (64 bits). With a DINT at 2 and a BYTE at 3, the
    // covered end must stay at 6 and not fall back to 4, hence "(6,80)". In the word block the
    // index counts words even for an address written with B: a BYTE at 1 takes the whole of word
    // 1, and the 24 bits of STRING[2] at 4 take words 4 and 5.
    const struct {
        const char* why;
        CPlcVar* block;
        std::vector<Taken> taken;
        const char* holes;
    } rows[] = {
        {"an empty block is one hole", bytes.get(), {}, "(0,128)"},
        {"one variable in the middle", bytes.get(), {{L"%MB60010.4", L"DINT"}}, "(0,32)(8,64)"},
        {"overlapping variables leave no hole between them",
         bytes.get(),
         {{L"%MB60010.2", L"DINT"}, {L"%MB60010.4", L"DINT"}},
         "(0,16)(8,64)"},
        {"a variable inside a covered range changes nothing",
         bytes.get(),
         {{L"%MB60010.2", L"DINT"}, {L"%MB60010.3", L"BYTE"}},
         "(0,16)(6,80)"},
        {"taken in any order, walked by index",
         bytes.get(),
         {{L"%MB60010.12", L"DINT"}, {L"%MB60010.0", L"INT"}},
         "(2,80)"},
        {"the block fully taken", bytes.get(), {{L"%MB60010.0", L"ARRAY[0..3] OF DINT"}}, ""},
        {"variables of unknown size take nothing", bytes.get(), {{L"%MB60010.4", L"Missing"}}, "(0,128)"},
        {"other blocks and classes do not count",
         bytes.get(),
         {{L"%MB60011.4", L"DINT"}, {L"%IB60010.4", L"DINT"}},
         "(0,128)"},
        {"a byte rounds up to a whole word", words.get(), {{L"%MB60011.1", L"BYTE"}}, "(0,16)(2,96)"},
        {"three bytes round up to two words", words.get(), {{L"%MB60011.4", L"STRING[2]"}}, "(0,64)(6,32)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Added variables accumulate in an allocator, so each row starts with a new one. The
        // project's own located globals are in it too, but they lie in blocks 60000 and 60001 and
        // do not count here.
        Allocator allocator;
        ASSERT_TRUE(allocator.Init(&M()));
        // The allocator works with the pointers it is given, so this vector keeps the variables
        // alive while the holes are computed. Its growth moves the owners, not the variables.
        std::vector<std::unique_ptr<CPlcVar>> vars;
        for (const Taken& taken : row.taken) {
            vars.push_back(Var(L"t" + std::to_wstring(vars.size()), taken.location, taken.type));
            ASSERT_TRUE(allocator.Add(vars.back().get()));
        }
        ASSERT_TRUE(allocator.SetDataBlock(row.block));
        ASSERT_TRUE(allocator.RecalcHoles());
        EXPECT_EQ(Text(allocator.GetArrHoles()), row.holes);
    }
}

TEST_F(DataBlocks, FreeSpaceIsTheFirstAlignedPlaceThatHoldsTheVariable)
{
    std::unique_ptr<CPlcVar> bytes = Var(L"bytes", L"%MB60010.0", L"ARRAY[0..15] OF BYTE");
    std::unique_ptr<CPlcVar> words = Var(L"words", L"%MW60011.0", L"ARRAY[0..7] OF WORD");
    // A place must be aligned and must also hold the variable after aligning. With bytes 0 and 6
    // to 7 taken, the first hole is 1 to 5: a DINT would start at 4 and need byte 7, so it goes to
    // 8. Rec is 8 bytes long but is placed at 4, so its alignment is 4 bytes and not its full
    // size. In the word block, the 4-byte boundary after word 0 is index 2, because two words make
    // 4 bytes.
    const struct {
        const char* why;
        CPlcVar* block;
        std::vector<const wchar_t*> taken; // "location type"
        const wchar_t* type;
        int index;
    } rows[] = {
        {"an empty block: its start", bytes.get(), {}, L"DINT", 0},
        {"4 bytes after an odd start: the first aligned index", bytes.get(), {L"%MB60010.0 BYTE"}, L"DINT", 4},
        {"4 bytes where the aligned rest is too small: the next hole",
         bytes.get(),
         {L"%MB60010.0 BYTE", L"%MB60010.6 INT"},
         L"DINT",
         8},
        {"one byte takes the odd start", bytes.get(), {L"%MB60010.0 BYTE"}, L"BYTE", 1},
        {"2 bytes after an odd start", bytes.get(), {L"%MB60010.0 BYTE"}, L"INT", 2},
        {"no hole large enough", bytes.get(), {L"%MB60010.0 ARRAY[0..13] OF BYTE"}, L"DINT", -1},
        {"a full block", bytes.get(), {L"%MB60010.0 ARRAY[0..15] OF BYTE"}, L"BYTE", -1},
        {"a structure aligns as its size asks", bytes.get(), {L"%MB60010.0 BYTE"}, L"Rec", 4},
        {"4 bytes in a word block after one word", words.get(), {L"%MW60011.0 WORD"}, L"DINT", 2},
        {"an unknown type has no place", bytes.get(), {}, L"Missing", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        Allocator allocator;
        ASSERT_TRUE(allocator.Init(&M()));
        std::vector<std::unique_ptr<CPlcVar>> vars;
        for (const std::wstring taken : row.taken) {
            // Only the first blank separates location and type; a type such as ARRAY[0..13] OF
            // BYTE contains blanks of its own, which stay in the second part.
            const std::size_t blank = taken.find(L' ');
            vars.push_back(Var(L"t" + std::to_wstring(vars.size()), taken.substr(0, blank), taken.substr(blank + 1)));
            ASSERT_TRUE(allocator.Add(vars.back().get()));
        }
        ASSERT_TRUE(allocator.SetDataBlock(row.block));
        // SetDataBlock does not compute holes itself. Even an empty block has no place to offer
        // until RecalcHoles has run.
        EXPECT_EQ(allocator.FindFreeSpace(Var(L"new", L"", row.type).get()), -1) << "holes not computed yet";
        ASSERT_TRUE(allocator.RecalcHoles());
        EXPECT_EQ(allocator.FindFreeSpace(Var(L"new", L"", row.type).get()), row.index);
    }
}

TEST_F(DataBlocks, OverlapsAreBetweenDifferentNamesOfOneBlock)
{
    std::unique_ptr<CPlcVar> words = Var(L"words", L"%MW60011.0", L"ARRAY[0..7] OF WORD");
    Allocator allocator;
    ASSERT_TRUE(allocator.Init(&M()));
    std::unique_ptr<CPlcVar> low = Var(L"low", L"%MW60011.0", L"DINT");  // words 0 and 1
    std::unique_ptr<CPlcVar> odd = Var(L"odd", L"%MB60011.4", L"BYTE");  // part of word 4
    std::unique_ptr<CPlcVar> other = Var(L"far", L"%MW60012.2", L"INT"); // another block
    for (CPlcVar* var : {low.get(), odd.get(), other.get()})
        ASSERT_TRUE(allocator.Add(var));
    // No RecalcHoles follows, because the overlap search compares the added variables directly and
    // needs only the current block.
    ASSERT_TRUE(allocator.SetDataBlock(words.get()));

    // Ranges are compared in whole words. low takes words 0 and 1, so an INT at 1 meets it while
    // one at 2 merely touches its end. Names are compared without regard to case, so LOW at word 1
    // is taken for low itself and not reported. A probe without a known size or location has no
    // range and overlaps nothing.
    const struct {
        const char* why;
        const wchar_t *name, *location, *type;
        CPlcVar* expected;
    } rows[] = {
        {"the second word of low", L"probe", L"%MW60011.1", L"INT", low.get()},
        {"right after low", L"probe", L"%MW60011.2", L"INT", nullptr},
        {"a byte in the first word of low", L"probe", L"%MB60011.0", L"BYTE", low.get()},
        {"two bytes in one word overlap", L"probe", L"%MB60011.4", L"BYTE", odd.get()},
        {"the same name never overlaps (any case)", L"LOW", L"%MW60011.1", L"INT", nullptr},
        {"the same place in another block", L"probe", L"%MW60012.0", L"INT", nullptr},
        {"an unknown type", L"probe", L"%MW60011.1", L"Missing", nullptr},
        {"no location", L"probe", L"", L"INT", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<CPlcVar> probe = Var(row.name, row.location, row.type);
        EXPECT_EQ(allocator.GetOverlappingDatablockVar(probe.get()), row.expected);
    }
    // The name rule covers this case too: low is among the added variables, but it carries its own
    // name.
    EXPECT_EQ(allocator.GetOverlappingDatablockVar(low.get()), nullptr) << "a variable does not overlap itself";
    EXPECT_EQ(allocator.GetOverlappingDatablockVar(nullptr), nullptr);
}

TEST_F(DataBlocks, TheFacadeFindsTheOverlappingProjectVariable)
{
    // speed takes bytes 0 to 3 and level 4 to 5. An INT at 2 ends at byte 3, still inside speed.
    // The WORD at index 5 covers bytes 5 and 6 and so meets level; its index counts bytes because
    // the block does, whatever size letter the address has.
    const struct {
        const char* why;
        const wchar_t *location, *type;
        const wchar_t* expected;
    } rows[] = {
        {"inside speed", L"%MB60000.2", L"INT", L"speed"},
        {"on level", L"%MW60000.5", L"WORD", L"level"},
        {"free bytes", L"%MB60000.6", L"INT", nullptr},
        {"a block the target does not declare", L"%MB61000.0", L"INT", nullptr},
        {"a block without unit", L"%MB60004.0", L"INT", nullptr},
        {"no address", L"", L"INT", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<CPlcVar> var = Var(L"probe", row.location, row.type);
        CPlcVar* found = nullptr;
        s_ide->Ui([&] { found = M().VarIsOverlapped(var.get()); });
        // A null result and a null expectation both become an empty name, so a mismatch prints
        // names instead of pointers.
        EXPECT_EQ(found ? found->GetName() : std::wstring(), row.expected ? row.expected : L"");
    }
    // Starts as a non-null value that is never dereferenced, so the null seen below must have come
    // from the call.
    CPlcVar* none = reinterpret_cast<CPlcVar*>(1);
    s_ide->Ui([&] { none = M().VarIsOverlapped(nullptr); });
    EXPECT_EQ(none, nullptr);
}

TEST_F(DataBlocks, AnOverlapAsksTheUser)
{
    constexpr unsigned kOkCancel = prj::MB_OKCANCEL | prj::MB_ICONWARNING;
    constexpr unsigned kYesNoCancel = prj::MB_YESNOCANCEL | prj::MB_ICONWARNING;
    // The two questions differ by whether the block has room. Block 60001 is full, so only keeping
    // or cancelling is offered. In block 60000 the first free aligned place for an INT is byte 6,
    // after speed and level; the proposed address gets the letter W because the variable has 16
    // bits.
    const std::wstring noRoom = L"The variable full overlaps %MB60001.0. Keep it there?";
    const std::wstring proposal = L"The variable speed overlaps %MB60000.0. Move it to %MW60000.6?";
    // Only Yes changes the address. No and OK keep the overlapping one and still succeed, while
    // Cancel fails and leaves the address as it was. The rows without a question are given Cancel
    // as their answer, so an unwanted question would make their result false.
    const struct {
        const char* why;
        const wchar_t *location, *type;
        int answer;
        bool result;
        const wchar_t* question; // "" none
        unsigned flags;
        const wchar_t* locationAfter;
    } rows[] = {
        {"a free place: no question", L"%MB60000.6", L"INT", prj::IDCANCEL, true, L"", 0, L"%MB60000.6"},
        {"no data block: no question", L"", L"INT", prj::IDCANCEL, true, L"", 0, L""},
        {"an undeclared block: no question", L"%MB61000.0", L"INT", prj::IDCANCEL, true, L"", 0, L"%MB61000.0"},
        {"proposal taken", L"%MB60000.2", L"INT", prj::IDYES, true, proposal.c_str(), kYesNoCancel, L"%MW60000.6"},
        {"proposal refused, address kept", L"%MB60000.2", L"INT", prj::IDNO, true, proposal.c_str(), kYesNoCancel,
         L"%MB60000.2"},
        {"proposal cancelled", L"%MB60000.2", L"INT", prj::IDCANCEL, false, proposal.c_str(), kYesNoCancel,
         L"%MB60000.2"},
        {"full block, kept", L"%MB60001.2", L"INT", prj::IDOK, true, noRoom.c_str(), kOkCancel, L"%MB60001.2"},
        {"full block, cancelled", L"%MB60001.2", L"INT", prj::IDCANCEL, false, noRoom.c_str(), kOkCancel,
         L"%MB60001.2"},
    };
    // The declared addresses of the project variables read back with their size letters.
    ASSERT_EQ(Global(L"speed")->GetLocation().ToString(), L"%MB60000.0");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<CPlcVar> var = Var(L"probe", row.location, row.type);
        RecordingUser user;
        user.answer = row.answer;
        // Starts as the opposite of what is expected, so the check cannot pass unless the call
        // really delivered a result.
        bool result = !row.result;
        s_ide->Ui([&] { result = M().CheckDataBlockAllocation(var.get(), user); });
        EXPECT_EQ(result, row.result);
        if (*row.question == 0) {
            EXPECT_TRUE(user.boxes.empty());
        } else {
            // Stops the test before the first box is read if there was none, and also rejects a
            // second question.
            ASSERT_EQ(user.boxes.size(), 1u);
            EXPECT_EQ(user.boxes[0].text, row.question);
            EXPECT_EQ(user.boxes[0].flags, row.flags);
        }
        EXPECT_EQ(var->GetLocation().ToString(), row.locationAfter);
        // The mark depends on whether the address lies in a declared block, not on the answer: it
        // is set in the cancelled rows as well, and stays off without an address or in block
        // 61000.
        EXPECT_EQ(var->IsDataBlock(), *row.location != 0 && row.location != std::wstring(L"%MB61000.0"))
            << "the flag follows the block's";
    }
    // A null variable has nothing to place and counts as success. Starting from false shows that
    // the call returned it.
    bool result = false;
    s_ide->Ui([&] { result = M().CheckDataBlockAllocation(nullptr); });
    EXPECT_TRUE(result);

    // Without a user of its own the facade asks through its main window's message box.
    std::unique_ptr<CPlcVar> var = Var(L"probe", L"%MB60000.2", L"INT");
    s_ide->boxAnswers = {prj::IDYES};
    // The shared project window may have collected boxes from earlier steps; clearing them lets
    // the comparison below demand exactly one question.
    s_ide->boxes.clear();
    s_ide->Ui([&] { result = M().CheckDataBlockAllocation(var.get()); });
    EXPECT_TRUE(result);
    // This route must ask with the same text as the one with a user object, and its Yes must move
    // the variable to the same place.
    EXPECT_EQ(s_ide->boxes, std::vector<std::wstring>{proposal});
    EXPECT_EQ(var->GetLocation().ToString(), L"%MW60000.6");
}
} // namespace
