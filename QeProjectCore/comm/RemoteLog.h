#pragma once
// The remote log record a target keeps for the host, read by the connection watcher and printed by the
// project manager.
#include <cstdint>

// A remote log record of the target: 128 bytes in the host's byte order. The first word selects the
// layout: 0 an error of the PLC application, 2 a text with four integer arguments, 1 the same packed.
// Texts are Windows-1252 and end with a zero byte when shorter than their field. The record is moved
// as a whole; a first word of 0 asks for attention.
#pragma pack(push, 1)
struct _PLCREMOTELOG {
    std::uint16_t kind;
    union {
        struct {
            std::uint16_t task;
            std::uint32_t errorType;
            std::int32_t parameter;
            std::int32_t line; // -1: none
            char module[80];
            char codeRef[32];
        } error;
        struct {
            std::uint16_t unused;
            std::int32_t args[4];
            char format[108];
        } text;
        struct {
            std::uint32_t unused;
            std::int32_t args[4];
            char format[106];
        } packed;
    };
};
#pragma pack(pop)
static_assert(sizeof(_PLCREMOTELOG) == 128, "a remote log record is 128 bytes");

enum : std::uint16_t { PLCREMOTELOG_ERROR = 0, PLCREMOTELOG_PACKED_TEXT = 1, PLCREMOTELOG_TEXT = 2 };
