#pragma once
// A code generator of either core with its address generator, image and error list, and a recorder of the
// lines it assembles (text and bytes), for the tests of the ARM back end.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeArmBackend/codegen/ARM32CodeGen.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"

class CCompilerOptions;
namespace armexec {
class Machine;
}

namespace armtest {

enum class Core { Arm32, Arm32Vfp, Thumb2 };
const char* CoreName(Core core);
std::wstring ImageFixture(const std::string& name);
// The image fixture of the core (ARM32, ARM32 with VFP, Thumb-2 with a bit area).
std::wstring ImageFixtureOf(Core core);

struct Line {
    std::string text;
    std::vector<std::uint8_t> bytes;
    unsigned long address = 0;
    int pos = 0; // in the assembler's buffer
};

struct Rig {
    explicit Rig(Core core, const std::wstring& imagePath = {});
    CImgFile image;
    CPlcModule module{L"app"};
    CPlcErrors errors;
    std::unique_ptr<CARMAddressGen> addressGen;
    std::unique_ptr<CARMCodeGen> generator;
    std::vector<Line> lines; // since the last Take
    std::vector<Line> all;
    Core core;

    CAssembler& Asm() { return *generator->GetAssembler(); }
    // The lines assembled since the last call.
    std::vector<Line> Take();
    // The code bytes assembled so far (the assembler's buffer).
    std::vector<std::uint8_t> Code() const;
    // Every line assembled so far, at its address, with its bytes as they stand now (branches resolved
    // since included), through the writer.
    template <typename Writer> void WriteCode(Writer write) const
    {
        const unsigned char* buffer = generator->GetAssembler()->GetCodeBuffer();
        for (const Line& line : all)
            write(std::uint32_t(line.address), buffer + line.pos, line.bytes.size());
    }
    bool HasError(int number) const;
    // A firmware routine the target offers (image and address generator).
    void AddFirmware(const char* name, std::uint32_t address);
    std::string Messages() const;
};

// Our line in LLVM's unified syntax ("#141, 15" as "#141, #30", "eqmov" as "moveq", "#+0x10" as "#0x10",
// branch distances as signed numbers). A 32-bit Thumb-2 encoding is named as such ("addw", "subw", ".w");
// withW false leaves the ".w" out for instructions that have no narrow twin.
std::string ToUal(Core core, const Line& line, bool withW = true);

// The module's compiled bodies as IL text (labels before their instruction), for failure messages.
std::string IlText(CPlcModule& module);

// Reads and compiles IEC text (IL and Structured Text bodies) into the rig's module, then generates it through the framework's walk
// (listing on); the messages of the step that failed otherwise.
testing::AssertionResult Generate(Rig& rig, const wchar_t* text, const CCompilerOptions* options = nullptr);

// Reads IEC text into the rig's module and compiles every body in its language (ST or IL), without
// generating; the compilers' messages when a step fails.
testing::AssertionResult CompileBodies(Rig& rig, const wchar_t* text);

// One instruction as llvm-objdump reads it; note is its comment ("0x100010" for a pc-relative load).
struct Insn {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::string mnemonic, operands, note;
};
// The code disassembled by llvm-objdump, by address.
std::map<std::uint32_t, Insn> Disassemble(const std::vector<std::uint8_t>& code, std::uint32_t base, bool thumb);

// Maps the rig's image into the emulator, fills its function access table (when it has one) with the
// firmware's addresses, and writes the code: the code area (pools, and all code after a walk), then
// every assembled line. False when the image cannot be mapped.
bool LoadInto(const Rig& rig, armexec::Machine& machine);

// The standard output of a shell command.
std::string RunCommand(const std::string& command);

// Every line's bytes equal what llvm-mc gives for its unified-syntax text (test failures otherwise);
// the number of lines compared. origin names each line's source in messages (may be empty).
int ExpectLlvmAgrees(Core core, const std::vector<Line>& lines, const std::vector<std::string>& origin = {});

} // namespace armtest
