#pragma once
// Records the project manager hands to other tools: a library to generate from a folder of the project
// tree, and a remote log record read from the target.
#include <cstdint>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeProjectCore/comm/RemoteLog.h"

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

namespace prj {
// The text of a remote log format: at most four integer conversions (d, i, u, o, x, X, c with flags, a
// width and a precision up to 99 and the length letters h, hh, l, ll) take the arguments in order;
// everything else, "%s" and "%n" included, is printed as it stands. The format is read up to its first
// zero byte, never past its field.
std::wstring FormatRemoteLogText(const char* format, std::size_t fieldSize, const std::int32_t (&args)[4]);
} // namespace prj
