// The ARM line assemblers (ARM32 with VFP, Thumb-2): every line of the input, as the generators write them.
#include <cstdint>
#include <string>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"

// Decodes the fuzz input as UTF-8 and hands each line to both assemblers, ignoring results and
// silencing errors, so that only a crash, hang or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const std::wstring text = qe::Utf8ToWide(qefuzz::Bytes(data, size));
    CARM32Assembler arm;
    arm.SetUseVfpInstructions(true);
    arm.SetErrorHandler([](int, const std::wstring&) {});
    CARMThumb2Assembler thumb;
    thumb.SetErrorHandler([](int, const std::wstring&) {});
    std::size_t start = 0;
    // With <= an empty input still gives one empty line, and so does a trailing newline; the last
    // pass leaves start past text.size().
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(start, end - start);
        arm.AssembleLine(line);
        thumb.AssembleLine(line);
        start = end + 1;
    }
    return 0;
}
