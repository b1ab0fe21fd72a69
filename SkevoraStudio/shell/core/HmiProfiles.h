#pragma once
// HMI project profiles, without a toolkit: the records the host adds (AddHMIPrjProfile) and the rules of the
// paths, files and checksum the hosted frame (CMainFrameGUI) works with. A profile ties a page project, kept in a
// folder beside the PLC project, to that PLC project; the host keeps the page project's path relative to the PLC
// project under the profile's key, and a profile is enabled while that value is a non-empty text.
//
// Paths: the host's values are stored texts ("HMI\Panel.pajx"); "\" and "/" both separate folders, and a value
// starting with a separator or with a drive letter, a colon and a separator is used as it stands.
#include <cstdint>
#include <filesystem>
#include <string>

namespace skevora {

enum HMIPrjProfileFlag : std::int32_t {
    PROFILE_COMM = 0x01,          // takes the PLC project's communication settings; download allowed
    PROFILE_DEFAULT = 0x02,       // opened with a PLC project, created with a new one (the first such profile)
    PROFILE_EXPVARS = 0x04,       // linked to the PLC project's exported-variables file
    PROFILE_LOCALPARAMS = 0x08,   // the local device-parameters file loaded after opening and every PLC save
    PROFILE_PLCLIBS = 0x10,       // the PLC libraries copied from the host
    PROFILE_REMOTE_PARAMS = 0x20, // parameters management adds devices without asking
    PROFILE_RSM = 0x40,           // a source archive after every code generation
};

struct HMIPrjProfile {
    std::int32_t id = 0;
    std::wstring name;
    std::wstring folder; // relative to the PLC project's folder, no closing separator
    std::wstring key;    // the host's value holding the page project's relative path
    std::wstring targetId;
    std::int32_t flags = 0;
    std::wstring conversionFunction; // host function: PLC target id -> HMI target id; may be empty

    bool Has(HMIPrjProfileFlag flag) const { return (flags & flag) != 0; }
};

// A stored path as a path of this system ('\' made '/').
std::filesystem::path StoredPath(const std::wstring& stored);
// True for a stored value used as it stands: it starts with '\' or '/', or with a drive letter, ':' and a separator.
bool IsAbsoluteStoredPath(const std::wstring& stored);
// The page project a profile value names: relative values are taken in the PLC project's folder.
std::filesystem::path ResolveProfilePath(const std::wstring& value, const std::filesystem::path& plcProject);
// The relative path a profile stores for a PLC project title: "<profile folder>\<title>.pajx".
std::wstring ProfileRelativePath(const HMIPrjProfile& profile, const std::wstring& plcTitle);
// The PLC project's title (file name without folder and extension) and folder.
std::wstring PlcTitle(const std::filesystem::path& plcProject);
std::filesystem::path PlcFolder(const std::filesystem::path& plcProject);
// The value a profile stores for a page project: its path relative to the PLC project's folder, folders separated by
// "\" as the stored values are ("HMI\Line.pajx"); the page project's own path when it lies outside that folder.
std::wstring ProfileValueOf(const std::filesystem::path& pageProject, const std::filesystem::path& plcProject);
// The target id an XML PLC project names ("target" element, "id" attribute); empty for a file that does not read or
// names none.
std::wstring PlcProjectTargetId(const std::filesystem::path& plcProject);
// The exported-variables file of a PLC project: its folder, title and ".exp".
std::filesystem::path ExportedVariablesFile(const std::filesystem::path& plcProject);

// The checksum merged mode stores after each save: CRC-32 (zlib's) of the page project file, continued over its
// page source. A file that cannot be read whole makes the value 0xFFFFFFFF; an empty one leaves it.
std::uint32_t ContinueChecksum(std::uint32_t value, const std::filesystem::path& file);
std::uint32_t ProjectChecksum(const std::filesystem::path& pageProject, const std::filesystem::path& pageSource);

// The file name a library of the host gets: "<name>.plclib" for an XML text, else "<name>.pll"; empty when the
// name is no plain file name (a separator, a colon, ".", ".." or empty).
std::wstring LibraryFileName(const std::wstring& name, const std::wstring& text);
// A PLC library the host handed over, written into the page project's folder: "<name>.plclib" when the text is
// XML, else "<name>.pll", UTF-8 with a byte-order mark, the file made anew. The file name, or empty when the name
// is no plain file name or the file could not be written.
std::wstring WriteLibraryFile(const std::filesystem::path& folder, const std::wstring& name, const std::wstring& text);

} // namespace skevora
