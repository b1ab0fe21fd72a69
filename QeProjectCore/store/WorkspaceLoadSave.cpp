// Loading, saving and creating the workspace, and its identity hash.
#include <cstdio>
#include <filesystem>

#include "QeBase/AsciiText.h"
#include "QeBase/FileManager.h"
#include "QeBase/Hash.h"
#include "QeBase/ProgramError.h"
#include "QeBase/VersionInfo.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/store/CustomArchive.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PrjFile.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/SourceFile.h"
#include "QeProjectCore/store/StoreFiles.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcObject.h"
#include "os/Environment.h"
#include "os/Utf8.h"

using qe::store::CopyFileOver;
using qe::store::EqualNoCase;
using qe::store::FileNameOf;
using qe::store::TextFileType;

namespace {
// Used on the lines of an old project file. With "demo.plc" and "demo_OLD.plc", the text "x
// Demo.PLC" becomes "x demo_OLD.plc". An empty search text is returned early, since it would match
// at each position and the loop would not end.
std::wstring Replaced(std::wstring text, const std::wstring& what, const std::wstring& with)
{
    // Letter case of the project name is ignored; the rest of the line stays as written.
    if (what.empty())
        return text;
    for (std::size_t at = 0; at + what.size() <= text.size();) {
        if (EqualNoCase(std::wstring_view(text).substr(at, what.size()), what)) {
            text.replace(at, what.size(), with);
            // Steps over the inserted text, so a replacement that contains the search text is not
            // replaced again.
            at += with.size();
        } else {
            ++at;
        }
    }
    return text;
}

// Hash of the text, each character counting as its code point, read where it is held.
std::uint32_t HashText(const qe::CompactText& text, std::uint32_t seed)
{
    // Null means the text is not held as ASCII bytes, and the wide characters are hashed instead.
    // Both ways have to agree, or the workspace ID would depend on how the same source happens to
    // be held.
    const char* bytes = text.AsciiBytes();
    if (!bytes)
        return Hash(text.HeldWide(), seed);
    std::uint32_t h = seed;
    // From a seed of 0, "AB" gives 65 and then 65 * 33 + 66 = 2211. The sum wraps at 32 bits,
    // which is well defined for an unsigned type.
    for (std::size_t i = 0, n = text.size(); i < n; ++i)
        h = h * 33u + static_cast<unsigned char>(bytes[i]);
    return h;
}
} // namespace

// Archives are unpacked and handed to ReadProjectText, while plain project files are read from
// disk by CPrjXmlFile. Both ways fill this workspace and choose between the newer and the old
// project form by IsFromPlcPrjFilePrj.
bool CWorkspaceFileSystem::ReadProjectFile(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault)
{
    if (IsCustomFilePrj() || IsRsmFilePrj()) {
        // A source module archive: its first entry holds the project text, and its name the project's.
        std::wstring text, entryName;
        if (!CCustomOption::LoadCustomFile(path, text, fileTypeUtf16, &entryName))
            return false;
        SetSourceModuleOrigPrjName(entryName);
        return ReadProjectText(text, errors, strictChecksDefault);
    }
    CPrjXmlFile reader(this);
    return IsFromPlcPrjFilePrj() ? reader.LoadProjectFile(path, errors, strictChecksDefault)
                                 : reader.LoadOldProjectFile(path, errors, strictChecksDefault);
}

// The counterpart of ReadProjectFile for text already in memory; the form must be known before the
// call because the text itself is not examined to find it.
bool CWorkspaceFileSystem::ReadProjectText(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault)
{
    CPrjXmlFile reader(this);
    return IsFromPlcPrjFilePrj() ? reader.ReadProject(text, errors, strictChecksDefault)
                                 : reader.ReadOldProject(text, errors, strictChecksDefault);
}

// Takes one of three ways by extension: the old project format, an archive, or a plain project
// file. On failure the message holds the reason, except that an old project whose reader gives no
// error text fails with an empty message.
bool CWorkspaceFileSystem::LoadWorkspace(std::wstring& message, CPlcErrors* errors, bool*)
{
    message.clear();
    const std::wstring path = GetPathName();
    if (EqualNoCase(GetExt(), CCustomOption::GetOldFileExt())) {
        CPrjFile reader;
        // The reader writes what it loads into this workspace, so the pointer must be set before
        // Load.
        reader.m_pWks = this;
        if (!reader.Load(path.c_str())) {
            if (!reader.GetErrorText().empty()) {
                wchar_t buffer[64];
                // The longest result takes 8 characters before the number, 11 for the number, 2
                // after it and the terminator, 22 in all, so 64 is ample.
                std::swprintf(buffer, 64, L"\nINFO: (%d) ", reader.GetErrorNumber());
                message = buffer + reader.GetErrorText() + L"\n";
            }
            return false;
        }
        // The old format is completed in two steps: defaults are set first, then the communication
        // settings are reloaded from the .ppc file beside the project, so that its values come
        // last.
        setDefaultOldSettings();
        reloadOldComm(GetPrjPath() + GetPrjName() + L".ppc");
    } else if (!IsWorkspaceFile(path)) {
        message = qe::store::LoadString(20105);
        return false;
    } else if (IsCustomFilePrj() || IsRsmFilePrj()) {
        // A protected source module opens only under its own extension.
        if (!CCustomOption::LoadPwdCustomFile(path.c_str()).empty() && IsCustomFilePrj()) {
            message = qe::store::LoadString(20105);
            return false;
        }
        if (!ReadProjectFile(path, errors)) {
            message = qe::store::LoadString(20105);
            return false;
        }
        // Archives return here and so skip the check for a main source file on disk below.
        return true;
    } else if (!ReadProjectFile(path, errors)) {
        message = qe::store::LoadString(20105);
        return false;
    }

    // A multiple-file project whose main source is missing gets an empty one, so it can still be
    // opened. An existing file is never overwritten here; a project that names no main source is
    // left alone.
    if (IsMultipleFilePrj() && !m_sourceOrigFile.empty()) {
        const std::wstring mainSource = GetWorkingDir() + m_sourceOrigFile;
        if (!CPath(mainSource).Exists() && !CFileManager::WriteBytesAtomically(mainSource, {})) {
            message = qe::store::FormatString(20028, m_sourceOrigFile) + qe::store::LoadString(20002);
            return false;
        }
    }
    return true;
}

// The two modes differ in how code is generated and which files are written; both finish in
// SavePrjFileWithSafetyCopies. Without symbols neither generates code, and the content already
// held is what gets saved.
bool CWorkspaceFileSystem::SaveWorkspace(CPrjSymbols* symbols, std::wstring& message, bool saveAs, std::wstring fromExt)
{
    if (IsPlcPrjFilePrj())
        return SaveWorkspacePlcPrjMode(symbols, message, saveAs, fromExt);
    return SaveWorkspacePpjPrjMode(symbols, message, saveAs, fromExt);
}

bool CWorkspaceFileSystem::SaveWorkspacePlcPrjMode(CPrjSymbols* symbols, std::wstring& message, bool saveAs,
                                                   const std::wstring& fromExt)
{
    if (symbols) {
        CSourceFile writer(symbols);
        // The format switch is worked out only for Save As, where the old and new extensions may
        // differ; a plain save passes 0.
        writer.GenerateCodePlcPrj(this, saveAs ? ChooseSwitch(fromExt, GetExt()) : 0);
    }
    return SavePrjFileWithSafetyCopies(message, saveAs);
}

bool CWorkspaceFileSystem::SaveWorkspacePpjPrjMode(CPrjSymbols* symbols, std::wstring& message, bool saveAs,
                                                   const std::wstring& fromExt)
{
    if (symbols) {
        CSourceFile writer(symbols);
        std::wstring text;
        writer.GenerateCodePpjPrj(m_sourceOrigFile.c_str(), GetBaseName().c_str(), IsMultipleFilePrj(), text,
                                  saveAs ? ChooseSwitch(fromExt, GetExt()) : 0);
        // The generated text replaces the held source before anything is written, so the file on
        // disk and the workspace agree. In a multiple-file project this is the text of the main
        // source.
        m_sourceContent.SetWide(std::move(text));
    }
    // The sources go to disk before the project file that names them. If one of these writes
    // fails, the function returns early and the project file keeps its earlier content.
    if (IsMultipleFilePrj()) {
        const std::wstring folder = GetWorkingDir();
        if (!CFileManager::WriteFullFile(folder + m_sourceOrigFile, m_sourceContent.Wide(), CFileManager::typeUtf8Bom))
            return false;
        // Every write is checked: a project file that names sources which were not written would lose them.
        for (const CAuxSrcInfo& aux : m_auxSources)
            if (!CFileManager::WriteFullFile(folder + aux.m_fileName, aux.m_text, TextFileType(aux.m_text)))
                return false;
        if (m_resources && !m_resourcesFile.empty() && !m_resources->SaveFile(folder + m_resourcesFile))
            return false;
        // Save As may lead to a new folder, so the target definition and the libraries are written
        // there as well. A plain save leaves those files as they are.
        if (saveAs) {
            if (!CFileManager::WriteFullFile(folder + m_targetFile, m_targetContent, TextFileType(m_targetContent)))
                return false;
            for (const CLibrayInfo& library : m_libraries)
                if (!qe::store::WriteLibraryText(folder + FileNameOf(library.m_file), library.m_text))
                    return false;
            if (!m_targetXmlFile.empty() && m_targetXml && m_targetXml->DocumentElement()) {
                // The target's element is copied into a document of its own, so the tree held by
                // the workspace is not changed by saving it.
                CXmlDocument document;
                document.append_copy(m_targetXml->DocumentElement());
                if (!document.SaveFile(folder + m_targetXmlFile))
                    return false;
            }
        }
    }
    return SavePrjFileWithSafetyCopies(message, saveAs);
}

bool CWorkspaceFileSystem::SavePrjFileWithSafetyCopies(std::wstring& message, bool saveAs)
{
    // A plain save archives the file as it still is on disk, and backs up what was written.
    if (!saveAs)
        SavePreviousPrjBackup();
    const bool saved = SavePrjFile(GetPathName(), message);
    if (saved && !saveAs)
        GenerateBackup();
    return saved;
}

// The extension in path, not the workspace's own, decides on the archive form: with a custom
// extension ".abc", both ".abc" and ".abc$" go to SaveSourceModuleFormat. Other paths get a plain
// project file, in UTF-16 for the old form.
bool CWorkspaceFileSystem::SavePrjFile(const std::wstring& path, std::wstring& message)
{
    if (CCustomOption::HasCustomFileExt()) {
        const std::wstring ext = CPath(path).Ext();
        const std::wstring custom = CCustomOption::GetCustomFileExt();
        if (EqualNoCase(ext, custom) || EqualNoCase(ext, custom + L"$"))
            return SaveSourceModuleFormat(path, L"");
    }
    CPrjXmlFile writer(this);
    if (IsFromPlcPrjFilePrj())
        return writer.SaveProjectFile(path);
    std::wstring text;
    if (!writer.WriteOldProject(text, GetExt(), message))
        return false;
    return CFileManager::WriteFullFile(path, text, CFileManager::typeUtf16Le);
}

namespace {
// The compression level for the project entry in the archive. It applies to the newer project
// form; the old form below goes through SaveFileCustom, which is given no level.
constexpr int kProjectEntryLevel = 6;
} // namespace

// SavePrjFile passes an empty password. The entry is named after the project, and ReadProjectFile
// takes the project's name back from that entry name when the archive is opened.
bool CWorkspaceFileSystem::SaveSourceModuleFormat(std::wstring archivePath, std::wstring password)
{
    CPrjXmlFile writer(this);
    if (IsFromPlcPrjFilePrj()) {
        std::unique_ptr<CXmlDocument> document;
        if (!writer.WriteProject(document, true) || !document)
            return false;
        std::string bytes = document->SaveToBytes(true, XmlEncoding::Utf8);
        // Each form goes once the next is made: a large project's tree and texts run to tens of megabytes.
        document.reset();
        // In UTF-16 (plain ASCII, the rule, without the text widened in between), deflated at the library's
        // default level: every build writes it into the source package, and level 9 took it three times as long
        // for 3 % fewer bytes (a project of 10 000 POUs).
        const std::string entry = qe::IsAscii(bytes.data(), bytes.size())
                                      ? qe::store::Utf16FromAscii(bytes)
                                      : qe::store::EncodeText(qe::WideFromUtf8(bytes), fileTypeUtf16);
        // Swapping with an empty string gives the memory back at once, which clear() need not do.
        std::string().swap(bytes);
        return qe::store::SaveCustomArchive(archivePath, GetPrjName() + CCustomOption::GetPlcPrjFileExt(), entry,
                                            password, kProjectEntryLevel);
    }
    // The old project form is written as for a single-file project whatever the workspace's
    // extension is, and its notes are not passed on to the caller.
    std::wstring text, notes;
    if (!writer.WriteOldProject(text, CCustomOption::GetSingleFileExt(), notes))
        return false;
    return CCustomOption::SaveFileCustom(archivePath, GetPrjName() + CCustomOption::GetSingleFileExt(), text, password,
                                         fileTypeUtf16);
}

// Moves a project in the old format aside under "_OLD" names and points the workspace at a new
// project file. For other extensions it does nothing and leaves message as it was. It has to run
// before the save, which then writes under the new name.
bool CWorkspaceFileSystem::BeforeSaveWorkspace(std::wstring& message)
{
    const std::wstring oldExt = CCustomOption::GetOldFileExt();
    if (!EqualNoCase(GetExt(), oldExt))
        return true;
    const std::wstring name = GetPrjName();
    const std::wstring base = GetPrjPath() + name;
    const std::wstring oldBase = base + L"_OLD";
    // The renames come before the read, so the conversion works on the renamed file and the
    // original name is free.
    CFileManager::RenameFile(base + L".ppj", oldBase + L".ppj");
    CFileManager::RenameFile(base + L".ppc", oldBase + L".ppc");

    std::wstring text;
    if (CFileManager::ReadFullFile(oldBase + L".ppj", text)) {
        std::wstring converted;
        std::size_t start = 0;
        // Line ends are made uniform: "A\r\nB" becomes "A\nB\n", so a last line without a line
        // break gains one.
        while (start < text.size()) {
            std::size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos)
                end = text.size();
            std::wstring line = text.substr(start, end - start);
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            // The references must follow the renamed files: for a project "Demo", a line
            // containing SOURCE has Demo.plc changed to Demo_OLD.plc. The keyword is matched in
            // capitals, the file name in either case. IMAGE lines are treated likewise below.
            if (line.find(L"SOURCE") != std::wstring::npos)
                line = Replaced(line, name + L".plc", name + L"_OLD.plc");
            if (line.find(L"IMAGE") != std::wstring::npos)
                line = Replaced(line, name + L".img", name + L"_OLD.img");
            converted += line + L"\n";
            start = end + 1;
        }
        CFileManager::WriteFullFile(oldBase + L".ppj", converted);
        CFileManager::RenameFile(base + L".plc", oldBase + L".plc");
        // The image is copied and not renamed, so it also stays under its present name, while the
        // old project gets one of its own.
        CopyFileOver(base + L".img", oldBase + L".img");
    }
    const std::wstring newExt = CCustomOption::GetDefaultExtension();
    message = qe::store::FormatString(20220, oldExt, newExt);
    // From here on path, name and extension are those of the new project, so the message above has
    // to be built from the values taken earlier.
    Init(base + newExt);
    return true;
}

// Builds the project in stages: template, target, image, resources, libraries, extra files,
// sources and last the project file. A failing stage adds an error with the file's path and
// returns at once; files already copied stay in the folder.
bool CWorkspaceFileSystem::CreateWorkspace(const CNewProjectData& data, std::wstring& newPath, CPlcErrors& errors)
{
    const auto fail = [&errors](int number, const std::wstring& path) {
        errors.AddError(number, L'P', nullptr, path);
        return false;
    };
    if (!data.m_template.empty()) {
        Init(data.m_template);
        if (IsWorkspaceExt(GetExt())) {
            // RefreshWorkingDir may change the current folder of the process. It is put back right
            // after the read and before the result is tested, so relative paths in data mean the
            // same as before, also on failure.
            const std::filesystem::path before = std::filesystem::current_path();
            RefreshWorkingDir();
            // A template missing the strict checks gets them on.
            const bool loaded = ReadProjectFile(GetPathName(), nullptr, true);
            std::error_code ec;
            std::filesystem::current_path(before, ec);
            if (!loaded)
                return fail(2061, data.m_template);
        }
    }
    // A new project takes over the template's extension and with it the kind of project. Without a
    // template, or with one that has no extension, the default extension is used.
    std::wstring ext = data.m_template.empty() ? std::wstring() : GetExt();
    if (ext.empty())
        ext = CCustomOption::GetDefaultExtension();
    // "/work/p" becomes "/work/p/", a folder that already ends in a slash is kept, and an empty
    // one stays empty, so that the paths are then relative to the current folder.
    const std::wstring folder =
        data.m_folder.empty() || data.m_folder.back() == L'/' ? data.m_folder : data.m_folder + L"/";
    newPath = folder + data.m_name + ext;
    Init(newPath);
    // Asked after Init, since the kind of project follows from the new path. It decides below
    // whether files are copied beside the project or held inside it.
    const bool multiple = IsMultipleFilePrj();

    m_targetId = data.m_targetId;
    // The base name is stored without its folder, because the multiple-file kind keeps its copy
    // beside the project file.
    m_targetFile = FileNameOf(data.m_targetFile);
    if (multiple) {
        if (!CopyFileOver(data.m_targetFile, folder + m_targetFile))
            return fail(2055, data.m_targetFile);
    } else if (!CFileManager::ReadFullFile(data.m_targetFile, m_targetContent)) {
        return fail(2071, data.m_targetFile);
    }

    if (!data.m_targetXmlFile.empty()) {
        m_targetXmlFile = FileNameOf(data.m_targetXmlFile);
        if (multiple && !CopyFileOver(data.m_targetXmlFile, folder + m_targetXmlFile))
            return fail(2055, data.m_targetXmlFile);
        // Held by every kind: the project file of the multiple-file kind names the copy only when the
        // element is held, and a copy it does not name would be forgotten.
        CXmlDocument document;
        if (!document.LoadFile(data.m_targetXmlFile) || !document.DocumentElement())
            return fail(2071, data.m_targetXmlFile);
        SetTargetXMLContent(document.DocumentElement());
    } else {
        // Without a target XML file, one brought along by the template is dropped, as it would
        // describe another target.
        m_targetXmlFile.clear();
        m_targetXml.reset();
    }

    if (!data.m_imageFile.empty()) {
        // The image is renamed after the project and copied for both kinds of project, unlike the
        // target and resource files, which the single-file kind holds in the workspace.
        m_imageFile = data.m_name + L".imgx";
        if (!CopyFileOver(data.m_imageFile, folder + m_imageFile))
            return fail(2055, data.m_imageFile);
    }

    if (!data.m_resourcesFile.empty()) {
        m_resourcesFile = data.m_name + L".pcn";
        if (multiple && !CopyFileOver(data.m_resourcesFile, folder + m_resourcesFile))
            return fail(2055, data.m_resourcesFile);
        // The resources are loaded from the source file even when a copy was made, so a file that
        // is not valid XML or has no root element is reported under the path the user chose.
        auto document = std::make_unique<CXmlDocument>();
        if (!document->LoadFile(data.m_resourcesFile) || !document->DocumentElement())
            return fail(2071, data.m_resourcesFile);
        SetResourcesPCN(document, false);
    }

    // Libraries are loaded in the order given, and the first one that cannot be copied or added
    // ends the creation.
    for (const std::wstring& library : data.m_libraries) {
        if (multiple && !CopyFileOver(library, folder + FileNameOf(library)))
            return fail(2055, library);
        if (!AddLibraryFile(library, L"", true, false, false))
            return fail(2055, library);
    }
    for (const std::wstring& file : data.m_extraFiles)
        if (!CopyFileOver(file, folder + FileNameOf(file)))
            return fail(2055, file);

    if (multiple) {
        m_sourceOrigFile = data.m_name + CCustomOption::GetPlcSourceFileExt();
        // The sources a template brought along live beside its project file: written into the new folder,
        // or the new project would open with an empty program and auxiliary sources it cannot find.
        if (!data.m_template.empty()) {
            const std::wstring mainSource = folder + m_sourceOrigFile;
            // What the template's read left in the members is written under the new project's
            // names: the main source after the project, the auxiliary sources under their base
            // names.
            if (!CFileManager::WriteFullFile(mainSource, m_sourceContent.Wide(), CFileManager::typeUtf8Bom))
                return fail(2056, mainSource);
            for (const CAuxSrcInfo& aux : m_auxSources) {
                const std::wstring auxFile = folder + FileNameOf(aux.m_fileName);
                if (!CFileManager::WriteFullFile(auxFile, aux.m_text, TextFileType(aux.m_text)))
                    return fail(2056, auxFile);
            }
        }
    }
    // This setting is shared by the whole program. It is applied after the template and the
    // libraries have been read, so the choice in data is the one in force when the project is
    // saved.
    CPlcObject::SetCaseSensitivity(data.m_caseSensitive);
    std::wstring message;
    return SavePrjFile(newPath, message);
}

// Chains one hash through program version, release, version numbers, source, target, resources,
// libraries and auxiliary sources. The order is part of the result: changing it, or adding a
// field, gives existing projects a different ID.
std::uint32_t CWorkspaceFileSystem::GetWorkspaceID(bool) const
{
    std::uint32_t hash = kHashSeed;
    hash = Hash(CVersionInfo::FileVersion(), hash);
    hash = Hash(GetRelease(), hash);
    hash = Hash(static_cast<std::uint32_t>(m_ver1), hash);
    hash = Hash(static_cast<std::uint32_t>(m_ver2), hash);
    hash = HashText(m_sourceContent, hash);
    hash = Hash(m_targetContent, hash);
    hash = Hash(GetResourcesXMLStringToHash(), hash);
    // Library texts count in list order, but their file names do not, so moving a library to
    // another folder keeps the ID while a change in its text is meant to alter it.
    for (const CLibrayInfo& library : m_libraries)
        hash = Hash(library.m_text, hash);
    for (const CAuxSrcInfo& aux : m_auxSources)
        hash = Hash(aux.m_text, hash);
    return hash;
}
