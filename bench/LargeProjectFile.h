#pragma once
// The large project of LargeModule.h saved as an XML project file in a temporary folder of its own, made once
// per benchmark process and removed at its end (the project store and the IDE's open benchmarks read it); a
// benchmark may add objects of its own to the module before it is saved.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>
#include <unistd.h>

#include "LargeModule.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcSource.h"
#include "os/Utf8.h"

namespace {

struct LargeProjectFile {
    std::filesystem::path folder;
    std::wstring path;
    std::string bytes; // the file as written

    explicit LargeProjectFile(const char* prefix, const std::function<void(CPlcModule&)>& addToModule = {})
    {
        namespace fs = std::filesystem;
        std::string name = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        folder = ::mkdtemp(name.data()) ? fs::path(name) : fs::temp_directory_path();
        path = qe::WideFromUtf8((folder / "large.plcprj").string());
        auto module = BuildModule();
        if (addToModule)
            addToModule(*module);
        CPlcSource writer(true);
        pugi::xml_document doc;
        CWorkspaceFileSystem wks;
        wks.Init(path);
        wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), true, true));
        std::wstring message;
        if (!wks.SaveWorkspace(nullptr, message, true, L""))
            throw std::runtime_error("the large project could not be saved");
        std::ifstream in(folder / "large.plcprj", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~LargeProjectFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace
