// The target plug-in of the simulated PLC target (programs/simtarget), loaded as "QeTargetSim.dll" from the
// extension configuration. Its protocol object speaks the second-generation run-time protocol with the
// simulated target's parameter numbers (platform/QeTargets/PROTOCOL.md) and moves code, source and
// debug-symbol packages with the device link's block access.
//
// The target element's init number is a set of bits: 2 the target is big-endian (protocol object and binary
// generator), 4 the target imposes the download of the sources (view options). Without a configured link
// the protocol object offers the daemon's socket in the user's run-time folder.
//
// No exception leaves an export: a failure gives the export's "nothing" (0 or null).
#include <atomic>
#include <cstdlib>
#include <string>

#include "QeProjectCore/comm/RuntimeV2Comm.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/TargetExtExports.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"
#include "QeTargets/DeviceMng.h"
#include "os/Utf8.h"
#include "simtarget/SimParameters.h"

namespace {

using namespace qe::sim;

constexpr int kInitBigEndian = 2;
constexpr int kInitSourceImposed = 4;
// Block size of every transfer: the link carries up to 64 KiB a request; the target answers at once.
constexpr unsigned kBlockSize = 4096;

std::atomic<int> g_initCalls{0};
const CCustomerViewOptions g_options{false};
const CCustomerViewOptions g_sourceImposed{true};

std::wstring DefaultCommString()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? runtime : "/tmp";
    return L"SIM:target=plc1#UNIX:" + qe::WideFromUtf8(folder + "/qe/sim/plc1.sock");
}

class CSimRuntimeComm : public CRuntimeV2Comm {
public:
    explicit CSimRuntimeComm(bool bigEndian)
        : CRuntimeV2Comm(PAR_CODE_ID, PAR_TARGET_INFO_ADDRESS, PAR_EXE_MEMO_ID, PAR_FULL_MEMO_ID, PAR_DOWNLOAD_ADDRESS,
                         PAR_DOWNLOAD_ANSWER, PAR_COMMAND, PAR_RESPONSE, DefaultCommString().c_str(),
                         new CLinkDownloader(kBlockSize), new CLinkDownloader(kBlockSize),
                         new CLinkDownloader(kBlockSize), new CLinkUploader(kBlockSize), new CLinkUploader(kBlockSize))
    {
        m_bigEndian = bigEndian;
    }

    bool WriteMemory(const void* data, unsigned long address, unsigned long length) override
    {
        if (!m_device) {
            SetError(TCOMM_NO_DEVICE);
            return false;
        }
        if (m_device->WriteBlock(address, static_cast<const unsigned char*>(data), length))
            return true;
        SetError(m_device->GetErrTimeOut() ? TCOMM_TIMEOUT : TCOMM_WRITE_BLOCK);
        return false;
    }
    bool ReadMemory(void* data, unsigned long address, unsigned long length) override
    {
        if (!m_device) {
            SetError(TCOMM_NO_DEVICE);
            return false;
        }
        if (m_device->ReadBlock(address, static_cast<unsigned char*>(data), length))
            return true;
        SetError(m_device->GetErrTimeOut() ? TCOMM_TIMEOUT : TCOMM_READ_RECORD);
        return false;
    }
    unsigned long GetMaxPacketSize() override { return kBlockSize; }
};

// The binaries copied to a target by other means than the download, in the target's byte order. The build
// deletes it through its base; the name it owns makes a wrong delete show in the sanitizer build.
class CSimBinaryGenerator : public CTargetBinaryGenerator {
public:
    explicit CSimBinaryGenerator(bool bigEndian)
        : CTargetBinaryGenerator(bigEndian),
          m_name(bigEndian ? L"simulated target, big-endian binaries" : L"simulated target, little-endian binaries")
    {}
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
};

} // namespace

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

QE_EXPORT int Init(void*, CPrjManager*)
{
    g_initCalls.fetch_add(1);
    return 1;
}

QE_EXPORT CTargetComm* AllocateTargetComm(int init)
{
    try {
        return new CSimRuntimeComm((init & kInitBigEndian) != 0);
    } catch (...) {
        return nullptr;
    }
}

QE_EXPORT CTargetBinaryGenerator* AllocateTargetBinaryGenerator(int init)
{
    try {
        return new CSimBinaryGenerator((init & kInitBigEndian) != 0);
    } catch (...) {
        return nullptr;
    }
}

QE_EXPORT const CCustomerViewOptions* GetCustomerViewOptions(int init)
{
    return (init & kInitSourceImposed) ? &g_sourceImposed : &g_options;
}

// Diagnostics: how often Init ran in this process.
QE_EXPORT int QeTargetSimInitCalls()
{
    return g_initCalls.load();
}
