/*
 * Converts between the texts a host stores for page projects and real file paths, and derives
 * checksums, library files and target ids from the same projects. Stored texts come in through
 * IsAbsoluteStoredPath and StoredPath, which decide whether the PLC project's folder is put in
 * front; ProfileValueOf goes the other way and writes backslashes again. The functions share no
 * state, so they can be called in any order. A file that cannot be read or written shows in the
 * result, as an empty text or 0xFFFFFFFF.
 */
#include "SkevoraStudio/shell/core/HmiProfiles.h"

#include <cwctype>
#include <fstream>
#include <vector>

#include <pugixml.hpp>
#include <zlib.h>

#include "QeBase/FileManager.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A library name becomes a file name only when it names no folder and is not "." or "..".
bool IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (wchar_t c : name)
        if (IsSeparator(c) || c == L':' || c == 0)
            return false;
    return true;
}

// XML is what starts, after blanks and a byte-order mark, with "<".
bool LooksLikeXml(const std::wstring& text)
{
    // Blanks and marks are skipped until the first other character decides; a text of blanks alone
    // counts as not XML.
    for (wchar_t c : text) {
        if (c == 0xFEFF || std::iswspace(c))
            continue;
        return c == L'<';
    }
    return false;
}
} // namespace

std::filesystem::path StoredPath(const std::wstring& stored)
{
    std::wstring text = stored;
    // Where "\" is an ordinary file name character, "HMI\Panel.pajx" would otherwise be one name
    // instead of a folder and a file.
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return qe::PathFromWide(text);
}

bool IsAbsoluteStoredPath(const std::wstring& stored)
{
    if (!stored.empty() && IsSeparator(stored[0]))
        return true;
    // The length test comes first because stored[2] is read: "C:\a" passes, "C:a" fails at the
    // third character.
    return stored.size() >= 3 && std::iswalpha(stored[0]) && stored[1] == L':' && IsSeparator(stored[2]);
}

std::filesystem::path ResolveProfilePath(const std::wstring& value, const std::filesystem::path& plcProject)
{
    // Tested on the text, since a system without drive letters takes "C:/a" for a relative path
    // and would append it to the folder.
    if (IsAbsoluteStoredPath(value))
        return StoredPath(value);
    return PlcFolder(plcProject) / StoredPath(value);
}

std::wstring ProfileRelativePath(const HMIPrjProfile& profile, const std::wstring& plcTitle)
{
    return profile.folder + L"\\" + plcTitle + L".pajx";
}

std::wstring PlcTitle(const std::filesystem::path& plcProject)
{
    // Only the last extension goes: "Line.v2.abc" gives "Line.v2".
    return qe::WideFromPath(plcProject.stem());
}

std::filesystem::path PlcFolder(const std::filesystem::path& plcProject)
{
    return plcProject.parent_path();
}

std::filesystem::path ExportedVariablesFile(const std::filesystem::path& plcProject)
{
    return PlcFolder(plcProject) / (PlcTitle(plcProject) + L".exp");
}

std::uint32_t ContinueChecksum(std::uint32_t value, const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return 0xFFFFFFFFu;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0xFFFFFFFFu;
    std::vector<char> buffer(64 * 1024);
    uLong crc = value;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and fails the stream, yet its bytes count. A file
        // of 70000 bytes is read as 65536 and then 4464.
        const std::streamsize got = in.gcount();
        if (got > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    }
    // A read that stopped before the end (not at end of file) did not read the file whole.
    if (in.bad() || !in.eof())
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t ProjectChecksum(const std::filesystem::path& pageProject, const std::filesystem::path& pageSource)
{
    // The project file's value seeds the source's, so swapping the two files changes the result.
    return ContinueChecksum(ContinueChecksum(0, pageProject), pageSource);
}

std::wstring LibraryFileName(const std::wstring& name, const std::wstring& text)
{
    if (!IsPlainFileName(name))
        return {};
    return name + (LooksLikeXml(text) ? L".plclib" : L".pll");
}

std::wstring WriteLibraryFile(const std::filesystem::path& folder, const std::wstring& name, const std::wstring& text)
{
    const std::wstring fileName = LibraryFileName(name, text);
    if (fileName.empty())
        return {};
    const std::string bytes = "\xEF\xBB\xBF" + qe::Utf8FromWide(text);
    if (!CFileManager::WriteBytesAtomically(qe::WideFromPath(folder / qe::PathFromWide(fileName)), bytes))
        return {};
    return fileName;
}

std::wstring ProfileValueOf(const std::filesystem::path& pageProject, const std::filesystem::path& plcProject)
{
    std::error_code folderError, pageError;
    // Both paths are brought to one form, links and ".." resolved, or the comparison of their
    // parts would miss a common folder.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(PlcFolder(plcProject), folderError);
    const std::filesystem::path page = std::filesystem::weakly_canonical(pageProject, pageError);
    const std::filesystem::path relative = page.lexically_relative(folder);
    // With the folder /plc, /plc/HMI/Line.pajx gives HMI/Line.pajx and goes on; /other/Line.pajx
    // gives a path starting with "..", so the project's path is returned as it was passed in.
    if (folderError || pageError || relative.empty() || *relative.begin() == "..")
        return qe::WideFromPath(pageProject);
    std::wstring value;
    for (const std::filesystem::path& part : relative)
        value += (value.empty() ? L"" : L"\\") + qe::WideFromPath(part);
    return value;
}

std::wstring PlcProjectTargetId(const std::filesystem::path& plcProject)
{
    pugi::xml_document document;
    if (!document.load_file(plcProject.c_str()))
        return {};
    // Matches a target at least two levels below the root element, and passes over targets without
    // an id.
    const pugi::xpath_node target = document.select_node("/*/*//target[@id]");
    return target ? qe::WideFromUtf8(target.node().attribute("id").value()) : std::wstring();
}

} // namespace skevora
