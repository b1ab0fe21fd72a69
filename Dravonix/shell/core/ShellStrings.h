#pragma once
// The IDE's string resources and the two functions every message, caption and title goes through. The table
// is filed under the program's module (null), as the desktop's resources of the executable were; the GUI half
// registers its menu and command strings the same way (qe::RegisterResourceStrings with a null module).
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

// Registers the shell's strings (idempotent; also done when the library is loaded).
void RegisterDravonixShellStrings();

// Hands the eight customisation strings (159, 160, 1893, 178, 1895, 180, 367, 368) to CCustomOption::Init; a
// private key that is not blank also becomes the IEC source writer's key. The first step of the start-up.
void InitCustomisationStrings();

// The string resource of the module (null: the program), translated by the dictionary when it has a
// translation. No cache: every call reads the resource again.
std::wstring LoadTranslatedString(unsigned id, void* module = nullptr);

// The translated string as a printf format for the arguments.
template <class... Args> std::wstring FormatTranslatedString(unsigned id, void* module, const Args&... args)
{
    const std::wstring format = LoadTranslatedString(id, module);
    try {
        return fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        return format;
    }
}

// Numbers of the strings the shell uses.
namespace shellstr {
inline constexpr unsigned kCatalogFolder = 169;       // "..\..\Catalog"
inline constexpr unsigned kErrorLoadingCatalog = 136; // "Error loading catalog from\n"
inline constexpr unsigned kCatalogNotInstalled = 1891;
inline constexpr unsigned kErrorConvertingDefs = 134;
inline constexpr unsigned kErrorQueryingCatalog = 1732;
inline constexpr unsigned kUnpackFolderPrompt = 139;
inline constexpr unsigned kCantOpenFile = 1524;            // "Can't open file : %s."
inline constexpr unsigned kInvalidPassword = 40002;        // "Invalid password" (ours)
inline constexpr unsigned kReplaceUnpackedProject = 40001; // ours: asked before an unpack replaces a project
inline constexpr unsigned kTabBuild = 578, kTabFind = 580, kTabDebug = 125, kTabResources = 1887;
inline constexpr unsigned kDocTitleResources = 1888, kDocTitleWelcome = 1889;
} // namespace shellstr
