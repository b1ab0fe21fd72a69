/*
 * Holds the project tree as a flat vector in which each item names its parent by index. Fill
 * rebuilds it from a module, parents before their children, and Children and FindObject search it
 * linearly. OpenRequest turns an item index into the message for the frame. Indexes are valid only
 * until the next Fill or Clear, and the items point to the module's objects without owning them.
 */
#include "Dravonix/tree/core/ProjectTreeModel.h"

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"

int CProjectTreeModel::Add(Item item)
{
    m_items.push_back(std::move(item));
    return static_cast<int>(m_items.size()) - 1;
}

void CProjectTreeModel::Fill(CPlcModule* module, const std::wstring& projectName)
{
    m_items.clear();
    // The root is added first, so it has index 0 even when there is no module.
    const int root = Add({ItemKind::Root, projectName, -1, nullptr, 0, -1});
    if (!module)
        return;
    struct Category {
        const wchar_t* text;
        std::uint32_t kind;
        CPlcObjList* list;
    };
    // The order of this table is the order of the categories in the tree.
    const Category categories[] = {
        {L"Programs", PLCOBJ_PROGRAM, &module->GetPrograms()},
        {L"Function blocks", PLCOBJ_FUNCTIONBLOCK, &module->GetFunctionBlocks()},
        {L"Functions", PLCOBJ_FUNCTION, &module->GetFunctions()},
        {L"Macros", PLCOBJ_MACRO, &module->GetMacros()},
        {L"Structures", PLCOBJ_STRUCT, &module->GetStructs()},
        {L"Enumerations", PLCOBJ_ENUM, &module->GetEnums()},
        {L"Subranges", PLCOBJ_SUBRANGE, &module->GetSubranges()},
        {L"Type definitions", PLCOBJ_TYPEDEF, &module->GetTypeDefs()},
        {L"Interfaces", PLCOBJ_INTERFACE, &module->GetInterfaces()},
        {L"Global variables", PLCOBJ_VARGROUP, &module->GetGlobalVars().GetVarGroups()},
        {L"Tasks", PLCOBJ_TASK, &module->GetTasks()},
    };
    for (const Category& category : categories) {
        // An empty category takes no index, so a category's position depends on the project's
        // contents.
        if (category.list->GetCount() == 0)
            continue;
        const int parent = Add({ItemKind::Category, category.text, root, nullptr, category.kind, -1});
        for (std::size_t i = 0; i < category.list->GetCount(); ++i) {
            CPlcObject* object = category.list->GetAt(i);
            if (!object)
                continue;
            int language = -1;
            // The cast to CPlcProgram depends on this mask test; other kinds keep the language -1.
            if (object->GetObjType() & PLCOBJ_MASK_POUS)
                language = static_cast<CPlcProgram*>(object)->GetLanguage();
            Add({ItemKind::Object, object->GetName(), parent, object, static_cast<std::uint32_t>(object->GetObjType()),
                 language});
        }
    }
}

std::vector<int> CProjectTreeModel::Children(int item) const
{
    std::vector<int> children;
    // The children come out in ascending index order, which is the order Fill added them in.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].parent == item)
            children.push_back(static_cast<int>(i));
    return children;
}

int CProjectTreeModel::FindObject(const CPlcObject* object) const
{
    // The null test matters because the root and the categories hold a null object: without it, a
    // search for null would answer 0, the root.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (object && m_items[i].object == object)
            return static_cast<int>(i);
    return -1;
}

bool CProjectTreeModel::OpenRequest(int item, std::uint32_t& message, std::intptr_t& lParam) const
{
    // The index is checked before use, so -1 from FindObject can be passed straight in. On false,
    // the output arguments keep their old values.
    if (item < 0 || static_cast<std::size_t>(item) >= m_items.size())
        return false;
    const Item& entry = m_items[static_cast<std::size_t>(item)];
    // Tasks have no editor of their own.
    if (entry.kind != ItemKind::Object || !entry.object || entry.objectKind == PLCOBJ_TASK)
        return false;
    message = WM_OPEN_OBJECT;
    lParam = reinterpret_cast<std::intptr_t>(entry.object);
    return true;
}
