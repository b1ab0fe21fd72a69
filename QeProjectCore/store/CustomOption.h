#pragma once
// Customisation values of the project store: the extensions under which projects, libraries and PLC
// sources are recognised and written, the customer id (also the password of every protected archive the
// store writes) and the private key of library POUs. A customised edition gives its projects an extension
// of its own; projects and libraries kept under it are password-protected archives, written and read here.
#include <cstdint>
#include <string>

#include "QeBase/FileManager.h"

// Text encoding of a stored text.
enum fileType : int {
    fileTypeAnsi = 0,  // Windows-1252, no mark
    fileTypeUtf8 = 1,  // EF BB BF, then UTF-8
    fileTypeUtf16 = 2, // FF FE, then UTF-16 little-endian
};

class CCustomOption {
public:
    CCustomOption() = delete;

    // Called once by the host early in its start-up. The customer id arrives enciphered and is deciphered
    // here; whatever the decoder leaves becomes the id (a text it cannot decode stays as given).
    static void Init(std::wstring singleFileExt, std::wstring multipleFileExt, std::wstring customExt,
                     std::wstring libFileExt, std::wstring customId, std::wstring libPrivateKey,
                     std::wstring xmlProjectExt, std::wstring xmlLibraryExt);

    static std::wstring GetSingleFileExt();
    static std::wstring GetMultipleFileExt();
    static std::wstring GetCustomFileExt();
    static std::wstring GetLibFileExt();
    static std::wstring GetCustomID();
    static std::wstring GetLibPrivateKey();
    static std::wstring GetPlcPrjFileExt();
    static std::wstring GetPlcLibFileExt();
    static std::wstring GetPlcSourceFileExt();

    static std::wstring GetOldFileExt() { return L".ppj"; }
    static std::wstring GetRsmFileExt() { return L".rsm"; }
    static std::wstring GetTgsxFileExt() { return L".tgsx"; }
    static std::wstring GetTscFileExt() { return L".tsc"; }
    static std::wstring GetTargetDebugSymbolsFileExt() { return L".tds"; }

    // The custom extension followed by the library extension without its leading dots (".ppjspll").
    static std::wstring GetCustomLibExt();
    // The extension under which a new project is saved.
    static std::wstring GetDefaultExtension();
    // The custom extension is one of the single-file, multiple-file or XML project extensions.
    static bool HasKnownCustomExt();
    // A custom extension is set that is none of the known ones: custom projects are archives.
    static bool HasCustomFileExt();

    // Writes a custom archive: entry 0 under entryName holding the text in the encoding, and, when the
    // identification text is not empty, an entry "ID" holding it in ANSI. The archive is written to a
    // temporary file beside the target and renamed over it only when every entry was written, so a failed
    // write leaves an earlier archive intact; a replaced archive keeps its permissions. False on any failure.
    static bool SaveFileCustom(std::wstring archivePath, std::wstring entryName, std::wstring text, std::wstring idText,
                               fileType type);
    // Largest entry of a custom archive read (a project or library text).
    static constexpr std::uint64_t MaxEntryBytes = CFileManager::MaxReadFileBytes;
    // Reads entry 0 of a custom archive into text (unchanged on failure) and its name into *entryName.
    // False when the archive cannot be opened, the entry is missing or larger than MaxEntryBytes, or its data
    // cannot be read whole (wrong password, damaged data).
    static bool LoadCustomFile(std::wstring archivePath, std::wstring& text, fileType type,
                               std::wstring* entryName = nullptr);
    // The "ID" entry (entry 1) of a custom archive; empty when there is none or it cannot be read.
    static std::wstring LoadPwdCustomFile(const wchar_t* archivePath);

    // Restores the built-in values (for tests and for a host that starts over).
    static void ResetToDefaults();
};

// Encoding and decoding of stored texts as the custom archives hold them.
namespace qe::store {
std::string EncodeText(const std::wstring& text, fileType type);
std::wstring DecodeText(const std::string& bytes, fileType type);
} // namespace qe::store
