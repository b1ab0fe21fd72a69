// New page projects from a target's record, and the change of an open project's target.
#include <cwctype>
#include <filesystem>
#include <fstream>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PagPrjFile.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/PlcPrjFile.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "os/Environment.h"

namespace fs = std::filesystem;

namespace {

// Becomes the version attribute of the empty page source that BuildNewProject writes when no
// template source is given. Open compares a source's version with kSourceVersion, so a number
// above that one here would make each such new project ask the "newer" question.
constexpr std::int32_t kNewSourceVersion = 20181002;
// Subfolder of the working folder into which ChangeTarget moves the target files it replaces.
constexpr const wchar_t* kBackupFolder = L"ChangeTargetBackup";

// Both separators count, whichever comes last: "C:\\prj/panel.tgt" gives "panel.tgt". A name
// without a separator comes back whole, and a path that ends in one gives an empty name.
std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Works on its own copy of the text, so it can be called on list entries without changing them.
// ChangeTarget compares names through it, which makes "Logo.BMP" and "logo.bmp" one file.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// "C:/prj" and "C:/prj/" both give "C:/prj/a.pagx" for the name "a.pagx". An empty folder gives
// the bare name, with no leading slash that would turn it into an absolute path.
std::wstring InFolder(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L"/" + name;
}

// Both name one existing file.
bool SameFile(const std::wstring& a, const std::wstring& b)
{
    // The error code form does not throw when a file is missing. An error counts as "not the
    // same", so callers may ask about a file that does not exist yet.
    std::error_code ec;
    return fs::equivalent(CFileManager::ToNativePath(a), CFileManager::ToNativePath(b), ec) && !ec;
}

// Copies over an existing file; copying a file onto itself is done at once (nothing to copy, nothing lost).
bool CopyOver(const std::wstring& from, const std::wstring& to)
{
    // copy_file reports an error when both paths are one file, even with overwrite_existing.
    // Without this check a record that lies in the project folder already would look like a failed
    // copy.
    if (SameFile(from, to))
        return true;
    std::error_code ec;
    return fs::copy_file(CFileManager::ToNativePath(from), CFileManager::ToNativePath(to),
                         fs::copy_options::overwrite_existing, ec) &&
           !ec;
}

// Moves the file into the folder, replacing a file of that name there; a missing file is no error.
void MoveInto(const std::wstring& file, const std::wstring& folder)
{
    if (file.empty())
        return;
    // The result of the rename is dropped on purpose of the rule above: callers go on with their
    // copy whether or not there was something to move.
    std::error_code ec;
    fs::rename(CFileManager::ToNativePath(file), CFileManager::ToNativePath(InFolder(folder, FileNameOf(file))), ec);
}

} // namespace

// An empty answer means success, anything else is the translated message to show. The three checks
// run before anything is touched on disk. The work is done by a second manager, so the project
// open in this one keeps its fields, lists and working data.
std::wstring CPageManager::CreateNewProject(const CNewPrjData& data, std::wstring& newProjectPath)
{
    if (data.m_projectName.empty())
        return LoadTranslatedString(IDS_PM_INVALID_PROJECT_NAME);
    if (data.m_destinationFolder.empty())
        return LoadTranslatedString(IDS_PM_INVALID_DEST_FOLDER);
    if (data.m_targetFile.empty() || data.m_targetDefFile.empty())
        return LoadTranslatedString(IDS_PM_CREATE_PRJ_FAILED);

    qe::hmi::CUserInteraction* const interaction = qe::hmi::GetUserInteraction();
    std::wstring answer;
    {
        // The inner block ends the temporary manager's life, destructor included, before the
        // interaction object is set back below, so nothing it does can replace the restored one.
        CPageManager temp(m_exePath, m_designer, m_interaction, L"", m_notifyMessage, m_taskMessage);
        // Must be set before the Close below: in command line mode Close does not send the
        // designer the closing query.
        temp.m_cmdLineMode = m_cmdLineMode;
        answer = temp.BuildNewProject(data, *this, newProjectPath);
        temp.Close();
    }
    // The temporary manager took the model's interaction object over for its life: this one's comes back.
    qe::hmi::SetUserInteraction(interaction);
    return answer;
}

// Runs on the temporary manager. It prepares the folder, copies each file of the record there and
// notes it in this manager's fields, and finally lets CPagPrjFile write those fields out.
// Questions and copy errors go through the caller, which outlives this object. A failure returns
// at once with its message and leaves the files copied so far in the folder.
std::wstring CPageManager::BuildNewProject(const CNewPrjData& data, CPageManager& caller, std::wstring& newProjectPath)
{
    const std::wstring& folder = data.m_destinationFolder;
    auto copyError = [&caller](const std::wstring& source) {
        caller.m_errors.AddError(2051, L'P', nullptr, source.c_str());
    };
    // Turns a copy into this method's kind of answer: empty when it worked, otherwise the given
    // message, with the source path added to the caller's error list. Callers therefore return any
    // answer that is not empty.
    auto copyTo = [&](const std::wstring& source, const std::wstring& destination, unsigned failure) -> std::wstring {
        if (CopyOver(source, destination))
            return {};
        copyError(source);
        return LoadTranslatedString(failure);
    };

    std::wstring templateSource;
    if (!data.m_templateProject.empty()) {
        // Only the template's page source is copied: a template that is a whole project (the HMI example) names
        // its own target, bitmaps and settings, which are the record's to give here.
        {
            // A throwaway manager takes what the template's project file says, so none of it
            // reaches this manager's fields. It has no designer, and only m_sourceFile is read
            // from it.
            CPageManager reader(m_exePath, nullptr, m_interaction, L"");
            CPagPrjFile file(&reader);
            if (!file.Load(data.m_templateProject))
                return LoadTranslatedString(IDS_PM_LOAD_TEMPLATE_PROJECT);
            // The source name is relative to the template's own folder. A template that names no
            // page source leaves templateSource empty, and the project then starts with an empty
            // source like one without a template.
            if (!reader.m_sourceFile.empty())
                templateSource = CPath(data.m_templateProject).DrivePath() + reader.m_sourceFile;
        }
        qe::hmi::SetUserInteraction(m_interaction);
    }
    m_baseName = data.m_projectName;
    m_sourceFile = data.m_projectName + L".pagx";
    m_prjPath = folder;
    m_targetId = data.m_targetId;
    m_altTargetId = data.m_altTargetId;

    std::error_code ec;
    // AskYes answers no when the caller has no message box, so an existing folder is then left as
    // it is and no project is made.
    if (fs::exists(CFileManager::ToNativePath(folder), ec)) {
        if (!caller.AskYes(IDS_PM_FOLDER_EXISTS, prj::MB_ICONQUESTION))
            return LoadTranslatedString(IDS_PM_CREATE_PRJ_FAILED);
        if (!CFileManager::EmptyDirectory(folder, true, true))
            return LoadTranslatedString(IDS_PM_DEST_NOT_EMPTY);
    } else {
        CFileManager::CreateDirectoryRecursive(folder);
    }

    const std::wstring source = InFolder(folder, m_sourceFile);
    // The empty source is just the root element with its version. A failed write and an XML
    // exception both end in the same message.
    if (templateSource.empty()) {
        bool saved = false;
        try {
            CXmlDocument document;
            const pugi::xml_node root = document.CreateWithRoot(L"PRJ_RESOURCES", L"UTF-16");
            qe::xml::SetAttribute(root, L"version", kNewSourceVersion);
            saved = XmlSaveFormatted(source, document, true);
        } catch (const CXmlException&) {
            saved = false;
        }
        if (!saved)
            return LoadTranslatedString(IDS_PM_CREATE_PAGE_FILE);
    } else if (std::wstring failed = copyTo(templateSource, source, IDS_PM_CREATE_PAGE_FILE); !failed.empty()) {
        return failed;
    }

    if (std::wstring failed = copyTo(data.m_targetFile, InFolder(folder, FileNameOf(data.m_targetFile)),
                                     IDS_PM_ADD_TARGET_FILES);
        !failed.empty())
        return failed;
    // Only the bare file name is recorded, after the copy has worked, because the project refers
    // to its files relative to its own folder. The definition file, fonts, bitmaps and libraries
    // below follow the same rule.
    SetTargetFile(FileNameOf(data.m_targetFile));
    if (std::wstring failed = copyTo(data.m_targetDefFile, InFolder(folder, FileNameOf(data.m_targetDefFile)),
                                     IDS_PM_COPYING_FILE);
        !failed.empty())
        return failed;
    m_targetDefFile = FileNameOf(data.m_targetDefFile);
    // The image is optional and takes the project's name whatever it was called before: for the
    // project "Demo", "panel.img" becomes "Demo.imgx", the name SetBaseName derives too.
    if (!data.m_targetImageFile.empty())
        if (std::wstring failed = copyTo(data.m_targetImageFile, InFolder(folder, data.m_projectName + L".imgx"),
                                         IDS_PM_COPYING_FILE);
            !failed.empty())
            return failed;

    for (const std::wstring& font : data.m_fontFiles) {
        if (std::wstring failed = copyTo(font, InFolder(folder, FileNameOf(font)), IDS_PM_COPYING_FILE); !failed.empty())
            return failed;
        AddFontFile(FileNameOf(font));
    }
    for (const std::wstring& bitmap : data.m_bitmapFiles) {
        if (std::wstring failed = copyTo(bitmap, InFolder(folder, FileNameOf(bitmap)), IDS_PM_COPYING_FILE);
            !failed.empty())
            return failed;
        AddBmpFileName(FileNameOf(bitmap), false);
    }
    // These files are copied only; no list of the manager gets them.
    for (const std::wstring& file : data.m_targetFiles)
        if (std::wstring failed = copyTo(file, InFolder(folder, FileNameOf(file)), IDS_PM_COPYING_FILE); !failed.empty())
            return failed;
    for (const std::wstring& library : data.m_plcLibFiles) {
        if (std::wstring failed = copyTo(library, InFolder(folder, FileNameOf(library)), IDS_PM_COPYING_FILE);
            !failed.empty())
            return failed;
        AddLibPlcFile(FileNameOf(library));
    }

    m_hasExpVars = data.m_hasExpVars;
    if (data.m_hasExpVars && !data.m_expVarsFile.empty()) {
        m_expVarsFile = data.m_expVarsFile;
        const std::wstring copy = InFolder(folder, FileNameOf(data.m_expVarsFile));
        // A failed copy does not stop the project here. If no such file is in the folder, opening
        // the stream below is enough to create an empty one under that name.
        if (!CopyOver(data.m_expVarsFile, copy) && !fs::exists(CFileManager::ToNativePath(copy), ec)) {
            std::ofstream empty(CFileManager::ToNativePath(copy), std::ios::binary);
        }
    }
    SetWorkingDir(folder);

    // Assigned before the save, so the caller must go by the returned text and not by whether this
    // path is filled.
    newProjectPath = InFolder(folder, data.m_projectName + L".pajx");
    CPagPrjFile file(this);
    // The project exists only once its project file does: a file that cannot be written is the answer.
    if (!file.Save(newProjectPath))
        return LoadTranslatedString(IDS_PM_CREATE_PRJ_FAILED);
    return {};
}

// Replaces the target files inside the open project's folder and updates the lists that name them.
// False means no project is open, a save or a copy failed, or the project did not open again. A
// failed copy stops halfway: the new ids and the files handled before it stay, and the replaced
// files are found in the backup folder.
bool CPageManager::ChangeTarget(const CNewPrjData& data, bool reopen)
{
    if (!m_open)
        return false;
    // Pending edits reach the disk before any file moves. A cancelled or failed save ends the
    // change while the old target is still complete.
    if (m_modified && Save(false) != PGMERR_DONE)
        return false;
    const std::wstring backup = InFolder(m_workingDir, kBackupFolder);
    CFileManager::CreateDirectoryRecursive(backup);
    m_targetId = data.m_targetId;
    SetAlternativeTargetID(data.m_altTargetId);

    auto copyFailed = [this](const std::wstring& source) {
        OutputMessage(FormatTranslatedString(IDS_PM_COPY_FILE_ERROR, source));
        return false;
    };
    // The current file goes into the backup unless the record brings that very file (it would be lost).
    auto replace = [&](const std::wstring& current, const std::wstring& recordFile, const std::wstring& newName) {
        // Say the project has "old.tgt" and the record brings "D:/t/new.tgt": the first moves into
        // the backup folder and the second is copied in. If the record's file is the project's own
        // "old.tgt", nothing moves and CopyOver succeeds at once. An empty current name skips the
        // move.
        const std::wstring currentPath = current.empty() ? std::wstring() : InFolder(m_workingDir, current);
        if (!currentPath.empty() && !SameFile(currentPath, recordFile))
            MoveInto(currentPath, backup);
        return CopyOver(recordFile, InFolder(m_workingDir, newName));
    };

    if (!replace(m_targetFile, data.m_targetFile, FileNameOf(data.m_targetFile)))
        return copyFailed(data.m_targetFile);
    SetTargetFile(FileNameOf(data.m_targetFile));
    if (!data.m_targetImageFile.empty()) {
        // The image keeps its present name, given here as both old and new, since the project goes
        // on referring to it by that name.
        const std::wstring image = m_plcPrjData->GetImage();
        if (!replace(image, data.m_targetImageFile, image))
            return copyFailed(data.m_targetImageFile);
    }
    if (!replace(m_targetDefFile, data.m_targetDefFile, FileNameOf(data.m_targetDefFile)))
        return copyFailed(data.m_targetDefFile);
    m_targetDefFile = FileNameOf(data.m_targetDefFile);
    for (const std::wstring& file : data.m_targetFiles)
        if (!CopyOver(file, InFolder(m_workingDir, FileNameOf(file))))
            return copyFailed(file);

    for (const std::wstring& bitmap : data.m_bitmapFiles) {
        const std::wstring name = FileNameOf(bitmap);
        bool listed = false;
        // The case is ignored, so a bitmap that differs only in case gets no second entry. The
        // file is copied either way, which refreshes a listed one.
        for (const CBmpFileInfo& entry : m_bitmapFiles)
            listed = listed || Lower(entry.m_fileName) == Lower(name);
        if (!listed)
            AddBmpFileName(name, false);
        if (!CopyOver(bitmap, InFolder(m_workingDir, name)))
            return copyFailed(bitmap);
    }
    for (const std::wstring& font : data.m_fontFiles) {
        const std::wstring name = FileNameOf(font);
        const CPath newName(name);
        bool recorded = false;
        // The first entry with the same base name decides, hence the break. With the same
        // extension it stays; a ".plk" entry is rewritten in place when the record brings the
        // ".plf". So "Arial.plk" turns into "arial.plf" and no second entry appears, while a
        // ".plk" offered for a listed ".plf" is added as a font of its own.
        for (std::wstring& entry : m_fontFiles) {
            const CPath old(entry);
            if (Lower(old.Name()) != Lower(newName.Name()))
                continue;
            if (Lower(old.Ext()) == Lower(newName.Ext())) {
                recorded = true;
            } else if (Lower(old.Ext()) == L".plk" && Lower(newName.Ext()) == L".plf") {
                entry = name;
                recorded = true;
            }
            break;
        }
        if (!recorded)
            AddFontFile(name);
        if (!CopyOver(font, InFolder(m_workingDir, name)))
            return copyFailed(font);
    }
    // Compares bare file names without case, because a library's entry may hold a path.
    auto usesLibrary = [this](const std::wstring& name) {
        for (int i = 0; i < GetLibPlcFileNum(); ++i)
            if (Lower(FileNameOf(GetLibPlcFileName(i))) == Lower(name))
                return true;
        return false;
    };
    // Required libraries are copied always and listed only if they are not yet.
    for (const std::wstring& library : data.m_plcLibFiles) {
        const std::wstring name = FileNameOf(library);
        if (!CopyOver(library, InFolder(m_workingDir, name)))
            return copyFailed(library);
        if (!usesLibrary(name))
            AddLibPlcFile(name);
    }
    // Optional libraries only refresh those in use, and one that the project does not list is
    // passed over without a message. This runs after the loop above, so a library added there
    // counts as used.
    for (const std::wstring& library : data.m_optionalPlcLibFiles) {
        const std::wstring name = FileNameOf(library);
        if (usesLibrary(name) && !CopyOver(library, InFolder(m_workingDir, name)))
            return copyFailed(library);
    }
    m_hasExpVars = data.m_hasExpVars;
    if (!m_hasExpVars)
        m_expVarsFile.clear();

    // Taken before Close, which clears the folder and base name that the path is built from.
    const std::wstring path = GetPathName();
    // Without reopening, the new names are in memory only, and writing the project file is left to
    // the caller.
    if (!reopen)
        return true;
    if (Save(false) != PGMERR_DONE)
        return false;
    Close();
    // The project is usable again only when it opened again.
    return Open(path) == PGMERR_DONE;
}
