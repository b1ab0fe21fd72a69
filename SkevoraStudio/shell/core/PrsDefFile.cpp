/*
 * Answers questions about HMI targets from a device catalogue that a dispatch server reads, and
 * turns old text definitions into templates of that catalogue. LoadCatalog comes first: it stores
 * the folder and the server. QueryTargets then fills m_targets, and the per-target getters reach
 * their node by index through Device. ConvertOldDefFiles writes below the same folder, collects
 * its failures in m_errorLog and leaves m_targets alone, so QueryTargets has to run after it
 * before converted targets can be found.
 */
#include "SkevoraStudio/shell/core/PrsDefFile.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/projectui/core/DbDefPrj.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeBase/FileManager.h"
#include "QeBase/QeInvoke.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "os/ClassRegistry.h"
#include "os/NoCase.h"
#include "os/Utf8.h"
#include "os/Variant.h"

namespace fs = std::filesystem;

namespace skevora {
namespace {
// Folder name below the catalogue. ConvertOldDefFiles spells the same text again in the category's
// file name and XML, so a change here has to be made there too.
constexpr const wchar_t* kConvertedCategory = L"ConvertedHMIDefs";

std::wstring Slashed(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

std::wstring Trimmed(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t");
    // Leaves early for a text of blanks alone: substr would throw when given npos as its start.
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Tests for "/" alone, so a folder with backslashes goes through Slashed first. An empty name just
// adds the separator: "/cat/Hmi" and "" give "/cat/Hmi/".
std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() || folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

// An XPath may end at an attribute ("HMIdef/@expvars") or at an element ("HMIdef/target"), and
// pugixml keeps the two apart. An element without text reads as "".
std::wstring TextOf(const pugi::xpath_node& node)
{
    return qe::WideFromUtf8(node.attribute() ? node.attribute().value() : node.node().text().get());
}

// The fixed-size record fields may be filled to the last character without a closing zero, so the
// length is capped at the array's size.
std::wstring FieldText(const wchar_t* field, std::size_t size)
{
    return std::wstring(field, wcsnlen(field, size));
}

// Where a file of a converted target is copied from, and the element that names it.
struct FileSlot {
    std::wstring source;
    const char* element;
    const char* parent; // "HMIdef", "files", "fonts" or "bitmaps"
};
// Chooses by extension, without regard to case. Fonts and bitmaps are looked for beside the source
// folder: "prog/Targets" and "sans.plf" give "prog/Targets/../Fonts/sans.plf". The order of the
// tests does not matter, and an unlisted extension ends as a plain "file".
FileSlot SlotOf(const std::wstring& sourceFolder, const std::wstring& name)
{
    const std::wstring extension = qe::WideFromPath(fs::path(qe::PathFromWide(name)).extension());
    const std::wstring folder = Slashed(sourceFolder);
    if (qe::EqualsNoCase(extension, L".plf"))
        return {Join(folder, L"../Fonts/" + name), "font", "fonts"};
    if (qe::EqualsNoCase(extension, L".plb"))
        return {Join(folder, L"../Bitmaps/" + name), "bitmap", "bitmaps"};
    if (qe::EqualsNoCase(extension, L".def"))
        return {Join(folder, name), "def", "HMIdef"};
    if (qe::EqualsNoCase(extension, L".img") || qe::EqualsNoCase(extension, L".imgx"))
        return {Join(folder, name), "image", "HMIdef"};
    if (qe::EqualsNoCase(extension, L".tgt"))
        return {Join(folder, name), "target", "HMIdef"};
    return {Join(folder, name), "file", "files"};
}
} // namespace

CPrsDefFile::~CPrsDefFile() = default;

void CPrsDefFile::Release()
{
    m_targets.Reset();
    m_catalog.Reset();
}

bool CPrsDefFile::LoadCatalog(const std::wstring& folder)
{
    return LoadCatalog(folder, qe::ClassRegistry::Process().CreateObject(DesignerText(IDS_CATALOG_PROGID)));
}

bool CPrsDefFile::LoadCatalog(const std::wstring& folder, qe::RefPtr<qe::IDispatch> catalog)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(qe::PathFromWide(Slashed(folder)), ec).lexically_normal();
    m_folder = qe::WideFromPath(absolute);
    // The methods below add their own "/" behind m_folder, so trailing ones go. The size test
    // keeps a lone "/" for the root folder.
    while (m_folder.size() > 1 && m_folder.back() == L'/')
        m_folder.pop_back();
    // The old list came from the previous server. Without this its indexes would be read against
    // the new folder.
    m_targets.Reset();
    m_catalog = std::move(catalog);
    return static_cast<bool>(m_catalog);
}

int CPrsDefFile::QueryTargets()
{
    qe::Variant loaded;
    // The type is checked before the value is read, so an answer that is no VT_BOOL counts as a
    // failed load. A null server ends here too, before the call.
    if (!m_catalog || !QeInvoke(m_catalog.Get(), qe::DISPATCH_METHOD, L"Load", &loaded, 1, m_folder) ||
        loaded.Type() != qe::VT_BOOL || !loaded.GetBool())
        return LoadFailed;
    qe::Variant list;
    if (!QeInvoke(m_catalog.Get(), qe::DISPATCH_METHOD, L"Query", &list, 1, std::wstring(L"//deviceinfo[HMIdef]")) ||
        list.Type() != qe::VT_DISPATCH || !list.GetDispatch())
        return QueryFailed;
    // The answer is a plain dispatch object; one that does not offer the node list interface
    // counts as a failed query. m_targets is replaced after this check, with the list in hand.
    auto targets = qe::RefPtr<qe::IDispatch>(list.GetDispatch()).Query<qe::xml::IXmlNodeList>(qe::xml::IID_IXmlNodeList);
    if (!targets)
        return QueryFailed;
    m_targets = targets;
    return QueryOk;
}

// ---- the targets

pugi::xml_node CPrsDefFile::Device(int index) const
{
    // The empty node returned here tests false and its attributes read as "", so callers such as
    // Attribute need no range check of their own.
    if (!m_targets || index < 0 || static_cast<std::size_t>(index) >= m_targets->Length())
        return {};
    return m_targets->Item(static_cast<std::size_t>(index)).node();
}

std::wstring CPrsDefFile::Attribute(int index, const char* name) const
{
    return qe::WideFromUtf8(Device(index).attribute(name).value());
}

std::wstring CPrsDefFile::TemplateFolder(int index) const
{
    // The "template" attribute is relative to the catalogue folder: "Hmi\Panel.pct" below "/cat"
    // gives "/cat/Hmi/". The closing "/" lets callers put a relative text straight behind it.
    const fs::path file = qe::PathFromWide(m_folder + L"/" + Slashed(Attribute(index, "template")));
    return Join(qe::WideFromPath(file.parent_path()), L"");
}

int CPrsDefFile::GetTargetCount() const
{
    return m_targets ? static_cast<int>(m_targets->Length()) : 0;
}

std::wstring CPrsDefFile::GetTargetId(int index) const
{
    // Without this test an index out of range would be answered with "_HMI_", the id built from an
    // empty name and version.
    if (!Device(index))
        return {};
    std::wstring id = Attribute(index, "deviceid");
    return id.empty() ? BuildTargetId(Attribute(index, "name"), Attribute(index, "version")) : id;
}

std::wstring CPrsDefFile::GetTargetCaption(int index) const
{
    if (!Device(index))
        return {};
    return Attribute(index, "caption") + L" " + Attribute(index, "version");
}

int CPrsDefFile::FindTarget(const std::wstring& targetId) const
{
    // An id in range is not empty, since GetTargetId falls back to a built one holding at least
    // "_HMI_". An empty targetId therefore finds nothing.
    for (int index = 0; index < GetTargetCount(); ++index)
        if (GetTargetId(index) == targetId)
            return index;
    return -1;
}

std::wstring CPrsDefFile::GetTargetValue(int index, const std::wstring& path, bool asPath) const
{
    const pugi::xml_node device = Device(index);
    if (!device)
        return {};
    pugi::xpath_node node;
    // pugixml throws for a path that is not valid XPath. Such a path is answered like one that
    // matches nothing.
    try {
        node = device.select_node(qe::Utf8FromWide(path).c_str());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
    std::wstring text = node ? TextOf(node) : std::wstring();
    // An empty text leaves before the prefix is added, so a missing element stays "" and does not
    // turn into the bare template folder. It also guards text[0] below.
    if (text.empty() || !asPath)
        return text;
    text = Slashed(text);
    return text[0] == L'/' ? text : TemplateFolder(index) + text;
}

int CPrsDefFile::GetTargetValues(int index, const std::wstring& path, std::vector<std::wstring>& values,
                                 bool asPath) const
{
    const pugi::xml_node device = Device(index);
    pugi::xpath_node_set nodes;
    if (device) {
        // A throwing path leaves the node set empty: nothing is appended, and the caller still
        // gets the size of what the vector already held.
        try {
            nodes = device.select_nodes(qe::Utf8FromWide(path).c_str());
        } catch (const pugi::xpath_exception&) {
        }
    }
    for (const pugi::xpath_node& node : nodes) {
        std::wstring text = TextOf(node);
        if (text.empty())
            continue;
        if (asPath) {
            text = Slashed(text);
            if (text[0] != L'/')
                text = TemplateFolder(index) + text;
        }
        values.push_back(std::move(text));
    }
    return static_cast<int>(values.size());
}

bool CPrsDefFile::HasExportedVars(int index) const
{
    // Blanks alone count as absent and mean true. " no " is trimmed to "no" and means false.
    const std::wstring text = Trimmed(GetTargetValue(index, L"HMIdef/@expvars", false));
    return text.empty() || StringToBool(text);
}

std::wstring CPrsDefFile::GetAlternativeTargetID(int index) const
{
    return GetTargetValue(index, L"HMIdef/@alternativeTargetID", false);
}

bool CPrsDefFile::GetTargetFiles(int index, CNewPrjData* record) const
{
    if (!record || !Device(index))
        return false;
    record->m_targetFile = GetTarget(index);
    record->m_targetDefFile = GetDef(index);
    record->m_targetImageFile = GetImage(index);
    record->m_templateProject = GetTemplatePrj(index);
    record->m_targetId = GetTargetId(index);
    record->m_altTargetId = GetAlternativeTargetID(index);
    record->m_hasExpVars = HasExportedVars(index);
    // These four calls append, so a record that already has entries in its lists keeps them in
    // front. Pass a fresh record to get this target's files alone.
    GetTargetValues(index, L"HMIdef/files/file", record->m_targetFiles, true);
    GetTargetValues(index, L"HMIdef/fonts/font", record->m_fontFiles, true);
    GetTargetValues(index, L"HMIdef/bitmaps/bitmap", record->m_bitmapFiles, true);
    GetTargetValues(index, L"HMIdef/plclibs/plclib", record->m_plcLibFiles, true);
    return true;
}

std::wstring CPrsDefFile::BuildTargetId(const std::wstring& name, const std::wstring& version)
{
    std::wstring id;
    // The replacements run over the joined text, so they hit name and version alike: "Panel 7/B"
    // and "3.1" join to "Panel 7/B_HMI_3.1" and give "Panel7_B_HMI_3p1". Names differing just in
    // blanks get the same id.
    for (wchar_t c : fmt::sprintf(L"%s_HMI_%s", name, version)) {
        if (c == L'.')
            id += L'p';
        else if (c == L'/')
            id += L'_';
        else if (c != L' ')
            id += c;
    }
    return id;
}

bool CPrsDefFile::StringToBool(const std::wstring& text)
{
    return qe::EqualsNoCase(text, L"true") || qe::EqualsNoCase(text, L"yes") || text == L"1";
}

bool CPrsDefFile::SplitDescription(const std::wstring& description, std::wstring& caption, std::wstring& version)
{
    // The first group is greedy, so the split falls at the last blank before the number: "Panel 7
    // 3.1" gives "Panel 7" and "3.1", but "Panel 7" gives "Panel" and "7". A blank after the
    // number prevents a match, and the caption then keeps its blanks.
    static const std::wregex kCaptionVersion(L"(.*) ([0-9.]+)");
    std::wsmatch match;
    if (std::regex_match(description, match, kCaptionVersion)) {
        caption = Trimmed(match[1].str());
        version = match[2].str();
        return true;
    }
    caption = description;
    version = L"1.0";
    return false;
}

// ---- the conversion of old definitions

bool CPrsDefFile::ConvertOldDefFiles(const std::wstring& defFolder, const std::wstring& sourceFolder)
{
    m_errorLog.clear();
    // Ours only (OwnerOf): the IDE converted its own before, and the others stay for it.
    auto defFiles = LoadOwnDefFiles(defFolder, DefFileOwner::HmiDesigner, m_errorLog);
    // Returns before the category is made, so a start with nothing to convert leaves the catalogue
    // untouched. It is still a failure when reading a file logged something.
    if (defFiles.empty())
        return m_errorLog.empty();
    const std::wstring conversionFolder = Join(m_folder, kConvertedCategory);
    const std::wstring targetsFolder = Join(conversionFolder, L"Targets");
    if (!MakeConversionCategory(conversionFolder, L"ConvertedHMIDefs.pcc",
                                L"<devicecategory name='ConvertedHMIDefs'><description>Converted PLC HMI "
                                L"DEFs</description></devicecategory>",
                                m_errorLog))
        return false;
    int converted = 0;
    for (auto& [defFile, database] : defFiles) {
        // LANG records are read with the file but not converted.
        for (int i = 0; i < database->m_targets.GetRecordCount(); ++i)
            if (ConvertTarget(*static_cast<const DBDEFTARG*>(database->m_targets.GetRecord(i)), sourceFolder,
                              conversionFolder, targetsFolder))
                ++converted;
        // Read, so renamed even when a target failed: its failures are reported once.
        if (!RenameToBak(defFile))
            m_errorLog += fmt::sprintf(L"%s - Can not rename old DEF file\n", defFile);
    }
    // The server is told to drop its cache once per run, and just when a template was written. A
    // failure of this call is not logged.
    if (converted > 0) {
        qe::Variant ignored;
        if (m_catalog)
            QeInvoke(m_catalog.Get(), qe::DISPATCH_METHOD, L"ResetCache", &ignored, 1, m_folder);
    }
    return m_errorLog.empty();
}

// Builds the template in memory, copies the files and saves last. A file that can't be copied is
// logged and left out of the template; the result is false just when the template itself can't be
// saved.
bool CPrsDefFile::ConvertTarget(const DBDEFTARG& record, const std::wstring& sourceFolder,
                                const std::wstring& conversionFolder, const std::wstring& targetsFolder)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node info = document.append_child("devicetemplate").append_child("deviceinfo");
    // HMIdef is appended before the description, which fixes their order in the saved file.
    pugi::xml_node hmiDef = info.append_child("HMIdef");
    pugi::xml_document lists; // "files", "fonts" and "bitmaps", appended to HMIdef when they got children
    pugi::xml_node parents[] = {lists.append_child("files"), lists.append_child("fonts"),
                                lists.append_child("bitmaps")};

    std::wstring caption, version;
    SplitDescription(FieldText(record.descr, std::size(record.descr)), caption, version);
    info.append_attribute("name") = qe::Utf8FromWide(caption + L"_HMIDef").c_str();
    info.append_attribute("caption") = qe::Utf8FromWide(caption).c_str();
    info.append_attribute("version") = qe::Utf8FromWide(version).c_str();
    info.append_attribute("deviceid") = qe::Utf8FromWide(BuildTargetId(caption, version)).c_str();
    info.append_child("description").text() =
        qe::Utf8FromWide(caption + L" PLC HMI definition (imported from old .DEF)").c_str();

    std::vector<std::wstring> names{FieldText(record.tar, std::size(record.tar))};
    for (const auto& file : record.file)
        names.push_back(FieldText(file, std::size(file)));
    for (const std::wstring& name : names) {
        if (name.empty())
            continue;
        // A name with a folder part, a drive or ".." would copy from outside the source folder.
        if (!IsPlainFileName(name)) {
            m_errorLog += fmt::sprintf(L"%s - Can not copy file\n", name);
            continue;
        }
        const FileSlot slot = SlotOf(sourceFolder, name);
        std::error_code ec;
        // All kinds of files land side by side in the one Targets folder, so targets naming the
        // same file share one copy and the later copy overwrites. With the error code a failure is
        // logged instead of thrown.
        fs::copy_file(qe::PathFromWide(slot.source), qe::PathFromWide(Join(targetsFolder, name)),
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            m_errorLog += fmt::sprintf(L"%s - Can not copy file\n", name);
            continue;
        }
        // Stays HMIdef unless the slot names one of the three lists.
        pugi::xml_node parent = hmiDef;
        for (pugi::xml_node list : parents)
            if (std::string(slot.parent) == list.name())
                parent = list;
        // Stored relative to the template with a backslash. GetTargetValue later turns
        // "Targets\panel.tgt" into the template's folder plus "Targets/panel.tgt".
        parent.append_child(slot.element).text() = qe::Utf8FromWide(L"Targets\\" + name).c_str();
    }
    // The lists live in a document of their own, so append_copy makes deep copies. An empty list
    // leaves no element, and the lists follow the direct children whatever the order of the names.
    for (pugi::xml_node list : parents)
        if (list.first_child())
            hmiDef.append_copy(list);

    // Only the file name loses its "/": the folder's separators stay.
    std::wstring fileName = fmt::sprintf(L"%s_%s%s", caption, version, L".PCT");
    std::replace(fileName.begin(), fileName.end(), L'/', L'_');
    const std::wstring path = Join(conversionFolder, fileName);
    if (!document.save_file(qe::PathFromWide(path).c_str(), "\t", pugi::format_default, pugi::encoding_utf8)) {
        m_errorLog += fmt::sprintf(L"%s - Can not save XML file\n", path);
        return false;
    }
    return true;
}

} // namespace skevora
