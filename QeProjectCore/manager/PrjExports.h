#pragma once
// Records the project manager hands to other tools: a library to generate from a folder of the project
// tree, and a remote log record read from the target.
#include <cstdint>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"

class CPlcObjList;

// One folder of the project tree marked for generation as a library.
struct TExportLibInfo {
    int folderId = 0;
    std::wstring name;
    std::wstring description;
    std::wstring version;
    bool encrypt = false;
    std::wstring password;
    // The folder's objects (a reference list owned by the record; the objects are the project's and must
    // not outlive the open project).
    std::shared_ptr<CPlcObjList> objects;
    // "libWorkspace" around a copy of the folder, without "id" attributes and library settings.
    std::shared_ptr<CXmlDocument> document;
};

// A remote log record of the target: 128 bytes in the host's byte order. The first word selects the
// layout: 0 an error of the PLC application, 2 a text with four integer arguments, 1 the same packed.
// Texts are Windows-1252 and end with a zero byte when shorter than their field.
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

namespace prj {
// The text of a remote log format: at most four integer conversions (d, i, u, o, x, X, c with flags, a
// width and a precision up to 99 and the length letters h, hh, l, ll) take the arguments in order;
// everything else, "%s" and "%n" included, is printed as it stands. The format is read up to its first
// zero byte, never past its field.
std::wstring FormatRemoteLogText(const char* format, std::size_t fieldSize, const std::int32_t (&args)[4]);
} // namespace prj
