#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "TinyBackEnd.h"

namespace {

CImgFile TinyImage(unsigned long codeSize = 0x400)
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.addrCode = 0x1000;
    info.t.dimCode = codeSize;
    info.t.addrAutoVar = 0x20000000;
    info.t.dimData = 0x100;
    info.t.addrRitVar = 0x20010000;
    info.t.dimRitData = 0x40;
    image.SetTargetInfo(info);
    return image;
}

// Builds IL records the way the compiler core hands them over: one instruction per IL line, operands
// resolved to variables, members and constant subscripts.
class IlBuilder {
public:
    explicit IlBuilder(CPlcModule& module) : m_module(module) {}

    // "LD flags[1]", "ADD( pt.y", ")", "CAL t", "SCALE 2.5", "ANDN last".
    void Add(CPlcProgram* pou, const std::wstring& line)
    {
        std::wistringstream in(line);
        std::wstring op, operand;
        in >> op;
        std::getline(in, operand);
        operand.erase(0, operand.find_first_not_of(L" \t"));
        bool deferred = !op.empty() && op.back() == L'(';
        if (deferred)
            op.pop_back();
        static const std::pair<const wchar_t*, int> ops[] = {
            {L"LD", OPT_LD},   {L"ST", OPT_ST},   {L"S", OPT_S},     {L"R", OPT_R},     {L"AND", OPT_AND},
            {L"OR", OPT_OR},   {L"XOR", OPT_XOR}, {L"ADD", OPT_ADD}, {L"SUB", OPT_SUB}, {L"MUL", OPT_MUL},
            {L"DIV", OPT_DIV}, {L"GT", OPT_GT},   {L"GE", OPT_GE},   {L"EQ", OPT_EQ},   {L"NE", OPT_NE},
            {L"LE", OPT_LE},   {L"LT", OPT_LT},   {L"CAL", OPT_CAL}, {L"RET", OPT_RET}, {L")", OPT_CLOSE},
            {L"NOP", 99},
        };
        int code = -1;
        bool negate = false;
        for (auto [name, c] : ops) {
            if (op == name)
                code = c;
            else if (op == std::wstring(name) + L"N" && c != OPT_CAL)
                code = c, negate = true;
        }
        auto* instr = new CPlcInstr(op, code < 0 ? OPT_FUNCALL : code, negate);
        instr->SetDeferred(deferred);
        instr->SetText(line);
        instr->GetSourceRef().SetLine(int(pou->GetInstrList().GetCount()));
        instr->SetPOU(pou);
        if (code < 0) {
            instr->AddOperand(new CPlcOprRef(m_module.FindObject(op, PLCOBJ_FUNCTION), op));
        }
        if (!operand.empty())
            instr->AddOperand(Operand(pou, operand));
        pou->GetInstrList().AddTail(instr);
    }

    CPlcVar* Constant(const std::wstring& text)
    {
        const bool real = text.find(L'.') != std::wstring::npos;
        auto var = std::make_unique<CPlcVar>(text, real ? L"REAL" : L"DINT");
        var->SetAttribute(ATTVAR_CONSTANT);
        var->GetInit().SetInitValue(0, std::stod(text));
        m_constants.push_back(std::move(var));
        return m_constants.back().get();
    }

private:
    CPlcOprRef* Operand(CPlcProgram* pou, const std::wstring& text)
    {
        if (std::iswdigit(wint_t(text[0])) || text[0] == L'-')
            return new CPlcOprRef(Constant(text), text);
        std::vector<std::wstring> parts;
        std::wstringstream in(text);
        for (std::wstring part; std::getline(in, part, L'.');)
            parts.push_back(part);
        CPlcOprRef* opr = nullptr;
        CPlcVar* current = nullptr;
        for (std::size_t level = 0; level < parts.size(); ++level) {
            std::wstring name = parts[level];
            std::wstring index;
            if (auto bracket = name.find(L'['); bracket != std::wstring::npos) {
                index = name.substr(bracket + 1, name.size() - bracket - 2);
                name = name.substr(0, bracket);
            }
            if (level == 0) {
                current = pou->FindVariable(name);
                if (current == nullptr)
                    current = m_module.GetGlobalVars().FindVar(name);
                EXPECT_NE(current, nullptr) << "unknown " << std::string(name.begin(), name.end());
                opr = new CPlcOprRef(current, text);
            } else {
                CPlcObject* type = m_module.FindObject(current->GetTypeName(), PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK);
                current = type->GetObjType() == PLCOBJ_STRUCT ? static_cast<CPlcStruct*>(type)->FindMember(name)
                                                              : static_cast<CPlcProgram*>(type)->FindVariable(name);
                opr->AddMember(current);
            }
            if (!index.empty()) {
                auto* ref = new CPlcIndexRef(Constant(index), index, current->GetNumElems());
                ref->SetLevel(int(level));
                opr->AddIndex(ref);
            }
        }
        return opr;
    }

    CPlcModule& m_module;
    std::vector<std::unique_ptr<CPlcVar>> m_constants;
};

// Two programs, a function block with an instance, a function; BOOL, INT, DINT and REAL variables, an
// array and a structure.
struct SmallApplication {
    CPlcModule module{L"app"};
    IlBuilder il{module};
    CPlcFunctionBlock* toggle = nullptr;
    CPlcFunction* scale = nullptr;
    CPlcProgram* main = nullptr;
    CPlcProgram* second = nullptr;

    SmallApplication()
    {
        auto* point = new CPlcStruct(L"POINT");
        point->AddMember(new CPlcVar(L"x", L"INT"));
        point->AddMember(new CPlcVar(L"y", L"INT"));
        point->AddMember(new CPlcVar(L"z", L"DINT"));
        module.AddObject(point);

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

        for (const wchar_t* line : {L"LD counter", L"ADD 1", L"ST counter", L"LD flags[1]", L"ST t.in", L"CAL t",
                                    L"LD t.q", L"ST flags[2]", L"LD ratio", L"SCALE 2.5", L"ST ratio", L"LD pt.x",
                                    L"ADD( pt.y", L"MUL 2", L")", L"ST pt.x", L"LD t.count", L"ST n"})
            il.Add(main, line);
        for (const wchar_t* line : {L"LD counter", L"GT 10", L"ST flags[0]", L"S tick", L"LD pt.z", L"ST local"})
            il.Add(second, line);
        for (const wchar_t* line :
             {L"LD in", L"ANDN last", L"ST q", L"LD in", L"ST last", L"LD count", L"ADD 1", L"ST count"})
            il.Add(toggle, line);
        for (const wchar_t* line : {L"LD v", L"MUL k", L"ST SCALE"})
            il.Add(scale, line);
    }
};

std::wstring HexDump(const std::vector<std::uint8_t>& bytes, unsigned long base)
{
    std::wstring text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        text += fmt::sprintf(L"%08X ", base + i);
        for (std::size_t j = i; j < bytes.size() && j < i + 16; ++j)
            text += fmt::sprintf(L" %02X", bytes[j]);
        text += L"\n";
    }
    return text;
}

std::wstring Golden(const std::string& name)
{
    return (std::filesystem::path(QE_TEST_DATA) / name).wstring();
}

} // namespace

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
    options.SetGenerateListing(true);

    ASSERT_TRUE(generator.GenerateCode(options)) << [&] {
        std::wstring all;
        errors.GoTop();
        for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
            all += line + L"\n";
        return std::string(all.begin(), all.end());
    }();
    EXPECT_EQ(errors.NumErrors(), 0);

    // Code addresses: the POUs follow each other from the code area's start.
    EXPECT_EQ(generator.GetStartCodeAddress(), 0x1000u);
    EXPECT_EQ(generator.GetPOUAddress(L"MAIN"), 0x1000);
    EXPECT_EQ(app.main->GetCodeOffset(), 0u);
    EXPECT_EQ(static_cast<CPlcInstr*>(app.main->GetInstrList()[0])->GetCodeAddress(), 0x1000u);
    EXPECT_EQ(generator.GetCodeSize(), addressGen.GetCurrentCodeAddr() - 0x1000);
    EXPECT_EQ(generator.GetCodeFreeSpace(), 0x1400 - addressGen.GetCurrentCodeAddr());

    // The module's main code buffer holds exactly the code area.
    const CPlcCodeBuffer* code = app.module.GetMainCodeBuffer(false);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->loadAddress, 0x1000u);
    EXPECT_EQ(code->bytes, addressGen.GetCode());

    std::wstring result = L"; ---- code ----\n" + HexDump(code->bytes, code->loadAddress) + L"; ---- listing ----\n";
    for (const std::wstring& line : generator.GetListing().GetLines())
        result += line + L"\n";
    const std::wstring golden = Golden("tiny_application.golden");
    if (std::getenv("QE_UPDATE_GOLDEN") != nullptr)
        CFileManager::WriteFullFile(golden, result, CFileManager::typeUtf8);
    std::wstring expected;
    ASSERT_TRUE(CFileManager::ReadFullFile(golden, expected));
    EXPECT_EQ(result, expected);

    // The fast listing knows the code of every POU.
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    EXPECT_GT(fast.GetBlockCount(L"MAIN"), 0u);
    EXPECT_GT(fast.GetBlockCount(L"TOGGLE"), 0u);
}

namespace {

// Records the order in which the walk calls the generator and the address generator.
class RecordingAddressGen : public tiny::CTinyAddressGen {
public:
    std::vector<std::wstring>* log = nullptr;
    bool AllocateTargetVar(CPlcVar* var) override
    {
        log->push_back(L"AllocateTargetVar " + var->GetName());
        return CAddressGen::AllocateTargetVar(var);
    }
};

class RecordingCodeGen : public tiny::CTinyCodeGen {
public:
    using tiny::CTinyCodeGen::CTinyCodeGen;
    std::vector<std::wstring> log;
    unsigned long addressAtInit = 0;

    bool GenerateInstruction(CPlcInstr* instr) override
    {
        log.push_back(L"GenerateInstruction " + instr->GetText());
        return CTinyCodeGen::GenerateInstruction(instr);
    }
    bool BeforeInstructionGeneration() override
    {
        log.push_back(L"BeforeInstructionGeneration");
        return true;
    }
    bool InitProgram(unsigned long address, long save, int type, bool frame) override
    {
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

TEST(CodeGenerator, WalkCallsTheGeneratorInTheContractsOrder)
{
    CPlcModule module(L"order");
    module.GetGlobalVars().AddVar(new CPlcVar(L"g", L"INT"));
    auto* fb = new CPlcFunctionBlock(L"FB1");
    fb->AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_INPUT);
    module.AddObject(fb);
    auto* fn = new CPlcFunction(L"F1");
    fn->AddVariable(new CPlcVar(L"p", L"INT"), PLCVARLIST_INPUT);
    fn->SetReturnType(L"INT");
    module.AddObject(fn);
    auto* prog = new CPlcProgram(L"P1");
    prog->AddVariable(new CPlcVar(L"inst", L"FB1"), PLCVARLIST_LOCAL);
    module.AddObject(prog);
    IlBuilder il(module);
    il.Add(prog, L"LD g");
    il.Add(prog, L"ST inst.a");
    il.Add(prog, L"CAL inst");
    il.Add(fb, L"LD a");
    il.Add(fn, L"LD p");
    il.Add(fn, L"ST F1");

    CImgFile image = TinyImage();
    RecordingAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    ASSERT_TRUE(addressGen.AllocateHeaders(8)); // the walk starts behind reserved headers
    CPlcErrors errors;
    RecordingCodeGen generator(&module, &addressGen, &image);
    addressGen.log = &generator.log;
    generator.SetErrorManager(&errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions()));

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
        L"GenerateSubRoutines",
        L"GenerateAsmUnresolved",
    };
    EXPECT_EQ(generator.log, expected);
    // The call into the block was resolved once the block had its address.
    const long fbAddress = generator.GetPOUAddress(L"FB1");
    ASSERT_GT(fbAddress, 0);
    const unsigned long callAt = static_cast<CPlcInstr*>(prog->GetInstrList()[2])->GetCodeAddress() + 6;
    unsigned char call[3] = {};
    ASSERT_TRUE(addressGen.ReadCode(callAt, call, 3));
    EXPECT_EQ(call[0], 0xA0);
    EXPECT_EQ(long(callAt + 3 + std::int16_t(call[1] | (call[2] << 8))), fbAddress);
}

TEST(CodeGenerator, ErrorsOfTheWalk)
{
    struct Case {
        const char* name;
        std::vector<const wchar_t*> lines;
        unsigned long codeSize;
        int number;
        wchar_t letter;
    };
    const Case cases[] = {
        {"unknown operator", {L"LD g", L"NOP g"}, 0x400, CODEGEN_ERR_UNKNOWN_OPERATOR, L'G'},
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
        IlBuilder il(module);
        for (const wchar_t* line : c.lines)
            il.Add(prog, line);
        CImgFile image = TinyImage(c.codeSize);
        tiny::CTinyAddressGen addressGen;
        addressGen.SetTargetAddrs(image);
        CPlcErrors errors;
        tiny::CTinyCodeGen generator(&module, &addressGen, &image);
        generator.SetErrorManager(&errors);
        EXPECT_FALSE(generator.GenerateCode(CCompilerOptions()));
        ASSERT_GE(errors.NumErrors(), 1);
        errors.GoTop();
        PLCERRREC* rec = errors.GetNext();
        EXPECT_EQ(rec->number, c.number);
        EXPECT_EQ(rec->letter, c.letter);
        EXPECT_EQ(generator.GetInstructionContextDepth(), 0u);
    }
}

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
    EXPECT_EQ(code[2], 0x99);
    EXPECT_EQ(code[code.size() - 4], 1);
    EXPECT_EQ(code[code.size() - 1], 4);
    EXPECT_EQ(generator.GetListing().GetLines().back().substr(8), L"  01020304\t\tDCD 0x04030201");
}
