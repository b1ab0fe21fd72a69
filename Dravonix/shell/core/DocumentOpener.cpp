/*
 * Sorts a path by its prefix and extension, then takes the matching way through the host. An
 * archive or source package is first unpacked into a folder the user picks and then goes through
 * the same opening as an ordinary project file. The frame's current project is closed only after
 * the unpacking succeeded, so a cancelled unpack leaves it open. Unpacking works on a project
 * manager of its own, and all questions and errors go through the host.
 */
#include "Dravonix/shell/core/DocumentOpener.h"

#include <cwctype>
#include <filesystem>

#include "Dravonix/shell/core/OutputLines.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/core/FrameworkAppCore.h"
#include "os/Environment.h"
#include "os/NoCase.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
// The extension with its dot, of the last path element ("\" and "/" both separate).
std::wstring ExtensionOf(const std::wstring& path)
{
    // A dot before the last separator belongs to a folder: "a.b/file" gives an empty extension,
    // "a/x.tar.gz" gives ".gz".
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    return path.substr(dot);
}

std::wstring FolderOf(const std::wstring& path)
{
    // The separator stays on the result: "a/belt.x" gives "a/". A bare file name gives an empty
    // string, which OpenProjectFile replaces by the host's working folder.
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

PathKind ClassifyDocumentPath(const std::wstring& path)
{
    const std::wstring ext = ExtensionOf(path);
    // Tested before the extensions, so that a framework window path whose argument happens to end
    // in ".pcn" still counts as a window.
    if (path.rfind(qe::shell::kFrameworkWindowPrefix, 0) == 0)
        return PathKind::FrameworkWindow;
    // The outer test admits archives and packages by extension even if IsWorkspaceFile does not
    // know them; the inner tests then split them off, and what remains is a plain project file.
    if (CWorkspaceFileSystem::IsWorkspaceFile(path) || qe::EqualsNoCase(ext, CCustomOption::GetRsmFileExt()) ||
        qe::EqualsNoCase(ext, CCustomOption::GetTscFileExt())) {
        if (qe::EqualsNoCase(ext, CCustomOption::GetRsmFileExt()))
            return PathKind::ArchivedProject;
        if (qe::EqualsNoCase(ext, CCustomOption::GetTscFileExt()))
            return PathKind::SourcePackage;
        return PathKind::ProjectFile;
    }
    if (qe::EqualsNoCase(ext, L".pcn"))
        return PathKind::Resources;
    return PathKind::Other;
}

OpenResult CDocumentOpener::Open(const std::wstring& path)
{
    OpenResult result;
    switch (ClassifyDocumentPath(path)) {
    case PathKind::ArchivedProject:
    case PathKind::SourcePackage: {
        std::optional<std::wstring> unpacked = Unpack(path, ClassifyDocumentPath(path) == PathKind::SourcePackage);
        if (!unpacked)
            return result;
        return OpenProjectFile(*unpacked);
    }
    case PathKind::ProjectFile:
        return OpenProjectFile(path);
    case PathKind::Resources:
        return result;
    case PathKind::FrameworkWindow: {
        std::wstring name, argument;
        if (!qe::shell::ParseFrameworkWindowPath(path, name, argument))
            return result;
        if (void* document = m_host.CreateFrameworkWindow(name, argument)) {
            result.kind = OpenResultKind::FrameworkDocument;
            result.document = document;
        }
        return result;
    }
    case PathKind::Other:
        if (void* document = m_host.OpenWithTemplates(path)) {
            result.kind = OpenResultKind::Document;
            result.document = document;
        }
        return result;
    }
    return result;
}

OpenResult CDocumentOpener::OpenProjectFile(const std::wstring& path)
{
    OpenResult result;
    // A refused close is reported as ProjectMarker, not as Failed; the empty projectPath is what
    // tells it from a project that was opened.
    if (!m_host.CloseProject()) {
        result.kind = OpenResultKind::ProjectMarker;
        return result;
    }
    const std::wstring folder = FolderOf(path);
    // Set before the project is opened, and not put back if the opening fails.
    qe::SetCurrentFolder(folder.empty() ? m_host.GetWorkingFolder() : folder);
    if (m_host.OpenProject(path)) {
        result.kind = OpenResultKind::ProjectMarker;
        result.projectPath = path;
        return result;
    }
    // The previous project is already closed here, so the frame stands empty and gets the start
    // page, except in a batch download.
    if (!m_host.IsBatchDownload())
        m_host.ShowWelcomePage();
    return result;
}

std::optional<std::wstring> CDocumentOpener::Unpack(const std::wstring& archivePath, bool sourcePackage)
{
    // Declared before the manager so that it is destroyed after it: the manager is handed a
    // pointer to it.
    CSilentOutWindow silent;
    CPrjManager manager(m_host.GetProgramFolder(), L"");
    manager.SetOutputWindow(&silent);
    manager.SetCmdLineCompFlag(true);

    std::wstring archive = archivePath;
    if (sourcePackage) {
        // From here on `archive` is the temporary file made from the package, while `archivePath`
        // stays the path the user gave, used for the messages and the fallback name.
        archive = manager.GetTmpRsmFromTsc(archivePath);
        if (archive.empty()) {
            m_host.MessageBox(FormatTranslatedString(shellstr::kCantOpenFile, nullptr, archivePath), prj::MB_ICONERROR);
            return std::nullopt;
        }
    }
    const std::wstring stored = CCustomOption::LoadPwdCustomFile(archive.c_str());
    if (!stored.empty()) {
        std::optional<std::wstring> typed = m_host.AskPassword();
        if (!typed)
            return std::nullopt;
        // The comparison is case-sensitive and there is one try: a mismatch ends the unpack with a
        // message, a cancelled prompt ends it without one.
        if (*typed != stored) {
            m_host.MessageBox(LoadTranslatedString(shellstr::kInvalidPassword), prj::MB_ICONERROR);
            return std::nullopt;
        }
    }
    std::optional<std::wstring> folder = m_host.ChooseFolder(LoadTranslatedString(shellstr::kUnpackFolderPrompt));
    if (!folder)
        return std::nullopt;
    if (!manager.Open(archive, false, false, CPrjManager::RESTORE_ASK)) {
        m_host.MessageBox(FormatTranslatedString(shellstr::kCantOpenFile, nullptr, archivePath), prj::MB_ICONERROR);
        return std::nullopt;
    }
    CWorkspaceFileSystem& workspace = manager.GetWorkspace();
    // The archive names the project: its file name only, never a folder of it.
    std::wstring name = FileNameOf(workspace.GetSourceModuleOrigPrjName());
    // A name of dots alone, such as "..", would lead to a folder instead of a file. The archive's
    // own name without its extension takes its place: "/tmp/belt.rsm" gives "belt", and the
    // default extension is added below.
    if (name.empty() || name.find_first_not_of(L'.') == std::wstring::npos)
        name = FileNameOf(archivePath.substr(0, archivePath.size() - ExtensionOf(archivePath).size()));
    if (ExtensionOf(name).empty())
        name += CWorkspaceFileSystem::GetDefaultExt();
    std::wstring target = *folder;
    if (!target.empty() && target.back() != L'/' && target.back() != L'\\')
        target += L'/';
    target += name;
    // The unpacked project must not silently replace a project of the same name.
    std::error_code ec;
    if (fs::exists(qe::PathFromWide(target), ec) &&
        m_host.MessageBox(FormatTranslatedString(shellstr::kReplaceUnpackedProject, nullptr, target),
                          prj::MB_YESNO | prj::MB_ICONWARNING) != prj::IDYES) {
        manager.Close(false);
        return std::nullopt;
    }
    // The workspace must get its new path first, as the SaveWorkspace call below names no target.
    workspace.Init(target);
    std::wstring message;
    if (!workspace.SaveWorkspace(nullptr, message, false, L"")) {
        m_host.MessageBox(message.empty() ? FormatTranslatedString(shellstr::kCantOpenFile, nullptr, target) : message,
                          prj::MB_ICONERROR);
        manager.Close(false);
        return std::nullopt;
    }
    // Closed before the path is returned, because Open goes on to open this same file through the
    // host.
    manager.Close(false);
    // Done only after the save succeeded, so a cancelled or failed unpack leaves no pending
    // connection behind.
    if (sourcePackage) {
        const std::wstring connection = m_host.GetImportSourceConnString();
        if (!connection.empty())
            m_host.SetPendingConnection(connection);
    }
    return target;
}
