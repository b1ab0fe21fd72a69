#pragma once
// The device catalogue's index: every device template below a catalogue folder (files whose root element is
// "devicetemplate", ".PCT" files included) gathered into one document, queried with XPath by the catalogue
// server. Category files (root "devicecategory", ".pcc") are recorded but hold no devices.
//
// Each "deviceinfo" gets the attribute "template": its file's path relative to the catalogue folder, with "/"
// separators (a "template" the file carries itself is replaced). Files are taken in sorted relative-path order
// (bytes of the UTF-8 path), devices in document order. Links to folders are not followed, so a link loop
// cannot hang the walk; links to files are read.
//
// Limits: files above kMaxTemplateBytes, folders deeper than kMaxDepth below the catalogue folder and files
// past the first kMaxFiles are left out with an error line. A file that is not XML (its first character after
// a byte-order mark and blanks is not '<') is passed over silently; a malformed XML file is skipped with an
// error line naming it; a well-formed file with another root is passed over. The XML reader expands no
// entities of a document type, and nothing is fetched.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace qe::catalog {
inline constexpr std::size_t kMaxTemplateBytes = 16u << 20;
inline constexpr int kMaxDepth = 32;
inline constexpr std::size_t kMaxFiles = 200000;

enum class FileKind { Template, Category, Other, NotXml, Malformed };

struct IndexLimits {
    std::size_t maxFileBytes = kMaxTemplateBytes;
    int maxDepth = kMaxDepth;
    std::size_t maxFiles = kMaxFiles;
};

struct Index {
    std::shared_ptr<pugi::xml_document> document; // root element "catalog"
    std::vector<std::wstring> errors;             // one line per file left out: "<relative path>: <reason>"
    std::size_t templates = 0;
    std::size_t categories = 0;
};

// Indexes the folder; a null document when the folder does not exist or is no folder.
Index IndexFolder(const std::filesystem::path& folder, const IndexLimits& limits = {});

// Adds one file's bytes under the index's root element ("catalog"). On Malformed, *error holds the reason
// (with the byte offset) and nothing of the file stays in the document.
FileKind AddTemplateFile(pugi::xml_node catalog, std::string_view relativePath, const void* bytes, std::size_t size,
                         std::wstring* error = nullptr);
} // namespace qe::catalog
