// The user-folder document of a project file: any bytes as the document, then every operation of the folder
// tree on it. Ids handed out must be fresh, moves must keep the element count, the result must stay XML.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "Dravonix/tree/core/FolderDoc.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PlcCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::string bytes(qefuzz::Bytes(data, size));
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()))
        document.reset();
    folders::CFolderDocument folders(document);
    folders.ReadCounter();
    std::size_t elements = document.select_nodes("//*").size();
    for (const folders::FolderEntry& entry : folders.Folders()) {
        folders.GetFolderInfo(entry.id);
        folders.IsInProtectedFolder(entry.id);
        folders.FindElement(folders::ElementKind::Pou, entry.name, entry.id);
        if (auto library = folders.ExtractFolderLibraryXml(entry.id, L"Lib'\"")) {
            QEFUZZ_CHECK(library->select_nodes("/libWorkspace/folder//*[@id]").empty(), "an id left in a library");
            folders.ImportFolder(*library);
        }
        if (folders.MoveElement(entry.id, -1))
            QEFUZZ_CHECK(document.select_nodes("//*").size() >= elements, "a move lost elements");
        elements = document.select_nodes("//*").size();
    }
    const int before = folders.NextId();
    const int folder = folders.NewFolder(L"O'Neil", -1);
    QEFUZZ_CHECK(folder == before || before < 1, "a new folder did not take the counter");
    folders.DefinitionFolderId(PLCOBJ_STRUCT);
    folders.RemoveElement(folder);
    // The same bytes as a library's document, loaded twice into the library tree's own document: one root
    // folder, ids 1..n without gaps.
    pugi::xml_document libraries;
    folders::CFolderDocument tree(libraries);
    const int first = tree.AddLibraryRootFolder(&document, L"Lib'\"");
    QEFUZZ_CHECK(first >= 1 && tree.AddLibraryRootFolder(&document, L"Lib'\"") == first, "a library loaded twice");
    QEFUZZ_CHECK(tree.NextId() == int(libraries.select_nodes("//*").size()), "library ids not 1..n");
    return 0;
}
