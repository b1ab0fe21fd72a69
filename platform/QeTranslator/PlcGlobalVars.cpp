/*
 * Keeps global variables in two places at once: in the list of the group that owns them and, once
 * the group is in a project, in the project's list, which only refers to them. Adding, moving and
 * removing must update both, and a variable leaves the project's list before it is deleted. A
 * group's m_globals tells whether it belongs to a project; AddGroup sets it and RemoveGroup and
 * ResetAll clear it.
 */
#include "QeTranslator/PlcGlobalVars.h"

#include "QeBase/ProgramError.h"
#include "QeTranslator/NameHash.h"
#include "QeTranslator/PlcObjectVisitor.h"

// ---- CPlcVarGroup ----

CPlcVarGroup::CPlcVarGroup(const std::wstring& name) : CPlcObject(PLCOBJ_VARGROUP, name)
{
    // Never deleted, so the string is still there for groups destroyed while the program shuts
    // down.
    static const std::wstring& group = *new std::wstring(L"Group"); // shared by every group's list
    m_vars.ShareName(group);
}

// The clashing list and m_globals are not copied, so the new group starts outside any project.
CPlcVarGroup::CPlcVarGroup(const CPlcVarGroup& other) : CPlcObject(other), m_vars(other.m_vars), m_decl(other.m_decl) {}

// The target keeps its own m_globals, so the copies are also filed in the project it belongs to.
CPlcVarGroup& CPlcVarGroup::operator=(const CPlcVarGroup& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    Reset();
    for (CPlcObject* v : other.m_vars)
        AddVar(static_cast<CPlcVar*>(v->CreateCopy()));
    m_decl = other.m_decl;
    return *this;
}

// Runs before m_vars is destroyed, so the project's list never holds pointers to deleted
// variables.
CPlcVarGroup::~CPlcVarGroup()
{
    if (m_globals)
        for (CPlcObject* v : m_vars)
            m_globals->Remove(v, false);
}

void CPlcVarGroup::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcVarGroup::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_vars.MakeUpper();
    if (m_globals)
        m_globals->CreateMap();
}

void CPlcVarGroup::SetName(const std::wstring& name)
{
    CPlcObject::SetName(name);
    // Each variable carries its group's name, by which CPlcGlobalVars::AddVar picks the group, so
    // a rename must reach them all.
    for (CPlcObject* v : m_vars)
        static_cast<CPlcVar*>(v)->SetGroupName(name);
}

// Every character outside ASCII letters, digits and the underscore becomes an underscore: "Motor
// 1" gives "Motor_1", "1st axis" gives "_1st_axis" and "--" gives "Group__".
std::wstring CPlcVarGroup::GetIECGroupName(const std::wstring& text)
{
    if (text.empty() || CheckName(text))
        return text;
    std::wstring name;
    for (wchar_t c : text) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        name += ok ? c : L'_';
    }
    if (name[0] >= L'0' && name[0] <= L'9')
        name = L"_" + name;
    // Nothing but underscores is no identifier, a keyword is none either.
    if (name.find_first_not_of(L'_') == std::wstring::npos)
        name = L"Group" + name;
    if (IsKeyword(name))
        name += L"_";
    return name;
}

bool CPlcVarGroup::AddVar(CPlcVar* var)
{
    // The name is checked before MakeGlobal, so a refused variable is unchanged.
    if (!var || var->GetName().empty() || !FileName(var, plc::HashName(var->GetName())))
        return false;
    MakeGlobal(*var, GetName());
    m_vars.AddTail(var);
    return true;
}

bool CPlcVarGroup::AddGlobal(CPlcVar* var, std::size_t hash)
{
    // The name is read only when the hash equals that of an empty name, which spares touching the
    // variable otherwise.
    if (!var || (hash == plc::EmptyNameHash && var->GetName().empty()) || !FileName(var, hash))
        return false;
    m_vars.AddTail(var);
    return true;
}

void CPlcVarGroup::MakeGlobal(CPlcVar& var, const std::wstring& groupName)
{
    var.SetOwner(nullptr); // global variables belong to no POU
    var.SetClass(VARCLASS_GLOBAL);
    var.SetGroupName(groupName);
}

bool CPlcVarGroup::FileName(CPlcVar* var, std::size_t hash)
{
    // In a project's list every variable of the group is also a project global (AddGroup, AddVar, RemoveVar
    // and ChangeGroup keep it so): one lookup there answers for both and files the variable with it, and the
    // group's own list is spared a name index it would build for nothing else (a project's groups hold many
    // thousand variables).
    return m_globals ? m_globals->AddTailUnique(var, hash) : !m_vars.FindElHashed(var->GetName(), hash);
}

bool CPlcVarGroup::RemoveVar(CPlcVar* var, bool destroy)
{
    // A variable that is not in this group is refused before any other list is touched.
    if (!m_vars.Detach(var))
        return false;
    if (m_globals)
        m_globals->Remove(var, false);
    m_clashing.Remove(var, false);
    if (destroy)
        delete var;
    return true;
}

// When both groups are the same, nothing moves and the result tells whether the variable is in it.
bool CPlcVarGroup::ChangeGroup(CPlcVarGroup* oldGroup, CPlcVar* var, CPlcVarGroup* newGroup)
{
    if (!oldGroup || !newGroup || !var || oldGroup == newGroup)
        return oldGroup == newGroup && oldGroup && var && oldGroup->m_vars.IndexOf(var) >= 0;
    if (oldGroup->m_vars.IndexOf(var) < 0 || newGroup->m_vars.FindEl(var->GetName()))
        return false;
    // Between lists of one project the variable stays in the global list; otherwise it moves.
    bool sameGlobals = oldGroup->m_globals == newGroup->m_globals;
    oldGroup->m_vars.Detach(var);
    if (!sameGlobals && oldGroup->m_globals)
        oldGroup->m_globals->Remove(var, false);
    // The variable enters another project, where its name may be taken by any group. In that case
    // it goes back to the end of its old lists.
    if (!sameGlobals && newGroup->m_globals) {
        if (newGroup->m_globals->FindEl(var->GetName())) {
            oldGroup->m_vars.AddTail(var);
            if (oldGroup->m_globals)
                oldGroup->m_globals->CPlcObjList::AddTail(var);
            return false;
        }
        // The qualified call only appends the reference; the overriding AddTail would send the
        // variable through AddVar into a group.
        newGroup->m_globals->CPlcObjList::AddTail(var);
    }
    var->SetGroupName(newGroup->GetName());
    newGroup->m_vars.AddTail(var);
    return true;
}

void CPlcVarGroup::Reset()
{
    if (m_globals)
        for (CPlcObject* v : m_vars)
            m_globals->Remove(v, false);
    m_clashing.RemoveAll();
    m_vars.Reset();
}

// ---- CPlcGlobalVars ----

CPlcGlobalVars::CPlcGlobalVars() : CPlcObjList(true, L"Project globals", true), m_groups(false, L"Groups") {}

CPlcGlobalVars::CPlcGlobalVars(const CPlcGlobalVars& other) : CPlcGlobalVars()
{
    *this = other;
}

CPlcGlobalVars& CPlcGlobalVars::operator=(const CPlcGlobalVars& other)
{
    if (this == &other)
        return *this;
    ResetAll();
    m_allowDuplicates = other.m_allowDuplicates;
    bool allow = m_allowDuplicates;
    // Lets groups of equal name through, which the source may hold if duplicates were allowed
    // there earlier. The copied setting is restored below.
    m_allowDuplicates = true;
    for (CPlcObject* g : other.m_groups)
        AddGroup(new CPlcVarGroup(*static_cast<CPlcVarGroup*>(g)));
    m_allowDuplicates = allow;
    return *this;
}

CPlcGlobalVars::~CPlcGlobalVars()
{
    ResetAll();
}

CPlcVarGroup* CPlcGlobalVars::GetGroup(std::wstring_view name) const
{
    return static_cast<CPlcVarGroup*>(m_groups.FindEl(name));
}

// All checks come before the first change to the project, so a refused group stays with the
// caller, with m_globals still null. A group that is already in a project is invalid here.
int CPlcGlobalVars::AddGroup(CPlcVarGroup* group)
{
    if (!group || group->m_globals)
        return GroupInvalid;
    if (!m_allowDuplicates && m_groups.FindEl(group->GetName()))
        return GroupNameExists;
    group->m_clashing.RemoveAll();
    // Gathers all clashes instead of stopping at the first, so that the caller can show them
    // through GetClashingVars.
    for (CPlcObject* v : group->m_vars)
        if (FindEl(v->GetName()))
            group->m_clashing.AddTail(v);
    if (!group->m_clashing.IsEmpty())
        return GroupVarsClash;
    group->m_globals = this;
    m_groups.AddTail(group);
    for (CPlcObject* v : group->m_vars)
        CPlcObjList::AddTail(v);
    return GroupAccepted;
}

bool CPlcGlobalVars::RemoveGroup(CPlcVarGroup* group, bool destroy)
{
    if (!group || !m_groups.Detach(group))
        return false;
    for (CPlcObject* v : group->m_vars)
        Remove(v, false);
    // Cleared before the delete, so the group's destructor does not go to this list again.
    group->m_globals = nullptr;
    if (destroy)
        delete group;
    return true;
}

bool CPlcGlobalVars::AddVar(CPlcVar* var)
{
    if (!var)
        return false;
    // A variable without a group name goes to "Ungrouped_vars", and the group's AddVar then writes
    // that name into it.
    std::wstring_view name = var->GetGroupName().empty() ? std::wstring_view(DefaultGroupName) : var->GetGroupName();
    CPlcVarGroup* group = GetGroup(name);
    if (!group) {
        group = new CPlcVarGroup(std::wstring(name));
        AddGroup(group);
    }
    return group->AddVar(var);
}

void CPlcGlobalVars::AddTail(CPlcObject* object)
{
    if (!object)
        return;
    if (object->GetObjType() != PLCOBJ_VAR) {
        ProgramError(__FILE__, __LINE__, L"only variables belong to the global variables");
        return;
    }
    if (!AddVar(static_cast<CPlcVar*>(object)))
        ProgramError(__FILE__, __LINE__, L"global variable " + object->GetName() + L" refused");
}

void CPlcGlobalVars::AddVarList(const CPlcObjList& list)
{
    for (CPlcObject* o : list) {
        if (o->GetObjType() != PLCOBJ_VAR)
            continue;
        auto* copy = static_cast<CPlcVar*>(o->CreateCopy());
        // A copy whose name is already taken is dropped without a report, unlike in AddTail.
        if (!AddVar(copy))
            delete copy;
    }
}

void CPlcGlobalVars::ResetAll()
{
    // With m_globals cleared, the destructors of the groups do not take their variables out of
    // this list one by one. The references go next, and the variables themselves last, with their
    // groups.
    for (CPlcObject* g : m_groups)
        static_cast<CPlcVarGroup*>(g)->m_globals = nullptr;
    RemoveAll();
    m_groups.Reset();
}

void CPlcGlobalVars::TakeVars(std::vector<CPlcObject*>& into)
{
    // The references and the clashing lists are emptied first, since the caller may delete the
    // variables. The groups keep m_globals and can be filled again.
    RemoveAll();
    for (CPlcObject* g : m_groups) {
        auto* group = static_cast<CPlcVarGroup*>(g);
        group->m_clashing.RemoveAll();
        group->m_vars.TakeOwned(into);
    }
}

void CPlcGlobalVars::MakeUpperAll()
{
    m_groups.MakeUpper();
    // The names have changed, so the lookup by name has to be set up anew.
    CreateMap();
}
