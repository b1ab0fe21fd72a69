// The page manager: a page project's life cycle (open, save, save as, close), the files the project lists,
// the page source with its templates, the palette file and the devices list.
#include <cwctype>
#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/XmlValueHelpers.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PagPrjFile.h"
#include "QeScreenHub/PageManager.h"

namespace xml = qe::xml;

namespace {
// The source version that SavePagFile writes. IsNewerThanActual asks about sources above it, and
// CheckCompatibilityBeforeSave about a current version below it.
constexpr int kSourceVersion = CPageCode::WriterVersion; // 20181002

// The length check comes first because the loop indexes both texts by the length of the first.
bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// A folder and a name in it; the folder may end in a separator or not.
std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L"/" + name;
}

std::filesystem::path Canonical(const std::wstring& folder)
{
    // weakly_canonical resolves links in the part of the path that exists and accepts a tail that
    // does not, which SaveAs needs for a folder still to be created. If it fails, the path is
    // tidied as text only.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(CFileManager::ToNativePath(folder), ec);
    if (ec)
        return std::filesystem::path(CFileManager::ToNativePath(folder)).lexically_normal();
    // "a/b/" and "a/b" are one folder.
    return path.has_filename() ? path : path.parent_path();
}

// Whether inner lies strictly below outer.
bool IsBelow(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    // Compares whole path parts and not characters, so "/work/prj2" is not below "/work/prj".
    // Equal paths use up both sides and give false; "/work/prj/sub" has a part left over and gives
    // true.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return i != inner.end();
}

// The file about to be replaced stays as "<file>.bck" (a failure, such as no file yet, is ignored). The
// writers replace a file by renaming a new one over it, so a hard link keeps the old content without copying
// it; where links cannot be made it is copied.
void KeepBackup(const std::wstring& path)
{
    const std::filesystem::path file = CFileManager::ToNativePath(path);
    const std::filesystem::path backup = CFileManager::ToNativePath(path + L".bck");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return;
    // Making a hard link fails if the name is taken, so the previous backup has to go first.
    std::filesystem::remove(backup, ec);
    // A link to a symbolic link would follow the file the writer replaces behind it.
    bool linked = false;
    if (!std::filesystem::is_symlink(file, ec)) {
        std::filesystem::create_hard_link(file, backup, ec);
        linked = !ec;
    }
    // Reached for a symbolic link and where linking failed, for instance on a file system without
    // hard links.
    if (!linked)
        std::filesystem::copy_file(file, backup, std::filesystem::copy_options::overwrite_existing, ec);
}

// For "-16777216" wcstoul wraps the negative value, and its low 32 bits are 0xFF000000, also where
// unsigned long has 64 bits. Text that is no number gives 0.
std::uint32_t ColourFromText(const std::wstring& text)
{
    // The palette file writes signed numbers; read as unsigned they give the colour word back.
    return static_cast<std::uint32_t>(std::wcstoul(text.c_str(), nullptr, 10));
}
} // namespace

// ---- life cycle

enuPageMngError CPageManager::Open(const std::wstring& path)
{
    // Held apart until the open project has gone, so that a refused close leaves it with its own lock.
    std::unique_ptr<qe::NamedMutex> lock = TakeLock(path);
    // Nothing of the open project has been touched up to here, nor by the question that follows,
    // so both returns leave it in use.
    if (!lock)
        return PGMERR_LOCKED;
    if (IsNewerThanActual(path) && !AskYes(IDS_PM_ASK_NEWER, prj::MB_ICONQUESTION))
        return PGMERR_NOT_OPENED;
    if (m_open && !Close())
        return PGMERR_CLOSE_REFUSED;
    // Stored only after Close, since CloseProject calls UnlockPrj and a lock stored earlier would
    // be given up there. From this point each failure goes through FailOpen.
    m_lock = std::move(lock);

    // The file object is given the new data at once, because the assignment destroys the old data
    // it pointed to. Both must come before SetBaseName, which passes the derived file names on
    // only if the data exists.
    m_plcPrjData = std::make_unique<CPlcPrjData>();
    m_plcPrjFile.SetData(m_plcPrjData.get());
    SendMessageW(PGMEVT_OPENING, 0);
    const CPath split(path, false, true);
    if (!SetWorkingDir(split.DrivePath())) {
        OutputMessage(LoadTranslatedString(IDS_PM_SET_PRJ_DIR_FAILED));
        return FailOpen(PGMERR_WORKING_DIR);
    }
    SetBaseName(split.Name());
    m_prjPath = split.DrivePath();
    m_fullPrjName = split.PathName();
    m_open = false;
    if (m_outWindow)
        m_outWindow->Clear();
    OutputMessage(FormatTranslatedString(IDS_PM_OPEN_PROJECT, path));

    CPagPrjFile file(this);
    if (EqualNoCase(split.Ext(), L".paj"))
        OutputMessage(LoadTranslatedString(IDS_PM_OLD_PAJ_FORMAT));
    if (!file.Load(split.PathName())) {
        OutputMessage(LoadTranslatedString(IDS_PM_OPEN_FAILED));
        if (!file.GetErrorText().empty())
            OutputMessage(file.GetErrorText() + L"\n");
        return FailOpen(PGMERR_NOT_OPENED);
    }
    // Load has filled this field from the project file. A project that names no target is not
    // opened.
    if (m_targetFile.empty()) {
        OutputMessage(FormatTranslatedString(IDS_PM_TARGET_FILE_FAILED, m_targetFile));
        return FailOpen(PGMERR_NO_TARGET);
    }
    // The list is emptied before preprocessing, so that it does not mix in errors from earlier
    // work.
    m_errors.Reset();
    if (!PreProcessing())
        return FailOpen(PGMERR_PREPROCESSING);
    m_open = true;
    // Without a window nobody handles a failed preprocessing later: the open waits for it and a project
    // that did not preprocess (a page source that does not parse, say) does not open.
    if (m_cmdLineMode && !m_preprocessing) {
        WaitBckOperationEnd();
        if (!m_preprocessed) {
            // FailOpen clears the base name, which the message after it still needs.
            const std::wstring baseName = m_baseName;
            FailOpen(PGMERR_PREPROCESSING);
            OutputMessage(FormatTranslatedString(IDS_PM_OPEN_PROJECT_ERROR, baseName));
            return PGMERR_PREPROCESSING;
        }
    }
    return PGMERR_DONE;
}

enuPageMngError CPageManager::FailOpen(enuPageMngError result)
{
    // What was read must not mix into the next project, nor may the lock outlive the failure; the output
    // keeps what the failed open printed.
    CloseProject(false);
    return result;
}

bool CPageManager::IsNewerThanActual(const std::wstring& path)
{
    // Reads the project file only far enough to find its page source, then reads that source's
    // version. 20190101 is above 20181002 and gives true; 20181002 itself gives false. A missing
    // or unreadable file also gives false, so that Open goes on and reports the problem itself.
    try {
        CXmlDocument project;
        if (!project.LoadFile(path) || !project.DocumentElement())
            return false;
        const std::wstring source = XmlGetNodeText(project.DocumentElement(), L"pages");
        if (source.empty())
            return false;
        CXmlDocument pages;
        // The page source is named relative to the project file's folder, not to the current
        // working folder.
        if (!pages.LoadFile(CFileManager::GetFullFilename(source, CPath(path, false, true).DrivePath())))
            return false;
        return xml::LeadingInt(CPageCode::ParseXMLVersion(pages, pages.DocumentElement())) > kSourceVersion;
    } catch (const CXmlException&) {
        return false;
    }
}

bool CPageManager::CheckCompatibilityBeforeSave()
{
    // The version read here is the one SavePagFile sets to kSourceVersion. A lower one makes Save
    // ask before it writes the newer form.
    return CPageCode::GetVersion() >= kSourceVersion;
}

bool CPageManager::AskYes(unsigned text, unsigned icon)
{
    // With nobody to ask, the answer is no, so a question guarding an overwrite or a format change
    // never passes unseen.
    if (!m_messageBox)
        return false;
    return m_messageBox->MessageBox(LoadTranslatedString(text), L"", prj::MB_YESNO | icon) == prj::IDYES;
}

enuPageMngError CPageManager::Save(bool quiet)
{
    // Quiet and command line saves skip the notice and the question, but the messages before and
    // after the save are sent all the same.
    const bool questions = !m_cmdLineMode && !quiet;
    // Shown once only: clearing the flag also makes GetPathName answer with ".pajx", the file this
    // save writes.
    if (questions && m_plcPrjData->m_legacyPageProject) {
        if (m_messageBox)
            m_messageBox->MessageBox(LoadTranslatedString(IDS_PM_OLD_FORMAT_NOTICE), L"",
                                     prj::MB_OK | prj::MB_ICONINFORMATION);
        m_plcPrjData->m_legacyPageProject = false;
    }
    if (questions && (m_incompatible || !CheckCompatibilityBeforeSave()) &&
        !AskYes(IDS_PM_ASK_INCOMPATIBLE, prj::MB_ICONQUESTION))
        return PGMERR_SAVE_CANCELLED;
    // An answer of -1 forbids the save, and at this point no file has been written.
    if (SendMessageW(PGMEVT_BEFORE_SAVE, 0) == -1)
        return PGMERR_SAVE_CANCELLED;
    // The page source goes first because SavePagFile may give m_sourceFile a new name, and the
    // project file written next must carry that name.
    if (!SavePagFile())
        return PGMERR_SAVE_CANCELLED;
    CPagPrjFile file(this);
    if (!file.Save(InProjectFolder(m_baseName + L".pajx")))
        return PGMERR_PRJ_NOT_WRITTEN;
    // Cleared only once both files are written, so after a failure the project still counts as
    // modified.
    SetModifiedFlag(false);
    m_incompatible = false;
    // The result is not looked at: a devices list that could not be written does not make the save
    // fail.
    GenerateDevicesList();
    // An answer of -1 here is reported as a cancelled save although the files are on disk by then.
    return SendMessageW(PGMEVT_AFTER_SAVE, 0) == -1 ? PGMERR_SAVE_CANCELLED : PGMERR_DONE;
}

std::vector<std::wstring> CPageManager::SavedFileNames(const std::wstring& baseName) const
{
    // Uses the present m_sourceFile, so SaveAs has to call it before it renames the source. If
    // that name is empty the list holds an empty entry, which the caller skips.
    return {baseName + L".pajx", baseName + L".paj", m_sourceFile, m_sourceFile + L".bck", baseName + L".cplx",
            baseName + L".devx"};
}

std::wstring CPageManager::SaveAs(const std::wstring& folderIn, const std::wstring& newBaseName, bool ask,
                                  std::wstring* newPath)
{
    // An empty result means success, otherwise it is the message. The separator is forced because
    // file names are simply appended to the folder further down.
    std::wstring folder = folderIn;
    if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/'))
        folder += L'/';
    // Both folders are compared in resolved form, so a trailing slash, ".." or a link cannot make
    // the project's own folder look like another one, which would then be emptied.
    const std::filesystem::path destination = Canonical(folder);
    const std::filesystem::path working = Canonical(m_workingDir);
    // Into the project's own folder nothing is emptied or copied (that would lose the project): the files
    // are only renamed and saved. A folder inside it would be emptied and then refused by the copy.
    const bool sameFolder = destination == working;
    if (!sameFolder && IsBelow(destination, working))
        return LoadTranslatedString(IDS_PM_COPY_DIR_FAILED);
    if (!sameFolder) {
        std::error_code ec;
        if (std::filesystem::exists(destination, ec)) {
            if (ask && !AskYes(IDS_PM_FOLDER_EXISTS, prj::MB_ICONQUESTION))
                return LoadTranslatedString(IDS_PM_CREATE_PRJ_FAILED);
            if (!CFileManager::EmptyDirectory(folder, true, true))
                return LoadTranslatedString(IDS_PM_DEST_NOT_EMPTY);
        } else {
            CFileManager::CreateDirectoryRecursive(folder);
        }
        // The whole folder is copied, not just the files the save writes, so that fonts, bitmaps
        // and libraries come along.
        if (!CFileManager::CopyDirectory(m_workingDir, folder, true, false, true))
            return LoadTranslatedString(IDS_PM_COPY_DIR_FAILED);
    }
    // The save does not write the image anew, so it has to be renamed, also when the folder stays
    // the same.
    CFileManager::RenameFile(folder + m_baseName + L".imgx", folder + newBaseName + L".imgx");
    // Only the files the save writes anew under the new name go; others named after the project (the
    // target definition's copy, say) are still named by the project and stay.
    if (!sameFolder && newBaseName != m_baseName)
        for (const std::wstring& name : SavedFileNames(m_baseName)) {
            // Only the copies in the new folder are removed; the original folder keeps its files.
            // For a project "A" saved as "B" the copied "A.pajx" goes, while a file outside the
            // list stays. With an unchanged name the save overwrites them, so there is nothing to
            // remove.
            std::error_code ec;
            if (!name.empty())
                std::filesystem::remove(CFileManager::ToNativePath(folder + name), ec);
        }
    // Changed only now, since the steps above needed the old name. From here the manager works in
    // the new folder, even if the save that follows fails.
    m_baseName = newBaseName;
    m_sourceFile = newBaseName + L".pagx";
    m_prjPath = folder;
    SetWorkingDir(folder);
    const enuPageMngError saved = Save(false);
    if (saved != PGMERR_DONE)
        return fmt::sprintf(L"Save error code %i", static_cast<int>(saved));
    // Optional, and filled only after a successful save.
    if (newPath)
        *newPath = folder + newBaseName + L".pajx";
    return {};
}

bool CPageManager::Close()
{
    // The designer refuses the closing by answering 0. Without a designer or in command line mode
    // nobody is asked and the close goes ahead.
    if (!m_cmdLineMode && m_designer && SendMessageW(PGMEVT_QUERY_CLOSE, 0) == 0)
        return false;
    CloseProject();
    return true;
}

// Empties everything that belongs to one project, without asking. FailOpen calls it on a half-read
// project too, so each step must cope with fields that were never filled. A new field that is read
// from a project has to be reset here, or its value would carry over into the next one.
void CPageManager::CloseProject(bool clearOutput)
{
    UnlockPrj();
    m_fonts.clear();
    m_bitmaps.clear();
    m_pageCode.Reset();
    // The frameset's values are written out one by one here, so a closed manager shows these and
    // not the last project's.
    CPageCodeFrameset& frame = m_pageCode.m_frameset;
    frame.m_topMargin = frame.m_bottomMargin = frame.m_leftMargin = frame.m_rightMargin = 0;
    frame.m_titleBar = L"No";
    frame.m_caption.clear();
    frame.m_sysMenu = L"No";
    frame.m_style = L"Flat";
    frame.m_events.Reset();
    for (int i = 0; i < CPageCodeWnd::ControlListCount; ++i)
        frame.GetControlList(i)->Reset();
    frame.m_actionList.Reset();
    m_fontFiles.clear();
    m_bitmapFiles.clear();
    m_auxPlcFiles.clear();
    // The PLC data object itself remains until the next Open. With the empty base name it holds
    // just ".imgx" and ".plc".
    SetBaseName(L"");
    m_sourceFile.clear();
    m_prjPath.clear();
    m_targetFile.clear();
    m_simWorkspaces.clear();
    m_targetDefFile.clear();
    m_expVarsFile.clear();
    m_targetId.clear();
    m_altTargetId.clear();
    m_parameters.reset();
    m_targetDef.Close();
    ForgetTargetDef();
    SetScreenDim(126, 64);
    m_open = false;
    m_simulationMode = false;
    m_simCommConfStr.clear();
    m_targetVars.reset();
    m_exportedVars.reset();
    ResetLibPlcFiles();
    m_procManager.Reset();
    m_devices.RemoveAllDevices();
    m_templates.RemoveAllTemplates();
    SetModifiedFlag(false);
    if (m_outWindow && clearOutput)
        m_outWindow->Clear();
    // Together with the empty project folder this makes InProjectFolder lead to the application
    // folder.
    SetWorkingDir(m_exePath);
}

std::wstring CPageManager::InProjectFolder(const std::wstring& name) const
{
    // Without an open project the files go where the working folder is (the application folder), never
    // into whatever the process's current folder happens to be.
    return Join(m_prjPath.empty() ? m_workingDir : m_prjPath, name);
}

// The image and main source names follow the base name: "Panel" gives "Panel.imgx" and
// "Panel.plc". Assigning m_baseName directly leaves those two as they were.
void CPageManager::SetBaseName(const std::wstring& name)
{
    m_baseName = name;
    if (m_plcPrjData) {
        m_plcPrjData->SetImage(name + L".imgx");
        m_plcPrjData->SetMainSource(name + L".plc");
    }
}

std::wstring CPageManager::GetPathName() const
{
    // Plain joining, so m_prjPath has to end in a separator, as SaveAs makes sure it does. The
    // extension is ".paj" until Save clears the legacy flag.
    const std::wstring path = m_prjPath + m_baseName;
    if (!m_plcPrjData)
        return path;
    return path + (m_plcPrjData->m_legacyPageProject ? L".paj" : L".pajx");
}

void CPageManager::SetTargetFile(const std::wstring& file)
{
    // The name is kept twice, here and in the PLC data, so changes should come through this setter
    // to keep the two equal.
    m_targetFile = file;
    if (m_plcPrjData)
        m_plcPrjData->SetTargetSource(file);
}

void CPageManager::SetTargetID(const std::wstring& id)
{
    m_targetId = id;
    if (m_plcPrjData)
        m_plcPrjData->m_targetId = id;
}

// ---- files the project lists

bool CPageManager::ExistsFontFile(const std::wstring& file) const
{
    for (const std::wstring& font : m_fontFiles)
        if (EqualNoCase(font, file))
            return true;
    return false;
}

std::wstring CPageManager::GetFontFile(int index) const
{
    // An index out of range gives an empty text instead of reading past the list. The other
    // getters by index keep the same rule.
    return index >= 0 && index < GetFontFileNum() ? m_fontFiles[static_cast<std::size_t>(index)] : std::wstring();
}

std::wstring CPageManager::GetBmpFileName(int index) const
{
    return index >= 0 && index < GetBmpFileNum() ? m_bitmapFiles[static_cast<std::size_t>(index)].m_fileName
                                                 : std::wstring();
}

std::wstring CPageManager::GetBitmapNameFromFilename(const std::wstring& file)
{
    // Cuts at the last dot only: "logo.v2.bmp" gives "logo.v2". It expects a bare file name, as a
    // dot in a folder name would count too.
    const std::size_t dot = file.rfind(L'.');
    return dot == std::wstring::npos ? file : file.substr(0, dot);
}

CPageObjBitmap* CPageManager::GetBitmap(const std::wstring& name) const
{
    if (name.empty())
        return nullptr;
    // Looks up with find, so an unknown name adds no entry. The map keeps the bitmap: callers must
    // not delete it, and closing the project ends it.
    const auto found = m_bitmaps.find(name);
    return found == m_bitmaps.end() ? nullptr : found->second.get();
}

std::wstring CPageManager::GetAuxPlcFile(int index) const
{
    return index >= 0 && index < GetAuxPlcFileNum() ? m_auxPlcFiles[static_cast<std::size_t>(index)] : std::wstring();
}

bool CPageManager::RemoveAuxPlcFile(const std::wstring& file)
{
    for (auto it = m_auxPlcFiles.begin(); it != m_auxPlcFiles.end(); ++it)
        if (EqualNoCase(*it, file)) {
            // Erasing makes the iterator invalid, so the method returns at once. Only the first
            // match is removed.
            m_auxPlcFiles.erase(it);
            return true;
        }
    return false;
}

std::wstring CPageManager::GetLibPlcFileName(int index) const
{
    return index >= 0 && index < GetLibPlcFileNum() ? m_libraries[static_cast<std::size_t>(index)].m_path
                                                    : std::wstring();
}

CPlcModule* CPageManager::GetLibPlcModule(int index) const
{
    // The library entry keeps the module; callers only borrow it. Null can mean a bad index or an
    // entry that holds no module.
    return index >= 0 && index < GetLibPlcFileNum() ? m_libraries[static_cast<std::size_t>(index)].m_module.get()
                                                    : nullptr;
}

void CPageManager::SetParametersXmlNode(pugi::xml_node element)
{
    // The element is copied with all it contains into a document of its own, so the source
    // document may go afterwards. The old document is destroyed first, hence the element must not
    // be one taken from GetParametersXmlNode. A null element just clears the parameters.
    m_parameters.reset();
    if (!element)
        return;
    m_parameters = std::make_unique<CXmlDocument>();
    m_parameters->append_copy(element);
}

pugi::xml_node CPageManager::GetParametersXmlNode() const
{
    // The node points into m_parameters and is good until the parameters are set again or the
    // project closes. Without parameters it is an empty node, which tests as false.
    return m_parameters ? m_parameters->DocumentElement() : pugi::xml_node();
}

// ---- page source

bool CPageManager::SavePagFile()
{
    // The document is complete in memory before the backup is made and the file replaced, so an
    // exception while it is built leaves the file on disk as it was.
    try {
        CXmlDocument document;
        const pugi::xml_node root = document.CreateWithRoot(L"PRJ_RESOURCES", L"UTF-16");
        // A legacy source is saved in the current form; a project that names none gets one.
        if (m_sourceFile.empty() || EqualNoCase(CPath(m_sourceFile).Ext(), L".pag"))
            m_sourceFile = m_baseName + L".pagx";
        CPageCode::SetVersion(kSourceVersion);
        xml::SetAttribute(root, L"version", static_cast<std::int32_t>(kSourceVersion));
        m_pageCode.SerializeXML(document, root, &m_procManager);
        // CDATA lets the script keep characters such as "<" and "&" as they are.
        xml::AppendCDataElement(root, L"SCRIPT", CPageCode::GenerateModuleScript(m_procManager.GetGlobalModule()));
        m_templates.SaveTemplates(document, xml::AppendElement(root, L"TEMPLATES"));
        const std::wstring path = InProjectFolder(m_sourceFile);
        KeepBackup(path);
        // Needs the finished document, because it collects the colours from its elements. Its
        // outcome does not affect the result.
        SaveColorPaletteFile(document);
        return XmlSaveFormatted(path, document, true);
    } catch (const CXmlException& e) {
        AltTraceInN(0x100, L"page source: %s", e.Text());
        return false;
    }
}

// ---- devices list

bool CPageManager::GenerateDevicesList()
{
    try {
        CXmlDocument document;
        const pugi::xml_node root = document.CreateWithRoot(L"devices", L"UTF-16");
        m_devices.SaveParametersToXml(root, m_targetDef.HasModbus_Words_Order(), L"");
        return document.SaveFile(InProjectFolder(m_baseName + L".devx"), false);
    } catch (const CXmlException& e) {
        AltTraceInN(0x100, L"devices list: %s", e.Text());
        return false;
    }
}

// ---- palette file

void CPageManager::SaveColorPaletteFile(pugi::xml_document& source)
{
    // Finds elements at any depth by their type attribute. With none in use the method returns,
    // and a palette file from an earlier save stays as it is.
    const std::vector<pugi::xml_node> used = xml::SelectNodes(source, L"//*[@type='RGBColor']");
    if (used.empty())
        return;
    CColourTable colours;
    for (pugi::xml_node node : used) {
        const std::uint32_t colour = ColourFromText(xml::GetText(node));
        if (!IsTransparentColor(colour))
            colours.Insert(colour);
    }
    // Colours the target's palette has already are taken out, so the file lists only the extra
    // ones. Each code is cut to its low 24 bits, so 16777471 (0x10000FF) removes 255; a code of -3
    // removes 0.
    for (int i = 0; i < m_targetDef.GetColorsNum(); ++i) {
        const int code = m_targetDef.GetColorCode(i);
        colours.Remove(code == -3 ? 0u : static_cast<std::uint32_t>(code) & 0xFFFFFFu);
    }
    CXmlDocument document;
    const pugi::xml_node root = document.CreateWithRoot(L"PALETTECOLOR", L"UTF-16");
    const pugi::xml_node project = xml::AppendElement(root, L"PRJCOLORS");
    // Written as signed decimals: 0xFF000000 becomes "-16777216", which ColourFromText turns back
    // into the same value.
    for (std::uint32_t colour : colours.Colours())
        xml::AppendElement(project, L"PRJCOLOR", std::to_wstring(static_cast<std::int32_t>(colour)));
    const pugi::xml_node user = xml::AppendElement(root, L"USERSCOLORS");
    for (std::uint32_t colour : m_userColours.Colours())
        xml::AppendElement(user, L"USERCOLOR", std::to_wstring(static_cast<std::int32_t>(colour)));
    XmlSaveFormatted(InProjectFolder(m_baseName + L".cplx"), document, true);
}

bool CPageManager::LoadColorPaletteFile()
{
    return LoadColorPaletteFile(InProjectFolder(m_baseName + L".cplx"));
}

bool CPageManager::LoadColorPaletteFile(const std::wstring& path)
{
    // Cleared before loading, so after a failed load there are no project colours. The user
    // colours are kept until a file has really been read.
    m_projectColours.Clear();
    CXmlDocument document;
    if (!document.LoadFile(path) || !document.DocumentElement())
        return false;
    try {
        const pugi::xml_node root = document.DocumentElement();
        // A value of 0 is skipped, which covers both black and text that is no number.
        for (pugi::xml_node node : xml::SelectNodes(root, L"PRJCOLORS/PRJCOLOR"))
            if (const std::uint32_t colour = ColourFromText(xml::GetText(node)))
                m_projectColours.Insert(colour);
        m_userColours.Clear();
        for (pugi::xml_node node : xml::SelectNodes(root, L"USERSCOLORS/USERCOLOR"))
            if (const std::uint32_t colour = ColourFromText(xml::GetText(node))) {
                // User colours go into both tables: the project table holds all colours on offer,
                // the user table is what the next save writes under USERSCOLORS.
                m_projectColours.Insert(colour);
                m_userColours.Insert(colour);
            }
    } catch (const CXmlException& e) {
        AltTraceInN(0x100, L"palette file: %s", e.Text());
        return false;
    }
    // A file that could be read but gave no colours counts as not loaded, and the message is left
    // out.
    if (m_projectColours.Empty())
        return false;
    OutputMessage(LoadTranslatedString(IDS_PM_PALETTE_LOADED));
    return true;
}
