// Fuzz entry of the workspace target check: any bytes as a simulator workspace file (".WKSX"), checked against
// a fixed simulator target. A fixed file reads again with that target; any other outcome leaves the bytes as
// they were.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeSimBridge/WorkspaceTarget.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(qefuzz::Bytes(data, size));
    const auto file = qefuzz::WriteFile("in.WKSX", bytes);
    const std::wstring target = L"/opt/sim/Targets/ArmCortex_sim.tgsx";
    int told = 0;
    const WorkspaceTargetKind kind =
        CheckAndFixTargetSimWorskpace(qe::WideFromPath(file), target, [&](const std::wstring&) { ++told; });
    std::ifstream in(file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    if (kind != WorkspaceTargetKind::Fixed) {
        QEFUZZ_CHECK(after == bytes, "a workspace that is not fixed keeps its bytes");
        QEFUZZ_CHECK(told == 0, "nothing is told without a fix");
        return 0;
    }
    QEFUZZ_CHECK(told == 1, "the user is told once");
    CXmlDocument again;
    QEFUZZ_CHECK(again.LoadFile(qe::WideFromPath(file)), "a fixed workspace reads again");
    QEFUZZ_CHECK(qe::xml::GetText(again.DocumentElement().child("TargetFileName")) == target,
                 "a fixed workspace names the target");
    return 0;
}
