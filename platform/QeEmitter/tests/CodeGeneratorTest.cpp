/*
 * Runs the tiny back end's code generator over small PLC modules built in memory and checks the
 * resulting code bytes, addresses, listing lines, error records and the order of calls during the
 * walk. A generating test makes an image, hands its memory areas to an address generator through
 * SetTargetAddrs, then gives module, address generator and image to the code generator, which
 * reports into a CPlcErrors set by SetErrorManager. The generator works through these raw
 * pointers, so the objects are declared before it and outlive it. Derived generators override
 * single hooks to log calls, patch code or ask for constant space. Generators built with null
 * pointers serve the tests that query operators and types or exercise the context stack.
 */
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "GoldenCode.h"
#include "TinyFixtures.h"

namespace {

using tinytest::CompileIl;
using tinytest::TinyImage;

// Two programs, a function block with an instance, a function; BOOL, INT, DINT and REAL variables, an
// array and a structure.
struct SmallApplication {
    CPlcModule module{L"app"};
    // Shortcuts into the module for the tests; the same objects are registered with module through
    // AddObject, and the fixture itself deletes none of them.
    CPlcFunctionBlock* toggle = nullptr;
    CPlcFunction* scale = nullptr;
    CPlcProgram* main = nullptr;
    CPlcProgram* second = nullptr;

    // Declares types, variables and POUs first, attaches the source texts next and compiles last,
    // since CompileIl turns the texts into the instruction lists that the generator walks. A text
    // set after that call would have no effect on the generated code. MAIN is added before SECOND,
    // and the first test relies on MAIN starting the code area.
    SmallApplication()
    {
        auto* point = new CPlcStruct(L"POINT");
        point->AddMember(new CPlcVar(L"x", L"INT"));
        point->AddMember(new CPlcVar(L"y", L"INT"));
        point->AddMember(new CPlcVar(L"z", L"DINT"));
        module.AddObject(point);

        // Four elements, indexes 0 to 3, and the two programs touch each of them: MAIN uses 1 and
        // 2, SECOND uses 0 and 3.
        auto* flags = new CPlcVar(L"flags", L"BOOL");
        flags->SetDims(CVarDims(4));
        for (CPlcVar* v : {new CPlcVar(L"counter", L"DINT"), new CPlcVar(L"ratio", L"REAL"), flags,
                           new CPlcVar(L"pt", L"POINT"), new CPlcVar(L"tick", L"BOOL")})
            module.GetGlobalVars().AddVar(v);

        toggle = new CPlcFunctionBlock(L"TOGGLE");
        toggle->AddVariable(new CPlcVar(L"in", L"BOOL"), PLCVARLIST_INPUT);
        toggle->AddVariable(new CPlcVar(L"q", L"BOOL"), PLCVARLIST_OUTPUT);
        toggle->AddVariable(new CPlcVar(L"count", L"INT"), PLCVARLIST_OUTPUT);
        toggle->AddVariable(new CPlcVar(L"last", L"BOOL"), PLCVARLIST_LOCAL);
        module.AddObject(toggle);

        scale = new CPlcFunction(L"SCALE");
        scale->AddVariable(new CPlcVar(L"v", L"REAL"), PLCVARLIST_INPUT);
        scale->AddVariable(new CPlcVar(L"k", L"REAL"), PLCVARLIST_INPUT);
        scale->SetReturnType(L"REAL");
        module.AddObject(scale);

        main = new CPlcProgram(L"MAIN");
        main->AddVariable(new CPlcVar(L"t", L"TOGGLE"), PLCVARLIST_LOCAL);
        main->AddVariable(new CPlcVar(L"n", L"INT"), PLCVARLIST_LOCAL);
        module.AddObject(main);
        second = new CPlcProgram(L"SECOND");
        second->AddVariable(new CPlcVar(L"local", L"DINT"), PLCVARLIST_LOCAL);
        module.AddObject(second);

        // Covers a global update, a function block call, a function call and a deferred operation.
        // ADD( holds back the addition until the closing parenthesis, so with pt.x = 3 and pt.y =
        // 4 the result is 3 + (4 * 2) = 11. SCALE takes the current result as v and 2.5 as k, so a
        // ratio of 4.0 becomes 10.0.
        main->SetSourceText(L"\tLD\tcounter\n\tADD\t1\n\tST\tcounter\n"
                            L"\tLD\tflags[1]\n\tST\tt.in\n\tCAL\tt\n\tLD\tt.q\n\tST\tflags[2]\n"
                            L"\tLD\tratio\n\tSCALE\t2.5\n\tST\tratio\n"
                            L"\tLD\tpt.x\n\tADD(\tpt.y\n\tMUL\t2\n\t)\n\tST\tpt.x\n"
                            L"\tLD\tt.count\n\tST\tn\n");
        // Exercises conditional jumps and returns. With counter = 11 the comparison is true, JMPCN
        // does not jump and tick is set; with counter = 10 it jumps to skip and tick keeps its
        // value. RETC leaves the program when flags[3] is true, otherwise local is overwritten
        // with 0.
        second->SetSourceText(L"\tLD\tcounter\n\tGT\t10\n\tST\tflags[0]\n\tJMPCN\tskip\n\tS\ttick\n"
                              L"skip:\n\tLD\tpt.z\n\tST\tlocal\n\tLD\tflags[3]\n\tRETC\n"
                              L"\tLD\t0\n\tST\tlocal\n");
        // q is true just in the call where in has changed from false to true, because last still
        // holds the value from the previous call when ANDN reads it. Storing in into last must
        // therefore come after q is computed. count grows with every call, not with every edge.
        toggle->SetSourceText(L"\tLD\tin\n\tANDN\tlast\n\tST\tq\n\tLD\tin\n\tST\tlast\n"
                              L"\tLD\tcount\n\tADD\t1\n\tST\tcount\n");
        // A function returns its result by storing to a variable that bears its own name, here
        // SCALE.
        scale->SetSourceText(L"\tLD\tv\n\tMUL\tk\n\tST\tSCALE\n");
        CompileIl(module);
    }
};

// Resolves a golden file against QE_TEST_DATA, a macro that the build has to define as the test
// data directory.
std::wstring Golden(const std::string& name)
{
    return (std::filesystem::path(QE_TEST_DATA) / name).wstring();
}

} // namespace

// Checks one generation run from three sides: the address queries, the code bytes and listing
// against a golden file, and the fast listing against the ordinary one.
TEST(CodeGenerator, SmallApplicationGivesTheExpectedCodeAddressesAndListing)
{
    SmallApplication app;
    CImgFile image = TinyImage();
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    CPlcErrors errors;
    tiny::CTinyCodeGen generator(&app.module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    CCompilerOptions options;
    // Without this option there would be no listing text for the golden file or for the comparison
    // with the fast listing further down.
    options.SetGenerateListing(true);

    ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(errors);
    EXPECT_EQ(errors.NumErrors(), 0);

    // Code addresses: the POUs follow each other from the code area's start.
    EXPECT_EQ(generator.GetStartCodeAddress(), 0x1000u);
    EXPECT_EQ(generator.GetPOUAddress(L"MAIN"), 0x1000);
    EXPECT_EQ(app.main->GetCodeOffset(), 0u);
    EXPECT_EQ(static_cast<CPlcInstr*>(app.main->GetInstrList()[0])->GetCodeAddress(), 0x1000u);
    // Size and free space share the 0x400 bytes between 0x1000 and 0x1400. If the current address
    // were 0x1120, the size would be 0x120 and the free space 0x2E0.
    EXPECT_EQ(generator.GetCodeSize(), addressGen.GetCurrentCodeAddr() - 0x1000);
    EXPECT_EQ(generator.GetCodeFreeSpace(), 0x1400 - addressGen.GetCurrentCodeAddr());

    // The module's main code buffer holds exactly the code area.
    const CPlcCodeBuffer* code = app.module.GetMainCodeBuffer(false);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->loadAddress, 0x1000u);
    EXPECT_EQ(code->bytes, addressGen.GetCode());

    // Bytes and listing share one golden text, so a change to an instruction's encoding, address
    // or printed form makes the comparison fail.
    std::wstring result = L"; ---- code ----\n" + HexDump(code->bytes, code->loadAddress) + L"; ---- listing ----\n";
    for (const std::wstring& line : generator.GetListing().GetLines())
        result += line + L"\n";
    ExpectGolden(Golden("tiny_application.golden"), result);

    // The fast listing knows the code of every POU.
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    EXPECT_GT(fast.GetBlockCount(L"MAIN"), 0u);
    EXPECT_GT(fast.GetBlockCount(L"TOGGLE"), 0u);

    // Its lines read as the listing's, branches resolved since they were assembled included.
    std::map<unsigned long, std::wstring> listed;
    // Builds a map from code address to instruction text. A line such as "00001234  01020304", two
    // tabs, "DCD 0x04030201" gives key 0x1234 and the text after the tabs; comment lines and lines
    // without two tabs carry no instruction and are skipped.
    for (const std::wstring& line : generator.GetListing().GetLines()) {
        const std::size_t tab = line.find(L"\t\t");
        if (line.empty() || line[0] == L';' || tab == std::wstring::npos)
            continue;
        std::wstring text = line.substr(tab + 2);
        // Cuts off a trailing listing comment. If there is none, find returns npos and substr
        // keeps the whole text.
        text = text.substr(0, text.find(L" ; "));
        // wcstoul stops at the first character that is no hex digit, here the blank after the
        // address. emplace keeps the first text if an address is listed twice.
        listed.emplace(std::wcstoul(line.c_str(), nullptr, 16), text);
    }
    int compared = 0, branches = 0;
    for (const wchar_t* pou : {L"MAIN", L"SECOND", L"TOGGLE", L"SCALE"}) {
        // Probes source line numbers, as not every number has code; Seek returns false for those.
        // The bound of 100 is ample, since the longest text, MAIN's, has 18 lines.
        for (int line = 0; line < 100; ++line) {
            if (!fast.Seek(pou, line))
                continue;
            codegen::CFastCodeGenerationBlock block;
            ASSERT_TRUE(fast.GetNextBlock(block));
            const codegen::AsmInstructionDataList& lines = block.GetCode();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                auto it = listed.find(lines[i].GetAddress());
                // Stops the test when the fast listing has an address that the ordinary listing
                // lacks, because the next line dereferences the iterator.
                ASSERT_NE(it, listed.end()) << lines[i].GetAddress();
                EXPECT_EQ(lines[i].GetText(), it->second) << pou << L" " << lines[i].GetAddress();
                ++compared;
                // rfind with start position 0 tests for a prefix, so the condition adds 1 for a
                // text beginning with j or call and 0 otherwise.
                branches += lines[i].GetText().rfind(L"j", 0) == 0 || lines[i].GetText().rfind(L"call", 0) == 0;
            }
        }
    }
    // Guards against an empty comparison: if Seek never found a block, the loops above would check
    // nothing and still pass.
    EXPECT_GT(compared, 20);
    EXPECT_GT(branches, 3);
}

namespace {

// Records the order in which the walk calls the generator and the address generator.
class RecordingAddressGen : public tiny::CTinyAddressGen {
public:
    // Must point to a vector before the first variable is allocated, as AllocateTargetVar
    // dereferences it unchecked. The walk test aims it at the generator's log, so the entries of
    // both objects form one sequence.
    std::vector<std::wstring>* log = nullptr;
    bool AllocateTargetVar(CPlcVar* var) override
    {
        log->push_back(L"AllocateTargetVar " + var->GetName());
        return CAddressGen::AllocateTargetVar(var);
    }
};

// Logs each overridden hook before passing it to the base class, so an entry stands ahead of
// anything the base call logs in turn. BeforeInstructionGeneration and GenerateSubRoutines do not
// forward; they log and report success.
class RecordingCodeGen : public tiny::CTinyCodeGen {
public:
    using tiny::CTinyCodeGen::CTinyCodeGen;
    std::vector<std::wstring> log;
    unsigned long addressAtInit = 0;

    bool GenerateInstruction(CPlcInstr* instr) override
    {
        std::wstring text = instr->GetText();
        // Tabs become blanks so that the expected entries can be written as plain text, such as
        // "LD g".
        std::replace(text.begin(), text.end(), L'\t', L' ');
        log.push_back(L"GenerateInstruction " + text);
        return CTinyCodeGen::GenerateInstruction(instr);
    }
    bool BeforeInstructionGeneration() override
    {
        log.push_back(L"BeforeInstructionGeneration");
        return true;
    }
    bool InitProgram(unsigned long address, long save, int type, bool frame) override
    {
        // Logs the address argument next to the assembler's own address; the two must agree when a
        // program begins.
        log.push_back(
            fmt::sprintf(L"InitProgram %ls %X asm %X", GetCurrentPOU()->GetName(), address, GetAssembler()->GetAddr()));
        return CTinyCodeGen::InitProgram(address, save, type, frame);
    }
    bool EndProgram(unsigned long address, long save, int type, bool frame) override
    {
        log.push_back(L"EndProgram");
        return CTinyCodeGen::EndProgram(address, save, type, frame);
    }
    bool InitFunctionBlock(unsigned long address) override
    {
        log.push_back(L"InitFunctionBlock " + GetCurrentPOU()->GetName());
        return CTinyCodeGen::InitFunctionBlock(address);
    }
    bool EndFunctionBlock(unsigned long address) override
    {
        log.push_back(L"EndFunctionBlock");
        return CTinyCodeGen::EndFunctionBlock(address);
    }
    bool InitFunction(unsigned long address) override
    {
        log.push_back(L"InitFunction " + GetCurrentPOU()->GetName());
        return CTinyCodeGen::InitFunction(address);
    }
    bool EndFunction(unsigned long address) override
    {
        log.push_back(L"EndFunction");
        return CTinyCodeGen::EndFunction(address);
    }
    bool EndCodeBlock(unsigned long address, long flag) override
    {
        log.push_back(fmt::sprintf(L"EndCodeBlock %ld", flag));
        return CTinyCodeGen::EndCodeBlock(address, flag);
    }
    bool CheckEmptyInstructionContextStack() override
    {
        log.push_back(L"CheckEmptyInstructionContextStack");
        return CTinyCodeGen::CheckEmptyInstructionContextStack();
    }
    bool InitVarInitialize(unsigned long address, CPlcObjList* objects) override
    {
        log.push_back(fmt::sprintf(L"InitVarInitialize %d", int(objects->GetCount())));
        return CTinyCodeGen::InitVarInitialize(address, objects);
    }
    bool InitVar(CPlcVar* var) override
    {
        log.push_back(L"InitVar " + var->GetName());
        return CTinyCodeGen::InitVar(var);
    }
    bool InitHandleVar(CPlcVar* var) override
    {
        // The suffix is added when FindHandleVar knows the variable, which tells handle variables
        // from others in the log.
        log.push_back(L"InitHandleVar " + var->GetName() + (FindHandleVar(var) != nullptr ? L" (handle)" : L""));
        return CTinyCodeGen::InitHandleVar(var);
    }
    bool EndVarInitialize(unsigned long address) override
    {
        log.push_back(L"EndVarInitialize");
        return CTinyCodeGen::EndVarInitialize(address);
    }
    bool GenerateSubRoutines() override
    {
        log.push_back(L"GenerateSubRoutines");
        return true;
    }
    bool GenerateAsmUnresolved() override
    {
        log.push_back(L"GenerateAsmUnresolved");
        return CTinyCodeGen::GenerateAsmUnresolved();
    }
};

} // namespace

// Pins down the sequence of hook calls that a back end may rely on, using one program, one
// function block and one function with a handful of instructions.
TEST(CodeGenerator, WalkCallsTheGeneratorInTheContractsOrder)
{
    CPlcModule module(L"order");
    module.GetGlobalVars().AddVar(new CPlcVar(L"g", L"INT"));
    auto* fb = new CPlcFunctionBlock(L"FB1");
    fb->AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_INPUT);
    // The block and the function are registered ahead of the program on purpose: the expected log
    // still starts with P1, which shows that the walk goes by kind of POU, not by the order of
    // AddObject.
    module.AddObject(fb);
    auto* fn = new CPlcFunction(L"F1");
    fn->AddVariable(new CPlcVar(L"p", L"INT"), PLCVARLIST_INPUT);
    fn->SetReturnType(L"INT");
    module.AddObject(fn);
    auto* prog = new CPlcProgram(L"P1");
    prog->AddVariable(new CPlcVar(L"inst", L"FB1"), PLCVARLIST_LOCAL);
    module.AddObject(prog);
    prog->SetSourceText(L"\tLD\tg\n\tST\tinst.a\n\tCAL\tinst\n");
    fb->SetSourceText(L"\tLD\ta\n");
    fn->SetSourceText(L"\tLD\tp\n\tST\tF1\n");
    CompileIl(module);

    CImgFile image = TinyImage();
    RecordingAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    // The 8 reserved bytes move the first code address from 0x1000 to 0x1008, the value that the
    // InitProgram entry shows twice.
    ASSERT_TRUE(addressGen.AllocateHeaders(8)); // the walk starts behind reserved headers
    CPlcErrors errors;
    RecordingCodeGen generator(&module, &addressGen, &image);
    // Has to be set before GenerateCode, which allocates variables as its first logged step.
    addressGen.log = &generator.log;
    generator.SetErrorManager(&errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions()));

    // Variables come first, the global before the program's instance. Each POU then runs from its
    // Init hook through its instructions to its End hook, EndCodeBlock and the check for an empty
    // context stack. Every instruction is announced by BeforeInstructionGeneration. The unresolved
    // references come last, when each POU has its address.
    const std::vector<std::wstring> expected = {
        L"AllocateTargetVar g",
        L"AllocateTargetVar inst",
        L"InitProgram P1 1008 asm 1008",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction LD g",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction ST inst.a",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction CAL inst",
        L"EndProgram",
        L"EndCodeBlock -1",
        L"CheckEmptyInstructionContextStack",
        L"InitFunctionBlock FB1",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction LD a",
        L"EndFunctionBlock",
        L"EndCodeBlock -1",
        L"CheckEmptyInstructionContextStack",
        L"InitFunction F1",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction LD p",
        L"BeforeInstructionGeneration",
        L"GenerateInstruction ST F1",
        L"EndFunction",
        L"EndCodeBlock -1",
        L"CheckEmptyInstructionContextStack",
        // The three initialisation blocks (plain, cold start, virtual tables), empty here.
        L"BeforeInstructionGeneration",
        L"InitVarInitialize 0",
        L"BeforeInstructionGeneration",
        L"EndVarInitialize",
        L"EndCodeBlock -1",
        L"BeforeInstructionGeneration",
        L"InitVarInitialize 0",
        L"BeforeInstructionGeneration",
        L"EndVarInitialize",
        L"EndCodeBlock -1",
        L"BeforeInstructionGeneration",
        L"InitVarInitialize 0",
        L"BeforeInstructionGeneration",
        L"EndVarInitialize",
        L"EndCodeBlock -1",
        L"GenerateSubRoutines",
        L"GenerateAsmUnresolved",
    };
    EXPECT_EQ(generator.log, expected);
    // The call into the block was resolved once the block had its address.
    const long fbAddress = generator.GetPOUAddress(L"FB1");
    ASSERT_GT(fbAddress, 0);
    // Index 2 is the CAL instruction. The call opcode sits 6 bytes after the start of that
    // instruction's code, so this offset must follow any change to the sequence emitted ahead of
    // the call.
    const unsigned long callAt = static_cast<CPlcInstr*>(prog->GetInstrList()[2])->GetCodeAddress() + 6;
    unsigned char call[3] = {};
    ASSERT_TRUE(addressGen.ReadCode(callAt, call, 3));
    EXPECT_EQ(call[0], 0xA0);
    // The displacement is a signed 16-bit value, low byte first, counted from the end of the
    // 3-byte call. A call at 0x1020 with bytes A0 1D 00 goes to 0x1023 + 0x1D = 0x1040. The cast
    // to int16_t keeps backward calls negative.
    EXPECT_EQ(long(callAt + 3 + std::int16_t(call[1] | (call[2] << 8))), fbAddress);
}

// Each case must make GenerateCode fail with exactly one error of the given number and letter, and
// must leave no instruction context behind.
TEST(CodeGenerator, ErrorsOfTheWalk)
{
    struct Case {
        const char* name;
        std::vector<const wchar_t*> lines;
        unsigned long codeSize;
        int number;
        wchar_t letter;
    };
    // The letter tells who raised the error: G goes with the code generator's numbers and A with
    // the address generator's. The first three cases have ample code space, while the last has 16
    // bytes for four instructions.
    const Case cases[] = {
        {"unknown operator", {L"LD g", L"NOP"}, 0x400, CODEGEN_ERR_UNKNOWN_OPERATOR, L'G'},
        {"parenthesis left open", {L"LD g", L"ADD( g"}, 0x400, CODEGEN_ERR_PARENTHESIS, L'G'},
        {"closing without opening", {L"LD g", L")"}, 0x400, CODEGEN_ERR_PARENTHESIS, L'G'},
        {"code area exhausted", {L"LD g", L"ADD g", L"ST g", L"LD g"}, 16, ADDRGEN_ERR_CODE_AREA_FULL, L'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlcModule module(L"errors");
        module.GetGlobalVars().AddVar(new CPlcVar(L"g", L"INT"));
        auto* prog = new CPlcProgram(L"P1");
        module.AddObject(prog);
        // The compiler core refuses unbalanced parentheses and unknown operators itself; the generator
        // must stand them too, so these records are made by hand.
        for (const wchar_t* line : c.lines) {
            const std::wstring text = line;
            // Maps the text to an operator code, with ADD as the fallback, so "ADD( g" also
            // becomes OPT_ADD. The value 99 stands for an operator that the generator must reject.
            const int code = text == L")"              ? OPT_CLOSE
                             : text == L"NOP"          ? 99
                             : text.starts_with(L"LD") ? OPT_LD
                             : text.starts_with(L"ST") ? OPT_ST
                                                       : OPT_ADD;
            // The mnemonic is the text up to the first blank: "ADD( g" gives "ADD(". For ")" and
            // "NOP" there is no blank, so the whole text is taken.
            auto* instr = new CPlcInstr(text.substr(0, text.find(L' ')), code);
            // The opening parenthesis is what separates a deferred ADD( from a plain ADD, as both
            // carry the same operator code.
            instr->SetDeferred(text.find(L'(') != std::wstring::npos);
            instr->SetText(text);
            // Lines that name g get a reference to the global variable; NOP and the closing
            // parenthesis stay without an operand.
            if (text.find(L" g") != std::wstring::npos)
                instr->AddOperand(new CPlcOprRef(module.GetGlobalVars().FindVar(L"g"), L"g"));
            prog->GetInstrList().AddTail(instr);
        }
        CImgFile image = TinyImage(c.codeSize);
        tiny::CTinyAddressGen addressGen;
        addressGen.SetTargetAddrs(image);
        CPlcErrors errors;
        tiny::CTinyCodeGen generator(&module, &addressGen, &image);
        generator.SetErrorManager(&errors);
        EXPECT_FALSE(generator.GenerateCode(CCompilerOptions()));
        // An ASSERT, because the record fetched below is dereferenced without a null check.
        ASSERT_GE(errors.NumErrors(), 1);
        errors.GoTop();
        PLCERRREC* rec = errors.GetNext();
        EXPECT_EQ(rec->number, c.number);
        EXPECT_EQ(rec->letter, c.letter);
        // Holds after a failure too: the context of a parenthesis left open must not stay on the
        // stack.
        EXPECT_EQ(generator.GetInstructionContextDepth(), 0u);
        EXPECT_EQ(errors.NumErrors(), 1); // one message, not one per instruction
    }
}

// Checks both uses of CopyCode, overwriting code already generated and appending behind it, and
// reads the bytes after GenerateCode has finished, so later steps must have kept them.
TEST(CodeGenerator, CopyCodeReachesTheCodeAreaAndSurvivesTheFinalResync)
{
    SmallApplication app;
    CImgFile image = TinyImage();
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    CPlcErrors errors;

    // A generator that patches its first instruction's operand after the fact, as a literal-pool writer
    // does, and writes a data word behind its code.
    class Patching : public tiny::CTinyCodeGen {
    public:
        using tiny::CTinyCodeGen::CTinyCodeGen;
        // The walk calls this hook after the POUs and initialisation blocks but before the
        // unresolved references, so the code to patch already exists. The first copy overwrites
        // the byte at 0x1002; the second starts at the current end and extends the code by 4
        // bytes. If the first fails, the second is not tried.
        bool GenerateSubRoutines() override
        {
            const unsigned char patch[] = {0x99};
            const unsigned char word[] = {1, 2, 3, 4};
            return CopyCode(patch, 1, GetStartCodeAddress() + 2, nullptr, nullptr, -1) &&
                   CopyCode(word, 4, GetAddressGen()->GetCurrentCodeAddr(), nullptr, L"DCD 0x04030201", -1);
        }
    } generator(&app.module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    CCompilerOptions options;
    options.SetGenerateListing(true);
    ASSERT_TRUE(generator.GenerateCode(options));
    const std::vector<unsigned char>& code = addressGen.GetCode();
    ASSERT_GT(code.size(), 8u);
    // Offset 2 matches the patched address, since the code vector starts at the code area's start
    // address. The appended word fills the last four bytes.
    EXPECT_EQ(code[2], 0x99);
    EXPECT_EQ(code[code.size() - 4], 1);
    EXPECT_EQ(code[code.size() - 1], 4);
    // substr(8) drops the eight-digit address, which depends on how much code precedes the word.
    // The bytes are listed in memory order, 01020304, while the text shows the same word read low
    // byte first.
    EXPECT_EQ(generator.GetListing().GetLines().back().substr(8), L"  01020304\t\tDCD 0x04030201");
}

TEST(CodeGenerator, EmptiedContextStackDeletesItsRecords)
{
    // The generator owns the records on its stack: emptying it (after an open parenthesis, say) frees them.
    struct Counted : CInstructionContext {
        int* deleted;
        explicit Counted(int* d) : deleted(d) {}
        // Counts through a pointer to the test's variable, as the record itself is gone when the
        // count is read.
        ~Counted() override { ++*deleted; }
    };
    // Declared outside the inner scope so that it outlives the generator, whose destructor still
    // causes an increment.
    int deleted = 0;
    {
        tiny::CTinyCodeGen generator(nullptr, nullptr, nullptr);
        generator.PushInstructionContext(new Counted(&deleted));
        generator.PushInstructionContext(new Counted(&deleted));
        generator.EmptyInstructionContextStack();
        EXPECT_EQ(generator.GetInstructionContextDepth(), 0u);
        EXPECT_EQ(deleted, 2);
        // Left on the stack deliberately: the generator's destructor has to free it when the scope
        // ends, which raises the count from 2 to 3.
        generator.PushInstructionContext(new Counted(&deleted));
    }
    EXPECT_EQ(deleted, 3);
}

TEST(CodeGenerator, QueriesAndRoutinesOfTheProcessor)
{
    CPlcModule module(L"q");
    CImgFile image = TinyImage();
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    CPlcObjList list;
    EXPECT_TRUE(generator.GetEmbeddedFunctions(list, &image));
    // A null image must raise an exception rather than return false. ADD_FAILURE is reached when
    // the call returns normally.
    try {
        generator.GetEmbeddedFunctions(list, nullptr);
        ADD_FAILURE() << "no exception without an image";
    } catch (const CCodeGenerationException& e) {
        EXPECT_EQ(e.GetCode(), CODEGEN_ERR_BAD_ACTUAL);
        EXPECT_EQ(e.GetClass(), L'G');
    }
    // A routine named for the listing can be called through an unresolved reference.
    generator.GetAssembler()->SetAddr(0x1200);
    // Records the name at the assembler's current address, so SetAddr has to come first;
    // GetPOUAddress then finds 0x1200 under that name.
    generator.PrintLstSubRoutineName(L"$$MOD");
    EXPECT_EQ(generator.GetPOUAddress(L"$$MOD"), 0x1200);
    std::wstring name;
    double seconds = -1;
    // Starts at 1 so that the 0 expected below proves that the query wrote to it. No code was
    // generated here, hence no calls.
    unsigned long calls = 1;
    ASSERT_TRUE(generator.GetPerformanceTime(0, name, seconds, calls));
    EXPECT_EQ(name, L"Resolve references");
    EXPECT_EQ(calls, 0u);
    // Index 2 lies past the available entries, and the false result is how a caller looping over
    // them knows to stop.
    EXPECT_FALSE(generator.GetPerformanceTime(2, name, seconds, calls));
}

// Without module, address generator and image, the generator must still describe its operators and
// types, while GenerateCode has to return false instead of using the null pointers.
TEST(CodeGenerator, QueryOnlyGeneratorAnswersOperatorsAndTypes)
{
    tiny::CTinyCodeGen generator(nullptr, nullptr, nullptr);
    CPlcObjList operators;
    generator.CreateOperators(operators);
    ASSERT_GE(operators.GetCount(), 16u);
    auto* gt = static_cast<CPlcOperator*>(operators.FindEl(L"GT"));
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->GetOperatorCode(), OPT_GT);
    // A comparison yields BOOL whatever the type of its operands.
    EXPECT_EQ(gt->GetResultType(), TYVAR_BOOL);
    CPlcObjList types;
    CImgFile image;
    EXPECT_TRUE(generator.CreateEmbeddedTypes(types, &image));
    EXPECT_FALSE(generator.IsObjectOrientedSupported());
    EXPECT_FALSE(generator.GenerateCode(CCompilerOptions())); // nothing to generate into
}

// A back end that returns true from IsConstSpaceAllocRequired gets an address for each literal of
// the module and one GenerateConstant call per literal.
TEST(CodeGenerator, LiteralConstantsGetAddressesWhenTheProcessorAsks)
{
    SmallApplication app;
    // Literals such as 2.5 and 10 in the fixture's texts fill this list during CompileIl. An empty
    // list would let the loop at the end pass without checking anything.
    ASSERT_GT(app.module.GetConstants().GetCount(), 0u);
    CImgFile image = TinyImage();
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    CPlcErrors errors;
    class WithConstants : public tiny::CTinyCodeGen {
    public:
        using tiny::CTinyCodeGen::CTinyCodeGen;
        std::vector<std::wstring> generated;
        bool IsConstSpaceAllocRequired() override { return true; }
        bool GenerateConstant(CPlcVar* constant) override
        {
            generated.push_back(constant->GetName());
            return true;
        }
    } generator(&app.module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions()));
    EXPECT_EQ(generator.generated.size(), app.module.GetConstants().GetCount());
    for (CPlcObject* o : app.module.GetConstants()) {
        const CPlcAddr& addr = static_cast<CPlcVar*>(o)->GetAddr();
        EXPECT_TRUE(addr.IsAllocated());
        // The bounds describe a 256-byte range, 0x20000000 to 0x200000FF, so the constants land
        // outside the code area at 0x1000.
        EXPECT_GE(addr.GetAbsoluteAddress(), 0x20000000u);
        EXPECT_LT(addr.GetAbsoluteAddress(), 0x20000100u);
    }
}

// The callback must receive the configured texts in step order: slots 0 to 4 for a successful run,
// slot 0 and then slot 5 when generation fails.
TEST(CodeGenerator, ProgressTextsFollowTheSteps)
{
    struct Case {
        const char* name;
        bool broken;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"generated, linked, written", false, {L"gen", L"gen ok", L"link", L"link ok", L"write"}},
        {"generation fails", true, {L"gen", L"failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallApplication app;
        // Appended after the fixture has compiled, so the unknown operator is met by the generator
        // and not by the compiler.
        if (c.broken)
            app.main->GetInstrList().AddTail(new CPlcInstr(L"NOP", 99));
        tinytest::TinyRig rig;
        tiny::CTinyCodeGen generator(&app.module, &rig.addressGen, &rig.image);
        generator.SetErrorManager(&rig.errors);
        // The position in this array is the slot number passed to SetText, so reordering the texts
        // would change which step reports which.
        const wchar_t* texts[6] = {L"gen", L"gen ok", L"link", L"link ok", L"write", L"failed"};
        for (int slot = 0; slot < 6; ++slot)
            generator.SetText(slot, texts[slot]);
        std::vector<std::wstring> seen;
        // The lambda holds a reference to seen, so the vector has to exist for as long as the
        // generator may report progress.
        generator.SetProgressCallback([&seen](const std::wstring& text) { seen.push_back(text); });
        EXPECT_EQ(generator.GenerateCode(CCompilerOptions()), !c.broken);
        EXPECT_EQ(seen, c.expected);
    }
}
