// What the HMI designer reads from outside at start-up and from paths: a style file as a user or a theme package
// leaves it, an old ".def" file of the program folder, a TARGVER description, a pseudo path coming back from the
// recent files or another program; any bytes. Checks that colours stay colours, that the owner rule and the split
// never fail, and that a path names an object only when this process's table gave its number.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Dravonix/projectui/core/DbDefPrj.h"
#include "QeFuzz/FuzzSupport.h"
#include "SkevoraStudio/shell/core/DesignerStyle.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "SkevoraStudio/shell/core/PrsDefFile.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::string bytes(qefuzz::Bytes(data, size));
    const std::wstring text = qe::WideFromUtf8(bytes);

    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("skevora_style_fuzz_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    skevora::DesignerStyle style;
    skevora::ReadStyleFile(file, style);
    if (style.tabBackground > 0xFFFFFF || style.menuSelected > 0xFFFFFF || style.lightSelection > 0xFFFFFF)
        __builtin_trap();

    CDbDefPrj database;
    try {
        if (database.LoadFromText(text, L"fuzz.def"))
            OwnerOf(database);
    } catch (CTextDbException* error) {
        delete error;
    }

    std::wstring caption, version;
    skevora::CPrsDefFile::SplitDescription(text.substr(0, 64), caption, version);
    if (version.empty() || version.find_first_not_of(L"0123456789.") != std::wstring::npos)
        __builtin_trap();
    skevora::CPrsDefFile::BuildTargetId(caption, version);

    static int live;
    skevora::CDocumentPaths paths;
    paths.MakeDocumentPath(L"/p/", &live, 0);
    void* found = paths.Resolve(text.substr(0, 512), 0);
    if (found && found != &live)
        __builtin_trap();
    paths.DropAll();
    if (paths.Resolve(text.substr(0, 512), 0))
        __builtin_trap();
    return 0;
}
