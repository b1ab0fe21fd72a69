/*
 * Drives the ARM code generators in tests and checks what they produce. A Rig joins an image, an
 * address generator and a code generator, and records each assembled line with its bytes through
 * observers on the assembler. Application text is read, compiled and turned into code on that rig.
 * The result can then be compared with LLVM's encoding, disassembled, or loaded into a machine for
 * execution.
 */
#include "ArmRig.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "ArmExec.h"
#include "LlvmMc.h"
#include "QeArmBackend/asm/ArmOperand.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/st/StCompiler.h"

namespace armtest {

const char* CoreName(Core core)
{
    switch (core) {
    case Core::Arm32:
        return "ARM32";
    case Core::Arm32Vfp:
        return "ARM32+VFP";
    default:
        return "Thumb-2";
    }
}

std::wstring ImageFixture(const std::string& name)
{
    return (std::filesystem::path(QE_EMITTER_TEST_DATA) / name).wstring();
}

std::wstring ImageFixtureOf(Core core)
{
    switch (core) {
    case Core::Arm32:
        return ImageFixture("arm32.imgx");
    case Core::Arm32Vfp:
        return ImageFixture("arm32_vfp.imgx");
    default:
        return ImageFixture("thumb2_bitarea.imgx");
    }
}

// Wires up one core on an image fixture. The observers capture this object's address, so a Rig
// must stay where it was built.
Rig::Rig(Core c, const std::wstring& imagePath) : core(c)
{
    // The failure is only recorded and construction goes on, so a test with a missing fixture may
    // show further failures behind this one.
    if (!image.LoadFile(imagePath.empty() ? ImageFixtureOf(c) : imagePath))
        ADD_FAILURE() << "image fixture not loaded";
    if (c == Core::Thumb2) {
        addressGen = std::make_unique<CARMThumb2AddressGen>();
        // The target addresses are set before the generator is built on this address generator.
        addressGen->SetTargetAddrs(image);
        generator = std::make_unique<CARMThumb2CodeGen>(&module, addressGen.get(), &image);
    } else {
        addressGen = std::make_unique<CARMAddressGen>();
        addressGen->SetTargetAddrs(image);
        generator = std::make_unique<CARM32CodeGen>(&module, addressGen.get(), &image);
        generator->SetUseVfpInstructions(c == Core::Arm32Vfp);
    }
    // Both generators report into one table, so HasError and Messages cover address errors as well
    // as code errors.
    addressGen->SetErrorsTable(&errors);
    generator->SetErrorManager(&errors);
    Asm().SetAddr(image.GetCodeAreaAddress());
    // The framework collects the lines too: its observer runs after ours.
    Asm().SetLineObserver([this, framework = Asm().GetLineObserver()](int pos, int size) {
        // The previous observer was fetched in the capture list, before SetLineObserver replaced
        // it; losing it would cut the framework off from its own lines.
        const std::wstring& text = Asm().GetCurrentLine();
        const unsigned char* b = Asm().GetCodeBuffer() + pos;
        lines.push_back(
            {std::string(text.begin(), text.end()), std::vector<std::uint8_t>(b, b + size), Asm().GetAddr(), pos});
        // Two records are kept: Take empties the first, while this one holds all lines so that
        // later branch fixes can still find them.
        all.push_back(lines.back());
        if (framework)
            framework(pos, size);
    });
    // A branch assembled again once its target is known: its line gets the new text and bytes.
    Asm().SetBranchObserver([this, framework = Asm().GetBranchObserver()](int pos, const std::wstring& text) {
        // Lines are found by their buffer position. Only the full record is updated; lines waiting
        // in the other list or already taken keep the provisional distance.
        for (Line& line : all)
            if (line.pos == pos) {
                line.text.assign(text.begin(), text.end());
                const unsigned char* b = Asm().GetCodeBuffer() + pos;
                // Reads as many bytes as the line had before, which relies on a branch keeping its
                // size when it is assembled again.
                line.bytes.assign(b, b + line.bytes.size());
            }
        if (framework)
            framework(pos, text);
    });
}

// Hands over the lines assembled since the last call and leaves the list empty for the next step
// of a test.
std::vector<Line> Rig::Take()
{
    std::vector<Line> out;
    out.swap(lines);
    return out;
}

std::vector<std::uint8_t> Rig::Code() const
{
    const CAssembler& a = *generator->GetAssembler();
    return std::vector<std::uint8_t>(a.GetCodeBuffer(), a.GetCodeBuffer() + a.GetCodeLength());
}

bool Rig::HasError(int number) const
{
    for (std::size_t i = 0; i < errors.GetCount(); ++i)
        if (errors.FindIndex(i)->number == number)
            return true;
    return false;
}

std::string Rig::Messages() const
{
    std::string all;
    for (std::size_t i = 0; i < errors.GetCount(); ++i) {
        const std::wstring& text = errors.FindIndex(i)->message;
        // Narrows character by character, which keeps ASCII text only.
        all += std::string(text.begin(), text.end()) + "\n";
    }
    return all;
}

// Enters a firmware routine in both the image and the address generator, so the two agree on it.
void Rig::AddFirmware(const char* name, std::uint32_t address)
{
    _PLCIEC_FCNREC record{};
    // The record starts zeroed, and an overlong name is cut to the field with its terminator kept.
    std::snprintf(record.name, sizeof record.name, "%s", name);
    record.address = address;
    image.AddEmbeddedBlockRec(record);
    addressGen->AddFunctionRec(record);
}

// Rewrites one line of our assembler text into the syntax LLVM reads, choosing the spelling that
// leads to the same encoding. The bytes we produced serve only to tell which Thumb-2 width and
// immediate form was used. Withdrawing withW drops the forced ".w" for instructions that LLVM
// knows only without it.
std::string ToUal(Core core, const Line& line, bool withW)
{
    std::string s = line.text;
    // "#v, r": v rotated right by 2r.
    static const std::regex rotated(R"(#(0x[0-9A-Fa-f]+|\d+), (\d+)\s*$)");
    std::smatch m;
    if (std::regex_search(s, m, rotated)) {
        // LLVM takes the 8-bit value and the rotation as written, so the encoding is the same one.
        const std::uint32_t v = std::uint32_t(std::stoul(m[1].str(), nullptr, 0));
        // "#0xFF, 12" becomes "#255, #24": our text counts the rotation in steps of two bits, LLVM
        // in single bits.
        s = m.prefix().str() + "#" + std::to_string(v) + ", #" + std::to_string(2 * std::stoi(m[2].str()));
    }
    s = std::regex_replace(s, std::regex(R"(#\+)"), "#");
    // Post-indexed copies ("xldr") and the pre-UAL VFP names LLVM spells otherwise (the float-to-integer
    // words round towards zero: the "z" forms).
    s = std::regex_replace(s, std::regex(R"(^x(ldrb?|strb?) )"), "$1 ");
    s = std::regex_replace(s, std::regex(R"(^fcvtsd )"), "vcvt.f32.f64 ");
    s = std::regex_replace(s, std::regex(R"(^fcvtds )"), "vcvt.f64.f32 ");
    s = std::regex_replace(s, std::regex(R"(^fto(si|ui)([sd]) )"), "fto$1z$2 ");
    s = std::regex_replace(s, std::regex(R"(\s{2,})"), " ");
    static const std::regex conditional(R"(^(eq|ne|hs|lo|hi|ls|ge|lt|gt|le)(mov) )");
    if (std::regex_search(s, m, conditional)) {
        // The condition is copied out because the match points into s, which the next line
        // replaces. "eqmov r0, #1" turns into "moveq r0, #1".
        const std::string c = m[1].str();
        s = m[2].str() + c + " " + m.suffix().str();
        if (core == Core::Thumb2)
            s = "it " + c + "\n" + s;
    }
    // A conditional suffix (rsbmi) inside its IT block on Thumb-2.
    static const std::regex suffixed(R"(^(rsb|sub|add)(mi) )");
    if (core == Core::Thumb2 && std::regex_search(s, m, suffixed))
        s = "it " + m[2].str() + "\n" + s;
    // Branch distances: our text may give a 32-bit two's complement; ARM32 keeps the distance shifted.
    static const std::regex branch(
        R"(^((?:b|bl|beq|bne|bge|blt|bgt|ble|bhs|blo|bhi|bls|bmi|bpl)(?:\.w)?) #(0x[0-9A-Fa-f]+|-?\d+)$)");
    if (std::regex_match(s, m, branch)) {
        // The cast through 32 bits restores the sign: 0xFFFFFFF8 and -8 both end as -8.
        std::int64_t d = std::int32_t(std::uint32_t(std::stoull(m[2].str(), nullptr, 0)));
        if (core != Core::Thumb2)
            d = (d >> 2) * 4;
        s = m[1].str() + " #" + std::to_string(d);
    }
    // Four bytes may also be an IT halfword plus a narrow instruction, which must not be forced
    // wide; the test for "it " keeps those out.
    if (core == Core::Thumb2 && line.bytes.size() == 4 && s.rfind("it ", 0) != 0) {
        const unsigned first = line.bytes[0] | line.bytes[1] << 8;
        const std::size_t blank = s.find(' ');
        const std::string mnemonic = s.substr(0, blank);
        // The mask hides the base register and the top immediate bit. A first halfword of 0xF6AD
        // leaves 0xF2A0, the subtraction with a plain 12-bit immediate. It needs its own mnemonic,
        // since LLVM could otherwise pick the modified-immediate form for the same value.
        if ((first & 0xFBF0) == 0xF2A0 || (first & 0xFBF0) == 0xF200)
            s = ((first & 0xFBF0) == 0xF2A0 ? "subw" : "addw") + s.substr(blank);
        else if (withW && mnemonic.find(".w") == std::string::npos)
            s = mnemonic + ".w" + s.substr(blank);
    }
    return s;
}

// Lists the compiled bodies as text for failure messages, with labels in front of the instruction
// they point to.
std::string IlText(CPlcModule& module)
{
    std::wstring out;
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
        for (CPlcObject* o : *list) {
            auto* pou = static_cast<CPlcProgram*>(o);
            out += pou->GetName() + L":\n";
            CPlcObjList& instrs = pou->GetInstrList();
            // Runs one step past the last instruction so that a label at the end of a body is
            // printed too.
            for (std::size_t i = 0; i <= instrs.GetCount(); ++i) {
                for (CPlcObject* l : pou->GetLabelList())
                    if (static_cast<CPlcLabel*>(l)->GetInstrIndex() == static_cast<int>(i))
                        out += l->GetName() + L":\n";
                if (i < instrs.GetCount())
                    out += L"\t" + static_cast<CPlcInstr*>(instrs[i])->ToILText() + L"\n";
            }
        }
    return std::string(out.begin(), out.end());
}

// Takes application text the whole way to machine code on the rig. Reading must succeed before
// anything is compiled, and both compilers must succeed before code is generated; each stage
// returns its own messages.
testing::AssertionResult Generate(Rig& rig, const wchar_t* text, const CCompilerOptions* given)
{
    plc::CIecReader reader(text, L"app");
    if (!reader.ReadModule(rig.module, nullptr)) {
        std::string messages;
        for (const auto& e : reader.GetErrors())
            messages += std::to_string(e.number) + " line " + std::to_string(e.line) + "\n";
        return testing::AssertionFailure() << messages;
    }
    CPlcErrors errors;
    CIlCompiler compiler(&errors, &rig.module);
    bool compiled = compiler.CompileModule();
    // Structured Text bodies are lowered to the same IL records.
    CStCompiler st(&errors, &rig.module);
    // Runs even when the IL compiler failed, so one message lists the errors of both languages.
    compiled = st.CompileModule() && compiled;
    // Reading the messages needs a rewind first; the loop below then ends at the first empty
    // string.
    errors.GoTop();
    std::string messages;
    for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
        messages += std::string(line.begin(), line.end()) + "\n";
    if (!compiled)
        return testing::AssertionFailure() << messages;
    // The caller's options are copied, so forcing the listing on does not change them.
    CCompilerOptions options;
    if (given != nullptr)
        options = *given;
    options.SetGenerateListing(true);
    // A generator that returns true but has left errors in the rig's table still counts as failed.
    // The compiler errors above sit in a separate local table.
    if (!rig.generator->GenerateCode(options) || rig.errors.NumErrors() != 0)
        return testing::AssertionFailure() << rig.Messages() << IlText(rig.module);
    return testing::AssertionSuccess();
}

// Stops after compilation, for tests that drive the generator themselves. Unlike Generate, it
// picks the compiler for each body by its source language.
testing::AssertionResult CompileBodies(Rig& rig, const wchar_t* text)
{
    plc::CIecReader reader(text, L"app");
    if (!reader.ReadModule(rig.module, nullptr))
        return testing::AssertionFailure() << "the application does not read";
    CPlcErrors errors;
    CStCompiler st(&errors, &rig.module);
    CIlCompiler il(&errors, &rig.module);
    bool ok = true;
    for (CPlcObjList* list : {&rig.module.GetFunctions(), &rig.module.GetFunctionBlocks(), &rig.module.GetPrograms()})
        for (CPlcObject* o : *list) {
            auto* pou = static_cast<CPlcProgram*>(o);
            // The compile call comes before "&& ok", so a failing body does not keep the later
            // ones from being compiled.
            ok = (pou->GetLanguage() == TYSRC_ST ? st.CompilePOU(pou) : il.CompilePOU(pou)) && ok;
        }
    if (ok)
        return testing::AssertionSuccess();
    errors.GoTop();
    std::string messages;
    for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
        messages += std::string(line.begin(), line.end()) + "\n";
    return testing::AssertionFailure() << messages;
}

// Disassembles raw bytes with LLVM's tools and returns the instructions keyed by address, counted
// from base.
std::map<std::uint32_t, Insn> Disassemble(const std::vector<std::uint8_t>& code, std::uint32_t base, bool thumb)
{
    TempFolder temp;
    const std::string bin = (temp.path() / "code.bin").string();
    const std::string elf = (temp.path() / "code.elf").string();
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    // objdump reads object files and disassembles code sections, so the raw bytes are wrapped in
    // an ELF file and their data section is renamed and marked as code.
    RunCommand("llvm-objcopy -I binary -O elf32-littlearm --rename-section=.data=.text,alloc,load,code,readonly " +
               bin + " " + elf);
    char vma[16];
    std::snprintf(vma, sizeof vma, "0x%X", base);
    const std::string text =
        RunCommand(std::string("llvm-objdump -d --triple=") + (thumb ? "thumbv7 --mattr=+hwdiv" : "armv7") +
                   " --adjust-vma=" + vma + " " + elf);
    std::map<std::uint32_t, Insn> out;
    // Captures address, bytes, mnemonic, operands and the first word behind '@'. Headers and
    // symbol lines do not match and are skipped below.
    static const std::regex row(R"(^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(\S+)\s*([^@]*)(?:@\s*(\S+))?)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        Insn insn;
        // With the base passed as the section's address, the printed addresses already are target
        // addresses.
        insn.address = std::uint32_t(std::stoul(m[1].str(), nullptr, 16));
        std::istringstream bytes(m[2].str());
        for (std::string b; bytes >> b;)
            insn.bytes.push_back(std::uint8_t(std::stoul(b, nullptr, 16)));
        insn.mnemonic = m[3].str();
        insn.operands = m[4].str();
        insn.note = m[5].str();
        while (!insn.operands.empty() && std::isspace(static_cast<unsigned char>(insn.operands.back())))
            insn.operands.pop_back();
        out[insn.address] = insn;
    }
    return out;
}

// Sets up a machine with the image, the function table and the generated code; false when the
// image cannot be mapped.
bool LoadInto(const Rig& rig, armexec::Machine& machine)
{
    if (!machine.MapImage(rig.image))
        return false;
    if (rig.addressGen->HasFunctAccessTable()) {
        const auto& functions = rig.addressGen->GetFunctionRecs();
        // Only images that call through an access table need one. Entry i sits at table + 4 * i,
        // so the order of the records must match the indexes compiled into the code.
        const std::uint32_t table = rig.image.GetTargetInfo().e.addrFunctionTable;
        machine.Map(table, std::uint32_t(4 * functions.size()));
        for (std::size_t i = 0; i < functions.size(); ++i)
            machine.Write32(table + std::uint32_t(4 * i), functions[i].address);
    }
    const auto& code = rig.addressGen->GetCode();
    machine.Write(std::uint32_t(rig.addressGen->GetCodeAreaAddress()), code.data(), code.size());
    rig.WriteCode([&machine](std::uint32_t a, const unsigned char* b, std::size_t n) { machine.Write(a, b, n); });
    return true;
}

// Returns what the command wrote to standard output. The exit status is not looked at, and a
// command that cannot be started gives an empty string.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Compares our bytes with LLVM's for each line and returns how many lines LLVM could assemble,
// mismatches included. origin is either empty or holds one entry per line, as it is indexed
// alongside them.
int ExpectLlvmAgrees(Core core, const std::vector<Line>& lines, const std::vector<std::string>& origin)
{
    const bool thumb = core == Core::Thumb2;
    const std::string triple = thumb ? "thumbv7-none-eabi" : "armv7-none-eabi";
    const std::string mattr = thumb ? "+hwdiv" : "+vfp2";
    std::vector<std::string> ual;
    for (const auto& line : lines)
        ual.push_back(armtest::ToUal(core, line));
    auto llvm = armtest::LlvmAssemble(ual, triple, mattr);
    // 32-bit instructions without a 16-bit twin are asked again without ".w".
    std::vector<std::size_t> retry;
    std::vector<std::string> retryText;
    // A second try makes sense only when LLVM rejected the line and leaving out ".w" really
    // changes the text.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!llvm.bytes[i] && ual[i] != armtest::ToUal(core, lines[i], false)) {
            retry.push_back(i);
            retryText.push_back(armtest::ToUal(core, lines[i], false));
        }
    const auto again = armtest::LlvmAssemble(retryText, triple, mattr);
    for (std::size_t j = 0; j < retry.size(); ++j) {
        // The second answer replaces the first, whether it succeeded or not, so the failure
        // message below shows the text that was tried last.
        llvm.bytes[retry[j]] = again.bytes[j];
        llvm.errors[retry[j]] = again.errors[j];
        ual[retry[j]] = retryText[j];
    }
    int compared = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!llvm.bytes[i].has_value()) {
            // A line LLVM cannot read fails the test but does not stop the loop, so one run shows
            // all disagreements.
            ADD_FAILURE() << (origin.empty() ? std::string() : origin[i]) << ": " << lines[i].text << " -> " << ual[i]
                          << ": " << llvm.errors[i];
            continue;
        }
        // An IT block: llvm gives the IT halfword first, as ours does.
        EXPECT_EQ(armtest::Hex(lines[i].bytes), armtest::Hex(*llvm.bytes[i]))
            << (origin.empty() ? std::string() : origin[i]) << ": " << lines[i].text << "  vs  " << ual[i];
        ++compared;
    }
    return compared;
}

} // namespace armtest
