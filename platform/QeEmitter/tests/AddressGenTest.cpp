#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "QeBase/FileManager.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/MessageRows.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "QeTest/TempFolder.h"

namespace {

constexpr unsigned long CodeBase = 0x1000;
constexpr unsigned long DataBase = 0x20000000;
constexpr unsigned long RetainBase = 0x20020000;
constexpr unsigned long BitBase = 0x20010000;

CImgFile SmallImage(unsigned long dataSize = 0x100, unsigned long bitArea = 0)
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.addrCode = CodeBase;
    info.t.dimCode = 0x200;
    info.t.addrAutoVar = DataBase;
    info.t.dimData = dataSize;
    info.t.addrRitVar = RetainBase;
    info.t.dimRitData = 0x40;
    info.t.addrBitVar = BitBase;
    info.t.dimDataBit = bitArea;
    image.SetTargetInfo(info);
    image.SetBitAreaSize(bitArea);
    _DATABLOCKREC_EXT in{1, DBKIND_INPUT, 0, 0x40000000, 16, 1, DBACCESS_READ, 0};
    _DATABLOCKREC_EXT out{1, DBKIND_OUTPUT, 0, 0x40000100, 8, 2, DBACCESS_WRITE, 0};
    image.AddDataBlockRec(in);
    image.AddDataBlockRec(out);
    return image;
}

struct Fixture {
    CAddressGen gen;
    CPlcErrors errors;
    explicit Fixture(const CImgFile& image = SmallImage())
    {
        gen.SetTargetAddrs(image);
        for (const _DATABLOCKREC_EXT& b : image.GetDataBlocks())
            gen.AddDataBlockRec(b, true);
        gen.SetErrorsTable(&errors);
        gen.SetFunctionBlockRegister(9);
        gen.SetStackRegister(13);
        gen.SetFrameRegister(10);
    }
};

CPlcVar* Var(const wchar_t* name, const wchar_t* type, int elems = 0)
{
    auto* v = new CPlcVar(name, type);
    if (elems > 0)
        v->SetDims(CVarDims(elems));
    return v;
}

int Offset(const CPlcVar* v)
{
    return v->GetAddr().GetOffset();
}

} // namespace

TEST(DataSpaceAllocators, TightAllocatorAlignsAndRefusesWhatDoesNotFit)
{
    CTightIncrementalAllocator tight(0x100, 10);
    AlignmentRule even = [](unsigned long size, unsigned long& a) {
        if (size > 1)
            a += a & 1;
    };
    unsigned long at = 0, skippedAt = 0, skipped = 0;
    ASSERT_TRUE(tight.Allocate(1, even, at));
    EXPECT_EQ(at, 0x100u);
    ASSERT_TRUE(tight.Allocate(2, even, at, &skippedAt, &skipped));
    EXPECT_EQ(at, 0x102u);
    EXPECT_EQ(skippedAt, 0x101u);
    EXPECT_EQ(skipped, 1u);
    EXPECT_FALSE(tight.Allocate(7, even, at)); // 6 bytes left
    EXPECT_EQ(tight.GetFree(), 6u);
    ASSERT_TRUE(tight.Allocate(6, even, at));
    EXPECT_EQ(tight.GetFree(), 0u);

    CFirstFitDataSpaceManager holes;
    holes.AddHole(0x10, 1);
    holes.AddHole(0x20, 4);
    holes.AddHole(0x24, 4); // merges with the one before
    ASSERT_EQ(holes.GetHoles().size(), 2u);
    EXPECT_EQ(holes.GetHoles()[1].size, 8u);
    ASSERT_TRUE(holes.Allocate(2, even, at));
    EXPECT_EQ(at, 0x20u); // the 1-byte hole is too small
    ASSERT_TRUE(holes.Allocate(1, even, at));
    EXPECT_EQ(at, 0x10u);
    EXPECT_EQ(holes.GetFree(), 6u);
    EXPECT_FALSE(holes.Allocate(7, even, at));
}

TEST(AddressGen, StructMembersFollowTheAlignmentRule)
{
    Fixture f;
    CPlcStruct inner(L"INNER");
    inner.AddMember(Var(L"flag", L"BOOL"));
    inner.AddMember(Var(L"count", L"INT"));
    inner.AddMember(Var(L"tail", L"BYTE"));
    CPlcStruct outer(L"OUTER");
    outer.AddMember(Var(L"b", L"BOOL"));
    outer.AddMember(Var(L"i", L"INT"));
    outer.AddMember(Var(L"d", L"DINT"));
    outer.AddMember(Var(L"c", L"BYTE"));
    outer.AddMember(Var(L"r", L"REAL", 3));
    outer.AddMember(Var(L"s", L"STRING"));
    outer.GetMember(5)->GetDims().SetStringLen(5);
    CPlcVar* nested = Var(L"n", L"INNER", 2);
    nested->SetBaseObject(&inner);
    outer.AddMember(nested);
    outer.AddMember(Var(L"w", L"WORD"));

    ASSERT_TRUE(f.gen.StructAllocation(&outer));
    // BOOL 0, INT at 2, DINT at 4, BYTE 8, REAL[3] at 12..23, STRING[5] (6 bytes) at 24, INNER[2] at 30
    // (widest member 2 bytes; its size 5 rounded to 6), WORD at 42.
    EXPECT_EQ(Offset(outer.GetMember(0)), 0);
    EXPECT_EQ(Offset(outer.GetMember(1)), 2);
    EXPECT_EQ(Offset(outer.GetMember(2)), 4);
    EXPECT_EQ(Offset(outer.GetMember(3)), 8);
    EXPECT_EQ(Offset(outer.GetMember(4)), 12);
    EXPECT_EQ(Offset(outer.GetMember(5)), 24);
    EXPECT_EQ(inner.GetSize(), 6);
    EXPECT_EQ(inner.GetMemberOffset(1), 2);
    EXPECT_EQ(Offset(outer.GetMember(6)), 30);
    EXPECT_EQ(Offset(outer.GetMember(7)), 42);
    EXPECT_EQ(outer.GetSize(), 44); // a multiple of its widest member (4)
}

TEST(AddressGen, FunctionBlockInstanceAndFrame)
{
    Fixture f;
    CPlcModule module(L"m");
    auto* counter = new CPlcFunctionBlock(L"COUNTER");
    counter->AddVariable(Var(L"enable", L"BOOL"), PLCVARLIST_INPUT);
    counter->AddVariable(Var(L"value", L"DINT"), PLCVARLIST_OUTPUT);
    auto* ref = Var(L"target", L"INT");
    counter->AddVariable(ref, PLCVARLIST_INOUT);
    ref->SetClass(VARCLASS_INOUT);
    counter->AddVariable(Var(L"last", L"BOOL"), PLCVARLIST_LOCAL);
    counter->AddVariable(Var(L"t1", L"INT"), PLCVARLIST_TEMP);
    counter->AddVariable(Var(L"t2", L"LREAL"), PLCVARLIST_TEMP);
    ASSERT_TRUE(module.AddObject(counter));
    auto* outerFb = new CPlcFunctionBlock(L"OUTERFB");
    outerFb->AddVariable(Var(L"x", L"BYTE"), PLCVARLIST_LOCAL);
    outerFb->AddVariable(Var(L"inst", L"COUNTER"), PLCVARLIST_LOCAL); // resolved through the module
    ASSERT_TRUE(module.AddObject(outerFb));
    f.gen.SetModule(&module);

    ASSERT_TRUE(f.gen.FunctionBlockAllocation(outerFb));
    // COUNTER: last 0, enable 1, value 4, target (an address) 8; instance 12; temporaries 0 and 4 on the
    // stack, frame 12.
    EXPECT_TRUE(counter->IsAllocated());
    EXPECT_EQ(Offset(static_cast<CPlcVar*>(counter->GetLocalVars().GetAt(0))), 0);
    EXPECT_EQ(Offset(static_cast<CPlcVar*>(counter->GetInputVars().GetAt(0))), 1);
    EXPECT_EQ(Offset(static_cast<CPlcVar*>(counter->GetOutputVars().GetAt(0))), 4);
    EXPECT_EQ(Offset(ref), 8);
    EXPECT_EQ(counter->GetInstanceSize(), 12);
    auto* t2 = static_cast<CPlcVar*>(counter->GetTempVars().GetAt(1));
    EXPECT_EQ(Offset(t2), 4);
    EXPECT_EQ(t2->GetAddr().GetRegister(), 13);
    EXPECT_EQ(counter->GetStackFrameSize(), 12);
    EXPECT_EQ(static_cast<CPlcVar*>(counter->GetInputVars().GetAt(0))->GetAddr().GetRegister(), 9);
    // OUTERFB: x 0, the nested instance at 4 (instances are word aligned), size 16.
    EXPECT_EQ(Offset(static_cast<CPlcVar*>(outerFb->GetLocalVars().GetAt(1))), 4);
    EXPECT_EQ(outerFb->GetInstanceSize(), 16);
}

TEST(AddressGen, ATypeThatContainsItselfIsRefused)
{
    Fixture f;
    CPlcStruct loop(L"LOOP");
    CPlcVar* self = Var(L"me", L"LOOP");
    self->SetBaseObject(&loop);
    loop.AddMember(self);
    EXPECT_FALSE(f.gen.StructAllocation(&loop));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_CYCLIC_TYPE);
}

// A chain of structures S0 > S1 > ... > S<n-1> > INT, and the same chain closed into a ring: the ring contains
// itself at any length, the chain is only too deep beyond the bound.
TEST(AddressGen, DeepNestingIsNotReportedAsATypeThatContainsItself)
{
    struct Case {
        int levels;
        bool ring;
        int error;
    } cases[] = {
        {CAddressGen::MaxTypeNesting, false, 0},
        {CAddressGen::MaxTypeNesting + 1, false, ADDRGEN_ERR_NESTING_TOO_DEEP},
        {3, true, ADDRGEN_ERR_CYCLIC_TYPE},
        {CAddressGen::MaxTypeNesting + 5, true, ADDRGEN_ERR_CYCLIC_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << (c.ring ? " in a ring" : " in a chain"));
        Fixture f;
        std::vector<std::unique_ptr<CPlcStruct>> types;
        for (int i = 0; i < c.levels; ++i)
            types.push_back(std::make_unique<CPlcStruct>(L"S" + std::to_wstring(i)));
        for (int i = 0; i < c.levels; ++i) {
            const bool last = i + 1 == c.levels;
            CPlcStruct* inner = last ? (c.ring ? types[0].get() : nullptr) : types[std::size_t(i) + 1].get();
            CPlcVar* member = Var(L"m", (inner ? inner->GetName() : std::wstring(L"INT")).c_str());
            member->SetBaseObject(inner);
            types[std::size_t(i)]->AddMember(member);
        }
        EXPECT_EQ(f.gen.StructAllocation(types[0].get()), c.error == 0);
        EXPECT_EQ(f.gen.GetErrorCode(), c.error);
    }
}

TEST(AddressGen, ModuleVariablesGetDataAreaRetainAreaAndDataBlocks)
{
    Fixture f;
    CPlcModule module(L"m");
    auto* s = new CPlcStruct(L"PAIR");
    s->AddMember(Var(L"a", L"INT"));
    s->AddMember(Var(L"b", L"DINT"));
    ASSERT_TRUE(module.AddObject(s));
    CPlcVar* g1 = Var(L"g1", L"BYTE");
    CPlcVar* g2 = Var(L"g2", L"DINT");
    CPlcVar* g3 = Var(L"g3", L"BOOL"); // fills the hole behind g1
    CPlcVar* kept = Var(L"kept", L"INT");
    kept->SetRetain(true);
    CPlcVar* in = Var(L"in3", L"BYTE");
    in->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BYTE, 0, 3));
    CPlcVar* outW = Var(L"out1", L"WORD");
    outW->SetLocation(CLocVar(LOCVAR_OUTPUT, LOCSIZE_WORD, 0, 1));
    CPlcVar* bit = Var(L"in_bit", L"BOOL");
    bit->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BIT, 0, 13));
    for (CPlcVar* v : {g1, g2, g3, kept, in, outW, bit})
        ASSERT_TRUE(module.GetGlobalVars().AddVar(v));
    auto* prog = new CPlcProgram(L"MAIN");
    CPlcVar* pair = Var(L"pair", L"PAIR", 2);
    prog->AddVariable(pair, PLCVARLIST_LOCAL);
    ASSERT_TRUE(module.AddObject(prog));

    ASSERT_TRUE(f.gen.AllocateModule(&module)) << f.errors.GetCount();
    EXPECT_EQ(g1->GetAddr().GetAbsoluteAddress(), DataBase + 0);
    EXPECT_EQ(g2->GetAddr().GetAbsoluteAddress(), DataBase + 4);
    EXPECT_EQ(g3->GetAddr().GetAbsoluteAddress(), DataBase + 1);
    EXPECT_EQ(kept->GetAddr().GetAbsoluteAddress(), RetainBase);
    EXPECT_EQ(kept->GetAddr().GetRelocation().type, L'R');
    EXPECT_EQ(in->GetAddr().GetAbsoluteAddress(), 0x40000003u);
    EXPECT_EQ(outW->GetAddr().GetAbsoluteAddress(), 0x40000102u);
    EXPECT_EQ(bit->GetAddr().GetAbsoluteAddress(), 0x40000001u);
    EXPECT_TRUE(bit->GetAddr().IsBitAddress());
    EXPECT_EQ(bit->GetAddr().GetBitIndex(), 5);
    EXPECT_EQ(s->GetSize(), 8);
    EXPECT_EQ(pair->GetAddr().GetAbsoluteAddress(), DataBase + 8);
    EXPECT_EQ(f.gen.GetUsedDataSize(), 24u - 2u); // bytes 2..3 are still a hole
    EXPECT_EQ(f.gen.GetFreeDataSpace(), 0x100u - 22u);

    unsigned long address = 0, size = 0, mask = 0;
    long frame = 0;
    int bitNumber = 0;
    bool whole = false, onStack = true;
    ASSERT_TRUE(f.gen.GetDataAddress(bit, 3, address, frame, size, bitNumber, whole, onStack, mask));
    EXPECT_EQ(address, 0x40000002u); // bit 5 + 3 = bit 0 of the next byte
    EXPECT_EQ(bitNumber, 0);
    EXPECT_FALSE(whole);
    EXPECT_EQ(mask, 1u);
    ASSERT_TRUE(f.gen.GetDataAddress(g2, 0, address, frame, size, bitNumber, whole, onStack, mask));
    EXPECT_EQ(address, DataBase + 4);
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(onStack);

    EXPECT_TRUE(f.gen.AccessVar(in, 1));
    EXPECT_FALSE(f.gen.AccessVar(in, 2)); // the input block is read-only
    EXPECT_TRUE(f.gen.AccessVar(outW, 2));
    EXPECT_FALSE(f.gen.AccessVar(outW, 1));
}

TEST(AddressGen, ExhaustedAreasAndBadLocationsGiveTheirErrors)
{
    struct Case {
        const wchar_t* name;
        int expected;
        std::function<CPlcVar*()> make;
    };
    const Case cases[] = {
        {L"data area", ADDRGEN_ERR_DATA_AREA_FULL, [] { return Var(L"big", L"DINT", 100); }},
        {L"retained area", ADDRGEN_ERR_RETAIN_AREA_FULL,
         [] {
             CPlcVar* v = Var(L"big", L"DINT", 17);
             v->SetRetain(true);
             return v;
         }},
        {L"missing block", ADDRGEN_ERR_NO_DATA_BLOCK,
         [] {
             CPlcVar* v = Var(L"x", L"BYTE");
             v->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_BYTE, 7, 0));
             return v;
         }},
        {L"beyond block", ADDRGEN_ERR_BEYOND_DATA_BLOCK,
         [] {
             CPlcVar* v = Var(L"x", L"WORD", 2);
             v->SetLocation(CLocVar(LOCVAR_OUTPUT, LOCSIZE_WORD, 0, 7));
             return v;
         }},
        {L"bit beyond block", ADDRGEN_ERR_BIT_INDEX,
         [] {
             CPlcVar* v = Var(L"x", L"BOOL");
             v->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BIT, 0, 128));
             return v;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(SmallImage(0x100));
        CPlcModule module(L"m");
        CPlcVar* v = c.make();
        ASSERT_TRUE(module.GetGlobalVars().AddVar(v));
        EXPECT_FALSE(f.gen.AllocateModule(&module));
        ASSERT_EQ(f.errors.NumErrors(), 1);
        f.errors.GoTop();
        PLCERRREC* rec = f.errors.GetNext();
        EXPECT_EQ(rec->number, c.expected);
        EXPECT_EQ(rec->letter, L'A');
        EXPECT_NE(rec->message.find(v->GetName()), std::wstring::npos) << rec->message;
        EXPECT_NE(f.errors.FindMessageText(c.expected, L'A'), nullptr);
    }
}

TEST(AddressGen, BitAreaHandsOutBitsUntilItIsFull)
{
    Fixture f(SmallImage(0x100, 2)); // 16 bits
    CPlcVar* a = Var(L"a", L"BOOL", 10);
    CPlcVar* b = Var(L"b", L"BOOL", 6);
    CPlcVar* c = Var(L"c", L"BOOL");
    ASSERT_TRUE(f.gen.AllocateTargetVar(a));
    ASSERT_TRUE(f.gen.AllocateTargetVar(b));
    EXPECT_EQ(b->GetAddr().GetAbsoluteAddress(), BitBase + 1);
    EXPECT_EQ(b->GetAddr().GetBitIndex(), 2);
    EXPECT_EQ(f.gen.GetFreeBitDataSpace(), 0u);
    EXPECT_FALSE(f.gen.AllocateTargetVar(c));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_BIT_AREA_FULL);
    delete a;
    delete b;
    delete c;
}

namespace {
// A processor that packs bytes without alignment, to see the alignment check at work.
class PackedAddressGen : public CAddressGen {
public:
    void ManageAlignment(unsigned long, unsigned long&) override {}
};
} // namespace

TEST(AddressGen, MisalignedVariablesAreRefusedUnlessTheImageSkipsTheCheck)
{
    for (bool skip : {false, true}) {
        for (auto [type, error] :
             {std::pair{L"INT", ADDRGEN_ERR_MISALIGNED_2}, std::pair{L"DINT", ADDRGEN_ERR_MISALIGNED_4},
              std::pair{L"LREAL", ADDRGEN_ERR_MISALIGNED_4}}) {
            SCOPED_TRACE(type);
            CImgFile image = SmallImage();
            if (skip)
                image.SetOptionFlags(CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK);
            PackedAddressGen gen;
            gen.SetTargetAddrs(image);
            std::unique_ptr<CPlcVar> b(Var(L"b", L"BYTE")), wide(Var(L"wide", type));
            ASSERT_TRUE(gen.AllocateTargetVar(b.get()));
            EXPECT_EQ(gen.AllocateTargetVar(wide.get()), skip);
            EXPECT_EQ(gen.GetErrorCode(), skip ? 0 : int(error));
        }
    }
}

TEST(AddressGen, FunctionsGetAFrameAndTheFrameWord)
{
    Fixture f;
    CPlcFunction fn(L"SCALE");
    fn.AddVariable(Var(L"x", L"INT"), PLCVARLIST_INPUT);
    fn.AddVariable(Var(L"k", L"REAL"), PLCVARLIST_INPUT);
    fn.SetReturnType(L"REAL");
    fn.AddVariable(Var(L"tmp", L"BYTE"), PLCVARLIST_LOCAL);
    fn.AddVariable(Var(L"acc", L"LREAL"), PLCVARLIST_LOCAL);
    ASSERT_TRUE(f.gen.FunctionAllocation(&fn, false));
    EXPECT_EQ(Offset(static_cast<CPlcVar*>(fn.GetInputVars().GetAt(1))), 4);
    ASSERT_NE(fn.GetResultVar(), nullptr);
    EXPECT_EQ(Offset(fn.GetResultVar()), 8);
    EXPECT_EQ(fn.GetParamAreaSize(), 12);
    EXPECT_EQ(fn.GetLocalAreaSize(), 24 - 12); // tmp 12, acc 16..23
    EXPECT_EQ(fn.GetResultVar()->GetAddr().GetRegister(), 10);
}

TEST(AddressGen, FirmwareFunctionsAndTheirAccessTable)
{
    CImgFile image = SmallImage();
    _TARGETADDRS_EX info = image.GetTargetInfo();
    info.t.targId |= CImgFile::TF_EXTENDED_FLAGS_VALID;
    info.e.extOptions |= CImgFile::XF_FUNCTION_ACCESS_TABLE;
    info.e.addrFunctionTable = 0x8000;
    image.SetTargetInfo(info);
    Fixture f(image);
    _PLCIEC_FCNREC a{"MEMCPY", 0x1340};
    _PLCIEC_FCNREC b{"Sqrt_Lreal", 0x2000};
    f.gen.AddFunctionRec(a);
    f.gen.AddFunctionRec(b);
    EXPECT_EQ(f.gen.GetTargetFunction(L"memcpy"), 0x1340);
    EXPECT_EQ(f.gen.GetTargetFunction(L"SQRT_LREAL"), 0x2000);
    EXPECT_EQ(f.gen.GetTargetFunction(L"MEMMOVE"), -1);
    EXPECT_TRUE(f.gen.HasFunctAccessTable());
    EXPECT_EQ(f.gen.GetAbsFunctionTableAddress(L"SQRT_LREAL"), 0x8004);
    EXPECT_EQ(f.gen.GetAbsFunctionTableAddress(L"MEMMOVE"), -1);
    f.gen.ReportMissingFunction(L"MEMMOVE");
    ASSERT_EQ(f.errors.NumErrors(), 1);
    f.errors.GoTop();
    PLCERRREC* rec = f.errors.GetNext();
    EXPECT_EQ(rec->number, ADDRGEN_ERR_NO_FIRMWARE_FUNCTION);
    EXPECT_NE(rec->message.find(L"MEMMOVE"), std::wstring::npos);
}

TEST(AddressGen, CodeAreaHeadersAlignmentReadBackAndExhaustion)
{
    Fixture f;
    ASSERT_TRUE(f.gen.AllocateHeaders(6));
    EXPECT_EQ(f.gen.GetCurrentCodeAddr(), CodeBase + 6);
    f.gen.AlignTo(4);
    EXPECT_EQ(f.gen.GetCurrentCodeAddr(), CodeBase + 8);
    const unsigned char bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(f.gen.WriteCode(CodeBase + 8, bytes, 4));
    EXPECT_EQ(f.gen.CodeByteOffset(CodeBase + 10), 10);
    EXPECT_EQ(f.gen.CodeByteOffset(CodeBase - 1), -1);
    unsigned char back[2] = {};
    ASSERT_TRUE(f.gen.ReadCode(CodeBase + 9, back, 2));
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 3);
    EXPECT_FALSE(f.gen.ReadCode(CodeBase + 11, back, 2)); // not written yet
    std::vector<unsigned char> tooMuch(0x200, 0);
    EXPECT_FALSE(f.gen.WriteCode(CodeBase + 12, tooMuch.data(), 0x200));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_CODE_AREA_FULL);
    EXPECT_EQ(f.gen.GetCurrentCodeAddr(), CodeBase + 12);
}

TEST(AddressGen, LinksAreListedInCodeOrder)
{
    Fixture f;
    auto* db = new DB_LINK_INFO{};
    db->number = 3;
    db->offset = 8;
    db->identifier = DBKIND_OUTPUT;
    db->size = 2;
    db->position = 0x40;
    auto* fn = new FUNC_LINK_INFO{};
    std::strcpy(fn->name, "GETSYSTICK");
    fn->value = 0x1400;
    fn->position = 0x10;
    f.gen.AddDBLink(db);
    f.gen.AddFunctionLink(fn);
    f.gen.AddMemoLink(L'D', 0x20, 0);
    TempFolder folder;
    const std::wstring path = folder("app.rel.lst");
    ASSERT_TRUE(f.gen.PrintRelocationTableLst(path));
    std::wstring text;
    ASSERT_TRUE(CFileManager::ReadFullFile(path, text));
    EXPECT_EQ(text, L"RELOCATION TABLE: 3 LINKS\n"
                    L"00000010  FUNCTION   GETSYSTICK = 00001400\n"
                    L"00000020  AREA       D index 0\n"
                    L"00000040  DATABLOCK  kind 2 number 3 offset 8 size 2\n");
    EXPECT_FALSE(f.gen.PrintRelocationTableLst((folder.path() / "missing" / "x.lst").wstring()));
}

TEST(AddressGen, ErrorTableRowsAreAddedToTheInstalledOnes)
{
    static const PLCERR_TAB projectRows[] = {{PLCERR_MAKECODE(2048, 'P'), L"PostBuild error"},
                                             {PLCERR_MAKECODE(4101, 'A'), L"project text wins"}};
    CPlcErrors errors;
    errors.SetErrTab(projectRows, 2);
    CAddressGen gen;
    gen.SetErrorsTable(&errors);
    EXPECT_STREQ(errors.FindMessageText(2048, L'P'), L"PostBuild error");
    EXPECT_STREQ(errors.FindMessageText(4101, L'A'), L"project text wins");
    ASSERT_NE(errors.FindMessageText(4153, L'A'), nullptr);
    // Installing again changes nothing.
    gen.SetErrorsTable(&errors);
    EXPECT_STREQ(errors.FindMessageText(2048, L'P'), L"PostBuild error");
}

TEST(ThrowAwayAddressGen, ReceivesTheTablesOfALoadedImage)
{
    codegen::CThrowAwayAddressGen gen;
    CImgFile image;
    image.BindTableSink(gen.GetTableSink());
    ASSERT_TRUE(image.LoadFile((std::filesystem::path(QE_TEST_DATA) / "arm32.imgx").wstring()));
    ASSERT_EQ(gen.GetDataBlocks().size(), 6u);
    EXPECT_EQ(gen.GetFunctionRecs().size(), 5u);
    CDataBlock block;
    ASSERT_TRUE(gen.FindDataBlock(CDataBlock::ClassOutput, 0, block));
    EXPECT_EQ(block.GetAddress(), 0x40000100u);
    EXPECT_FALSE(block.CanRead());
    EXPECT_TRUE(block.IsFromImage());
    EXPECT_FALSE(block.IsApplicationDataBlock());
    ASSERT_TRUE(gen.FindDataBlock(CDataBlock::ClassOther, 10, block));
    EXPECT_TRUE(block.IsHandleBlock());
    EXPECT_EQ(block.GetElemSize(), 4u);
    EXPECT_EQ(gen.GetTargetFunction(L"rtc_read"), 0x1500);
}

// A second load replaces the first image's tables; the application's blocks stay, a failed load changes
// nothing.
TEST(ThrowAwayAddressGen, ASecondLoadReplacesTheImageTables)
{
    const auto fixture = [](const char* name) { return (std::filesystem::path(QE_TEST_DATA) / name).wstring(); };
    codegen::CThrowAwayAddressGen gen;
    CImgFile image;
    image.BindTableSink(gen.GetTableSink());
    _DATABLOCKREC_EXT own{};
    own.id = 77;
    own.numElems = 4;
    own.elemSize = 2;
    gen.AddApplicationDataBlock(own);
    for (int load = 0; load < 2; ++load)
        ASSERT_TRUE(image.LoadFile(fixture("arm32_vfp.imgx")));
    EXPECT_EQ(gen.GetDataBlocks().size(), 3u + 1);
    EXPECT_EQ(gen.GetFunctionRecs().size(), 3u);
    ASSERT_TRUE(image.LoadFile(fixture("arm32.imgx")));
    EXPECT_EQ(gen.GetDataBlocks().size(), 6u + 1);
    EXPECT_EQ(gen.GetFunctionRecs().size(), 5u);
    EXPECT_FALSE(image.LoadFile(fixture("missing.imgx")));
    EXPECT_EQ(gen.GetDataBlocks().size(), 6u + 1);
    EXPECT_EQ(gen.GetFunctionRecs().size(), 5u);
    CDataBlock block;
    ASSERT_TRUE(gen.FindDataBlock(CDataBlock::ClassOther, 77, block));
    EXPECT_TRUE(block.IsApplicationDataBlock());
}

TEST(AddressGen, ApplicationDataBlocksArePlacedInTheDataArea)
{
    Fixture f;
    CCompilerOptions options;
    options.AddApplDataBlock(PRJUSERDB{5, L'M', L'W', 10, 3});
    options.AddApplDataBlock(PRJUSERDB{0, L'I', L'B', 4, 1}); // the image has this one
    options.AddApplDataBlock(PRJUSERDB{7, L'q', L'D', 2, 2});
    std::unique_ptr<CPlcVar> first(Var(L"first", L"BYTE"));
    ASSERT_TRUE(f.gen.AllocateTargetVar(first.get()));
    ASSERT_TRUE(f.gen.AllocateApplicationDataBlocks(options));
    CDataBlock block;
    ASSERT_TRUE(f.gen.FindDataBlock(CDataBlock::ClassOther, 5, block));
    EXPECT_TRUE(block.IsApplicationDataBlock());
    EXPECT_EQ(block.GetAddress(), DataBase + 2); // behind the byte, aligned for words
    EXPECT_EQ(block.GetSizeInBytes(), 20u);
    EXPECT_TRUE(block.CanWrite());
    ASSERT_TRUE(f.gen.FindDataBlock(CDataBlock::ClassInput, 0, block));
    EXPECT_FALSE(block.IsApplicationDataBlock());
    ASSERT_TRUE(f.gen.FindDataBlock(CDataBlock::ClassOutput, 7, block));
    EXPECT_EQ(block.GetAddress(), DataBase + 24);
    EXPECT_FALSE(block.CanRead());

    // A located variable in an application block, and one too many for the data area.
    std::unique_ptr<CPlcVar> located(Var(L"w3", L"WORD"));
    located->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_WORD, 5, 3));
    ASSERT_TRUE(f.gen.AllocateTargetVar(located.get()));
    EXPECT_EQ(located->GetAddr().GetAbsoluteAddress(), DataBase + 8);
    CCompilerOptions tooBig;
    tooBig.AddApplDataBlock(PRJUSERDB{9, L'M', L'D', 0x100, 3});
    EXPECT_FALSE(f.gen.AllocateApplicationDataBlocks(tooBig));
    EXPECT_EQ(f.errors.NumErrors(), 1);

    // Block 65541 would be stored as block 5 and alias the one above.
    CCompilerOptions aliasing;
    aliasing.AddApplDataBlock(PRJUSERDB{0x10005, L'M', L'B', 1, 3});
    EXPECT_FALSE(f.gen.AllocateApplicationDataBlocks(aliasing));
    EXPECT_EQ(f.errors.NumErrors(), 2);
    int blocksNumbered5 = 0;
    for (const CDataBlock& b : f.gen.GetDataBlocks())
        blocksNumbered5 += b.GetIndex() == 5;
    EXPECT_EQ(blocksNumbered5, 1);
}

TEST(AddressGen, DebuggerAddressesOfInstanceMembersAndFrameVariables)
{
    Fixture f;
    CPlcFunctionBlock block(L"FB");
    CPlcVar* member = Var(L"m", L"INT", 3);
    block.AddVariable(Var(L"b", L"BYTE"), PLCVARLIST_LOCAL);
    block.AddVariable(member, PLCVARLIST_LOCAL);
    ASSERT_TRUE(f.gen.FunctionBlockAllocation(&block));
    CPlcFunction fn(L"F");
    CPlcVar* param = Var(L"p", L"DINT");
    fn.AddVariable(param, PLCVARLIST_INPUT);
    ASSERT_TRUE(f.gen.FunctionAllocation(&fn));

    unsigned long address = 0, size = 0, mask = 0;
    long frame = 0;
    int bit = 0;
    bool whole = false, onStack = true;
    ASSERT_TRUE(f.gen.GetDataAddress(member, 2, address, frame, size, bit, whole, onStack, mask));
    EXPECT_EQ(frame, 2 + 2 * 2); // member offset 2, element 2 of 2 bytes
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(onStack); // relative to the instance, not the stack
    ASSERT_TRUE(f.gen.GetDataAddress(param, 0, address, frame, size, bit, whole, onStack, mask));
    EXPECT_TRUE(onStack);
    // A variable without an address has none to give.
    std::unique_ptr<CPlcVar> loose(Var(L"loose", L"INT"));
    EXPECT_FALSE(f.gen.GetDataAddress(loose.get(), 0, address, frame, size, bit, whole, onStack, mask));
}

namespace {
// A processor that lays out function frames itself (every variable in a register here).
class RegisterFrames : public CAddressGen {
public:
    using CAddressGen::FunctionAllocation;
    int frames = 0;
    bool FunctionAllocation(CPlcFunction* function) override
    {
        int reg = 4;
        for (CPlcObject* o : function->GetVariableList(true)) {
            auto* var = static_cast<CPlcVar*>(o);
            if (var->IsConstant())
                continue;
            var->GetAddr().SetInRegister(true);
            var->GetAddr().SetRegister(reg++);
            var->GetAddr().SetAllocated(true);
        }
        ++frames;
        return CAddressGen::FunctionAllocation(function);
    }
};
} // namespace

TEST(AddressGen, AProcessorsOwnFrameLayoutIsKept)
{
    RegisterFrames gen;
    gen.SetTargetAddrs(SmallImage());
    CPlcFunction fn(L"F");
    CPlcVar* p = Var(L"p", L"INT");
    fn.AddVariable(p, PLCVARLIST_INPUT);
    CPlcVar* k = Var(L"k", L"INT");
    k->SetAttribute(ATTVAR_CONSTANT);
    fn.AddVariable(k, PLCVARLIST_CONSTANT);
    fn.SetReturnType(L"INT");
    ASSERT_TRUE(gen.FunctionAllocation(&fn, false));
    EXPECT_TRUE(p->GetAddr().IsInRegister());
    EXPECT_EQ(p->GetAddr().GetRegister(), 4);
    EXPECT_FALSE(p->GetAddr().IsBaseRelative());
    // Asked again, a laid-out function is left alone.
    ASSERT_TRUE(gen.FunctionAllocation(&fn, false));
    EXPECT_EQ(gen.frames, 1);
}

TEST(AddressGen, BitAreaStaysInsideTheBitDataArea)
{
    // An image whose bit area is larger than its bit data area: only the bit data area is handed out.
    CImgFile image = SmallImage(0x100, 1);
    image.SetBitAreaSize(0x100);
    Fixture f(image);
    EXPECT_EQ(f.gen.GetFreeBitDataSpace(), 1u);
    std::unique_ptr<CPlcVar> eight(Var(L"eight", L"BOOL", 8));
    std::unique_ptr<CPlcVar> ninth(Var(L"ninth", L"BOOL"));
    EXPECT_TRUE(f.gen.AllocateTargetVar(eight.get()));
    EXPECT_FALSE(f.gen.AllocateTargetVar(ninth.get()));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_BIT_AREA_FULL);
}

TEST(AddressGen, RetainedBoolKeepsItsValueWhereABitAreaExists)
{
    // The bit area is not retained: a retained BOOL placed there would lose its value at a restart.
    Fixture f(SmallImage(0x100, 2));
    CPlcVar* kept = Var(L"kept", L"BOOL");
    kept->SetRetain(true);
    CPlcVar* plain = Var(L"plain", L"BOOL");
    ASSERT_TRUE(f.gen.AllocateTargetVar(kept));
    ASSERT_TRUE(f.gen.AllocateTargetVar(plain));
    EXPECT_EQ(kept->GetAddr().GetAbsoluteAddress(), RetainBase);
    EXPECT_FALSE(kept->GetAddr().IsBitAddress());
    EXPECT_EQ(kept->GetAddr().GetRelocation().type, L'R');
    EXPECT_TRUE(plain->GetAddr().IsBitAddress());
    EXPECT_EQ(plain->GetAddr().GetAbsoluteAddress(), BitBase);
    delete kept;
    delete plain;
}

TEST(AddressGen, DataBlockArithmeticDoesNotWrapAt32Bits)
{
    CImgFile image = SmallImage();
    image.RemoveDataBlockRecs();
    // 0x40000001 elements of 4 bytes: 16 GiB and 4 bytes, 4 bytes when counted in 32 bits.
    image.AddDataBlockRec(_DATABLOCKREC_EXT{0, DBKIND_MEMORY, 5, 0, 0x40000001u, 4, DBACCESS_READWRITE, 0});
    // A block that passes the top of the 32-bit address space.
    image.AddDataBlockRec(_DATABLOCKREC_EXT{0, DBKIND_INPUT, 6, 0xFFFFFFF0u, 32, 1, DBACCESS_READ, 0});
    Fixture f(image);
    CDataBlock huge;
    ASSERT_TRUE(f.gen.FindDataBlock(CDataBlock::ClassOther, 5, huge));
    EXPECT_EQ(huge.GetSizeInBytes(), 0x100000004ull);

    CPlcVar* inHuge = Var(L"inHuge", L"DWORD");
    inHuge->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_DWORD, 5, 2));
    ASSERT_TRUE(f.gen.AllocateTargetVar(inHuge)) << f.gen.GetErrorCode();
    EXPECT_EQ(inHuge->GetAddr().GetAbsoluteAddress(), 8u);
    CPlcVar* bitInHuge = Var(L"bitInHuge", L"BOOL");
    bitInHuge->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_BIT, 5, 64));
    ASSERT_TRUE(f.gen.AllocateTargetVar(bitInHuge)) << f.gen.GetErrorCode();
    EXPECT_EQ(bitInHuge->GetAddr().GetAbsoluteAddress(), 8u);

    // Byte 20 of the top block would lie at 0x1_0000_0004: refused, not wrapped round to 4.
    CPlcVar* wrapped = Var(L"wrapped", L"BYTE");
    wrapped->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BYTE, 6, 20));
    EXPECT_FALSE(f.gen.AllocateTargetVar(wrapped));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_BEYOND_DATA_BLOCK);
    CPlcVar* below = Var(L"below", L"BYTE");
    below->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BYTE, 6, 15));
    ASSERT_TRUE(f.gen.AllocateTargetVar(below));
    EXPECT_EQ(below->GetAddr().GetAbsoluteAddress(), 0xFFFFFFFFu);
    for (CPlcVar* v : {inHuge, bitInHuge, wrapped, below})
        delete v;
}

TEST(AddressGen, StructureOfMoreThan2GiBIsRefusedNotTruncated)
{
    Fixture f;
    CPlcStruct huge(L"HUGE");
    huge.AddMember(Var(L"a", L"DINT"));
    huge.AddMember(Var(L"b", L"LREAL", 0x10000000)); // 2 GiB
    EXPECT_FALSE(f.gen.StructAllocation(&huge));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_DATA_AREA_FULL);

    CPlcFunctionBlock block(L"BIG_FB");
    block.AddVariable(Var(L"x", L"LREAL", 0x10000000), PLCVARLIST_LOCAL);
    block.AddVariable(Var(L"y", L"DINT"), PLCVARLIST_LOCAL);
    f.gen.SetErrorCode(0);
    EXPECT_FALSE(f.gen.FunctionBlockAllocation(&block));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_DATA_AREA_FULL);
    EXPECT_FALSE(block.IsAllocated());
}

TEST(AddressGen, FunctionFrameAbove64KiBIsRefused)
{
    // The frame word keeps each size in 16 bits: 70000 bytes of locals would read as 4464.
    Fixture f;
    CPlcFunction fn(L"HEAVY");
    fn.AddVariable(Var(L"x", L"INT"), PLCVARLIST_INPUT);
    fn.AddVariable(Var(L"buffer", L"BYTE", 70000), PLCVARLIST_LOCAL);
    fn.SetReturnType(L"INT");
    EXPECT_FALSE(f.gen.FunctionAllocation(&fn, false));
    EXPECT_EQ(f.gen.GetErrorCode(), ADDRGEN_ERR_FRAME_TOO_LARGE);

    CPlcModule module(L"m");
    auto* heavy = new CPlcFunction(L"HEAVY2");
    heavy->AddVariable(Var(L"buffer", L"BYTE", 0x10000), PLCVARLIST_INPUT);
    heavy->SetReturnType(L"INT");
    ASSERT_TRUE(module.AddObject(heavy));
    EXPECT_FALSE(f.gen.AllocateModule(&module));
    ASSERT_EQ(f.errors.NumErrors(), 1);
    f.errors.GoTop();
    PLCERRREC* rec = f.errors.GetNext();
    EXPECT_EQ(rec->number, ADDRGEN_ERR_FRAME_TOO_LARGE);
    EXPECT_NE(rec->message.find(L"HEAVY2"), std::wstring::npos) << rec->message;
}
