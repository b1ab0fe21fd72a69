#pragma once
// The support library's XML entry points used across the system: load, save formatted, format a node as
// text, and a loader with a small preprocessor for description files. Paths are the system's wide texts
// ('\\' taken as '/'), handed to the file system as UTF-8.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/XmlDocument.h"

// Writes the document to the file: formatted (one element per line, tab indentation) or in one line. The
// encoding is the declared one (see XmlDocument.h); a document without declaration is written as UTF-8 with
// the declaration version="1.0" encoding="UTF-8". True when the whole file was written; a failed save
// leaves the earlier file as it was.
bool XmlSaveFormatted(const std::wstring& path, const pugi::xml_document& document, bool formatted);

// The node as XML text: indented or in one line; for a document, omitDeclaration leaves out its declaration
// (an element never carries one). The same tree gives the same text, so it serves as hash input.
std::wstring XmlGetFormattedString(pugi::xml_node node, bool indent, bool omitDeclaration);

// Whether the text looks like XML worth parsing: after blanks (and a byte-order mark) it begins with '<' and,
// before trailing blanks, ends with '>'. Says nothing about well-formedness.
bool IsXMLString(const std::wstring& text);

// A new document loaded from the file or text; null when it does not load (the reason goes to *error when
// given, and to the trace).
std::unique_ptr<CXmlDocument> XmlCreateAndLoadFromFile(const std::wstring& path, std::wstring* error = nullptr);
std::unique_ptr<CXmlDocument> XmlCreateAndLoadFromString(const std::wstring& text, std::wstring* error = nullptr);

// Loads the file into the document and runs the preprocessing instructions in it, in document order:
//   <?define NAME?>  <?undef NAME?>        set or clear a name (the defines given start the set)
//   <?ifdef NAME?> <?ifndef NAME?> <?else?> <?endif?>
//                                          keep or drop the nodes between them; the instructions of one
//                                          condition must stand under the same parent; conditions nest
//   <?include file.xml?>                   the top-level elements of that file (path relative to the file
//                                          that includes it, quotes optional), preprocessed with the same names
// Instructions are removed from the result; other processing instructions stay. False, with the reason in
// the document's LastError(), when the file does not load, a condition is not closed or not opened, or an
// include fails or includes itself. Limits of one document: includes nest at most 16 deep, at most 1000
// files are included in all, and the includes bring at most 1000000 nodes; elements nest at most 2000 deep.
bool LoadXMLFileWithPreProcess(CXmlDocument& document, const std::wstring& path,
                               const std::vector<std::wstring>& defines = {});
