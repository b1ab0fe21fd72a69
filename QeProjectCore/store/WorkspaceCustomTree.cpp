// The user folder tree built from a project's objects, and the list of its folders.
#include <cstdlib>
#include <string>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr const wchar_t* kDefaultGroup = L"Ungrouped Global Vars";

// The id counter is passed by reference and runs through the whole tree, so no two items share a
// number: with id at 1, the first item gets 1 and the next call writes 2.
pugi::xml_node AppendItem(pugi::xml_node parent, const wchar_t* element, const std::wstring& name, std::uint32_t& id)
{
    pugi::xml_node item = qe::xml::AppendElement(parent, element);
    qe::xml::SetAttribute(item, L"name", name);
    qe::xml::SetAttribute(item, L"id", static_cast<int>(id++));
    return item;
}

// A folder whose "id" comes before its "name", as the global-variable folders are written.
pugi::xml_node AppendIdFirst(pugi::xml_node parent, const wchar_t* element, const std::wstring& name, std::uint32_t& id)
{
    pugi::xml_node item = qe::xml::AppendElement(parent, element);
    qe::xml::SetAttribute(item, L"id", static_cast<int>(id++));
    qe::xml::SetAttribute(item, L"name", name);
    return item;
}

// The group item of a variable below the class folder, created on first use. Apostrophes cannot stand in
// the group names the project file writes, so they are dropped.
pugi::xml_node VarGroup(const CPlcVar& var, pugi::xml_node classFolder, std::uint32_t& id)
{
    std::wstring group;
    for (wchar_t c : var.GetGroupName())
        if (c != L'\'')
            group += c;
    // The module's default group stands for variables without a group of their own.
    if (var.GetGroupName().empty() || var.GetGroupName() == CPlcGlobalVars::DefaultGroupName)
        group = kDefaultGroup;
    // The names are compared exactly, letter case included, and after the apostrophes are gone. A
    // group found here uses up no id.
    for (pugi::xml_node item = classFolder.child("GlobalVars"); item; item = item.next_sibling("GlobalVars"))
        if (qe::xml::AttributeText(item, "name") == group)
            return item;
    return AppendIdFirst(classFolder, L"GlobalVars", group, id);
}
} // namespace

// The tree is built in a local document and published at the end. With a null module the old tree
// is already released, so the result is false and no tree is held. Because the run empties the
// variables' group names, a second run on the same module files those variables under the default
// group unless the names are set again.
bool CWorkspaceFileSystem::GenerateCustomWksFromOldWks(CPlcModule* module)
{
    m_wksDom.reset();
    if (!module)
        return false;
    auto document = std::make_shared<CXmlDocument>();
    pugi::xml_node root = qe::xml::AppendElement(qe::xml::AppendElement(*document, L"workspace"), L"root");
    qe::xml::SetAttribute(root, L"name", GetPrjName());
    std::uint32_t id = 1;

    // One row per object kind. The list is a reference into the module, so a row must not outlive
    // it; "always" keeps the folder even when the list is empty.
    struct Kind {
        const wchar_t* folder;
        CPlcObjList& list;
        const wchar_t* item;
        bool always;
    };
    const Kind kinds[] = {
        {L"Programs", module->GetPrograms(), L"Pou", true},
        {L"Function blocks", module->GetFunctionBlocks(), L"Pou", true},
        {L"Functions", module->GetFunctions(), L"Pou", true},
        {L"Typedefs", module->GetTypeDefs(), L"Definition", false},
        {L"Structures", module->GetStructs(), L"Definition", false},
        {L"Enumerators", module->GetEnums(), L"Definition", false},
        {L"Subranges", module->GetSubranges(), L"Definition", false},
        {L"Macros", module->GetMacros(), L"Definition", false},
        {L"Interfaces", module->GetInterfaces(), L"Definition", false},
    };
    for (const Kind& kind : kinds) {
        if (!kind.always && kind.list.GetCount() == 0)
            continue;
        pugi::xml_node folder = AppendItem(root, L"folder", kind.folder, id);
        // Hidden objects take no id. With two visible programs and no other objects, "Programs" is
        // 1, its items 2 and 3, "Function blocks" 4, "Functions" 5, and the global folders below 6
        // to 10.
        for (CPlcObject* object : kind.list)
            if (object && !object->IsHidden())
                AppendItem(folder, kind.item, object->GetName(), id);
    }

    pugi::xml_node globals = AppendIdFirst(root, L"folder", L"Global variables", id);
    pugi::xml_node automatic = AppendIdFirst(globals, L"folder", L"Automatic variables", id);
    pugi::xml_node mapped = AppendIdFirst(globals, L"folder", L"Mapped variables", id);
    pugi::xml_node constants = AppendIdFirst(globals, L"folder", L"Constants", id);
    pugi::xml_node retain = AppendIdFirst(globals, L"folder", L"Retain variables", id);
    for (CPlcObject* object : module->GetGlobalVars()) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var || var->IsHidden())
            continue;
        // The item takes its id even when no class folder takes it.
        pugi::xml_document spare;
        pugi::xml_node item = AppendItem(spare, L"var", var->GetName(), id);
        const CLocVar& location = var->GetLocation();
        // The order of the tests decides: a data block variable is mapped even when it is constant
        // or retained, and one both constant and retained goes to the constants. A variable that
        // meets none of them is filed nowhere.
        pugi::xml_node classFolder;
        if (location.GetKind() == LOCVAR_NONE && var->GetClass() != 4 && !var->IsRetain() && !var->IsConstant())
            classFolder = automatic;
        else if (location.IsDataBlock())
            classFolder = mapped;
        else if (var->IsConstant())
            classFolder = constants;
        else if (var->IsRetain())
            classFolder = retain;
        // The item lives in the spare document, which ends with this pass, so the folder needs its
        // own copy. A new group is numbered after its first variable: variable 11, group 12.
        if (classFolder)
            VarGroup(*var, classFolder, id).append_copy(item);
        var->SetGroupName(L"");
    }
    // The first unused number, from which later items can be numbered without a clash.
    qe::xml::SetAttribute(root, L"nextID", static_cast<int>(id));
    m_wksDom = std::move(document);
    return true;
}

// Entries are appended, so what the caller's vector already holds stays.
void CWorkspaceFileSystem::GetWorkspaceFolderList(std::vector<TWKSFolderInfo>& folders, bool topLevelOnly) const
{
    if (!m_wksDom) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceFileSystem: no project tree");
        return;
    }
    // For a generated tree the first query finds "Global variables" but not the four class folders
    // inside it; the second finds those too. Group items are "GlobalVars" elements, so neither
    // query lists them.
    const wchar_t* query = topLevelOnly ? L"/*/root/folder" : L"//folder";
    for (pugi::xml_node folder : qe::xml::SelectNodes(*m_wksDom, query)) {
        if (!folder.attribute("id") || !folder.attribute("name"))
            continue;
        // "0x1F", "017" and "15" as C reads them.
        const std::string id = folder.attribute("id").value();
        // Base 0 lets the prefix choose: "0x1F" gives 31, "017" gives 15 and "15" gives 15. A text
        // that does not start with a number gives 0.
        folders.push_back(TWKSFolderInfo{static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 0)),
                                         qe::xml::AttributeText(folder, "name")});
    }
}
