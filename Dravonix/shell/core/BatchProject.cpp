/*
 * Fills a new-project record from the catalogue by target id, puts the caller's values over it,
 * and lets a project manager that lives only for this call create the project.
 */
#include "Dravonix/shell/core/BatchProject.h"

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "os/Environment.h"

bool CreateProjectBatch(CPrsDefFile& catalogue, const std::wstring& programFolder, const std::wstring& name,
                        const std::wstring& folder, const std::wstring& targetId, bool caseSensitive,
                        std::wstring* errorText)
{
    CNewProjectData data;
    if (!catalogue.FillNewProjectData(targetId, data)) {
        if (errorText)
            *errorText = L"The catalogue holds no device \"" + targetId + L"\".";
        return false;
    }
    // An unknown device has already returned, so the current directory changes only when a record
    // was found.
    qe::SetCurrentFolder(programFolder);
    // Set after the fill, so the caller's values replace whatever the catalogue wrote there.
    data.m_name = name;
    data.m_folder = folder;
    data.m_caseSensitive = caseSensitive;
    CPrjManager manager(programFolder, L"");
    manager.SetCatalogQueryIntf(&catalogue);
    std::wstring projectFile;
    const bool created = manager.Create(data, projectFile);
    if (!created && errorText)
        *errorText = L"The project \"" + name + L"\" was not created in \"" + folder + L"\".";
    return created;
}
