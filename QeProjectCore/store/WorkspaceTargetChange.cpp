// Moving a project to another target: the target's files into the workspace and the project folder.
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeProjectCore/store/StoreFiles.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"

using qe::store::CopyFileOver;
using qe::store::FileNameOf;

namespace {
// The folder the old image description is moved into (the IDE writes its backup there too).
constexpr const wchar_t* kChangeTargetBackup = L"ChangeTargetBackup";
} // namespace

bool CWorkspaceFileSystem::ChangeTarget(const CNewProjectData& data, bool takeResources, CPlcErrors& errors)
{
    const auto fail = [&errors](int number, const std::wstring& path) {
        errors.AddError(number, L'P', nullptr, path);
        return false;
    };
    RefreshWorkingDir();
    const bool multiple = IsMultipleFilePrj();
    std::wstring folder = m_workingDir;
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';

    // The target definition: a file beside the project, or the text held in the project file. Members
    // change only once their file is in place, so a failed copy leaves the project as it was.
    const std::wstring targetFile = FileNameOf(data.m_targetFile);
    if (multiple) {
        if (!CopyFileOver(data.m_targetFile, folder + targetFile))
            return fail(2055, data.m_targetFile);
    } else {
        std::wstring text;
        if (!CFileManager::ReadFullFile(data.m_targetFile, text))
            return fail(2071, data.m_targetFile);
        m_targetContent = std::move(text);
    }
    m_targetId = data.m_targetId;
    m_targetFile = targetFile;

    if (!data.m_targetXmlFile.empty()) {
        const std::wstring name = FileNameOf(data.m_targetXmlFile);
        std::wstring destination = data.m_folder.empty() ? folder : data.m_folder;
        if (destination.back() != L'/')
            destination += L'/';
        if (multiple && !CopyFileOver(data.m_targetXmlFile, destination + name))
            return fail(2055, data.m_targetXmlFile);
        CXmlDocument document;
        if (!document.LoadFile(data.m_targetXmlFile) || !document.DocumentElement())
            return fail(2071, data.m_targetXmlFile);
        m_targetXmlFile = name;
        SetTargetXMLContent(document.DocumentElement());
    } else {
        m_targetXmlFile.clear();
        m_targetXml.reset();
    }

    if (!data.m_imageFile.empty()) {
        // The old image stays where the user can take it back from (the move's result is not checked).
        std::error_code ec;
        std::filesystem::create_directory(CFileManager::ToNativePath(folder + kChangeTargetBackup), ec);
        if (!m_imageFile.empty()) {
            // A copy left there by an earlier change gives way to the image of now.
            const std::wstring kept = folder + kChangeTargetBackup + L"/" + m_imageFile;
            std::filesystem::remove(CFileManager::ToNativePath(kept), ec);
            CFileManager::RenameFile(folder + m_imageFile, kept);
        }
        if (m_imageFile.empty())
            m_imageFile = GetPrjName() + L".imgx";
        if (!CopyFileOver(data.m_imageFile, folder + m_imageFile))
            return fail(2055, data.m_imageFile);
    }

    // A library of the same base name is replaced whatever its extension.
    const auto takeLibrary = [&](const std::wstring& library) {
        if (multiple && !CopyFileOver(library, folder + FileNameOf(library)))
            return false;
        return AddLibraryFile(library, L"", true, false, true);
    };
    for (const std::wstring& library : data.m_libraries)
        if (!takeLibrary(library))
            return fail(2055, library);
    for (const std::wstring& library : data.m_librariesToRefresh)
        if (ExistsLibrary(library) && !takeLibrary(library))
            return fail(2055, library);

    for (const std::wstring& file : data.m_extraFiles)
        if (!CopyFileOver(file, folder + FileNameOf(file)))
            return fail(2055, file);

    if (takeResources) {
        if (!data.m_resourcesFile.empty()) {
            auto document = std::make_unique<CXmlDocument>();
            if (!document->LoadFile(data.m_resourcesFile) || !document->DocumentElement())
                return fail(2071, data.m_resourcesFile);
            m_resourcesFile = GetPrjName() + L".pcn";
            SetResourcesPCN(document, false);
        } else {
            std::unique_ptr<CXmlDocument> none;
            SetResourcesPCN(none, false);
        }
    }
    return true;
}
