#include "QeTranslator/PlcModule.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <pugixml.hpp>

#include "QeTranslator/NameHash.h"
#include "QeTranslator/ParallelRuns.h"

CPlcModule::CPlcModule(const std::wstring& name) : m_name(name) {}

namespace {
// A module of more objects than this (POUs and global variables), made on several threads, is destroyed on several
// threads, in runs of Run objects: destroying a large project is bound by the wait for memory (every object, and
// every text it holds, is read once more to be freed), and threads wait side by side.
constexpr std::size_t ParallelObjects = 512;
constexpr std::size_t Run = 32;
constexpr std::size_t MakerRun = 1024; // objects whose makers one thread reads at a time
constexpr unsigned MaxThreads = 8;

// The calling thread's share of a destroy fills its heap arena's lists of freed small blocks (tens of thousands for a
// large project); glibc sorts them all into its other lists at the next larger request or large free, which came
// right after the destroy, half a millisecond that the calling thread alone spent. A larger request made as soon as
// the calling thread's own objects are gone has it done while the helpers still destroy theirs.
void SettleHeap()
{
    void* volatile block = std::malloc(2048);
    std::free(block);
}
} // namespace

CPlcModule::~CPlcModule()
{
    CPlcObjList* lists[] = {&m_programs, &m_functionBlocks, &m_functions};
    // Exactly what the lists hand over below, so that taking them allocates nothing.
    std::size_t count = 0;
    for (CPlcObjList* list : lists)
        count += list->IsOwner() ? list->GetCount() : 0;
    for (std::size_t g = 0; g < m_globals.GetGroupCount(); ++g)
        count += m_globals.GetGroup(g)->GetVarList().IsOwner() ? m_globals.GetGroup(g)->GetCount() : 0;
    if (count < ParallelObjects || !m_madeOnThreads)
        return;
    const unsigned threads = plc::parallel::IdleThreads(MaxThreads);
    if (threads <= 1)
        return;
    // The lists forget their objects, which go here; the rest (the lists, the groups, small lists) goes with the
    // members as always.
    std::vector<CPlcObject*> objects;
    try {
        objects.reserve(count);
    } catch (const std::bad_alloc&) {
        return; // the members destroy them one by one
    }
    for (CPlcObjList* list : lists)
        list->TakeOwned(objects);
    m_globals.TakeVars(objects);
    // Each object goes to the thread that made it where that thread helps: its texts go back to that thread's heap
    // arena, and no other thread waits for the arena's lock. The objects lie all over memory: their makers are read
    // on all threads, then the objects are put in order of their makers here from those bytes alone.
    try {
        std::vector<std::uint8_t> makers(objects.size());
        plc::parallel::BuildInOrder(
            objects.size(), MakerRun, threads,
            [&objects, &makers](std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) {
                    if (i + 8 < last)
                        __builtin_prefetch(objects[i + 8]);
                    makers[i] = std::uint8_t(objects[i]->GetMadeBy());
                }
            },
            [](std::size_t) {});
        const plc::parallel::MakerGroups<CPlcObject*> groups = plc::parallel::GroupByMaker(objects, makers);
        plc::parallel::ShareOut(groups.sizes, Run, threads,
                                [&groups](std::size_t g, std::size_t first, std::size_t last) {
            CPlcObject* const* group = groups.ordered.data() + groups.begin[g];
            for (std::size_t i = first; i < last; ++i) {
                if (i + 2 < last)
                    __builtin_prefetch(group[i + 2]);
                delete group[i];
            }
            if (g == 0 && last == groups.sizes[0] && plc::parallel::ThisHelper() == 0)
                SettleHeap(); // while the helpers are still at their groups
        });
    } catch (const std::bad_alloc&) {
        // No memory to share the work out (nothing was destroyed then): all of it here.
        for (CPlcObject* o : objects)
            delete o;
    }
}

pugi::xml_document& CPlcModule::GetFolderTree()
{
    if (!m_folders)
        m_folders = std::make_unique<pugi::xml_document>();
    return *m_folders;
}

pugi::xml_document& CPlcModule::GetAdditionalXML()
{
    if (!m_additional)
        m_additional = std::make_unique<pugi::xml_document>();
    return *m_additional;
}

CPlcObjList* CPlcModule::GetList(enuPLCObjType kind)
{
    switch (kind) {
    case PLCOBJ_PROGRAM:
        return &m_programs;
    case PLCOBJ_FUNCTIONBLOCK:
        return &m_functionBlocks;
    case PLCOBJ_FUNCTION:
        return &m_functions;
    case PLCOBJ_MACRO:
        return &m_macros;
    case PLCOBJ_ENUM:
        return &m_enums;
    case PLCOBJ_STRUCT:
        return &m_structs;
    case PLCOBJ_SUBRANGE:
        return &m_subranges;
    case PLCOBJ_TYPEDEF:
        return &m_typeDefs;
    case PLCOBJ_INTERFACE:
        return &m_interfaces;
    case PLCOBJ_TASK:
        return &m_tasks;
    case PLCOBJ_VARGROUP:
        return &m_globals.GetVarGroups();
    case PLCOBJ_VAR:
        return &m_globals;
    default:
        return nullptr;
    }
}

void CPlcModule::ForEachList(const std::function<void(CPlcObjList&)>& fn)
{
    for (CPlcObjList* l : {&m_programs, &m_functionBlocks, &m_functions, &m_macros, &m_enums, &m_structs, &m_subranges,
                           &m_typeDefs, &m_interfaces, &m_tasks, &m_constants, &m_vars})
        fn(*l);
}

std::size_t CPlcModule::GetObjectCount() const
{
    std::size_t n = m_globals.GetCount() + m_globals.GetGroupCount();
    for (const CPlcObjList* l : {&m_programs, &m_functionBlocks, &m_functions, &m_macros, &m_enums, &m_structs,
                                 &m_subranges, &m_typeDefs, &m_interfaces, &m_tasks, &m_constants, &m_vars})
        n += l->GetCount();
    return n;
}

bool CPlcModule::AddObject(CPlcObject* object)
{
    if (!object)
        return false;
    if (object->GetObjType() == PLCOBJ_VAR)
        return m_globals.AddVar(static_cast<CPlcVar*>(object));
    if (object->GetObjType() == PLCOBJ_VARGROUP)
        return m_globals.AddGroup(static_cast<CPlcVarGroup*>(object)) == CPlcGlobalVars::GroupAccepted;
    return AddObject(object, plc::HashName(object->GetName()));
}

bool CPlcModule::AddObject(CPlcObject* object, std::size_t hash)
{
    if (!object)
        return false;
    // Variables and groups are filed by their group (the global list checks their names for itself).
    if (object->GetObjType() == PLCOBJ_VAR || object->GetObjType() == PLCOBJ_VARGROUP)
        return AddObject(object);
    CPlcObjList* list = GetList(object->GetObjType());
    if (!list || !list->AddTailUnique(object, hash))
        return false;
    object->SetOwner(nullptr);
    return true;
}

bool CPlcModule::AddObjectUnique(CPlcObject* object, std::size_t hash, std::uint32_t kindMask)
{
    if (!object)
        return false;
    // The lists AddObject files by name alone: there it finds the name a lookup in that list would find.
    const std::uint32_t kind = object->GetObjType();
    const bool ownList = kind != PLCOBJ_VAR && kind != PLCOBJ_VARGROUP && GetList(enuPLCObjType(kind));
    if (FindObject(object->GetName(), hash, ownList ? kindMask & ~kind : kindMask))
        return false;
    return AddObject(object, hash);
}

void CPlcModule::AddObjects(const CPlcObjList& list)
{
    for (CPlcObject* o : list) {
        CPlcObject* copy = o->CreateCopy();
        if (!AddObject(copy))
            delete copy;
    }
}

CPlcObject* CPlcModule::FindObject(std::wstring_view name, std::uint32_t kindMask) const
{
    return FindObject(name, plc::HashName(name), kindMask); // one hash for every list asked
}

CPlcObject* CPlcModule::FindObject(std::wstring_view name, std::size_t hash, std::uint32_t kindMask) const
{
    auto* self = const_cast<CPlcModule*>(this);
    // The kinds asked for, lowest bit first; most of a project's lists are empty.
    for (std::uint32_t kinds = kindMask & (2 * std::uint32_t(PLCOBJ_VARGROUP) - 1); kinds != 0; kinds &= kinds - 1) {
        std::uint32_t bit = kinds & (~kinds + 1);
        if (CPlcObjList* list = self->GetList(enuPLCObjType(bit)); list && !list->IsEmpty())
            if (CPlcObject* o = list->FindElHashed(name, hash))
                return o;
    }
    return nullptr;
}

bool CPlcModule::RemoveObject(CPlcObject* object)
{
    if (!object)
        return false;
    if (object->GetObjType() == PLCOBJ_VAR) {
        for (CPlcObject* g : m_globals.GetVarGroups())
            if (static_cast<CPlcVarGroup*>(g)->RemoveVar(static_cast<CPlcVar*>(object), true))
                return true;
        return false;
    }
    if (object->GetObjType() == PLCOBJ_VARGROUP)
        return m_globals.RemoveGroup(static_cast<CPlcVarGroup*>(object));
    CPlcObjList* list = GetList(object->GetObjType());
    return list && list->Remove(object, true);
}

std::size_t CPlcModule::Merge(CPlcModule& other)
{
    if (&other == this)
        return 0;
    std::size_t moved = 0;
    auto move = [&](CPlcObjList& from, CPlcObjList& to) {
        std::vector<CPlcObject*> items(from.begin(), from.end());
        for (CPlcObject* o : items)
            if (!to.FindEl(o->GetName())) {
                from.Detach(o);
                to.AddTail(o);
                ++moved;
            }
    };
    move(other.m_programs, m_programs);
    move(other.m_functionBlocks, m_functionBlocks);
    move(other.m_functions, m_functions);
    move(other.m_macros, m_macros);
    move(other.m_enums, m_enums);
    move(other.m_structs, m_structs);
    move(other.m_subranges, m_subranges);
    move(other.m_typeDefs, m_typeDefs);
    move(other.m_interfaces, m_interfaces);
    move(other.m_tasks, m_tasks);
    move(other.m_constants, m_constants);
    move(other.m_vars, m_vars);
    // Global variables move group by group; a group of an existing name takes the variables it can.
    std::vector<CPlcObject*> groups(other.m_globals.GetVarGroups().begin(), other.m_globals.GetVarGroups().end());
    for (CPlcObject* g : groups) {
        auto* group = static_cast<CPlcVarGroup*>(g);
        CPlcVarGroup* target = m_globals.GetGroup(group->GetName());
        if (!target) {
            target = new CPlcVarGroup(group->GetName());
            target->GetIECDeclaration() = group->GetIECDeclaration();
            m_globals.AddGroup(target);
        }
        std::vector<CPlcObject*> vars(group->GetVarList().begin(), group->GetVarList().end());
        for (CPlcObject* v : vars)
            if (!m_globals.FindEl(v->GetName()) && CPlcVarGroup::ChangeGroup(group, static_cast<CPlcVar*>(v), target))
                ++moved;
        if (group->GetCount() == 0)
            other.m_globals.RemoveGroup(group);
    }
    return moved;
}

void CPlcModule::AddForcedAllocation(CPlcModule* module)
{
    if (module && module != this && std::find(m_forced.begin(), m_forced.end(), module) == m_forced.end())
        m_forced.push_back(module);
}

void CPlcModule::SetAllReadOnly(bool on)
{
    ForEachList([on](CPlcObjList& l) {
        for (CPlcObject* o : l)
            o->SetReadOnly(on);
    });
    for (CPlcObject* g : m_globals.GetVarGroups())
        g->SetReadOnly(on);
    for (CPlcObject* v : m_globals)
        v->SetReadOnly(on);
}

void CPlcModule::SetAllHidden(bool on)
{
    ForEachList([on](CPlcObjList& l) {
        for (CPlcObject* o : l)
            o->SetHidden(on);
    });
    for (CPlcObject* g : m_globals.GetVarGroups())
        g->SetHidden(on);
    for (CPlcObject* v : m_globals)
        v->SetHidden(on);
}

const std::vector<std::uint8_t>* CPlcModule::FindInitFileBytes(const std::wstring& reference) const
{
    auto it = m_initFiles.find(reference);
    return it == m_initFiles.end() ? nullptr : &it->second;
}

void CPlcModule::SetInitFileBytes(const std::wstring& reference, std::vector<std::uint8_t> bytes)
{
    m_initFiles[reference] = std::move(bytes);
}

void CPlcModule::MakeUpper()
{
    ForEachList([](CPlcObjList& l) { l.MakeUpper(); });
    m_globals.MakeUpperAll();
}

bool CPlcModule::AddProgramToTask(const std::wstring& program, const std::wstring& task)
{
    CPlcTask* t = FindTask(task);
    return t && t->AddProgram(program);
}

bool CPlcModule::RemoveProgramFromTask(const std::wstring& program, const std::wstring& task, CPlcTask** taskOut)
{
    CPlcTask* t = FindTask(task);
    if (taskOut)
        *taskOut = t;
    return t && t->RemoveProgram(program);
}

CPlcTask* CPlcModule::MoveTaskProgram(const std::wstring& program, const std::wstring& task, bool up)
{
    CPlcTask* t = FindTask(task);
    if (!t || t->FindProgram(program) < 0)
        return nullptr;
    t->MoveProgram(program, up);
    return t;
}

bool CPlcModule::IsProgramAssociated(const std::wstring& program) const
{
    for (CPlcObject* o : m_tasks)
        if (static_cast<CPlcTask*>(o)->FindProgram(program) >= 0)
            return true;
    return false;
}

void CPlcModule::RenameProgramInTasks(const std::wstring& oldName, const std::wstring& newName)
{
    for (CPlcObject* o : m_tasks)
        static_cast<CPlcTask*>(o)->RenameProgram(oldName, newName);
}

const CPlcCodeBuffer* CPlcModule::GetMainCodeBuffer(bool alternate) const
{
    return m_hasMain[alternate ? 1 : 0] ? &m_main[alternate ? 1 : 0] : nullptr;
}

void CPlcModule::SetMainCodeBuffer(bool alternate, const CPlcCodeBuffer& buffer)
{
    m_main[alternate ? 1 : 0] = buffer;
    m_hasMain[alternate ? 1 : 0] = true;
}

const CPlcCodeBuffer* CPlcModule::GetAuxiliaryCodeBuffer(std::size_t index, bool alternate) const
{
    const auto& list = alternate ? m_auxBuffersAlt : m_auxBuffers;
    return index < list.size() ? &list[index] : nullptr;
}

void CPlcModule::AddAuxiliaryCodeBuffer(const CPlcCodeBuffer& buffer, const CPlcCodeBuffer* alternate)
{
    m_auxBuffers.push_back(buffer);
    m_auxBuffersAlt.push_back(alternate ? *alternate : buffer);
}

void CPlcModule::SetInitOffsets(std::uint32_t init, std::uint32_t retainInit, std::uint32_t vtableInit)
{
    m_initOffset = init;
    m_retainInitOffset = retainInit;
    m_vtableInitOffset = vtableInit;
}

void CPlcModule::GetRealloc(bool& code, bool& data) const
{
    code = m_reallocCode;
    data = m_reallocData;
}

void CPlcModule::SetRealloc(bool code, bool data)
{
    m_reallocCode = code;
    m_reallocData = data;
}

void CPlcModule::ResetCode()
{
    m_main[0] = m_main[1] = CPlcCodeBuffer();
    m_hasMain[0] = m_hasMain[1] = false;
    m_auxBuffers.clear();
    m_auxBuffersAlt.clear();
    m_initOffset = m_retainInitOffset = m_vtableInitOffset = 0;
    m_reallocCode = m_reallocData = false;
}
