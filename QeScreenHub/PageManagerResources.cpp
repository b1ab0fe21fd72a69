// The page manager's bitmaps and fonts: the binary ".plk" files (bitmaps in three generations, fonts), their
// CRC-32, the conversion of the older ".plb" and ".plf" sources, and the tables of loaded records.
#include <zlib.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace {
// Loads, converts and writes the project's bitmap and font files and looks up the loaded records
// by name. Bitmap sources and binaries are brought into one word buffer of width, height,
// transparency, depth and pixels, from which files and records are made; fonts travel as plain
// bytes. The record tables m_bitmaps and m_fonts stand beside the file lists m_bitmapFiles and
// m_fontFiles, which the loaders rewrite when a source is converted. The binary files carry a CRC
// that is checked before their content is taken over.
constexpr const char* kUnit = "PageManager";

// Lowers by the C locale in force. The result serves comparison; the tables and lists keep the
// original spelling.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The three parts put together again give the original path, separator and dot included.
struct FileName {
    std::wstring folder; // with its separator
    std::wstring base;
    std::wstring ext; // with its dot
};

// The dot is searched after the last separator, so a dot in a folder name does not count.
// "img/logo.v2.plk" gives "img/", "logo.v2" and ".plk"; "a.b/logo" has no extension.
FileName Split(const std::wstring& path)
{
    FileName name;
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    name.folder = path.substr(0, start);
    const std::wstring file = path.substr(start);
    const std::size_t dot = file.rfind(L'.');
    name.base = dot == std::wstring::npos ? file : file.substr(0, dot);
    name.ext = dot == std::wstring::npos ? std::wstring() : file.substr(dot);
    return name;
}

// Reads a little-endian word. There is no bounds check: the caller must have made sure that at + 4
// bytes exist.
std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The size is checked before memory is taken, so an oversized file costs nothing. An empty file
// reads successfully as an empty vector; callers must test the length themselves.
bool ReadAll(const std::wstring& path, std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    const std::filesystem::path native = CFileManager::ToNativePath(path);
    const auto size = std::filesystem::file_size(native, ec);
    if (ec || size > CPageManager::MaxResourceFileBytes)
        return false;
    std::ifstream file(native, std::ios::binary);
    if (!file)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    return bytes.empty() || file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool WriteAll(const std::wstring& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(CFileManager::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing first makes buffered write errors show up in the result, for example when the disk
    // is full.
    return static_cast<bool>(file.flush());
}

// A number of a source's initial values as the 32-bit word it stands for.
std::uint32_t Word(double value)
{
    // Converting a double outside the range of the integer type is undefined in C++, so values are
    // clamped first. Negative ones go through the signed type: -1 becomes 0xFFFFFFFF.
    if (value >= 0)
        return value >= 4294967296.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
    return value <= -2147483648.0 ? 0x80000000u : static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// Whether width × height pixels and `extra` header words make exactly `count` words (no overflow).
bool HoldsPixels(std::uint64_t count, std::uint32_t width, std::uint32_t height, std::uint64_t extra)
{
    const std::uint64_t pixels = std::uint64_t(width) * height; // below 2^64
    // The pixel limit is tested first, which also keeps the sum small. A bitmap of 10 × 4 with 4
    // header words needs exactly 44 words.
    return pixels <= CPageManager::MaxBitmapPixels && count == pixels + extra;
}
} // namespace

// zlib takes the length as uInt, which can be narrower than size_t, so large data goes through in
// pieces of at most 1 GiB. The running value is handed on, so the result equals that of a single
// call.
std::uint32_t CPageManager::Crc32(const std::uint8_t* data, std::size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The variables of a PLC source (".plb", ".plf") with their initial values; false when it does not read.
bool CPageManager::ReadSourceVariables(const std::wstring& file, std::vector<SourceVariable>& variables)
{
    variables.clear();
    CPlcModule module(Split(file).base);
    CMsgParser messages;
    CPlcErrors errors; // a source that does not read only prints "aborted"
    CPPlcModule reader(&module, nullptr, &messages, &errors);
    if (!reader.PreProcessPlc(CFileManager::GetFullFilename(file, m_workingDir)))
        return false;
    for (CPlcObject* object : module.GetGlobalVars()) {
        // Global objects that are not variables carry no initial values and are passed over.
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var)
            continue;
        SourceVariable entry{var->GetName(), {}, var->IsEmbedded()};
        entry.values.reserve(var->GetInit().GetCount());
        for (const CPlcInitValue& value : var->GetInit().GetValues())
            entry.values.push_back(value.Value);
        variables.push_back(std::move(entry));
    }
    return true;
}

// ---- bitmaps

std::unique_ptr<CBitmapColorsetMng> CPageManager::GetBmpColorsetMng() const
{
    // The target may name no colour set; a null pointer must not reach the string parameter. The
    // result can still be null, and callers have to test it.
    const wchar_t* name = m_targetDef.GetBmpColorset();
    return CBitmapColorsetMng::GetBmpColorsetMng(name ? name : L"");
}

// An unknown colour set is reported and then counts as unsupported, which makes CreateBINBmp
// choose the first version of the format.
bool CPageManager::IsSupportedBitmapsColorDepthOptimization() const
{
    std::unique_ptr<CBitmapColorsetMng> manager = GetBmpColorsetMng();
    if (!manager) {
        ProgramError(kUnit, __LINE__, L"unknown bitmap colour set");
        return false;
    }
    return manager->IsBitmapColorDepthOptimizationSupported();
}

bool CPageManager::IsSupportedBitmapsAlphaChannel() const
{
    std::unique_ptr<CBitmapColorsetMng> manager = GetBmpColorsetMng();
    if (!manager) {
        ProgramError(kUnit, __LINE__, L"unknown bitmap colour set");
        return false;
    }
    return manager->IsBitmapAlphaChannelSupported();
}

// The buffer is not const because the second version converts its pixels in place; the first
// version leaves it unchanged.
bool CPageManager::CreateBINBmp(std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc)
{
    if (IsSupportedBitmapsColorDepthOptimization())
        return CreateBINBmpV2(buffer, file, crc);
    return CreateBINBmpV1(buffer, file, crc);
}

// Writes a 24-byte header and four bytes per pixel, so 10 × 4 pixels make 184 bytes. The depth
// word of the buffer is not stored; the loader assumes 24 for this version.
bool CPageManager::CreateBINBmpV1(const std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc)
{
    if (buffer.size() < 4 || !HoldsPixels(buffer.size(), buffer[0], buffer[1], 4)) {
        ProgramError(kUnit, __LINE__, L"bitmap buffer of a wrong size");
        return false;
    }
    const std::size_t pixels = buffer.size() - 4;
    std::vector<std::uint8_t> bytes(24 + 4 * pixels, 0);
    // The first four bytes stay zero. In the old layout that place holds the width, so zero
    // followed by 1 is how the loader recognises a versioned file; the next byte is the version.
    bytes[4] = 1;
    bytes[5] = 1;
    Put32(bytes, 12, buffer[0]);
    Put32(bytes, 16, buffer[1]);
    Put32(bytes, 20, buffer[2]);
    for (std::size_t i = 0; i < pixels; ++i)
        Put32(bytes, 24 + 4 * i, buffer[4 + i]);
    // The sum starts at offset 12, behind the CRC field at 8, so storing it does not change what
    // it covers. The loader computes it over the same range.
    const std::uint32_t sum = Crc32(bytes.data() + 12, bytes.size() - 12);
    Put32(bytes, 8, sum);
    crc = static_cast<std::int32_t>(sum);
    return WriteAll(file, bytes);
}

// Writes a 28-byte header with the depth at offset 24, then the pixels packed to the target's
// depth. On return the buffer holds the converted codes and the new depth, so a record made from
// it agrees with the file.
bool CPageManager::CreateBINBmpV2(std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc)
{
    if (buffer.size() < 4 || !HoldsPixels(buffer.size(), buffer[0], buffer[1], 4)) {
        ProgramError(kUnit, __LINE__, L"bitmap buffer of a wrong size");
        return false;
    }
    std::unique_ptr<CBitmapColorsetMng> manager = GetBmpColorsetMng();
    if (!manager) {
        ProgramError(kUnit, __LINE__, L"unknown bitmap colour set");
        return false;
    }
    const std::size_t pixels = buffer.size() - 4;
    const std::uint8_t sourceDepth = static_cast<std::uint8_t>(buffer[3] & 0xFF);
    const std::uint32_t bits = manager->GetPixelDataBits();
    // One-bit pixels are packed eight to a byte and rounded up: 30 pixels take 4 bytes, while at
    // 16 bits they take 60.
    const std::size_t dataSize = bits == 1 ? (pixels + 7) / 8 : bits / 8 * pixels;
    const std::uint8_t depth = manager->GetBitColorsDepth();
    // The top bit of the transparency word is a flag and the rest a 24-bit colour. The colour is
    // reduced to the target's depth like the pixels and expanded again, and the flag is put back
    // because the conversion works without it.
    if (depth != 24 && (buffer[2] & 0x80000000u)) {
        const std::uint32_t code = manager->PixelDataConversion(24, buffer[2] & 0x7FFFFFFFu);
        buffer[2] = manager->PixelDataToVideoConversion(depth, 0, code) | 0x80000000u;
    }
    std::vector<std::uint8_t> bytes(28 + dataSize, 0);
    bytes[4] = 1;
    bytes[5] = 2;
    Put32(bytes, 12, buffer[0]);
    Put32(bytes, 16, buffer[1]);
    Put32(bytes, 20, buffer[2]);
    bytes[24] = depth;
    std::uint8_t* data = bytes.data() + 28;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t code = manager->PixelDataConversion(sourceDepth, buffer[4 + i]);
        switch (depth) {
        case 1:
            if (i % 8 == 0)
                data[i / 8] = 0;
            // The first pixel goes into the lowest bit: pixel 10 lands in byte 1, bit 2. The
            // loader unpacks in the same order.
            data[i / 8] |= static_cast<std::uint8_t>((code & 1) << (i % 8));
            break;
        case 8:
            data[i] = static_cast<std::uint8_t>(code);
            break;
        // Depths 15 and 16 both occupy two bytes, low byte first.
        case 15:
        case 16:
            data[2 * i] = static_cast<std::uint8_t>(code);
            data[2 * i + 1] = static_cast<std::uint8_t>(code >> 8);
            break;
        default:
            // This branch writes four bytes per pixel, while dataSize comes from the manager's bit
            // count. The test keeps the write inside the data area should the two disagree.
            if (4 * i + 3 < dataSize)
                Put32(bytes, 28 + 4 * i, code);
            break;
        }
        buffer[4 + i] = code;
    }
    buffer[3] = depth;
    const std::uint32_t sum = Crc32(bytes.data() + 12, bytes.size() - 12);
    Put32(bytes, 8, sum);
    crc = static_cast<std::int32_t>(sum);
    return WriteAll(file, bytes);
}

// Sources of the oldest kind have just width and height before the pixels. They get transparency 0
// and depth 24 inserted, so 10 × 4 pixels grow from 42 to 44 words. Buffers of another size stay
// as they are, and the caller's size check judges them.
void CPageManager::CheckAndAdjustOldPLB(std::vector<std::uint32_t>& buffer)
{
    if (buffer.size() < 2 || !HoldsPixels(buffer.size(), buffer[0], buffer[1], 2))
        return;
    buffer.insert(buffer.begin() + 2, {0u, 24u});
}

// The record enters the table after it has loaded, so a failure leaves an existing bitmap of that
// name in place. Success replaces it and destroys the old record, along with the validity of
// pointers to it.
bool CPageManager::AddBitmap(const std::wstring& name, std::vector<std::uint32_t>& buffer, bool embedded,
                             bool reportFailure, bool onTarget, std::int32_t crc)
{
    auto bitmap = std::make_unique<CPageObjBitmap>(name, embedded);
    bitmap->SetBitmapTarget(onTarget);
    bitmap->SetCRC32(crc);
    std::unique_ptr<CBitmapColorsetMng> manager = GetBmpColorsetMng();
    if (!manager) {
        ProgramError(kUnit, __LINE__, L"unknown bitmap colour set");
        return false;
    }
    if (!bitmap->LoadBitmapW(buffer, manager.get())) {
        if (reportFailure)
            Print(LoadTranslatedString(IDS_PM_ABORTED));
        return false;
    }
    m_bitmaps[name] = std::move(bitmap);
    return true;
}

// For callers that do not need the names of converted files; a source is still converted and its
// files written.
bool CPageManager::LoadBitmapFromFile(const std::wstring& file, bool onTarget)
{
    std::vector<std::wstring> converted;
    return LoadBitmapFromFile(file, onTarget, converted);
}

// A ".plb" source yields one bitmap per variable and reports the new files in converted; a ".plk"
// yields one bitmap and leaves the list empty. LoadBitmaps relies on that difference to update its
// entries.
bool CPageManager::LoadBitmapFromFile(const std::wstring& file, bool onTarget, std::vector<std::wstring>& converted)
{
    converted.clear();
    if (file.empty())
        return false;
    const FileName name = Split(file);
    if (name.base.size() > 255)
        return false;
    const std::wstring ext = Lower(name.ext);
    const std::wstring aborted = LoadTranslatedString(IDS_PM_ABORTED);
    if (ext == L".plb") {
        Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, file));
        std::vector<SourceVariable> variables;
        if (!ReadSourceVariables(file, variables) || variables.empty()) {
            Print(aborted);
            return false;
        }
        for (const SourceVariable& variable : variables) {
            std::vector<std::uint32_t> buffer;
            buffer.reserve(variable.values.size());
            for (double value : variable.values)
                buffer.push_back(Word(value));
            // Must run before the size check, which expects four header words.
            CheckAndAdjustOldPLB(buffer);
            // A variable that does not hold its pixels is not a bitmap: nothing is written for it.
            if (buffer.size() < 4 || !HoldsPixels(buffer.size(), buffer[0], buffer[1], 4)) {
                Print(aborted);
                return false;
            }
            Print(fmt::sprintf(L"\nConverting file %s%s to %s%s ...", variable.name, L".plb", variable.name, L".plk"));
            const std::wstring plk = name.folder + variable.name + L".plk";
            std::int32_t crc = 0;
            std::error_code ec;
            // An existing file is not overwritten. If it is too short or cannot be read, the CRC
            // stays 0.
            if (!std::filesystem::exists(CFileManager::ToNativePath(CFileManager::GetFullFilename(plk, m_workingDir)),
                                         ec)) {
                if (!CreateBINBmp(buffer, CFileManager::GetFullFilename(plk, m_workingDir), crc)) {
                    Print(aborted);
                    return false;
                }
            } else {
                // The file converted before is kept; the bitmap carries its CRC.
                std::vector<std::uint8_t> bytes;
                if (ReadAll(CFileManager::GetFullFilename(plk, m_workingDir), bytes) && bytes.size() > 12)
                    crc = static_cast<std::int32_t>(Get32(bytes, 8));
            }
            // A failure here ends the whole source, but bitmaps added from earlier variables stay
            // in the table.
            if (!AddBitmap(variable.name, buffer, variable.embedded, true, false, crc))
                return false;
            converted.push_back(name.folder + variable.name + L".plk");
        }
        Print(LoadTranslatedString(IDS_PM_COMPLETED));
        return true;
    }
    // Other extensions count as success with nothing loaded, so one such entry does not stop
    // LoadBitmaps.
    if (ext != L".plk")
        return true;

    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, file));
    const std::wstring path = CFileManager::GetFullFilename(file, m_workingDir);
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(path, bytes)) {
        Print(aborted);
        return false;
    }
    std::vector<std::uint32_t> buffer;
    std::int32_t crc = 0;
    const bool versioned = bytes.size() >= 5 && Get32(bytes, 0) == 0 && bytes[4] == 1;
    if (!versioned) {
        // The old layout: width, height, transparency, pixels, no CRC.
        if (bytes.size() < 12 || bytes.size() % 4 != 0 ||
            !HoldsPixels(bytes.size() / 4, Get32(bytes, 0), Get32(bytes, 4), 3)) {
            Print(aborted);
            return false;
        }
        // The old layout has no depth, so 24 is added to complete the four header words. A 10 × 4
        // bitmap is 43 words or 172 bytes in such a file.
        buffer = {Get32(bytes, 0), Get32(bytes, 4), Get32(bytes, 8), 24};
        for (std::size_t at = 12; at < bytes.size(); at += 4)
            buffer.push_back(Get32(bytes, at));
        // The upgrade overwrites the file at its own path and supplies the CRC that the old layout
        // lacked. The next load then takes the versioned branch.
        if (!CreateBINBmp(buffer, path, crc)) {
            Print(aborted);
            return false;
        }
        Print(LoadTranslatedString(IDS_PM_UPGRADED));
    } else {
        // The length test also covers the access to bytes[5]. Versions above 2 are refused without
        // a message.
        if (bytes.size() <= 12 || bytes[5] > 2)
            return false;
        const int version = bytes[5];
        if (version == 0) {
            Print(aborted);
            return false;
        }
        const std::uint32_t sum = Crc32(bytes.data() + 12, bytes.size() - 12);
        // The minimum length depends on the version, because the header fields up to offset 20, or
        // the depth at 24, are read next.
        if (sum != Get32(bytes, 8) || bytes.size() < (version == 1 ? 24u : 28u)) {
            Print(aborted);
            return false;
        }
        crc = static_cast<std::int32_t>(sum);
        const std::uint32_t width = Get32(bytes, 12);
        const std::uint32_t height = Get32(bytes, 16);
        const std::uint32_t transparency = Get32(bytes, 20);
        const std::uint64_t pixels = std::uint64_t(width) * height;
        // The limit has to come before the size calculation: with huge dimensions 4 * pixels could
        // wrap around and match a small file.
        if (pixels > MaxBitmapPixels) {
            Print(aborted);
            return false;
        }
        const std::uint8_t depth = version == 1 ? 24 : bytes[24];
        const std::size_t start = version == 1 ? 24 : 28;
        std::uint64_t needed = 0;
        // For 10 × 4 pixels the data takes 5, 40, 80 or 160 bytes at depth 1, 8, 15/16 or 24.
        // Another depth is refused here, so the default branch of the reading loop below means 24.
        switch (depth) {
        case 1:
            needed = (pixels + 7) / 8;
            break;
        case 8:
            needed = pixels;
            break;
        case 15:
        case 16:
            needed = 2 * pixels;
            break;
        case 24:
            needed = 4 * pixels;
            break;
        default:
            Print(aborted);
            return false;
        }
        // A file that is shorter (or longer) than its header says is no bitmap of this program.
        if (bytes.size() - start != needed) {
            Print(aborted);
            return false;
        }
        buffer.reserve(static_cast<std::size_t>(pixels) + 4);
        // Assigning the header keeps the capacity reserved before, so adding the pixels does not
        // reallocate.
        buffer = {width, height, transparency, depth};
        const std::uint8_t* data = bytes.data() + start;
        for (std::size_t i = 0; i < pixels; ++i) {
            switch (depth) {
            case 1:
                // Undoes the packing of CreateBINBmpV2: pixel 10 comes from byte 1, shifted right
                // by 2.
                buffer.push_back((data[i / 8] >> (i % 8)) & 1u);
                break;
            case 8:
                buffer.push_back(data[i]);
                break;
            case 15:
            case 16:
                buffer.push_back(std::uint32_t(data[2 * i]) | std::uint32_t(data[2 * i + 1]) << 8);
                break;
            default:
                buffer.push_back(Get32(bytes, start + 4 * i));
                break;
            }
        }
        // A first-version file is rewritten if the target supports reduced depths. That call also
        // replaces crc and converts the buffer, so the record below matches the new file. Files of
        // version 2 are not rewritten.
        if (version == 1 && IsSupportedBitmapsColorDepthOptimization()) {
            if (!CreateBINBmpV2(buffer, path, crc)) {
                Print(aborted);
                return false;
            }
            Print(LoadTranslatedString(IDS_PM_UPGRADED));
        }
    }
    // The record's result is the load's: a bitmap that could not be added must not pass for loaded.
    const bool added = AddBitmap(name.base, buffer, false, true, onTarget, crc);
    if (added)
        Print(LoadTranslatedString(IDS_PM_COMPLETED));
    return added;
}

// Loads the listed files in order and stops at the first failure; bitmaps loaded before it remain.
bool CPageManager::LoadBitmaps()
{
    for (std::size_t i = 0; i < m_bitmapFiles.size(); ++i) {
        std::vector<std::wstring> converted;
        // A copy is needed: the entry is erased below, and a reference into the vector would
        // dangle.
        const CBmpFileInfo entry = m_bitmapFiles[i];
        if (!LoadBitmapFromFile(entry.m_fileName, entry.m_onTarget, converted))
            return false;
        if (converted.empty())
            continue;
        // One entry per converted bitmap: the files are named after the variables of the source.
        m_bitmapFiles.erase(m_bitmapFiles.begin() + std::ptrdiff_t(i));
        for (const std::wstring& file : converted)
            m_bitmapFiles.insert(m_bitmapFiles.begin() + std::ptrdiff_t(i++), CBmpFileInfo{file, entry.m_onTarget});
        // The index now stands behind the inserted entries, and the loop adds one more. An entry
        // at 2 that became three files leaves i at 5, so stepping back to 4 makes the loop
        // continue at 5 without loading the new files again.
        --i;
    }
    return true;
}

// Removes the first entry that matches regardless of case; false means that the list had none.
bool CPageManager::RemoveBmpFileName(const std::wstring& file)
{
    const std::wstring wanted = Lower(file);
    for (auto it = m_bitmapFiles.begin(); it != m_bitmapFiles.end(); ++it)
        if (Lower(it->m_fileName) == wanted) {
            m_bitmapFiles.erase(it);
            return true;
        }
    return false;
}

// The index follows the order of the table, so it can shift when bitmaps are added or removed. An
// index out of range gives an empty name.
std::wstring CPageManager::GetBmpName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_bitmaps.size()))
        return {};
    return std::next(m_bitmaps.begin(), index)->first;
}

// ---- fonts

bool CPageManager::CreateBINFnt(const std::wstring& name, const std::vector<std::uint8_t>& data,
                                const std::wstring& file, std::int32_t& crc)
{
    // The file stores the name length in one byte, so 255 is the largest value that fits.
    if (name.size() >= 256) {
        ProgramError(kUnit, __LINE__, L"font name too long");
        return false;
    }
    // The header has nine bytes, with the CRC at offset 4 and the name length at 8; name and data
    // follow. A name of 4 characters puts the data at offset 13.
    std::vector<std::uint8_t> bytes(9, 0);
    bytes[2] = 1;
    bytes[8] = static_cast<std::uint8_t>(name.size());
    // One byte is kept per character, so names read back unchanged just for codes up to 0xFF.
    for (wchar_t c : name)
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::uint32_t sum = Crc32(bytes.data() + 8, bytes.size() - 8);
    Put32(bytes, 4, sum);
    crc = static_cast<std::int32_t>(sum);
    return WriteAll(file, bytes);
}

CPageObjFont* CPageManager::LoadFontBinary(const std::wstring& file)
{
    std::unique_ptr<CPageObjFont> font = ReadFontBinary(file, true);
    if (!font)
        return nullptr;
    // Moving the unique_ptr hands over ownership but does not move the font, so this pointer stays
    // valid while the table keeps the record.
    CPageObjFont* record = font.get();
    const std::wstring name = font->GetName();
    m_fonts[name] = std::move(font);
    return record;
}

// Checks the header, the name, the CRC and the font data in turn, and returns null after a message
// if one of them fails. With addToTable it refuses a name already loaded; storing the font is left
// to the caller.
std::unique_ptr<CPageObjFont> CPageManager::ReadFontBinary(const std::wstring& file, bool addToTable)
{
    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, file));
    const std::wstring aborted = LoadTranslatedString(IDS_PM_ABORTED);
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(CFileManager::GetFullFilename(file, m_workingDir), bytes) || bytes.size() < 9) {
        Print(aborted);
        return nullptr;
    }
    const std::size_t length = bytes[8];
    if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || length == 0 || bytes.size() < length + 9) {
        Print(aborted);
        return nullptr;
    }
    std::wstring name;
    for (std::size_t i = 0; i < length; ++i)
        name += static_cast<wchar_t>(bytes[9 + i]);
    if (addToTable && m_fonts.count(name)) {
        Print(LoadTranslatedString(IDS_PM_FONT_EXISTS));
        return nullptr;
    }
    const std::uint32_t sum = Crc32(bytes.data() + 8, bytes.size() - 8);
    // A file that ends right after the name has no font data and is refused even if its CRC
    // matches.
    if (bytes.size() == length + 9 || sum != Get32(bytes, 4)) {
        Print(aborted);
        return nullptr;
    }
    auto font = std::make_unique<CPageObjFont>(name, false);
    std::vector<std::uint8_t> data(bytes.begin() + std::ptrdiff_t(9 + length), bytes.end());
    // A target that needs an embedded map gets no font without one. No map is added here, as
    // LoadPLFFont does; instead the failure sends LoadFonts back to the ".plf" source.
    if (!font->LoadFont(data) || (!font->HasEmbeddedMap() && m_targetDef.HasFontMap_Embedded())) {
        Print(aborted);
        return nullptr;
    }
    font->SetFileName(file);
    font->SetPLK(true, static_cast<std::int32_t>(sum));
    Print(LoadTranslatedString(IDS_PM_COMPLETED));
    return font;
}

bool CPageManager::LoadPLFFont(const std::wstring& plf, const std::wstring& plk, bool& converted, int& loaded,
                               bool& duplicate)
{
    // Reset before the first return, so callers can read these results after a failure too.
    converted = false;
    duplicate = false;
    loaded = 0;
    if (plf.empty())
        return false;
    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, plf));
    const std::wstring aborted = LoadTranslatedString(IDS_PM_ABORTED);
    std::vector<SourceVariable> variables;
    if (!ReadSourceVariables(plf, variables) || variables.empty()) {
        Print(aborted);
        return false;
    }
    for (const SourceVariable& variable : variables) {
        // A font already in the project is skipped; the file's other fonts still load.
        if (m_fonts.count(variable.name)) {
            duplicate = true;
            Print(FormatTranslatedString(IDS_PM_FONT_SAME, variable.name));
            continue;
        }
        auto font = std::make_unique<CPageObjFont>(variable.name, variable.embedded);
        std::vector<std::uint8_t> data;
        data.reserve(variable.values.size());
        for (double value : variable.values)
            data.push_back(static_cast<std::uint8_t>(Word(value) & 0xFF));
        // The map is added just when the font lacks one and the target needs it; the order of the
        // conditions ensures that. On failure, fonts stored from earlier variables remain in the
        // table.
        if (!font->LoadFont(data) ||
            (!font->HasEmbeddedMap() && m_targetDef.HasFontMap_Embedded() && !font->addEmbeddedMap())) {
            Print(aborted);
            return false;
        }
        font->SetFileName(plf);
        // A ".plk" holds a single font, so a source with several is not converted. A failed write
        // is no error: the font stays loaded and keeps the ".plf" as its file.
        if (variables.size() == 1) {
            Print(fmt::sprintf(L"\nConverting file %s to %s ...", plf, plk));
            std::int32_t crc = 0;
            if (CreateBINFnt(font->GetName(), font->GetData(), CFileManager::GetFullFilename(plk, m_workingDir), crc)) {
                converted = true;
                font->SetFileName(plk);
                font->SetPLK(true, crc);
            }
        }
        m_fonts[variable.name] = std::move(font);
        ++loaded;
    }
    Print(LoadTranslatedString(IDS_PM_COMPLETED));
    return true;
}

// Tries the binary first and falls back to the source of the same base name. Entries that cannot
// be loaded stay in the list, and the result is true regardless.
bool CPageManager::LoadFonts()
{
    for (std::size_t i = 0; i < m_fontFiles.size();) {
        const FileName name = Split(m_fontFiles[i]);
        const std::wstring ext = Lower(name.ext);
        const std::wstring plk = name.base + L".plk";
        const std::wstring plf = name.base + L".plf";
        bool fromSource = ext == L".plf";
        // The binary is read just for a ".plk" entry. A font name already loaded also counts as a
        // failure here; the source then reports the duplicate, and the entry is dropped below.
        if (ext == L".plk" && !LoadFontBinary(plk))
            fromSource = true;
        if (fromSource) {
            bool converted = false;
            bool duplicate = false;
            int loaded = 0;
            const bool read = LoadPLFFont(plf, plk, converted, loaded, duplicate);
            if (read && converted) {
                m_fontFiles[i] = plk;
                SetModifiedFlag(true);
            } else if (duplicate && loaded == 0) {
                // The entry brought no font of its own.
                m_fontFiles.erase(m_fontFiles.begin() + std::ptrdiff_t(i));
                SetModifiedFlag(true);
                // The next entry has moved to index i, so skipping the increment keeps it from
                // being missed.
                continue;
            }
        }
        ++i;
    }
    return true;
}

bool CPageManager::RemoveFont(const std::wstring& name)
{
    auto found = m_fonts.find(name);
    if (found == m_fonts.end())
        return false;
    // The record is taken out of the table before the search for others from the same file, which
    // would otherwise find the font itself. It is destroyed on return, so pointers obtained from
    // GetFont become invalid.
    std::unique_ptr<CPageObjFont> font = std::move(found->second);
    m_fonts.erase(found);
    const std::wstring file = Lower(font->GetFileName());
    // Several fonts may come from one file: the entry goes with the last of them.
    for (const auto& [other, record] : m_fonts)
        if (record && Lower(record->GetFileName()) == file)
            return true;
    for (auto it = m_fontFiles.begin(); it != m_fontFiles.end(); ++it)
        if (Lower(*it) == file) {
            m_fontFiles.erase(it);
            SetModifiedFlag(true);
            SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
            return true;
        }
    return false;
}

std::wstring CPageManager::GetFontName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_fonts.size()))
        return {};
    return std::next(m_fonts.begin(), index)->first;
}

CPageObjFont* CPageManager::RuntimeFont()
{
    // Built on the first call and kept until the program ends. The font is not part of m_fonts,
    // and callers must not delete it.
    static CPageObjFont* const font = [] {
        static CPageObjFont made(L"", false);
        std::vector<std::uint8_t> bytes{
#include "QeScreenHub/RuntimeFont.inc"
        };
        made.LoadFont(bytes);
        return &made;
    }();
    return font;
}

// Resolves a font name or a chain of styles to a loaded font: with style "Head" naming "Body" and
// "Body" naming font "Text", "Head" gives "Text". If that fails, the target's default page font is
// tried, then the first font in the table.
CPageObjFont* CPageManager::GetFont(const std::wstring& name) const
{
    if (m_fonts.empty())
        return RuntimeFont();
    std::wstring wanted = name;
    // A style may name a style: each name is resolved once.
    std::vector<std::wstring> seen;
    while (!wanted.empty()) {
        // Fonts are looked up before styles, so a font wins over a style of the same name.
        if (auto found = m_fonts.find(wanted); found != m_fonts.end())
            return found->second.get();
        // Two styles that name each other would loop forever; here the search ends when the first
        // name comes round again.
        if (std::find(seen.begin(), seen.end(), wanted) != seen.end())
            break;
        seen.push_back(wanted);
        const CFontStyle* style = m_pageCode.m_fontStyles.GetItem(wanted);
        if (!style)
            break;
        // The font for the current language has priority over the style's default. If both are
        // empty, the loop ends and the fallbacks apply.
        const std::wstring language = style->GetFontForLang(m_pageCode.m_pagesInfo.m_currentLanguage);
        wanted = language.empty() ? style->GetDefaultFont() : language;
    }
    if (const wchar_t* fallback = m_targetDef.GetDefaultPageFontName())
        if (auto found = m_fonts.find(fallback); found != m_fonts.end())
            return found->second.get();
    // The table cannot be empty here, because that case returned the runtime font at the top.
    return m_fonts.begin()->second.get();
}
