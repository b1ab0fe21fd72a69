// A target plug-in for the communication tests, built into the program folder and named "QeTargetSim.dll"
// in their extension configuration files. Its protocol object speaks the second-generation run-time
// protocol with the parameter numbers of the simulated target (platform/QeTargets/PROTOCOL.md) and moves
// memory with the device link's block access. The target element's init number chooses the byte order:
// 2 big-endian, anything else little-endian.
#include "QeProjectCore/comm/RuntimeV2Comm.h"
#include "QeProjectCore/manager/TargetExtExports.h"
#include "QeTargets/DeviceMng.h"

namespace {
// Parameters of the simulated target.
enum : unsigned short {
    PAR_COMMAND = 1,
    PAR_RESPONSE = 2,
    PAR_CODE_ID = 3,
    PAR_TARGET_INFO_ADDRESS = 4,
    PAR_EXE_MEMO_ID = 5,
    PAR_FULL_MEMO_ID = 6,
    PAR_DOWNLOAD_ADDRESS = 7,
    PAR_DOWNLOAD_ANSWER = 8,
};
constexpr unsigned kBlockSize = 4096;

class CSimRuntimeComm : public CRuntimeV2Comm {
public:
    explicit CSimRuntimeComm(bool bigEndian)
        : CRuntimeV2Comm(PAR_CODE_ID, PAR_TARGET_INFO_ADDRESS, PAR_EXE_MEMO_ID, PAR_FULL_MEMO_ID, PAR_DOWNLOAD_ADDRESS,
                         PAR_DOWNLOAD_ANSWER, PAR_COMMAND, PAR_RESPONSE, L"SIM:target=plc1#LOOP:plc1",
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
    // The simulated target answers at once: packets as large as the link takes.
    unsigned long GetMaxPacketSize() override { return kBlockSize; }
};
} // namespace

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

QE_EXPORT int Init(void*, CPrjManager*)
{
    return 1;
}

QE_EXPORT CTargetComm* AllocateTargetComm(int init)
{
    return new CSimRuntimeComm(init == 2);
}
