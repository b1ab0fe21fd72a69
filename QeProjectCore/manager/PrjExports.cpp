// What the project manager exports for other tools: libraries from folders of the project tree, the
// exported-variables file of each save, and the simulator's target description.
#include <cstdio>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/build/TGSXGenerator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"

namespace {
// The first mask only selects the lookup in GetObjListFromGroupWksDOM, where it leads to GetGroup.
// The other two are passed to FindObject.
constexpr std::uint32_t kMaskGroups = 0x100000;
constexpr std::uint32_t kMaskPous = 0x200C8;
constexpr std::uint32_t kMaskDefinitions = 0xCF800;

bool IsTrueText(std::wstring text)
{
    // The text is a copy, so it can be lowered in place. "Yes" and "TRUE" count as true; "on" and
    // an empty text do not.
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text == L"true" || text == L"yes" || text == L"1";
}

// The banner at the head of the exported-variables file.
constexpr const char* kExportBanner = "\t(******************************)\n"
                                      "\t(*                            *)\n"
                                      "\t(*     EXPORTED VARIABLES     *)\n"
                                      "\t(*                            *)\n"
                                      "\t(******************************)\n"
                                      "\n";

// The location kind of a data-block record's area code.
int LocationKindOfArea(std::uint8_t area)
{
    // The codes do not map to themselves throughout: area 0 becomes kind 3. Unknown areas become
    // kind 4, which ExportGlobalVars leaves out anyway.
    switch (area) {
    case 0:
        return 3;
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 4;
    }
}
} // namespace

// The caller owns the returned list, which is never null: without a workspace tree or a matching
// element it is simply empty.
CPlcObjList* CPrjManager::GetObjListFromGroupWksDOM(int id)
{
    auto* list = new CPlcObjList(true, L"Folder objects");
    const std::shared_ptr<CXmlDocument> tree = m_workspace.GetWksDOM();
    if (!tree)
        return list;
    // For id 12 the query is "//folder[@id='12'] | //GlobalVars[@id='12']", so the id may name a
    // folder or a variable group.
    const pugi::xml_node element = qe::xml::SelectSingleNode(
        *tree, fmt::sprintf(L"//%s[@id='%d'] | //%s[@id='%d']", L"folder", id, L"GlobalVars", id));
    if (!element)
        return list;
    // Collects descendants at any depth, but not the element itself.
    for (pugi::xml_node item : qe::xml::SelectNodes(element, L".//GlobalVars | .//Pou | .//Definition")) {
        const std::wstring kind = qe::xml::Name(item);
        const std::uint32_t mask = kind == L"GlobalVars" ? kMaskGroups : kind == L"Pou" ? kMaskPous : kMaskDefinitions;
        const std::wstring name = qe::xml::AttributeText(item, "name");
        CPlcObject* found = nullptr;
        if (mask == kMaskGroups) {
            // The main module is searched first and then the auxiliary ones in order, and the
            // first match wins. Library modules are not searched, and a name found nowhere is
            // skipped without a message.
            if (m_mainModule)
                found = m_mainModule->GetGlobalVars().GetGroup(name);
            for (std::size_t i = 0; !found && i < m_auxModules.size(); ++i)
                found = m_auxModules[i]->GetGlobalVars().GetGroup(name);
        } else {
            if (m_mainModule)
                found = m_mainModule->FindObject(name, mask);
            for (std::size_t i = 0; !found && i < m_auxModules.size(); ++i)
                found = m_auxModules[i]->FindObject(name, mask);
        }
        if (found)
            list->AddTail(found);
    }
    return list;
}

bool CPrjManager::GenerateExportLibsInfo(std::list<TExportLibInfo>& infos, int folderId)
{
    const std::shared_ptr<CXmlDocument> tree = m_workspace.GetWksDOM();
    if (!tree)
        return false;
    // Folder 0 stands for all folders marked for library generation. A given id narrows the query,
    // but that folder must still carry the mark.
    const std::wstring query =
        folderId == 0 ? fmt::sprintf(L"//%s[@%s='true']", L"folder", L"libGeneration")
                      : fmt::sprintf(L"//%s[@%s='true' and @%s='%d']", L"folder", L"libGeneration", L"id", folderId);
    const std::vector<pugi::xml_node> folders = qe::xml::SelectNodes(*tree, query);
    if (folders.empty())
        return false;
    for (pugi::xml_node folder : folders) {
        // Folders without exportable items are passed over, so the method can return true without
        // having added anything to infos.
        if (!qe::xml::SelectSingleNode(folder, L".//GlobalVars | .//Pou | .//Definition"))
            continue;
        TExportLibInfo info;
        info.folderId = qe::xml::SelectInt(folder, L"@id", 0);
        info.name = qe::xml::AttributeText(folder, "name");
        info.description = qe::xml::AttributeText(folder, "descr");
        // The default applies only when the attribute is absent; one that is present but empty is
        // kept as it is.
        info.version = folder.attribute("version") ? qe::xml::AttributeText(folder, "version") : L"1.0.0";
        info.encrypt = IsTrueText(qe::xml::AttributeText(folder, "genCryptedChildren"));
        info.password = qe::xml::AttributeText(folder, "password");
        // Takes ownership of the list that GetObjListFromGroupWksDOM allocated. It can still be
        // empty here, when the items of the tree have no counterpart in the modules.
        info.objects.reset(GetObjListFromGroupWksDOM(info.folderId));
        if (!info.objects || info.objects->IsEmpty())
            continue;
        auto document = std::make_shared<CXmlDocument>();
        pugi::xml_node root = document->CreateWithRoot(L"libWorkspace");
        // A deep copy into a document of its own, so the removals below leave the project tree
        // untouched.
        pugi::xml_node copy = root.append_copy(folder);
        if (!copy) {
            QE_PROGRAM_ERROR_TEXT(L"PrjManager: the library's folder document cannot be made");
            return false;
        }
        // These values are already held in info, so they must be read before this point if more
        // are added.
        for (const char* attribute : {"libGeneration", "password", "descr", "version"})
            copy.remove_attribute(attribute);
        qe::xml::SetAttribute(copy, L"name", info.name);
        // The ids belong to the project's own tree, so they are taken off every element of the
        // copy.
        for (pugi::xml_node element : qe::xml::SelectNodes(*document, L"//*"))
            element.remove_attribute("id");
        info.document = std::move(document);
        infos.push_back(std::move(info));
    }
    return true;
}

bool CPrjManager::ExportGlobalVars(const std::wstring& fileName, const std::vector<_DATABLOCKREC_EXT>& dataBlocks,
                                   bool withLibraries)
{
    if (fileName.empty())
        return false;
    std::vector<std::pair<int, int>> excluded;
    for (const _DATABLOCKREC_EXT& block : dataBlocks)
        if (block.flags & 4)
            excluded.emplace_back(LocationKindOfArea(block.kind), block.id);

    // The order of the modules decides the order of the exported variables: main, auxiliary, then
    // the libraries if requested.
    std::vector<CPlcModule*> modules;
    if (m_mainModule)
        modules.push_back(m_mainModule.get());
    for (const auto& module : m_auxModules)
        modules.push_back(module.get());
    if (withLibraries)
        for (const auto& module : m_libModules)
            modules.push_back(module.get());

    CPlcObjList exported(true, L"Exported variables");
    for (CPlcModule* module : modules) {
        for (CPlcObject* object : module->GetGlobalVars()) {
            const auto* var = dynamic_cast<const CPlcVar*>(object);
            if (!var)
                continue;
            const CLocVar& location = var->GetLocation();
            // Variables without a location, or with one of kind 4, are left out before the
            // excluded blocks are looked at.
            if (location.GetKind() == LOCVAR_NONE || location.GetKind() == 4)
                continue;
            const std::pair<int, int> place(location.GetKind(), location.GetDataBlock());
            if (std::find(excluded.begin(), excluded.end(), place) != excluded.end())
                continue;
            exported.AddTail(object);
        }
    }

    // The file starts with the UTF-8 byte order mark. With no variable to export it still gets the
    // mark and the banner.
    std::string bytes = "\xEF\xBB\xBF";
    bytes += kExportBanner;
    if (!exported.IsEmpty()) {
        CPlcSource source(true);
        source.SaveVars(1, exported, 3, false, true, true, false, true);
        bytes += WideToUtf8String(source.GetSourceText());
    }
    // A file derived from the project at every save: written plainly, without the flush to disk that
    // project files get (a lost copy is written again by the next save).
    std::FILE* file = std::fopen(CFileManager::ToNativePath(fileName).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the expression, so the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail only when they are flushed.
    return std::fclose(file) == 0 && written;
}

std::wstring CPrjManager::GetGlobalVarsString()
{
    std::wstring result;
    // One pass for each variable attribute, with a fresh symbol list each time, so no filter
    // carries over from the pass before.
    for (int attribute : {0, 1, 2}) {
        CPrjSymbols symbols(this);
        symbols.SetFiltObjType(PLCOBJ_VAR);
        symbols.SetFiltSymLoc(1);
        symbols.SetFiltVarAttr(attribute);
        CVarsString text;
        text.SetPlcVarsList(&symbols);
        // The plain and retain parts end with a line feed; an empty part is left out with it.
        if (!text.GetText().empty())
            result += attribute < 2 ? text.GetText() + L"\n" : text.GetText();
    }
    return result;
}

void CPrjManager::SetResourcesPCNHashFilter(const std::vector<std::wstring>* include,
                                            const std::vector<std::wstring>* exclude)
{
    m_workspace.SetResourcesPCNHashFilter(include, exclude);
    // Must follow the change of the filter; the other way round, the id would be worked out with
    // the previous one.
    RecalcCurrentCodeId();
}

bool CPrjManager::GenerateTgsx(const wchar_t* path, std::wstring& log)
{
    // Needs an open, preprocessed project with a resource, outside simulation. These early exits
    // and a failed image load leave log as the caller passed it.
    if (!m_open || !m_preprocessed || m_simulation || !m_resource)
        return false;
    CImgFile image;
    if (!image.LoadFile(m_workspace.GetImageFile(false, true)))
        return false;
    CTGSXGenerator generator;
    const std::wstring targetId = m_workspace.GetTargetID();
    return generator.Generate(path, targetId.c_str(), &image, m_resource.get(), log);
}
