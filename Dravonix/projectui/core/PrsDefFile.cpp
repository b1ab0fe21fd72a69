/*
 * Gives index-based access to the devices of a catalogue folder and converts old .DEF files into
 * new catalogue entries. Init fixes the folder and creates the catalogue server; Load then has the
 * server read the folder and keeps the matching device nodes in m_devices, which the index-based
 * getters read through Device, GetAttribute and GetTemplateValue. Until Load succeeds, and again
 * after Release, the list is empty and the getters give empty or default results.
 * ConvertOldTargetDefs writes XML files below the same folder and resets the server's cache, but
 * leaves m_devices as it was, so converted devices show up only after another Load.
 */
#include "Dravonix/projectui/core/PrsDefFile.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <regex>
#include <set>
#include <cwctype>
#include <filesystem>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/projectui/core/DbDefPrj.h"
#include "QeBase/FileManager.h"
#include "QeBase/QeInvoke.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "os/ClassRegistry.h"
#include "os/ProgramFolder.h"
#include "os/NoCase.h"
#include "os/Utf8.h"
#include "os/Variant.h"

namespace fs = std::filesystem;

namespace {
// The catalogue server's ProgID (string 122) and the device definition element (string 167), with the values
// of this build when the program has no such strings.
std::wstring StringOr(unsigned id, const wchar_t* fallback)
{
    std::wstring text = GetResourceString(nullptr, id);
    return text.empty() ? std::wstring(fallback) : text;
}

// Replaces one character by one, so the length stays. Joined and TemplateFolder recognise only '/'
// as a separator, which is why paths pass through here first.
std::wstring Slashed(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

// An XPath result is either an attribute or an element. For an attribute node() is null, so the
// attribute has to be tested first or its value would be lost.
std::wstring NodeText(const pugi::xpath_node& node)
{
    if (node.attribute())
        return qe::WideFromUtf8(node.attribute().value());
    return qe::WideFromUtf8(node.node().text().get());
}

// Removes blanks and tabs at both ends but keeps those inside; line breaks stay. A text of blanks
// alone gives an empty string, which needs its own exit because find_first_not_of then has no
// position to cut from.
std::wstring Trimmed(std::wstring_view text)
{
    const auto first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return {};
    const auto last = text.find_last_not_of(L" \t");
    return std::wstring(text.substr(first, last - first + 1));
}

// The id of a device without "deviceid": "<name>_<version>" with '.' as 'p', '/' as '_' and no blanks
// ("PLC A/B", "1.2": "PLCA_B_1p2").
std::wstring MadeDeviceId(const std::wstring& name, const std::wstring& version)
{
    // ConvertTarget writes this id into the file and GetDeviceID computes it for a device without
    // one, so both must keep the same rule.
    std::wstring id;
    for (wchar_t c : name + L"_" + version) {
        if (c == L'.')
            id += L'p';
        else if (c == L'/')
            id += L'_';
        else if (c != L' ')
            id += c;
    }
    return id;
}

// The truth of a text attribute: "true", "yes", "1" (any case), or a non-zero number.
bool TextIsTrue(const std::wstring& text)
{
    if (qe::EqualsNoCase(text, L"true") || qe::EqualsNoCase(text, L"yes"))
        return true;
    // stol reads leading digits, so "2" and "2x" are true and "0" is false. It throws on text
    // without a number, on an empty text and on a number too large for long; all of these count as
    // false.
    try {
        return std::stol(text) != 0;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

CPrsDefFile::CPrsDefFile() = default;

CPrsDefFile::~CPrsDefFile() = default;

// Drops the device list before the server it came from. Folder and element name stay, but Load
// fails until Init has created a server again.
void CPrsDefFile::Release()
{
    m_devices.Reset();
    m_server.Reset();
}

// Folder and element name are set before the server is created, so they hold even when Init
// returns false; ConvertOldTargetDefs can then still write its files.
bool CPrsDefFile::Init(const std::wstring& folder)
{
    m_defElement = StringOr(167, L"targetdef");
    std::error_code ec;
    fs::path absolute = fs::absolute(qe::PathFromWide(Slashed(folder)), ec).lexically_normal();
    m_folder = qe::WideFromPath(absolute);
    // Other methods append "/" and a name to m_folder, so trailing slashes are cut: "/cat/"
    // becomes "/cat". The size test keeps a lone "/" from becoming empty.
    while (m_folder.size() > 1 && m_folder.back() == L'/')
        m_folder.pop_back();
    const std::wstring progId = StringOr(122, L"QeCatalogHost4.CatalogInterface");
    if (m_defElement.empty() || progId.empty())
        return false;
    m_server = qe::ClassRegistry::Process().CreateObject(progId);
    return static_cast<bool>(m_server);
}

// The server must have loaded the folder before it can be queried. m_devices is replaced only at
// the very end, so after a failure an earlier list remains in use.
int CPrsDefFile::Load()
{
    qe::Variant loaded;
    if (!m_server || !QeInvoke(m_server.Get(), qe::DISPATCH_METHOD, L"Load", &loaded, 1, m_folder) || !loaded.GetBool())
        return LoadFailed;
    // With the element name "targetdef" this is "//deviceinfo[targetdef]": only devices that have
    // such a child are taken, wherever they stand in the document.
    auto list = Query(L"//deviceinfo[" + m_defElement + L"]");
    if (!list)
        return QueryFailed;
    auto devices = list.Query<qe::xml::IXmlNodeList>(qe::xml::IID_IXmlNodeList);
    if (!devices)
        return QueryFailed;
    m_devices = devices;
    return LoadOk;
}

// A call that goes through is not yet a success: the server must also answer with a non-zero
// integer.
bool CPrsDefFile::ResetCache()
{
    qe::Variant result;
    return m_server && QeInvoke(m_server.Get(), qe::DISPATCH_METHOD, L"ResetCache", &result, 1, std::wstring()) &&
           result.IsIntegerType() && result.GetInt() != 0;
}

// A missing server, a failed call, a result of another type and a null object all give nullptr, so
// callers need just one test.
qe::RefPtr<qe::IDispatch> CPrsDefFile::Query(const std::wstring& xpath)
{
    qe::Variant result;
    if (!m_server || !QeInvoke(m_server.Get(), qe::DISPATCH_METHOD, L"Query", &result, 1, xpath) ||
        result.Type() != qe::VT_DISPATCH || !result.GetDispatch())
        return nullptr;
    return qe::RefPtr<qe::IDispatch>(result.GetDispatch());
}

// An unknown id returns false before anything is written, leaving the record unchanged. Otherwise
// each field below is overwritten, with an empty string or list where the device has no such
// element; optional libraries are not included.
bool CPrsDefFile::FillNewProjectData(const std::wstring& deviceId, CNewProjectData& record)
{
    const int device = FindDevice(deviceId);
    if (device < 0)
        return false;
    record.m_targetId = deviceId;
    record.m_targetFile = GetTargetFile(device);
    record.m_targetXmlFile = GetTargetXMLFile(device);
    record.m_imageFile = GetImageFile(device);
    record.m_resourcesFile = GetResourcesFile(device);
    record.m_template = GetTemplateProject(device);
    GetFiles(device, record.m_extraFiles);
    GetLibraries(device, record.m_libraries);
    return true;
}

namespace {
// Adds a slash only where one is needed: "a" and "a/" with "b" both give "a/b". An empty folder
// gives the name alone, not a path from the root.
std::wstring Joined(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() || folder.back() == L'/' ? folder + name : folder + L"/" + name;
}
} // namespace

namespace {
// Looks at the folder itself, not at its subfolders. A folder that is missing or can't be read
// gives an empty list, since the error code ends the loop.
std::vector<std::wstring> FindDefFiles(const std::wstring& folder)
{
    std::vector<std::wstring> defFiles;
    std::error_code ec;
    for (fs::directory_iterator it(qe::PathFromWide(Slashed(folder)), ec), end; !ec && it != end; it.increment(ec)) {
        // Has its own error code so that one entry whose type can't be read is passed over without
        // ending the loop, which watches ec.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && qe::EqualsNoCase(qe::WideFromPath(it->path().extension()), L".def"))
            defFiles.push_back(qe::WideFromPath(it->path()));
    }
    // Directory order is unspecified; sorting makes the order of conversion and of the error
    // messages repeatable.
    std::sort(defFiles.begin(), defFiles.end());
    return defFiles;
}

bool LoadDefFile(CDbDefPrj& database, const std::wstring& path, std::wstring& errorLog)
{
    int loaded = 0;
    try {
        loaded = database.Load(path);
    } catch (CTextDbException* error) {
        delete error;
        errorLog += fmt::sprintf(L"%s - Invalid file format\n", path);
        return false;
    }
    if (!loaded) {
        errorLog += fmt::sprintf(L"%s - Unable to open file\n", path);
        return false;
    }
    return true;
}
} // namespace

// The owner can be told only from a loaded database, so every .def file is loaded first. One that
// fails to load is logged whoever owns it; one of another owner is left out without a message. The
// path travels with its database because the caller renames the file later.
std::vector<std::pair<std::wstring, std::unique_ptr<CDbDefPrj>>> LoadOwnDefFiles(const std::wstring& folder,
                                                                                 DefFileOwner owner,
                                                                                 std::wstring& errorLog)
{
    std::vector<std::pair<std::wstring, std::unique_ptr<CDbDefPrj>>> defFiles;
    for (const std::wstring& defFile : FindDefFiles(folder)) {
        auto database = std::make_unique<CDbDefPrj>();
        if (LoadDefFile(*database, defFile, errorLog) && OwnerOf(*database) == owner)
            defFiles.emplace_back(defFile, std::move(database));
    }
    return defFiles;
}

bool MakeConversionCategory(const std::wstring& categoryFolder, const std::wstring& categoryFileName,
                            const std::wstring& categoryText, std::wstring& errorLog)
{
    std::error_code ec;
    for (const std::wstring& folder : {categoryFolder, Joined(categoryFolder, L"Targets")}) {
        // create_directories also returns false for a folder that already exists, so its result
        // says little; the is_directory test decides instead.
        fs::create_directories(qe::PathFromWide(folder), ec);
        if (!fs::is_directory(qe::PathFromWide(folder), ec)) {
            errorLog += fmt::sprintf(L"Can not create directory %s\n", folder);
            return false;
        }
    }
    const std::wstring categoryFile = Joined(categoryFolder, categoryFileName);
    // An existing category file is kept as it is, so a later conversion doesn't overwrite changes
    // made to it.
    if (!fs::exists(qe::PathFromWide(categoryFile), ec) &&
        !CFileManager::WriteFullFile(categoryFile, categoryText, CFileManager::typeAnsi)) {
        errorLog += fmt::sprintf(L"Can not create category file %s\n", categoryFile);
        return false;
    }
    return true;
}

// The suffix is appended, not exchanged: "plc.def" becomes "plc.def.BAK". Its extension is then
// .BAK, so FindDefFiles doesn't find it again.
bool RenameToBak(const std::wstring& path)
{
    std::error_code ec;
    fs::rename(qe::PathFromWide(path), qe::PathFromWide(path + L".BAK"), ec);
    return !ec;
}

// Refuses separators, colons and the two dot names, so that a joined path names an entry directly
// in the given folder.
bool IsPlainFileName(const std::wstring& field)
{
    return !field.empty() && field.find_first_of(L"/\\:") == std::wstring::npos && field != L".." && field != L".";
}

namespace {

// The element and parent of a converted file, by its extension.
struct FileSlot {
    const char* element;
    const char* parent; // "targetdef", "libraries" or "files"
    // Library sources keep their name after conversion; the others are renamed.
    bool isLibrary;
};
// Letter case doesn't matter: "CPU.IMG" gives an "image" element below targetdef. An extension
// that matches none of the tests becomes a "file" below "files", so no file is left out of the
// XML.
FileSlot SlotOf(const std::wstring& file)
{
    const std::wstring ext = qe::WideFromPath(qe::PathFromWide(Slashed(file)).extension());
    if (qe::EqualsNoCase(ext, L".img"))
        return {"image", "targetdef", false};
    if (qe::EqualsNoCase(ext, L".tgt"))
        return {"target", "targetdef", false};
    if (qe::EqualsNoCase(ext, L".pcn"))
        return {"resources", "targetdef", false};
    if (qe::EqualsNoCase(ext, CCustomOption::GetLibFileExt()))
        return {"library", "libraries", true};
    if (qe::EqualsNoCase(ext, CCustomOption::GetOldFileExt()) ||
        qe::EqualsNoCase(ext, CCustomOption::GetMultipleFileExt()))
        return {"templateprj", "targetdef", false};
    return {"file", "files", false};
}
} // namespace

// Returns true only when nothing was logged. A false result can therefore still mean that some or
// even all devices were written; m_errorText, cleared at the start, tells what went wrong.
bool CPrsDefFile::ConvertOldTargetDefs(const std::wstring& defFolder, const std::wstring& sourceFolder)
{
    m_errorText.clear();
    // The files of this program (OwnerOf): the HMI designer converts the others after us.
    auto defFiles = LoadOwnDefFiles(defFolder, DefFileOwner::Ide, m_errorText);
    // Nothing to convert counts as success, unless the list is empty because files failed to load.
    if (defFiles.empty())
        return m_errorText.empty();
    const std::wstring categoryFolder = Joined(m_folder, L"ConvertedTargetDefs");
    const std::wstring targetsFolder = Joined(categoryFolder, L"Targets");
    if (!MakeConversionCategory(categoryFolder, L"ConvertedTargetDefs.pcc",
                                L"<devicecategory name=\"ConvertedTargetDefs\"><description>Converted PLC Targets "
                                L"DEFs</description></devicecategory>",
                                m_errorText))
        return false;
    int converted = 0;
    // Sources are renamed ".BAK" only after every record of every file was converted, so that two records naming
    // one file both find it.
    std::set<std::wstring> convertedSources;
    for (auto& [defFile, database] : defFiles) {
        for (int i = 0; i < database->m_targets.GetRecordCount(); ++i)
            if (ConvertTarget(*static_cast<const DBDEFTARG*>(database->m_targets.GetRecord(i)), sourceFolder,
                              categoryFolder, targetsFolder, convertedSources))
                ++converted;
        // The .def file is renamed whatever became of its records, so the next run doesn't convert
        // it a second time.
        if (!RenameToBak(defFile))
            m_errorText += fmt::sprintf(L"%s - Can not rename old DEF file\n", defFile);
    }
    // The set holds each path once, so a file named by several records is renamed once instead of
    // failing at the second attempt.
    for (const std::wstring& source : convertedSources)
        if (!RenameToBak(source))
            m_errorText += fmt::sprintf(L"%s - Can not rename old file\n", source);
    // The server may hold the folder's earlier content, so it is told to drop it, but only if a
    // file was added. The outcome of this call doesn't affect the result.
    if (converted > 0) {
        qe::Variant ignored;
        if (m_server)
            QeInvoke(m_server.Get(), qe::DISPATCH_METHOD, L"ResetCache", &ignored, 1, m_folder);
    }
    return m_errorText.empty();
}

// Turns one record into one .PCT file. A file that can't be copied is logged and left out of the
// XML, but the device is still written and counted; only a failed save returns false.
bool CPrsDefFile::ConvertTarget(const DBDEFTARG& record, const std::wstring& sourceFolder,
                                const std::wstring& categoryFolder, const std::wstring& targetsFolder,
                                std::set<std::wstring>& convertedSources)
{
    // "<name> <version>" with a version of digits and points at the end; else the whole text, version 1.0.
    const std::wstring description(record.descr, wcsnlen(record.descr, std::size(record.descr)));
    std::wstring name = description, version = L"1.0";
    std::wsmatch match;
    static const std::wregex kNameVersion(L"^(.*) ([0-9.]+)$");
    // The first group takes as much as it can, so only the last word is the version: "CPU 3 1.2"
    // gives "CPU 3" and "1.2". "CPU X" doesn't match and keeps its whole text with version 1.0.
    if (std::regex_match(description, match, kNameVersion)) {
        name = Trimmed(match[1].str());
        version = match[2].str();
    }
    const std::wstring id = MadeDeviceId(name, version);
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node info = document.append_child("devicetemplate").append_child("deviceinfo");
    info.append_attribute("name") = qe::Utf8FromWide(name + L"_TargetDef").c_str();
    info.append_attribute("caption") = qe::Utf8FromWide(name).c_str();
    info.append_attribute("version") = qe::Utf8FromWide(version).c_str();
    info.append_attribute("deviceid") = qe::Utf8FromWide(id).c_str();
    pugi::xml_node targetdef = info.append_child("targetdef");
    info.append_child("description").text() =
        qe::Utf8FromWide(name + L" PLC Target definition (imported from old .DEF)").c_str();
    pugi::xml_document lists; // "libraries" and "files", appended to targetdef when they got children
    pugi::xml_node libraries = lists.append_child("libraries");
    pugi::xml_node files = lists.append_child("files");

    std::vector<std::wstring> sources; // renamed once every record is converted, when this one is saved
    // The record's texts are fixed arrays that may be full to the last character without a
    // terminator, so the length search is bounded by the array size.
    std::vector<std::wstring> fields{std::wstring(record.tar, wcsnlen(record.tar, std::size(record.tar)))};
    for (const auto& file : record.file)
        fields.emplace_back(file, wcsnlen(file, std::size(file)));
    for (const std::wstring& field : fields) {
        if (field.empty())
            continue;
        if (!IsPlainFileName(field)) {
            m_errorText += fmt::sprintf(L"%s - Can not copy file\n", field);
            continue;
        }
        const std::wstring source = Joined(Slashed(sourceFolder), Slashed(field));
        std::error_code ec;
        // Overwriting lets a second record name a file that an earlier one has already copied.
        fs::copy_file(qe::PathFromWide(source), qe::PathFromWide(Joined(targetsFolder, Slashed(field))),
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            m_errorText += fmt::sprintf(L"%s - Can not copy file\n", field);
            continue;
        }
        const FileSlot slot = SlotOf(field);
        pugi::xml_node parent = std::string(slot.parent) == "targetdef"   ? targetdef
                                : std::string(slot.parent) == "libraries" ? libraries
                                                                          : files;
        // The path is relative to the category folder, where the .PCT file lies, and is written
        // with a backslash; GetTemplateValue turns it round and puts the template's folder in
        // front.
        parent.append_child(slot.element).text() = qe::Utf8FromWide(L"Targets\\" + field).c_str();
        if (!slot.isLibrary)
            sources.push_back(source);
    }
    // The lists live in a document of their own, and pugixml can't move nodes between documents,
    // so they are copied. Empty lists never reach the output.
    if (libraries.first_child())
        targetdef.append_copy(libraries);
    if (files.first_child())
        targetdef.append_copy(files);

    // A slash in the name would point into a subfolder: "PLC A/B" with version "1.2" is saved as
    // "PLC A_B_1.2.PCT". The caption keeps its slash.
    std::wstring fileName = name + L"_" + version + L".PCT";
    for (wchar_t& c : fileName)
        if (c == L'/')
            c = L'_';
    const std::wstring path = Joined(categoryFolder, fileName);
    if (!document.save_file(qe::PathFromWide(path).c_str(), "\t", pugi::format_default, pugi::encoding_utf8)) {
        m_errorText += fmt::sprintf(L"%s - Can not save XML file\n", path);
        return false;
    }
    // Reached only after the save, so the sources of a device that couldn't be written keep their
    // names, unless another record that was saved names them too.
    convertedSources.insert(sources.begin(), sources.end());
    return true;
}

// The one place that checks the index and whether a list exists. Otherwise it returns a null node,
// on which pugixml's calls give empty results, so callers may chain them without a test.
pugi::xml_node CPrsDefFile::Device(int device) const
{
    if (!m_devices || device < 0 || static_cast<std::size_t>(device) >= m_devices->Length())
        return {};
    return m_devices->Item(static_cast<std::size_t>(device)).node();
}

// An invalid index, a missing attribute and an empty one all give an empty string; callers that
// must tell them apart test Device as well.
std::wstring CPrsDefFile::GetAttribute(int device, const std::wstring& name) const
{
    return qe::WideFromUtf8(Device(device).attribute(qe::Utf8FromWide(name).c_str()).value());
}

// With m_folder "/cat" and the template "Sub\X.PCT" the result is "/cat/Sub/". It ends in a slash
// so that callers can append a relative path directly.
std::wstring CPrsDefFile::TemplateFolder(int device) const
{
    const fs::path file = qe::PathFromWide(m_folder + L"/" + Slashed(GetAttribute(device, L"template")));
    std::wstring folder = qe::WideFromPath(file.parent_path());
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder;
}

// A leading slash stands for the definition element, not for the document root: "/files/file"
// becomes "targetdef/files/file". A path without it, such as "simulation/simtarget", starts at the
// deviceinfo node itself.
std::wstring CPrsDefFile::ElementPath(const std::wstring& xpath) const
{
    return !xpath.empty() && xpath[0] == L'/' ? m_defElement + xpath : xpath;
}

// Takes the first match only. A missing node and an empty one both give an empty string, even with
// withFolder, so a bare folder is never returned as if it were a file.
std::wstring CPrsDefFile::GetTemplateValue(int device, const std::wstring& xpath, bool withFolder) const
{
    const pugi::xml_node element = Device(device);
    if (!element)
        return {};
    pugi::xpath_node node;
    // pugixml throws on a malformed expression; this is treated like a path that matches nothing.
    try {
        node = element.select_node(qe::Utf8FromWide(ElementPath(xpath)).c_str());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
    std::wstring text = node ? NodeText(node) : std::wstring();
    if (text.empty())
        return {};
    text = Slashed(text);
    // Backslashes are already turned here, so the one test for '/' also covers a path that began
    // with a backslash.
    if (withFolder && text[0] != L'/')
        text = TemplateFolder(device) + text;
    return text;
}

// The list is cleared first, so nothing of an earlier call survives a failure. Empty elements are
// skipped, and the count returned is that of the values stored, not of the nodes found.
int CPrsDefFile::GetTemplateValues(int device, const std::wstring& xpath, std::vector<std::wstring>& values,
                                   bool withFolder) const
{
    values.clear();
    const pugi::xml_node element = Device(device);
    if (!element)
        return 0;
    pugi::xpath_node_set nodes;
    try {
        nodes = element.select_nodes(qe::Utf8FromWide(ElementPath(xpath)).c_str());
    } catch (const pugi::xpath_exception&) {
        return 0;
    }
    // The placeholder includes its backslash, so it must be replaced before Slashed runs. With the
    // program folder "/opt/prog", "%APPLPATH%\Lib\a.lib" becomes "/opt/prog/Lib/a.lib".
    const std::wstring applPath = L"%APPLPATH%\\";
    for (const pugi::xpath_node& node : nodes) {
        std::wstring text = NodeText(node);
        if (text.empty())
            continue;
        bool replaced = false;
        for (std::size_t at = text.find(applPath); at != std::wstring::npos; at = text.find(applPath)) {
            std::wstring program = qe::WideFromPath(qe::GetProgramFolder());
            if (!program.empty() && program.back() != L'/')
                program += L'/';
            text.replace(at, applPath.size(), program);
            replaced = true;
        }
        text = Slashed(text);
        // A replaced text already holds the program folder. That may begin with a drive letter
        // instead of '/', so the flag is needed to keep the template's folder from being put in
        // front.
        if (!replaced && withFolder && text[0] != L'/')
            text = TemplateFolder(device) + text;
        values.push_back(text);
    }
    return static_cast<int>(values.size());
}

int CPrsDefFile::GetFiles(int device, std::vector<std::wstring>& files)
{
    return GetTemplateValues(device, L"/files/file", files, true);
}

int CPrsDefFile::GetLibraries(int device, std::vector<std::wstring>& libraries)
{
    return GetTemplateValues(device, L"/libraries/library", libraries, true);
}

// Kept apart from GetLibraries, so that optional libraries don't enter a new project's data
// unasked.
int CPrsDefFile::GetOptionalLibraries(int device, std::vector<std::wstring>& libraries)
{
    return GetTemplateValues(device, L"/libraries/optionalLibrary", libraries, true);
}

int CPrsDefFile::GetDeviceCount() const
{
    return m_devices ? static_cast<int>(m_devices->Length()) : 0;
}

std::wstring CPrsDefFile::GetDeviceID(int device) const
{
    std::wstring id = GetAttribute(device, L"deviceid");
    // An invalid index must leave here with an empty id; MadeDeviceId would make "_" of the two
    // empty attributes.
    if (!id.empty() || !Device(device))
        return id;
    return MadeDeviceId(GetAttribute(device, L"name"), GetAttribute(device, L"version"));
}

// The alternative name is shown alone, without the version. It comes through GetTemplateValue, so
// a backslash in it appears as '/'.
std::wstring CPrsDefFile::GetCaption(int device) const
{
    std::wstring alternative = GetTemplateValue(device, L"/@alternativeName", false);
    if (!alternative.empty())
        return alternative;
    // Without this test an invalid index would give a single blank instead of an empty text.
    if (!Device(device))
        return {};
    return GetAttribute(device, L"caption") + L" " + GetAttribute(device, L"version");
}

std::wstring CPrsDefFile::GetTargetFile(int device) const
{
    return GetTemplateValue(device, L"/target", true);
}
std::wstring CPrsDefFile::GetTargetXMLFile(int device) const
{
    return GetTemplateValue(device, L"/targetXML", true);
}
std::wstring CPrsDefFile::GetImageFile(int device) const
{
    return GetTemplateValue(device, L"/image", true);
}
std::wstring CPrsDefFile::GetTemplateProject(int device) const
{
    return GetTemplateValue(device, L"/templateprj", true);
}
std::wstring CPrsDefFile::GetResourcesFile(int device) const
{
    return GetTemplateValue(device, L"/resources", true);
}

// Read from the deviceinfo node, not from the definition element. A missing attribute means no,
// the opposite of IsVisible.
bool CPrsDefFile::IsDefaultInNewPrj(int device) const
{
    if (!Device(device))
        return false;
    return TextIsTrue(GetAttribute(device, L"defaultInNewPrj"));
}

// Without withFolder the path stays relative to m_folder. An invalid index gives an empty path in
// both cases, not the bare folder.
std::wstring CPrsDefFile::GetTemplatePath(int device, bool withFolder) const
{
    std::wstring path = Slashed(GetAttribute(device, L"template"));
    if (withFolder && Device(device))
        path = m_folder + L"/" + path;
    return path;
}

// The rule has a direction: the new device's list decides, the current device's list isn't read.
// If the new device has class "C" and allows "A, B", a change from "B" is accepted, while the way
// back depends on what the "B" device allows. A device without a class can't take part in a
// change.
bool CPrsDefFile::CanChangeTarget(int newDevice, int currentDevice) const
{
    if (newDevice < 0 || currentDevice < 0)
        return false;
    const std::wstring currentClass = GetTemplateValue(currentDevice, L"/resources/@class", false);
    const std::wstring newClass = GetTemplateValue(newDevice, L"/resources/@class", false);
    if (currentClass.empty() || newClass.empty())
        return false;
    if (qe::EqualsNoCase(currentClass, newClass))
        return true;
    const std::wstring allowed = GetTemplateValue(newDevice, L"/resources/@allowTargetChange", false);
    std::size_t start = 0;
    // The last piece has no comma after it, so its end is set to the text's length; start then
    // becomes length plus one and ends the loop. An empty list gives one empty piece, which can't
    // equal the class, known here not to be empty.
    while (start <= allowed.size()) {
        std::size_t comma = allowed.find(L',', start);
        if (comma == std::wstring::npos)
            comma = allowed.size();
        if (qe::EqualsNoCase(Trimmed(std::wstring_view(allowed).substr(start, comma - start)), currentClass))
            return true;
        start = comma + 1;
    }
    return false;
}

// The comparison is exact, including letter case, and of several devices with one id the first is
// found. The index holds only for the current list, so it must be looked up again after another
// Load.
int CPrsDefFile::FindDevice(const std::wstring& deviceId)
{
    for (int device = 0; device < GetDeviceCount(); ++device)
        if (GetDeviceID(device) == deviceId)
            return device;
    return -1;
}

bool CPrsDefFile::IsVisible(int device) const
{
    const pugi::xml_node element = Device(device);
    if (!element)
        return false;
    // This attribute sits on the definition element, not on deviceinfo. "0" or "no" hides the
    // device.
    const pugi::xml_attribute visible = element.child(qe::Utf8FromWide(m_defElement).c_str()).attribute("visible");
    // An empty value lists the device, as a missing attribute does.
    return !visible || !*visible.value() || TextIsTrue(qe::WideFromUtf8(visible.value()));
}

int CPrsDefFile::GetOrderInNewPrj(int device) const
{
    const pugi::xml_attribute order = Device(device).attribute("orderInNewPrj");
    // A device without the attribute gets the largest int, which puts it last in an ascending
    // sort; an invalid index gives the same.
    if (!order)
        return INT_MAX;
    return order.as_int(INT_MAX);
}

// The path has no leading slash because "simulation" is a child of deviceinfo, beside the
// definition element.
std::wstring CPrsDefFile::GetSimTarget(int device) const
{
    return GetTemplateValue(device, L"simulation/simtarget", true);
}

// No folder is put in front of these values, but backslashes are still turned and the program
// folder placeholder is still replaced.
int CPrsDefFile::GetCompatibleTargets(int device, std::vector<std::wstring>& targets) const
{
    return GetTemplateValues(device, L"simulation/compatibleTargets/compatibleTarget", targets, false);
}

std::wstring CPrsDefFile::GetAlternativeTargetID(int device) const
{
    return GetTemplateValue(device, L"/@alternativeTargetID", false);
}
