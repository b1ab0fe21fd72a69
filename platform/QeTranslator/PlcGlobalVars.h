#pragma once
// Global variables. Each belongs to a variable group, which owns it; CPlcGlobalVars is the reference
// list over every global variable (fast lookup by name) and owns the groups.
#include <string>
#include <string_view>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/PlcVarIECDeclaration.h"

class CPlcGlobalVars;

class CPlcVarGroup : public CPlcObject {
public:
    explicit CPlcVarGroup(const std::wstring& name = {});
    // A copy owns copies of the variables and belongs to no global list.
    CPlcVarGroup(const CPlcVarGroup& other);
    CPlcVarGroup& operator=(const CPlcVarGroup& other);
    ~CPlcVarGroup() override;

    CPlcObject* CreateCopy() const override { return new CPlcVarGroup(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;
    void SetName(const std::wstring& name) override;

    // An IEC identifier made of a free text: the text itself when already valid; "" stays "".
    static std::wstring GetIECGroupName(const std::wstring& text);

    // Takes ownership. False (not taken) for a name the group or, once added, the project's global
    // variables already hold.
    bool AddVar(CPlcVar* var);
    // AddVar for a variable MakeGlobal made a global of this group (by the group's name) before, whose name
    // hashes to hash (plc::HashName): the variable is not touched unless its name may be taken or empty.
    // Variables built on several threads are prepared there and added here in their order.
    bool AddGlobal(CPlcVar* var, std::size_t hash);
    // Makes the variable a global of the group of that name, as AddVar does when it takes it: no owner, the
    // global class, the group's name. Does not add it.
    static void MakeGlobal(CPlcVar& var, const std::wstring& groupName);
    // Removes the variable from the group (and the global list); the caller gets it unless destroy is set.
    bool RemoveVar(CPlcVar* var, bool destroy = false);
    // Moves a variable between groups. False when it is not in the old group or the new one holds the name.
    static bool ChangeGroup(CPlcVarGroup* oldGroup, CPlcVar* var, CPlcVarGroup* newGroup);
    // Deletes every variable.
    void Reset();

    CPlcObjList& GetVarList() { return m_vars; }
    const CPlcObjList& GetVarList() const { return m_vars; }
    CPlcVar* FindEl(std::wstring_view name) const { return static_cast<CPlcVar*>(m_vars.FindEl(name)); }
    std::size_t GetCount() const { return m_vars.GetCount(); }
    CPlcVarIECDeclaration& GetIECDeclaration() { return m_decl; }
    const CPlcVarIECDeclaration& GetIECDeclaration() const { return m_decl; }
    // Variables that clashed with project variables when the group was offered to the global list.
    const CPlcObjList& GetClashingVars() const { return m_clashing; }
    CPlcGlobalVars* GetGlobalVars() const { return m_globals; }

private:
    friend class CPlcGlobalVars;
    // Files the variable where the group's names are checked: in the project's list (which takes it, with the
    // group in one) or else against the group's own list. False when the name is taken.
    bool FileName(CPlcVar* var, std::size_t hash);

    CPlcObjList m_vars;
    CPlcObjList m_clashing{true, L"Clashing variables"};
    CPlcVarIECDeclaration m_decl;
    CPlcGlobalVars* m_globals = nullptr;
};

class CPlcGlobalVars : public CPlcObjList {
public:
    // Result codes of AddGroup.
    enum : int { GroupAccepted = 0, GroupNameExists = 1, GroupVarsClash = 2, GroupInvalid = 3 };

    CPlcGlobalVars();
    CPlcGlobalVars(const CPlcGlobalVars& other);
    CPlcGlobalVars& operator=(const CPlcGlobalVars& other);
    ~CPlcGlobalVars() override;

    // 0: taken (the list owns the group). Otherwise refused and not taken: 1 a group of that name
    // exists, 2 some variables clash with global variables (the group lists them), 3 no group.
    int AddGroup(CPlcVarGroup* group);
    // Removes a group and its variables; deletes it when asked.
    bool RemoveGroup(CPlcVarGroup* group, bool destroy = true);
    // Empties every group, appending the variables to `into` for the caller to delete; the groups stay.
    void TakeVars(std::vector<CPlcObject*>& into);
    std::size_t GetGroupCount() const { return m_groups.GetCount(); }
    CPlcVarGroup* GetGroup(std::size_t index) const { return static_cast<CPlcVarGroup*>(m_groups[index]); }
    CPlcVarGroup* GetGroup(std::wstring_view name) const;
    CPlcObjList& GetVarGroups() { return m_groups; }
    const CPlcObjList& GetVarGroups() const { return m_groups; }
    void SetAllowDuplicateGroups(bool allow) { m_allowDuplicates = allow; }
    bool GetAllowDuplicateGroups() const { return m_allowDuplicates; }
    // Adds a variable to the group its group name gives (created when missing; "" the default group).
    bool AddVar(CPlcVar* var);
    // A variable appended to the global list goes into its group, which owns it. A refused variable
    // (name taken) or another kind stays with the caller, and a program error is reported.
    void AddTail(CPlcObject* object) override;
    void AddHead(CPlcObject* object) override { AddTail(object); }
    // Adds copies of the list's variables, each to the group of its group name.
    void AddVarList(const CPlcObjList& list);
    // Deletes all groups and variables.
    void ResetAll();
    CPlcVar* FindVar(std::wstring_view name) const { return static_cast<CPlcVar*>(FindEl(name)); }
    // Upper-cases groups and variables alike, so that group names and variables' group names agree.
    void MakeUpperAll();
    void MakeUpper() override { MakeUpperAll(); }

    static constexpr const wchar_t* DefaultGroupName = L"Ungrouped_vars";

private:
    friend class CPlcVarGroup;
    CPlcObjList m_groups;
    bool m_allowDuplicates = false;
};
