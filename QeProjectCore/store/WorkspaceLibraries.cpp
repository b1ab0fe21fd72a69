// Libraries against their files: comparing, updating, loading into a module, refreshing, saving.
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/NumericVersion.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/ExternalSourceCode.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/SourceFile.h"
#include "QeProjectCore/store/StoreFiles.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

using qe::store::CopyFileOver;
using qe::store::EqualNoCase;
using qe::store::FileNameOf;
using qe::store::IsCustomLibrary;

namespace {
// POUs of the foreign dialect: read only through the external source import.
constexpr int kLanguageExternal = 7;

// An absolute library path: rooted, or stored in the Windows form ("\\..." or "C:\\...").
bool IsAbsoluteLibraryPath(const std::wstring& path)
{
    // One leading slash of either kind is enough, so "\\server\x.lib" and "/opt/x.lib" both count
    // as absolute. The empty check has to come first because path[0] is read next.
    if (!path.empty() && (path[0] == L'/' || path[0] == L'\\'))
        return true;
    // A drive letter counts only with a separator after the colon: "C:\a.lib" is absolute, while
    // "C:a.lib" is relative to that drive's current folder and gives false. The length test
    // protects the reads of path[1] and path[2].
    return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// Custom libraries are unpacked as UTF-8 through CCustomOption, others are read as plain files.
// The result is false when the read fails, and UpdateLibrary then gives up on the library.
bool ReadLibraryText(const std::wstring& path, std::wstring& text)
{
    if (IsCustomLibrary(path))
        return CCustomOption::LoadCustomFile(path, text, fileTypeUtf8);
    return CFileManager::ReadFullFile(path, text);
}

// Walks programs, function blocks and functions and stops at the first POU in the external
// language. The cast skips list entries that are not CPlcProgram. LoadLibraryObj uses the answer
// to send such a library to the importer.
bool HasExternalPous(CPlcModule& module)
{
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
        for (std::size_t i = 0; i < list->GetCount(); ++i)
            if (const auto* pou = dynamic_cast<const CPlcProgram*>(list->GetAt(i));
                pou && pou->GetLanguage() == kLanguageExternal)
                return true;
    return false;
}

} // namespace

// Answers whether the candidate should replace the current text. Two XML libraries are judged by
// version number, two plain texts by whether they differ at all, and a mixed pair is never treated
// as newer.
bool CWorkspaceFileSystem::CompareLibraries(std::wstring current, std::wstring candidate) const
{
    CXmlDocument currentDoc, candidateDoc;
    const bool currentXml = currentDoc.LoadText(current) && currentDoc.DocumentElement();
    const bool candidateXml = candidateDoc.LoadText(candidate) && candidateDoc.DocumentElement();
    if (currentXml != candidateXml)
        return false;
    // Plain text carries no version to compare here, so one changed character is enough, even if
    // the candidate is really the older text.
    if (!currentXml)
        return current != candidate;
    // The two sides differ in shape: the held text has "lib" as its root element, while the
    // candidate file has it one level down, under its own root. Passing the arguments the other
    // way round would end in false at the name check.
    pugi::xml_node currentLib = currentDoc.DocumentElement();
    pugi::xml_node candidateLib = candidateDoc.DocumentElement().child("lib");
    if (std::string_view(currentLib.name()) != "lib" || !candidateLib)
        return false;
    const CNumericVersion currentVersion(qe::xml::ToWide(currentLib.attribute("version").value()), 3);
    const CNumericVersion candidateVersion(qe::xml::ToWide(candidateLib.attribute("version").value()), 3);
    // Strictly greater, so a candidate with an equal version leaves the held library alone even
    // when its content differs.
    return candidateVersion > currentVersion;
}

// With checkOnly, true means an update is due; without it, true means the update was carried out.
// False covers an entry that does not qualify, a missing or unreadable file, nothing newer, and a
// failed copy or load. Past the first guard, path holds the file that was examined.
bool CWorkspaceFileSystem::UpdateLibrary(int index, bool checkOnly, const std::vector<std::wstring>& candidates,
                                         std::wstring& path)
{
    if (m_readOnly || index < 0 || index >= GetNumLibs() || !m_libraries[static_cast<size_t>(index)].m_linked)
        return false;
    CLibrayInfo& entry = m_libraries[static_cast<size_t>(index)];
    path = entry.m_file;
    // An absolute path may belong to another machine, so the first candidate with the same file
    // name takes its place. The entry itself is changed too, also under checkOnly. Relative paths
    // are kept as they are.
    if (IsAbsoluteLibraryPath(path)) {
        const std::wstring name = FileNameOf(path);
        for (const std::wstring& candidate : candidates)
            if (EqualNoCase(FileNameOf(candidate), name)) {
                path = candidate;
                entry.m_file = candidate;
                break;
            }
    }
    std::error_code ec;
    const auto native = CFileManager::ToNativePath(path);
    // A library file that is gone ends the check quietly; the message box below is for a file that
    // exists but whose status cannot be read.
    if (!std::filesystem::exists(native, ec))
        return false;
    CFileStatus fileStatus;
    if (!CFileStatus::GetStatus(path, fileStatus)) {
        if (m_userInteraction)
            m_userInteraction->MessageBox(L"Error getting file information of\n" + path, L"", 0x10);
        return false;
    }
    const std::wstring copy = GetWorkingDir() + FileNameOf(path);
    CFileStatus copyStatus;
    // copyKnown records whether the working folder already had a usable copy before this call. It
    // keeps its value after the copy below is made, so a library that had none still counts as due
    // for an update.
    const bool copyKnown = GetLibStatus(copyStatus, index);
    if (!copyKnown) {
        CopyFileOver(path, copy);
        GetLibStatus(copyStatus, index);
    }
    // A multiple-file project skips the text comparison, so newer stays false for it.
    bool newer = false;
    if (!IsMultipleFilePrj()) {
        std::wstring text;
        if (!ReadLibraryText(path, text))
            return false;
        newer = CompareLibraries(entry.m_text, text);
    }
    // Time stamps matter just for libraries that are not in the PLC library format; those in that
    // format are judged by version alone. A copy from 10:00 against a file from 10:05 is older,
    // while equal times are not.
    const bool textLibrary = !EqualNoCase(CPath(path).Ext(), CCustomOption::GetPlcLibFileExt());
    const bool olderCopy = textLibrary && !IsMultipleFilePrj() && copyStatus.m_mtime < fileStatus.m_mtime;
    // All three conditions must hold to stop here: the copy was known, the text is not newer and
    // the copy is not older.
    if (copyKnown && !newer && !olderCopy)
        return false;
    if (checkOnly)
        return true;
    if (IsMultipleFilePrj())
        return CopyFileOver(path, copy);
    // The empty text makes AddLibraryFile work from the path. It may replace list entries, so the
    // reference entry must not be used after this call.
    return AddLibraryFile(path, L"", true, false, false);
}

// Runs UpdateLibrary in checking mode for each index. Paths are appended to found, which is not
// cleared first, so the return value tells about this call and not about what found already held.
bool CWorkspaceFileSystem::CheckForNewerLibraries(std::vector<std::wstring>& found,
                                                  const std::vector<std::wstring>& candidates)
{
    bool any = false;
    for (int i = 0; i < GetNumLibs(); ++i) {
        std::wstring path;
        if (UpdateLibrary(i, true, candidates, path)) {
            found.push_back(path);
            any = true;
        }
    }
    return any;
}

// Returns a module the caller owns, or nullptr when the library does not load; text receives the
// library's source. RefreshAllLibs puts the result straight into a unique_ptr.
CPlcModule* CWorkspaceFileSystem::LoadLibraryObj(const std::wstring& path, std::wstring& text, CPlcErrors* errors,
                                                 void*)
{
    text.clear();
    CMsgParser messages;
    auto module = std::make_unique<CPlcModule>();
    module->SetLibrary(true);
    CPlcResource resource;
    CPPlcModule reader(module.get(), &resource, &messages, errors);
    reader.SetLibraryMark(true);
    // Pictures attached to the library's blocks land in this workspace once the library has read.
    CPPlcModule::BlockIconMap icons;
    CPPlcModule::BlockImageMap images;
    // The reader fills these local maps, and keepPictures moves them into the workspace on the
    // paths that return a module. A failed read therefore leaves the workspace's pictures
    // untouched.
    reader.SetBlockMaps(&icons, &images);
    auto keepPictures = [&](CPlcModule* loaded) {
        if (loaded) {
            // An icon already held under the same sid is overwritten, so loading a library again
            // refreshes its pictures.
            for (auto& [sid, icon] : icons)
                m_blockIcons[sid] = std::move(icon);
            for (auto& [sid, pictures] : images)
                m_blockImages[sid] = std::move(pictures);
        }
        return loaded;
    };

    const std::wstring ext = CPath(path).Ext();
    if (EqualNoCase(ext, CCustomOption::GetSingleFileExt()) || EqualNoCase(ext, CCustomOption::GetPlcPrjFileExt())) {
        // A project used as a library: its main source.
        CWorkspaceFileSystem project(m_userInteraction);
        project.Init(path);
        // Case sensitivity is shared by the whole program, and loading the inner project may
        // change it. It is put back before the result is tested, so a failed load restores it as
        // well.
        const bool caseSensitive = CPlcObject::GetCaseSensitivity();
        std::wstring message;
        const bool loaded = project.LoadWorkspace(message, errors);
        CPlcObject::SetCaseSensitivity(caseSensitive);
        if (!loaded)
            return nullptr;
        // The caller gets the original file content, while the module is built from the project's
        // source content.
        text = project.GetOrigFileContent();
        if (!reader.PreProcessModule(project.GetSourceContent(), path))
            return nullptr;
        return keepPictures(module.release());
    }
    if (IsCustomLibrary(path)) {
        if (!CCustomOption::LoadCustomFile(path, text, fileTypeUtf8) || !reader.PreProcessModule(text, path))
            return nullptr;
        return keepPictures(module.release());
    }
    if (!reader.PreProcessLoadFile(path, text))
        return nullptr;
    if (EqualNoCase(ext, CCustomOption::GetPlcLibFileExt()))
        CheckAndGetPlcLibContent(text, false);
    // The module is handed over only if it parsed and has no external POUs. In the other cases the
    // same text goes to the external importer, whose result becomes the result of the call.
    if (reader.PreProcessModule(text, path) && !HasExternalPous(*module))
        return keepPictures(module.release());
    module.reset();
    CExternalSourceCode importer;
    return keepPictures(importer.Import(text, path, &reader));
}

// Returns 0 when there was nothing to do or no manager, 1 when failed is empty at the end, and 2
// otherwise. With three libraries of which one does not load, the other two are still refreshed
// and the result is 2.
int CWorkspaceFileSystem::RefreshAllLibs(CPrjManager* manager, std::vector<std::wstring>& failed)
{
    if (!manager) {
        ProgramError(__FILE__, __LINE__, L"WorkspaceFileSystem");
        return 0;
    }
    if (m_libraries.empty())
        return 0;
    RefreshWorkingDir();
    // Entries may be replaced while walking: walk a copy of the names.
    std::vector<std::wstring> files;
    for (const CLibrayInfo& library : m_libraries)
        files.push_back(library.m_file);
    for (const std::wstring& file : files) {
        std::wstring text;
        std::unique_ptr<CPlcModule> module;
        // The read comes first so that an unreadable file is reported as failed without starting a
        // parse. LoadLibraryObj then clears text and fills it again.
        if (CFileManager::ReadFullFile(file, text))
            module.reset(LoadLibraryObj(file, text, manager->GetErrorManager()));
        if (!module) {
            failed.push_back(file);
            continue;
        }
        // The module served to prove that the library loads. It is freed before AddLibraryFile
        // takes the text, so two modules of one library need not be in memory together.
        module.reset();
        AddLibraryFile(file, text, true, false, false);
    }
    return failed.empty() ? 1 : 2;
}

// A switch value of 2 from ChooseSwitchLibrary stops the save before anything is written.
// Otherwise the extension of this library decides which of the two writers runs.
bool CWorkspaceFileSystem::SaveLibrary(CPrjManager* manager, CPrjSymbols* symbols)
{
    if (!manager || !symbols)
        return false;
    const int formatSwitch = ChooseSwitchLibrary(manager->GetWorkspace().GetExt(), GetExt(), false);
    if (formatSwitch == 2)
        return false;
    if (!EqualNoCase(GetExt(), CCustomOption::GetPlcLibFileExt()))
        return SaveLibraryPllLibMode(manager, symbols, formatSwitch);
    return SaveLibraryPlcLibMode(manager, symbols, formatSwitch);
}

bool CWorkspaceFileSystem::SaveLibraryPllLibMode(CPrjManager* manager, CPrjSymbols* symbols, int formatSwitch)
{
    CSourceFile writer(symbols);
    std::wstring text;
    writer.GenerateCodePpjPrj(GetPathName().c_str(), GetPrjName().c_str(), manager->GetWorkspace().IsMultipleFilePrj(),
                              text, formatSwitch);
    // The form follows the manager's project, not this library: a custom project stores its
    // library text as an entry in a custom archive, others as a UTF-8 file with a byte order mark.
    if (manager->GetWorkspace().IsCustomFilePrj())
        return CCustomOption::SaveFileCustom(GetPathName(), GetPrjName() + CCustomOption::GetLibFileExt(), text, L"",
                                             fileTypeUtf8);
    // The write's own result: a library that could not be written is no success.
    return CFileManager::WriteFullFile(GetPathName(), text, CFileManager::typeUtf8Bom);
}

bool CWorkspaceFileSystem::SaveLibraryPlcLibMode(CPrjManager* manager, CPrjSymbols* symbols, int)
{
    CSourceFile writer(symbols);
    // The code is generated against this workspace first, because CPrjXmlFile then writes from the
    // same workspace. If generation fails, the library file on disk is not touched.
    if (!writer.GenerateCodePlcLib(manager, this))
        return false;
    CPrjXmlFile file(this);
    return file.SaveLibraryFile(GetPathName());
}
