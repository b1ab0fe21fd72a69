/*
 * Answers naming, copying, declaration and notification questions about project objects and hands
 * the results back for the caller to carry out. Project lookups follow one order: a CPrjSymbols
 * over the manager, filters reset, filters narrowed, then a query whose list is held in a
 * unique_ptr. Unique naming and the PLCVar text each have a form that works on data passed in and
 * a form that collects that data from the open project first. The declaration checks all end in
 * DeclarationValid, while RenameVarInIECDeclaration writes changed text back into the project. No
 * state is kept here between calls.
 */
#include "Dravonix/shell/core/FrameServices.h"

#include <cwctype>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace frameservices {

std::wstring MakeUniqueName(const std::wstring& name, const std::function<bool(const std::wstring&)>& taken)
{
    // The name is tried as it stands first, so a free "Pump7" is returned unchanged and not
    // counted up.
    if (!taken(name))
        return name;
    // Trailing digits continue counting: "Pump7" -> "Pump8", "9" -> "10"; without digits "X" -> "X1".
    std::size_t digits = name.size();
    // For "Pump7" this stops at 4, leaving base "Pump" and tail "7"; for "9" it reaches 0 and the
    // base is empty.
    while (digits > 0 && std::iswdigit(name[digits - 1]))
        --digits;
    const std::wstring base = name.substr(0, digits);
    long long counter = 1;
    if (digits < name.size()) {
        // Nine digits give at most 999999999, which std::stoll can always hold. Leading zeros are
        // lost in the conversion: a taken "X007" continues with "X8".
        const std::wstring tail = name.substr(digits, 9); // a counter that stays in range
        counter = std::stoll(tail) + 1;
    }
    // There is no upper limit: the loop ends when the predicate answers false, so a predicate that
    // always answers true would never let it return.
    for (;; ++counter) {
        std::wstring candidate = fmt::sprintf(L"%s%lld", base, counter);
        if (!taken(candidate))
            return candidate;
    }
}

bool QueryFinds(CPrjSymbols& symbols, const std::wstring& name)
{
    // A query, not Find: only queries look into the scope object's own variables.
    std::unique_ptr<CPlcObjList> found(symbols.Query(name, L"QueryFinds"));
    // A null list and an empty one both mean that the name was not found.
    return found && !found->IsEmpty();
}

CPlcObject* QueryFirst(CPrjSymbols& symbols, const std::wstring& name)
{
    // The list is freed on return while the object pointer goes out to the caller, so this relies
    // on the query's lists not deleting their objects.
    std::unique_ptr<CPlcObjList> found(symbols.Query(name, L"QueryFirst"));
    return found && !found->IsEmpty() ? found->GetHead() : nullptr;
}

std::wstring MakeUniqueName(CPrjManager& manager, const std::wstring& name, CPlcObject* scope)
{
    CPrjSymbols symbols(&manager);
    // The filters are set once and the same lookup serves each candidate name, so only the name
    // changes from query to query.
    symbols.ResetFilters();
    symbols.SetFiltObjType(PLCOBJ_VAR);
    symbols.m_scopeObject = scope;
    symbols.SetFiltSymLoc(scope ? SYMLOC_LOCAL : SYMLOC_ANY);
    return MakeUniqueName(name, [&](const std::wstring& candidate) { return QueryFinds(symbols, candidate); });
}

std::wstring EscapeXmlAttribute(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    // The input is read once, character by character, so the ampersand of a replacement is never
    // escaped again: "a<b&c" becomes "a&lt;b&amp;c".
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        // An XML parser turns a literal line break or tab inside an attribute value into a space.
        // Character references keep them, so multi-line descriptions survive the round trip.
        case L'\n':
            out += L"&#10;";
            break;
        case L'\r':
            out += L"&#13;";
            break;
        case L'\t':
            out += L"&#9;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {
// The POU that declares a variable; null for a global one.
const CPlcObject* DeclaringPou(const CPlcVar& var)
{
    // No owner, or an owner that is not a POU, counts as global; PlcVarText then writes an empty
    // path and parentType 0.
    const CPlcObject* owner = var.GetOwner();
    return owner && owner->IsPOU() ? owner : nullptr;
}
} // namespace

std::wstring PlcVarText(const CPlcVar* var, const CSymbolTable* table, const PlcVarOrigin& origin)
{
    if (!var)
        return {};
    const CPlcObject* pou = DeclaringPou(*var);
    const std::wstring path = pou ? pou->GetName() : std::wstring();
    const CVarDims& dims = var->GetDims();
    std::wstring text =
        fmt::sprintf(L"<PLCVar version=\"2\" name=\"%s\" path=\"%s\" type=\"%i\" parentType=\"%i\" "
                     L"addrType=\"%s\" dim0=\"%i\" dim1=\"%i\" dim2=\"%i\" descr=\"%s\" ",
                     EscapeXmlAttribute(var->GetName()), EscapeXmlAttribute(path), var->GetTypeClass(),
                     pou ? int(pou->GetObjType()) : 0, EscapeXmlAttribute(var->GetLocation().ToString()), dims[0],
                     dims[1], dims[2], EscapeXmlAttribute(var->GetDescription()));
    // A variable on a data block is described by its block and offset alone, so this branch works
    // with a null symbol table.
    if (var->LaysOnDataBlock()) {
        const CLocVar& loc = var->GetLocation();
        text += fmt::sprintf(L"dbType=\"%c\" dbIdx=\"%d\" dbOffs=\"%d\" ", loc.DataBlockClass(), loc.GetDataBlock(),
                             loc.GetIndex());
    } else {
        if (!table)
            return {};
        // The symbol table is searched by the qualified name: a variable "x" of the POU "Main" is
        // looked up as "Main.x", a global one as plain "x".
        const std::wstring full = path.empty() ? var->GetName() : path + L"." + var->GetName();
        const std::vector<const CSymbol*> found = table->FindSymbol(full, L"", true, true);
        // No match gives no address and several give an ambiguous one, so the whole text is
        // dropped, including the part already built.
        if (found.size() != 1)
            return {};
        text += fmt::sprintf(L"address=\"0x%X\" ", found[0]->address);
        if (found[0]->reloc.IsValid())
            text += fmt::sprintf(L"relocation=\"%s\" ", EscapeXmlAttribute(found[0]->reloc.ToString()));
    }
    text += fmt::sprintf(L"> <origin deviceid=\"%s\" codeId=\"0x%X\" symTab=\"%s\" /> </PLCVar>",
                         EscapeXmlAttribute(origin.deviceId), origin.codeId, EscapeXmlAttribute(origin.symTab));
    return text;
}

std::wstring PlcVarText(CPrjManager& manager, const CPlcVar* var)
{
    PlcVarOrigin origin;
    origin.deviceId = manager.GetWorkspace().GetTargetID();
    origin.codeId = manager.GetCurrentCodeId();
    origin.symTab = manager.GetTargSymFilename(true);
    return PlcVarText(var, manager.GetSymbolTable(), origin);
}

std::wstring PlcVarsList(const std::vector<std::wstring>& texts)
{
    std::wstring out = L"<PLCVars>";
    for (const std::wstring& text : texts)
        out += text;
    return out + L"</PLCVars>";
}

bool DeclarationValid(const CPlcObject* object)
{
    // Null counts as valid, so IsIECDeclarationValid also answers true when its group lookup
    // yields no object.
    if (!object)
        return true;
    if (auto* pou = dynamic_cast<const CPlcProgram*>(object))
        return !pou->GetIECDeclaration().GetIECDeclarationHasErrors();
    if (auto* group = dynamic_cast<const CPlcVarGroup*>(object))
        return !group->GetIECDeclaration().GetIECDeclarationHasErrors();
    return true;
}

bool IsIECDeclarationValid(CPrjManager& manager, const std::wstring& groupName)
{
    CPlcModule* module = manager.GetMainModule();
    if (!module)
        return true;
    if (groupName.empty()) {
        // The global list's declaration: the default group holds it.
        const CPlcVarGroup* group = module->GetGlobalVars().GetGroup(CPlcGlobalVars::DefaultGroupName);
        return DeclarationValid(group);
    }
    return DeclarationValid(manager.FindObj(groupName.c_str(), nullptr, nullptr, PLCOBJ_VARGROUP, false));
}

bool CheckIECDeclarations(CPrjManager& manager, const DeclarationCheckScope& scope, std::wstring& name,
                          bool wholeProject)
{
    // Outside the project pane, or in another kind of project, the check passes without looking at
    // a single object.
    if (!scope.projectPaneSelected || !scope.userFolderXmlProject)
        return true;
    std::unique_ptr<CPlcObjList> owned;
    CPlcObjList single(true);
    const CPlcObjList* objects = nullptr;
    // The order of the cases matters: wholeProject or a selected root wins over a selected object,
    // and that wins over a folder.
    if (scope.rootSelected || wholeProject) {
        CPrjSymbols symbols(&manager);
        symbols.ResetFilters();
        symbols.SetFiltObjType(PLCOBJ_MASK_POUS | PLCOBJ_VARGROUP);
        symbols.SetFiltSymLoc(SYMLOC_PROJECT);
        owned.reset(symbols.Query(L"*", L"Project"));
        objects = owned.get();
    } else if (scope.selectedObject) {
        single.AddTail(scope.selectedObject);
        objects = &single;
    } else if (scope.folderSelected) {
        if (scope.folderId == -1)
            return false;
        owned.reset(manager.GetObjListFromGroupWksDOM(scope.folderId));
        objects = owned.get();
    }
    // With no list the answer is false and name stays as the caller passed it, so an unchanged
    // name tells this case from a faulty declaration. An empty list passes.
    if (!objects)
        return false;
    for (CPlcObject* object : *objects) {
        // The first faulty object ends the search, so name holds one object even when several have
        // errors.
        if (!DeclarationValid(object)) {
            name = object->GetName();
            return false;
        }
    }
    return true;
}

int GetGroupsCount(CPrjManager& manager)
{
    CPrjSymbols symbols(&manager);
    symbols.ResetFilters();
    symbols.SetFiltObjType(PLCOBJ_VARGROUP);
    symbols.SetFiltSymLoc(SYMLOC_PROJECT);
    std::unique_ptr<CPlcObjList> groups(symbols.Query(L"*", L"GetGroupsCount"));
    return groups ? int(groups->GetCount()) : 0;
}

bool RenameVarInIECDeclaration(CPrjManager& manager, CPlcVar* var, const std::wstring& newName)
{
    if (!var) {
        QE_PROGRAM_ERROR();
        return false;
    }
    CPlcVarIECDeclaration* declaration = nullptr;
    // A variable with an owner is never looked up among the global groups: if the owner is not a
    // CPlcProgram, declaration stays null and the result is false.
    if (CPlcObject* owner = var->GetOwner()) {
        if (auto* pou = dynamic_cast<CPlcProgram*>(owner))
            declaration = &pou->GetIECDeclaration();
    } else if (CPlcModule* module = manager.GetMainModule()) {
        // Variables without a group name are declared in the default group, the same one
        // IsIECDeclarationValid checks for an empty name.
        const std::wstring group =
            var->GetGroupName().empty() ? std::wstring(CPlcGlobalVars::DefaultGroupName) : var->GetGroupName();
        if (CPlcVarGroup* found = module->GetGlobalVars().GetGroup(group))
            declaration = &found->GetIECDeclaration();
    }
    if (!declaration || !declaration->GetIECDeclarationActive())
        return false;
    // The old name is read from the variable itself, so this must run before the variable object
    // is renamed. If RenameVar throws, the setter is not reached and the old text stays.
    try {
        declaration->SetIECDeclarationString(
            plc::CIECTextVarManager::RenameVar(declaration->GetIECDeclarationString(), newName, var->GetName()));
    } catch (const std::exception&) {
        QE_PROGRAM_ERROR();
        return false;
    }
    return true;
}

bool CallSaveCallbacks(const std::vector<std::function<bool()>>& functions)
{
    // Empty functions are skipped, and those after the first true answer are not called.
    for (const auto& function : functions)
        if (function && function())
            return true;
    return false;
}

ObjectNotice ChangedNotice(const CPlcObject& object, bool userFolderProject)
{
    // Being a definition is tested first, so a definition gives WM_APP_DEFCHANGED and closes its
    // document even in a user folder project.
    if (object.IsDefinition())
        return {WM_APP_DEFCHANGED, true};
    if (userFolderProject)
        return {WM_APP_OBJCHANGED, false};
    return {};
}

ObjectNotice RenamedNotice(const CPlcObject& object, bool userFolderProject)
{
    // Unlike a change, a rename leaves the document open in both cases.
    if (object.IsDefinition())
        return {WM_APP_DEFRENAMED, false};
    if (userFolderProject)
        return {WM_APP_OBJRENAMED, false};
    return {};
}

} // namespace frameservices
