// What the project tree's commands and dialogs read from outside: an image file the bitmap import offers to load,
// a page text pasted from the desktop clipboard or imported from a ".pex" file, a ".petx" template file. Any bytes:
// checks that an image is either refused or has the size and pixels it claims, and that a page or template either
// reads or is refused without a crash.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "QeBase/XmlDocument.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeScreenHub/PageTemplate.h"
#include "SkevoraStudio/resources/tree/core/BitmapImport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 262144)
        return 0;
    const std::string bytes(qefuzz::Bytes(data, size));
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("skevora_tree_fuzz_" + std::to_string(::getpid()) + ".img");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    skevora::CBitmapImage image;
    if (image.Load(file.wstring()) &&
        image.Pixels().size() != static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()))
        __builtin_trap();

    CXmlDocument document;
    if (document.LoadText(qe::WideFromUtf8(bytes)) && document.DocumentElement()) {
        CPageProcManager procedures;
        std::unique_ptr<CPageCodeObj> page(
            CPageCode::GenControlFromXML(document, document.DocumentElement(), PAGEOBJ_WND, &procedures));
        CTemplatePages templates;
        templates.LoadTemplate(document, document.DocumentElement());
    }
    return 0;
}
