/*
 * Writes one .plclib file per library record into an emptied destination folder, plus a header for
 * libraries whose objects call for one. GenerateLibraries turns each record into a LibraryExport,
 * taking passwords and hidden marks from the record and its folder document, and passes it to the
 * exporter. CExportManagerWriter is the exporter that feeds such a description to CExportLibMng.
 * An unusable header configuration or a missing password ends the whole run, while a failed export
 * only skips its own record.
 */
#include "Dravonix/shell/core/LibraryGeneration.h"

#include <cwctype>
#include <filesystem>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/tree/core/ExportLib.h"
#include "QeBase/FileManager.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/build/FwHeaderGenerator.h"
#include "QeTranslator/LibGeneratorUtils.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"

namespace libgen {

bool IsTrueText(const std::wstring& text)
{
    // White space is dropped everywhere, not just at the ends, and case is ignored, so " Yes " and
    // "TRUE" both count as true.
    std::wstring lower;
    for (wchar_t c : text)
        if (!std::iswspace(c))
            lower += static_cast<wchar_t>(std::towlower(c));
    if (lower.empty())
        return false;
    if (lower == L"true" || lower == L"yes" || lower == L"1")
        return true;
    // A number counts by its value.
    try {
        // The whole text must be the number: "2" and "0.5" are true, "0.0" is false, and "2x" is
        // false because only one of its two characters was used. Text that std::stod rejects
        // throws and is false as well.
        std::size_t used = 0;
        const double value = std::stod(lower, &used);
        return used == lower.size() && value != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsTrue(const pugi::xml_attribute& attribute)
{
    return attribute && IsTrueText(qe::xml::ToWide(attribute.value()));
}

namespace {
bool NeedsHeader(const CPlcObjList& objects)
{
    // One function, function block, structure or type definition is enough; null entries are
    // passed over as undefined.
    for (CPlcObject* object : objects)
        switch (object ? object->GetObjType() : PLCOBJ_UNDEF) {
        case PLCOBJ_FUNCTION:
        case PLCOBJ_FUNCTIONBLOCK:
        case PLCOBJ_STRUCT:
        case PLCOBJ_TYPEDEF:
            return true;
        default:
            break;
        }
    return false;
}
} // namespace

bool CExportManagerWriter::Export(const LibraryExport& library)
{
    CExportLibMng writer;
    writer.m_manager = &m_manager;
    writer.m_silent = true;
    // Passwords and hidden marks are keyed by object name, the same key GenerateLibraries stores
    // them under. An object without an entry is added with an empty password and not hidden.
    for (CPlcObject* object : library.objects) {
        const auto password = library.passwords.find(object->GetName());
        writer.AddObject(object, password != library.passwords.end() ? password->second : std::wstring(),
                         library.hidden.count(object->GetName()) != 0);
    }
    LIBEXPORTREC record;
    record.path = library.path;
    record.password = library.password;
    record.version = library.version;
    record.description = library.description;
    // Mode 1 writes the library anew: whatever an older file held is replaced.
    record.replace = library.mode == 1;
    // The node is only a handle into the caller's document, so the record gets a document of its
    // own holding a copy.
    if (library.folder) {
        record.folders = std::make_shared<pugi::xml_document>();
        record.folders->append_copy(library.folder);
    }
    return writer.Export(std::move(record));
}

GenerationResult GenerateLibraries(std::list<TExportLibInfo>& records, const std::wstring& destination,
                                   const std::wstring& projectFolder, ILibraryExporter& exporter,
                                   CFwHeaderGenerator* headers)
{
    GenerationResult result;
    // Earlier output is discarded first, whatever follows.
    CFileManager::EmptyDirectory(destination, true, true);
    CFileManager::CreateDirectoryRecursive(destination);

    const std::wstring config = projectFolder + L"/" + kHeaderConfig;
    std::error_code ec;
    // A missing configuration file is no error, and the error_code form of exists keeps a file
    // system failure from throwing. When loading fails, the destination has already been emptied
    // and no library is written.
    if (headers && std::filesystem::exists(std::filesystem::path(config), ec)) {
        if (!headers->LoadConfigFile(config)) {
            result.badConfig = true;
            return result;
        }
    }
    for (TExportLibInfo& record : records) {
        LibraryExport library;
        library.path = fmt::sprintf(L"%s/%s", destination, record.name) + L".plclib";
        library.password = record.encrypt ? record.password : std::wstring();
        library.version = record.version;
        library.description = record.description;
        // Without a document this is a null node, and the objects below are then exported without
        // any lookup of marks.
        pugi::xml_node folder = record.document ? record.document->document_element() : pugi::xml_node();
        if (record.objects)
            for (CPlcObject* object : *record.objects) {
                // The whole library encrypted, or this POU marked (ignored under the whole library's mark).
                bool crypt = record.encrypt;
                bool hidden = false;
                if (folder) {
                    const pugi::xml_node pou = qe::xml::SelectSingleNode(
                        *record.document, fmt::sprintf(L"//%s[@name='%s']", L"Pou", object->GetName()));
                    if (pou) {
                        if (!record.encrypt && IsTrue(pou.attribute("genCrypted")))
                            crypt = true;
                        hidden = IsTrue(pou.attribute("genHidden"));
                    }
                }
                // This returns from the middle of the run: libraries exported for earlier records
                // stay on disk and in the result, and later records are not reached.
                if (crypt && record.password.empty()) {
                    AltTraceIn0(0, L"Internal program error: MainFrm: a library to encrypt has no password");
                    result.missingPassword = true;
                    return result;
                }
                // In a record that is not encrypted, a POU marked genCrypted gets the record's
                // password for itself, while library.password stays empty.
                const std::wstring password = crypt ? record.password : std::wstring();
                library.objects.push_back(object);
                if (!password.empty())
                    library.passwords[object->GetName()] = password;
                if (hidden)
                    library.hidden[object->GetName()] = true;
            }
        // Only the record's own copy of the folder is cleaned: the project's tree keeps its markings.
        if (record.document)
            for (pugi::xml_node element : qe::xml::SelectNodes(*record.document, L"//*"))
                CLibGeneratorUtils::CleanXML(element);
        // The handle points into the record's document, so the exporter sees the cleaned tree; the
        // marks had to be read before that cleaning. The document must live until Export returns.
        library.folder = folder;
        // A library that failed to export is not counted and gets no header.
        if (!exporter.Export(library))
            continue;
        ++result.libraries;
        if (headers && record.objects && NeedsHeader(*record.objects)) {
            // A temporary module gathers just this library's objects, so the header covers them
            // and not the whole project.
            CPlcModule module(record.name);
            module.AddObjects(*record.objects);
            const std::wstring header = fmt::sprintf(L"%s/%s", destination, record.name) + L".h";
            if (headers->GenerateHeaders(module, header))
                result.headers.push_back(header);
        }
    }
    return result;
}

} // namespace libgen
