// Fuzz entry of the XML project and library readers: any bytes, read as a project of the current form and
// of the older single-file and multiple-file forms, as an XML library, and written again when they read.
// Side files named by the input are looked for in a fresh empty folder that becomes the current folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "QeBase/NumericVersion.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"

namespace {
bool Prepare()
{
    qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
    std::string folder = (std::filesystem::temp_directory_path() / "qe-fuzz-project-XXXXXX").string();
    if (::mkdtemp(folder.data()))
        std::filesystem::current_path(folder);
    return true;
}
// A main section of the current form is kept as pugixml writes it (the reader has a writer of its own).
void CheckMainSection(const std::wstring& text, const std::wstring& kept)
{
    CXmlDocument document;
    if (!document.LoadText(text))
        return;
    const pugi::xml_node root = document.DocumentElement();
    CNumericVersion version(2);
    version.SetVersion(qe::xml::GetAttribute(root, L"version"));
    const pugi::xml_node main = root.child("sources").child("main");
    if (main && !(version < CNumericVersion(L"2.3", 2)) && kept != qe::xml::OuterXml(main))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = Prepare();
    (void)prepared;
    const std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring folder = qe::WideFromPath(std::filesystem::current_path());
    for (const wchar_t* name : {L"/fuzz.plcprj", L"/fuzz.ppjs", L"/fuzz.ppjx"}) {
        CWorkspaceFileSystem workspace;
        workspace.Init(folder + name);
        CPlcErrors errors;
        CPrjXmlFile file(&workspace);
        const bool read = workspace.IsPlcPrjFilePrj() ? file.ReadProject(text, &errors, false)
                                                      : file.ReadOldProject(text, &errors, false);
        if (!read)
            continue;
        if (workspace.IsPlcPrjFilePrj()) {
            CheckMainSection(text, workspace.GetSourceContent());
            // The file's text is kept as it came, whatever form the reader holds it in.
            if (workspace.GetOrigFileContent() != text)
                __builtin_trap();
        }
        std::unique_ptr<CXmlDocument> document;
        file.WriteProject(document, true);
        std::wstring old, notes;
        file.WriteOldProject(old, workspace.GetExt(), notes);
    }
    CWorkspaceFileSystem library;
    library.AddLibraryFile(L"fuzz.plclib", text, true, false, false);
    return 0;
}
