#pragma once
// The documentation of a page project ("Generate Doc."): the project's stylesheet "Documentation.xsl" run over its
// page source into "<base>.html", and one BMP image per page in "docImages/". The stylesheet comes with the project,
// so it runs with libxslt's security preferences set to forbid writing files, creating folders and any network
// access: a sheet that tries (an "exsl:document" element) fails the whole transformation and writes nothing.
//
// The page images come from a renderer the caller gives (the plug-in draws the pages with the page widgets); without
// one, an image is the page's background.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CPageManager;

namespace skevora {

// One stylesheet parameter: name and text (passed as a string, as xsltproc's --stringparam does).
using XslParameter = std::pair<std::string, std::wstring>;

// Runs the stylesheet over the source into the output file (written under a temporary name and renamed). False when
// a file does not parse, the transformation fails or a forbidden operation was tried; the output is then untouched.
bool RunDocumentationSheet(const std::filesystem::path& source, const std::filesystem::path& sheet,
                           const std::vector<XslParameter>& parameters, const std::filesystem::path& output,
                           std::wstring* error = nullptr);

// Writes a 32-bit BMP (bottom-up rows, BI_RGB) of the pixels, one COLORREF (red in the lowest byte) per pixel, row
// by row from the top. False when the file cannot be written or the size is not positive.
bool WriteBmp32(const std::filesystem::path& file, int width, int height, const std::vector<std::uint32_t>& pixels);

// Creates the folder, or empties it when it exists; false when neither works.
bool PrepareEmptyFolder(const std::filesystem::path& folder);

// Draws a page (or the frame set, name "") into pixels of its size; false leaves the background.
using PageRenderer =
    std::function<bool(const std::wstring& page, int width, int height, std::vector<std::uint32_t>& pixels)>;

// The whole command on the open page project at the time given: the ".html" file's path, or empty on failure.
// Texts: "prjTitle" the base name, "prjDate" the day in the user's date format, "prjTime" "HH:mm:ss".
std::wstring GenerateDocumentation(CPageManager& manager, const std::tm& now, const PageRenderer& renderer,
                                   std::wstring* error = nullptr);

} // namespace skevora
