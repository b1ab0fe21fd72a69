#pragma once
// What the communication tests share: the simulated target in this process, registered as "plc1" on the
// LOOP transport, a project manager whose extension configuration names the simulated target's plug-in
// "QeTargetSim.dll" (targets "SIM" little-endian and "SIMBE" big-endian), a recording user interaction and
// code files made from a small module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../manager/ManagerTestSupport.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/RuntimeV2Comm.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTargets/Endpoint.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"

namespace commtest {

inline const std::wstring kCommFolder = qe::WideFromUtf8(QE_TEST_DATA "/comm");
inline const std::wstring kCommString = L"SIM:target=plc1#LOOP:plc1";

inline std::string SimulatorImage()
{
    return QE_TEST_DATA "/../../../platform/QeEmitter/tests/data/simulator.imgx.simul";
}

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Messages, boxes and answers of the identity check.
class RecordingUser : public CUserInteraction {
public:
    struct Box {
        std::wstring text;
        unsigned style;
    };
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        boxes.push_back({text, flags});
        return answer;
    }
    void Print(const std::wstring& text) override { printed += text; }
    bool IsInteractive() override { return interactive; }

    bool interactive = true;
    int answer = 6; // yes
    std::wstring printed;
    std::vector<Box> boxes;
};

// A code file for the simulated target's layout: `codeBytes` bytes of code in a plain image header,
// auxiliary areas at the given load addresses.
inline bool MakeCodeFile(const std::wstring& path, _TARGETADDRS_EX target, std::size_t codeBytes,
                         const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& aux = {},
                         std::uint32_t codeId = 0xC0DE0001)
{
    target.t.targId &= ~0x5u; // plain header, no task records needed
    CPlcModule module(L"APP");
    CPlcCodeBuffer main;
    main.loadAddress = target.t.addrCode;
    for (std::size_t i = 0; i < codeBytes; ++i)
        main.bytes.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 9) + 3));
    // The simulated target runs the initialisation code (offsets below): an ARM "bx lr" at each.
    const std::uint8_t ret[4] = {0x1E, 0xFF, 0x2F, 0xE1};
    for (std::size_t at : {0x40, 0x80, 0xC0})
        for (std::size_t i = 0; i < 4 && at + i < main.bytes.size(); ++i)
            main.bytes[at + i] = ret[i];
    module.SetMainCodeBuffer(false, main);
    module.SetInitOffsets(0x40, 0x80, 0xC0);
    for (const auto& [address, bytes] : aux)
        module.AddAuxiliaryCodeBuffer(CPlcCodeBuffer{address, 0, bytes});
    CPlcFile file(path.c_str());
    file.SetTargetInformation(target);
    file.SetCodeId(codeId);
    return file.WriteFile(&module, false, nullptr);
}

// Downloads a source package and uploads it back into the file `back`; the first step that fails is named
// with the error code.
inline testing::AssertionResult SourceRoundTrip(CCommManager& comm, CPlcTargetSourceFile& source,
                                                const std::wstring& back)
{
    if (!comm.InitSourceCodeDownload(&source) || !comm.DownloadSourceCode(&source) || !comm.EndSourceCodeDownload())
        return testing::AssertionFailure() << "source download failed with " << comm.GetErrCode();
    CPlcTargetSourceFile uploaded(back.c_str());
    if (!comm.UploadSourceCode(uploaded))
        return testing::AssertionFailure() << "source upload failed with " << comm.GetErrCode();
    return testing::AssertionSuccess();
}

// The same for a debug-symbol package, direct or buffered.
inline testing::AssertionResult DebugSymbolsRoundTrip(CCommManager& comm, CPlcTargetDebugSymbolsFile& symbols,
                                                      bool buffered, const std::wstring& back)
{
    auto failed = [&](const char* step) {
        return testing::AssertionFailure() << step << " failed with " << comm.GetErrCode();
    };
    if (!comm.InitDebugSymbolsDownload(buffered, &symbols) || !comm.DownloadDebugSymbols(buffered, &symbols) ||
        !comm.EndDebugSymbolsDownload(buffered))
        return failed("debug-symbol download");
    if (!comm.InitDebugSymbolsUpload(buffered))
        return failed("debug-symbol upload start");
    std::unique_ptr<CPlcTargetDebugSymbolsFile> up(comm.UploadDebugSymbols(buffered));
    if (!up || !comm.EndDebugSymbolsUpload(buffered))
        return failed("debug-symbol upload");
    if (!up->Save(back.c_str()))
        return testing::AssertionFailure() << "uploaded debug symbols not saved";
    return testing::AssertionSuccess();
}

// A project manager connected (or not) to a simulated target of its own.
class SimTargetTest : public testing::Test {
protected:
    void SetUp() override { StartTarget({}); }
    void TearDown() override
    {
        comm.Close();
        qe::targets::UnregisterLoopEndpoint(L"plc1");
    }

    // A fresh target from the image (the simulator image by default); the manager is disconnected.
    void StartTarget(const qe::sim::SimOptions& options, const std::string& image = SimulatorImage())
    {
        comm.Close();
        engine = std::make_unique<qe::sim::CSimEngine>();
        std::string error;
        ASSERT_TRUE(engine->Load(qe::WideFromUtf8(image), options, error)) << error;
        qe::targets::RegisterLoopEndpoint(L"plc1", engine.get());
    }
    // Connects through the simulated target's plug-in; commands then wait at most 300 ms, polling every millisecond.
    bool ConnectTo(const wchar_t* protocol = L"SIM")
    {
        if (!comm.Connect(kCommString, protocol, L"SIMTARGET", nullptr, false))
            return false;
        Protocol().SetCommandTiming(300, 1);
        engine->ClearAccessLog();
        return true;
    }
    CTargetComm& Protocol() { return *comm.GetTargetComm(); }
    std::vector<std::string> AccessLog() const
    {
        std::vector<std::string> lines;
        for (const qe::sim::SimAccess& access : engine->GetAccessLog())
            lines.push_back(access.Text());
        return lines;
    }
    std::wstring W(const std::string& name) const { return dir(name); }
    std::filesystem::path P(const std::string& name) const { return dir.path() / name; }

    TempFolder dir;
    TestPrjManager manager{kCommFolder};
    CCommManager& comm = *manager.GetComm();
    std::unique_ptr<qe::sim::CSimEngine> engine;
};

} // namespace commtest
