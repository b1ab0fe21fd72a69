/*
 * Keeps the program-wide file extensions and customer id, and stores project text in
 * password-protected zip archives. Entry 0 holds the encoded text and an optional second entry
 * named "ID" holds a further text. Saving encodes the text, builds the archive in a temporary file
 * and then puts it in place of the target; loading reads one entry whole and decodes it. The
 * customer id is the archive password in both directions, so an archive must be read under the
 * same id it was written with, and Init has to come before either.
 */
#include "QeProjectCore/store/CustomOption.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "QeArchive/ZipArchive.h"
#include "QeBase/EncDecode.h"
#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/CustomArchive.h"
#include "QeProjectCore/store/StoreText.h"

namespace {
// The member initialisers are the defaults in force until Init is called, and ResetToDefaults
// brings them back.
struct Options {
    std::wstring singleProjectFileExt = L".ppjs";
    std::wstring multipleProjectFileExt = L".ppjx";
    std::wstring ext = L".ppjs";
    std::wstring libFileExt = L".pll";
    std::wstring id = CEncDecode::BuiltInCustomerId();
    std::wstring libPrivateKey;
    std::wstring xmlProjectFileExt = L".plcprj";
    std::wstring xmlLibraryFileExt = L".plclib";
    std::wstring plcSourceFileExt = L".plc";
};

// Held in a function so that other static objects may ask for extensions while the program starts.
Options& Opt()
{
    static Options options;
    return options;
}

constexpr int kEntryLevel = 9;
} // namespace

void CCustomOption::Init(std::wstring singleFileExt, std::wstring multipleFileExt, std::wstring customExt,
                         std::wstring libFileExt, std::wstring customId, std::wstring libPrivateKey,
                         std::wstring xmlProjectExt, std::wstring xmlLibraryExt)
{
    // A copy is needed because customId serves both as the source of the decoding and as the
    // variable that receives the result.
    const std::wstring enciphered = customId;
    if (CEncDecode().DecodeString(enciphered, CEncDecode::CustomerIdKey, customId) != encdecOk)
        AltTraceIn0(0x100, L"CCustomOption::Init: the customer id does not decode; it is used as given");
    // The values are replaced without a lock, so Init belongs at a point where no other thread
    // reads the options. The source file extension has no parameter and is left as it is.
    Options& o = Opt();
    o.singleProjectFileExt = std::move(singleFileExt);
    o.multipleProjectFileExt = std::move(multipleFileExt);
    o.ext = std::move(customExt);
    o.libFileExt = std::move(libFileExt);
    o.id = std::move(customId);
    o.libPrivateKey = std::move(libPrivateKey);
    o.xmlProjectFileExt = std::move(xmlProjectExt);
    o.xmlLibraryFileExt = std::move(xmlLibraryExt);
}

void CCustomOption::ResetToDefaults()
{
    Opt() = Options();
}

std::wstring CCustomOption::GetSingleFileExt()
{
    return Opt().singleProjectFileExt;
}
std::wstring CCustomOption::GetMultipleFileExt()
{
    return Opt().multipleProjectFileExt;
}
std::wstring CCustomOption::GetCustomFileExt()
{
    return Opt().ext;
}
std::wstring CCustomOption::GetLibFileExt()
{
    return Opt().libFileExt;
}
std::wstring CCustomOption::GetCustomID()
{
    return Opt().id;
}
std::wstring CCustomOption::GetLibPrivateKey()
{
    return Opt().libPrivateKey;
}
std::wstring CCustomOption::GetPlcPrjFileExt()
{
    return Opt().xmlProjectFileExt;
}
std::wstring CCustomOption::GetPlcLibFileExt()
{
    return Opt().xmlLibraryFileExt;
}
std::wstring CCustomOption::GetPlcSourceFileExt()
{
    return Opt().plcSourceFileExt;
}

std::wstring CCustomOption::GetCustomLibExt()
{
    const Options& o = Opt();
    // Drops the leading dots of the library extension so that the two join into one: ".ppjs" and
    // ".pll" give ".ppjspll". A library extension that is empty or only dots adds nothing.
    const size_t first = o.libFileExt.find_first_not_of(L'.');
    return o.ext + (first == std::wstring::npos ? std::wstring() : o.libFileExt.substr(first));
}

bool CCustomOption::HasKnownCustomExt()
{
    using qe::store::EqualNoCase;
    // Case is ignored. With the defaults the custom extension equals the single-file one, so it
    // counts as known and HasCustomFileExt gives false.
    const Options& o = Opt();
    return EqualNoCase(o.ext, o.singleProjectFileExt) || EqualNoCase(o.ext, o.multipleProjectFileExt) ||
           EqualNoCase(o.ext, o.xmlProjectFileExt);
}

bool CCustomOption::HasCustomFileExt()
{
    return !Opt().ext.empty() && !HasKnownCustomExt();
}

std::wstring CCustomOption::GetDefaultExtension()
{
    // An empty custom extension falls through to the XML project extension, unless one of the
    // extensions it is compared with is empty as well; then the empty one is returned.
    if (!Opt().ext.empty() || HasKnownCustomExt())
        return Opt().ext;
    return Opt().xmlProjectFileExt;
}

namespace qe::store {
std::string EncodeText(const std::wstring& text, fileType type)
{
    switch (type) {
    case fileTypeUtf16: {
        // The byte order mark FF FE comes first, and each unit follows with its low byte in front.
        // The reserved size fits one unit per character; a character beyond 0xFFFF takes two and
        // lets the string grow.
        std::string bytes("\xFF\xFE", 2);
        bytes.reserve(2 + 2 * text.size());
        for (wchar_t c : text) {
            const auto put = [&bytes](char16_t unit) {
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            };
            const auto code = static_cast<char32_t>(c);
            // Where wchar_t has 32 bits, one character can exceed a 16-bit unit and must become a
            // surrogate pair. For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D give
            // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            if (code >= 0x10000 && code <= 0x10FFFF) {
                put(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                put(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                // A value above the Unicode range cannot be expressed in UTF-16 and is written as
                // the replacement character 0xFFFD.
                put(static_cast<char16_t>(code > 0x10FFFF ? 0xFFFD : code));
            }
        }
        return bytes;
    }
    case fileTypeUtf8:
        return "\xEF\xBB\xBF" + WideToUtf8String(text);
    default:
        return qe::WideToAnsi1252(text);
    }
}

std::string Utf16FromAscii(std::string_view ascii)
{
    // The string starts out filled with zeros, so the loop writes just the low bytes: "AB" becomes
    // FF FE 41 00 42 00. A byte above 0x7F would turn into the character with that number, hence
    // the demand for ASCII.
    std::string bytes(2 + 2 * ascii.size(), '\0');
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    char* out = bytes.data() + 2;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        out[2 * i] = ascii[i];
    return bytes;
}

std::wstring DecodeText(const std::string& bytes, fileType type)
{
    switch (type) {
    case fileTypeUtf16: {
        // The mark is optional: without it decoding starts at byte 0, still with the low byte
        // first.
        size_t at = (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE)
                        ? 2
                        : 0;
        std::wstring text;
        text.reserve((bytes.size() - at) / 2);
        // Needs two bytes per round, so an odd byte at the end is ignored.
        for (; at + 1 < bytes.size(); at += 2) {
            char32_t unit = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
            // A high surrogate is combined only if a full unit follows and that unit is a low
            // surrogate; otherwise it is kept as a single character. 0xD83D and 0xDE00 give
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step of two skips the second unit.
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
                const char32_t low =
                    static_cast<unsigned char>(bytes[at + 2]) | (static_cast<unsigned char>(bytes[at + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    at += 2;
                }
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }
    case fileTypeUtf8: {
        // The mark is cut off when present, so it does not show up as a character at the start of
        // the text.
        const bool mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        return qe::Utf8ToWide(std::string_view(bytes).substr(mark ? 3 : 0));
    }
    default:
        return qe::Ansi1252ToWide(bytes);
    }
}
} // namespace qe::store

namespace {
bool WriteEntry(CZipArchive& zip, const std::wstring& name, const std::string& bytes, int level = kEntryLevel)
{
    CZipFileHeader header(name);
    if (!zip.OpenNewFile(header, level))
        return false;
    // Empty content skips the write but still gets its entry, which keeps the positions of the
    // entries that follow.
    if (!bytes.empty() && !zip.WriteNewFile(bytes.data(), static_cast<unsigned>(bytes.size()))) {
        zip.CloseNewFile(true);
        return false;
    }
    return zip.CloseNewFile();
}

// The whole entry at the index, checked against the size its header gives. False on any failure.
bool ReadEntry(const std::wstring& archivePath, int index, std::string& bytes, std::wstring* entryName)
{
    // Declared outside the try block so that the handler can close it too.
    CZipArchive zip;
    try {
        zip.Open(archivePath, CZipArchive::zipOpenReadOnly);
        zip.SetPassword(CCustomOption::GetCustomID());
        CZipFileHeader header;
        // The whole entry, checked against the size its header gives (which must be within the limit): a
        // damaged header cannot make the reader set gigabytes aside, and a short or long entry is damage,
        // never content. Reading to the end has the data's check sum verified.
        std::vector<std::uint8_t> data;
        // The index is tested against the count first, so an archive without an "ID" entry gives
        // false instead of a request for an entry that does not exist.
        const bool whole = index < zip.GetCount() && zip.GetFileInfo(header, index) &&
                           zip.ReadWholeFile(index, data, CCustomOption::MaxEntryBytes);
        zip.Close(CZipArchive::afterException);
        if (!whole)
            return false;
        // The outputs are set only after the whole entry was read, so a failed read leaves the
        // caller's variables alone.
        if (entryName)
            *entryName = header.GetFileName();
        bytes.assign(data.begin(), data.end());
        return true;
    } catch (const CZipException& e) {
        AltTraceInN(0x100, L"custom archive %s: %s", archivePath.c_str(), e.GetErrorDescription().c_str());
        zip.Close(CZipArchive::afterException);
        return false;
    }
}
} // namespace

bool CCustomOption::SaveFileCustom(std::wstring archivePath, std::wstring entryName, std::wstring text,
                                   std::wstring idText, fileType type)
{
    return qe::store::SaveCustomArchive(archivePath, entryName, qe::store::EncodeText(text, type), idText, kEntryLevel);
}

bool qe::store::SaveCustomArchive(const std::wstring& archivePath, const std::wstring& entryName,
                                  const std::string& bytes, const std::wstring& idText, int level)
{
    // Refuses an empty path or a read-only target before any temporary file is made.
    if (archivePath.empty() || CFileManager::IsReadOnlyFile(archivePath))
        return false;
    const std::filesystem::path target = CFileManager::ResolveWriteTarget(archivePath);
    // A temporary file of its own beside the target (the rename then stays within one file system, and
    // saves of one archive from several threads do not meet), committed with the target's permissions.
    std::string tempPath;
    std::FILE* reserved = CFileManager::CreateTempBeside(target, tempPath);
    if (!reserved)
        return false;
    // Only the reserved name is needed from here on; the archive writers open the file themselves
    // by its path.
    std::fclose(reserved);
    bool ok = false;
    if (entryName.find_first_of(L"/\\") == std::wstring::npos) {
        // The entries compressed first (a large one in blocks side by side), then the archive written in one pass.
        std::vector<CZipPreparedFile> entries(idText.empty() ? 1 : 2);
        const std::time_t now = std::time(nullptr);
        // The given level applies to the main entry only; the "ID" entry is deflated at
        // kEntryLevel.
        ok = entries[0].PrepareBytes(entryName, bytes, now, level, false) &&
             (idText.empty() || entries[1].PrepareBytes(L"ID", qe::WideToAnsi1252(idText), now, kEntryLevel, false));
        std::wstring error;
        if (ok)
            ok = CZipArchive::WritePrepared(qe::Utf8ToWide(tempPath), entries, CCustomOption::GetCustomID(), error);
        if (!ok)
            AltTraceInN(0x100, L"custom archive %s: %s", archivePath.c_str(),
                        (error.empty() ? entries[0].GetLastError() : error).c_str());
    } else {
        // An entry named with a folder keeps its name as it is given.
        CZipArchive zip;
        try {
            zip.Open(qe::Utf8ToWide(tempPath), CZipArchive::zipCreate);
            // The password is set before the entries are written, and the first failing step skips
            // the rest.
            ok = zip.SetPassword(CCustomOption::GetCustomID()) && WriteEntry(zip, entryName, bytes, level) &&
                 (idText.empty() || WriteEntry(zip, L"ID", qe::WideToAnsi1252(idText)));
            zip.Close(ok ? CZipArchive::afterNone : CZipArchive::afterException);
        } catch (const CZipException& e) {
            AltTraceInN(0x100, L"custom archive %s: %s", archivePath.c_str(), e.GetErrorDescription().c_str());
            zip.Close(CZipArchive::afterException);
            ok = false;
        }
    }
    // Up to here only the temporary file was written, so a failure while building leaves an
    // existing archive at the target as it was.
    if (ok) {
        // CommitTemp syncs the archive to disk before it replaces the target, and removes it on failure.
        std::FILE* written = std::fopen(tempPath.c_str(), "rb");
        return written && CFileManager::CommitTemp(written, tempPath, target);
    }
    ::unlink(tempPath.c_str());
    return false;
}

bool CCustomOption::LoadCustomFile(std::wstring archivePath, std::wstring& text, fileType type, std::wstring* entryName)
{
    std::string bytes;
    std::wstring name;
    // On failure neither text nor entryName is touched.
    if (!ReadEntry(archivePath, 0, bytes, &name))
        return false;
    // SaveFileCustom does not store the encoding in the archive, so the caller has to pass the
    // type that was used for saving.
    text = qe::store::DecodeText(bytes, type);
    if (entryName)
        *entryName = name;
    return true;
}

std::wstring CCustomOption::LoadPwdCustomFile(const wchar_t* archivePath)
{
    std::string bytes;
    // A null path, an unreadable archive and an archive without a second entry all give an empty
    // string, which the caller cannot tell from an empty stored text.
    if (!archivePath || !ReadEntry(archivePath, 1, bytes, nullptr))
        return {};
    return qe::Ansi1252ToWide(bytes);
}
