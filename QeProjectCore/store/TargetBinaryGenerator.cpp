/*
 * Writes build files as raw binaries in the byte order that IsBigEndian reports. The three Create
 * methods check the path, open or obtain their serializer and pass it to WriteStream, which does
 * the output. IsBigEndian is virtual, so a derived generator can change the byte order alone.
 */
#include "QeProjectCore/store/TargetBinaryGenerator.h"

#include <exception>
#include <fstream>
#include <memory>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"

namespace {

// Writes the stream in one piece; a stream that fails on writing or closing is reported.
bool WriteStream(const CEndiannessAgnosticSerializable& input, bool bigEndian, const wchar_t* path)
{
    try {
        // The data is collected before the file is opened: if serializing throws, an existing file
        // at the path is not truncated.
        std::vector<unsigned char> data;
        if (bigEndian)
            input.GetBigEndianData(data);
        else
            input.GetLittleEndianData(data);
        std::ofstream out(CFileManager::ToNativePath(path), std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Closing flushes the buffer, so a full disk may show only now; the state is therefore
        // tested after the close.
        out.close();
        return !out.fail();
    } catch (const std::exception&) {
        return false;
    }
}

// An empty path is reported as a program error as well as refused, whereas CreateBinaryFile
// refuses it silently.
bool ValidPath(const wchar_t* path)
{
    if (path != nullptr && *path != 0)
        return true;
    QE_PROGRAM_ERROR_TEXT(L"TargetBinaryGenerator: no output path");
    return false;
}

} // namespace

bool CTargetBinaryGenerator::CreateBinaryFile(CPlcFile& codeFile, const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return false;
    // A file that is already open is used as it is; otherwise it is opened here and not closed
    // again by this method.
    if (!codeFile.IsOpen() && !codeFile.OpenForRead())
        return false;
    return WriteStream(codeFile, IsBigEndian(), path);
}

bool CTargetBinaryGenerator::CreateSourceFile(CPlcTargetSourceFile& package, const wchar_t* path)
{
    if (!ValidPath(path) || !package.Open())
        return false;
    // The package hands over a new serializer, which is owned and deleted here; null counts as
    // failure.
    std::unique_ptr<CEndiannessAgnosticSerializable> serializer(package.CreateEndiannessAgnosticSerializable());
    return serializer && WriteStream(*serializer, IsBigEndian(), path);
}

bool CTargetBinaryGenerator::CreateDebugSymbolFile(CPlcTargetDebugSymbolsFile* package, const wchar_t* path)
{
    if (!ValidPath(path) || package == nullptr)
        return false;
    return WriteStream(*package, IsBigEndian(), path);
}
