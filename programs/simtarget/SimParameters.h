#pragma once
// Numbers the simulated target answers to (PROTOCOL.md): its parameter table and the commands it knows.
// The target plug-in configures its protocol object with the same parameter numbers.
#include <cstdint>

namespace qe::sim {

enum SimParam : std::uint16_t {
    PAR_COMMAND = 1,
    PAR_RESPONSE = 2,
    PAR_CODE_ID = 3,
    PAR_TARGET_INFO_ADDRESS = 4,
    PAR_EXE_MEMO_ID = 5,
    PAR_FULL_MEMO_ID = 6,
    PAR_DOWNLOAD_ADDRESS = 7,
    PAR_DOWNLOAD_ANSWER = 8,
};

enum SimCommand : std::uint16_t {
    CMD_RESET = 85,
    CMD_DOWNLOAD_REQUEST = 187,
    CMD_PREPARE_DOWNLOAD = 204,
    CMD_DOWNLOAD_SEQUENCE_BEGIN = 205,
    CMD_DOWNLOAD_SEQUENCE_END = 206,
    CMD_STOP = 256,
    CMD_START = 257,
    CMD_MONITOR_OK_ADDRESS = 258,
    CMD_MONITOR_ERROR_ADDRESS = 259,
    CMD_START_WARM = 261,
    CMD_START_COLD = 262,
    CMD_START_HOT = 263,
    CMD_REBOOT = 264,
    CMD_RUN_STATE_ADDRESS = 265,
    CMD_SWAP_CODE_AREA = 272,
    CMD_DYNAMIC_ADDRESSES = 512,
    CMD_SOURCE_AREA_ADDRESS = 768,
    CMD_SOURCE_AREA_SIZE = 769,
    CMD_SOURCE_ID = 770,
    CMD_SOURCE_END = 771,
    CMD_SOURCE_BEGIN = 772,
    CMD_SOURCE_SIZE = 773,
    CMD_SYMBOLS_ID = 800,
    CMD_SYMBOLS_HEADER_ADDRESS = 801,
    CMD_SYMBOLS_MAY_BEGIN = 802,
    CMD_SYMBOLS_BEGIN = 803,
    CMD_SYMBOLS_END = 804,
    CMD_SYMBOLS_UPLOAD_BEGIN = 805,
    CMD_SYMBOLS_UPLOAD_END = 806,
    CMD_SYMBOLS_AREA_ADDRESS = 807,
    CMD_SYMBOLS_AREA_SIZE = 808,
    CMD_SYMBOLS_BUFFER_ADDRESS = 809,
    CMD_SYMBOLS_BUFFER_SIZE = 810,
    CMD_SYMBOLS_TAKE_BLOCK = 811,
    CMD_SYMBOLS_FILL_BLOCK = 812,
    CMD_PLUGIN_TABLE_MASK = 1024,
    CMD_PLUGIN_DATA_BLOCK_COUNT = 1152, // + plug-in 0..31, then 1184, 1216, 1248
    CMD_SYSINFO_ADDRESS = 1280,
    CMD_SYSINFO_SIZE = 1281,
    CMD_REMOTE_LOG_NEXT = 1296,
    CMD_REMOTE_LOG_REWIND = 1297,
    CMD_PATCH_END = 1536,
    CMD_BREAKPOINT_ADDRESS = 1552,
    CMD_BREAKPOINT_MASK_ADDRESS = 1553,
    CMD_BREAKPOINT_RESUME = 1554,
    CMD_CAPABILITIES = 4032,
    CMD_DISCONNECT = 4033,
    CMD_APPLICATION_OK = 33026,
    CMD_APPLICATION_ERROR = 33027,
    CMD_RUN_STATE = 33028,
    CMD_TASK_READY = 0xC000,
    CMD_TASK_PERIOD = 0xC100,
    CMD_TASK_VPERIOD_ADDRESS = 0x4100,
    CMD_TASK_TIME_ADDRESS = 0x4200,
    CMD_TASK_COUNT_ADDRESS = 0x4300,
    CMD_TASK_RUNNING_ADDRESS = 0x4400,
    CMD_TASK_MAX_TIME_ADDRESS = 0x4500,
};

// Acknowledgement words of the extended mode.
constexpr std::uint16_t kAckBit = 0x1000;
constexpr std::uint16_t kNackBit = 0x2000;
constexpr std::uint16_t kAckMask = 0xCFFF;
constexpr std::uint16_t kPlainNack = 255;

// Run-state word bits.
constexpr std::uint32_t RUNSTATE_RUNNING = 0x1;
constexpr std::uint32_t RUNSTATE_LOGS_PENDING = 0x2;

constexpr std::uint32_t kRemoteLogSize = 128;
constexpr std::uint32_t kSymbolsBufferSize = 4096;
constexpr std::uint32_t kSymbolsAreaSize = 1u << 20;
constexpr std::uint32_t kSysInfoAreaSize = 4096;
constexpr std::uint32_t kPatchDescriptorSize = 32;
// The run-time's breakpoint routine (command 1552): a few bytes of its own above the other run-time blocks.
constexpr std::uint32_t kBreakpointRoutineSize = 16;
// Non-download area in front of the image header of a whole code file.
constexpr std::uint32_t kCodeFilePrefix = 334;

} // namespace qe::sim
