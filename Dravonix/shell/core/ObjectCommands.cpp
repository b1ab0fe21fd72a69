/*
 * Carries out commands on a project-tree object and decides when creating objects is allowed. A
 * command typically checks the object, asks the user through m_host, changes the project through
 * m_prj, and then has the tree refreshed or shows an error box. Duplicates and pasted copies stay
 * in a unique_ptr until the project or an SFC document has accepted them, and are released only
 * then. The enabling rules are plain functions of a CreationState, whose project half is filled by
 * ProjectCreationState. The last functions build message texts and take library paths apart.
 */
#include "Dravonix/shell/core/ObjectCommands.h"

#include <cwctype>
#include <memory>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace objcmd {
namespace {
std::wstring Text(unsigned id)
{
    return LoadTranslatedString(id);
}

std::wstring CopyError(const std::wstring& name)
{
    return FormatTranslatedString(kStrCopyError, nullptr, name);
}

// Goes to the trace, not to a message box, so the user sees nothing of it.
void InternalError(const wchar_t* what)
{
    AltTraceIn0(0, (std::wstring(L"Internal program error: MainFrm: ") + what).c_str());
}
} // namespace

// Asks first, then tries the SFC deletion, and falls back to the project manager when the host
// says the object was no SFC code. A refused question returns before anything is closed or
// changed.
bool CObjectCommands::DeleteObject(CPlcObject* object)
{
    if (!object)
        return false;
    if (object->GetObjType() == PLCOBJ_VARGROUP) {
        auto* group = static_cast<CPlcVarGroup*>(object);
        // An empty group goes without a question.
        if (!group->GetVarList().IsEmpty() &&
            m_host.Box(Text(kStrDeleteGroup), kMbOkCancel | kMbIconQuestion) != kIdOk)
            return false;
    } else if (m_host.Box(FormatTranslatedString(kStrDeleteObject, nullptr, object->TypeName(), object->GetName()),
                          kMbYesNo | kMbIconQuestion) != kIdYes) {
        return false;
    }
    bool deleted = false;
    // Methods have an owner too, so they are excluded by kind; otherwise they would be offered to
    // the SFC deletion as if they were actions or transitions.
    if (object->GetOwner() && object->GetObjType() != PLCOBJ_METHOD && m_host.DeleteSfcCode(*object)) {
        deleted = true;
    } else {
        // The kind is read before DelObject because the object must not be touched once it has
        // been deleted.
        const bool program = object->GetObjType() == PLCOBJ_PROGRAM;
        // The editor closes first, so no open document still shows the object while it is being
        // deleted.
        m_host.CloseDocumentOf(*object);
        deleted = m_prj.DelObject(object, true, true);
        if (deleted && program)
            m_host.RedrawTree();
    }
    // Reached after a failed deletion as well as a successful one, but not after a refused
    // question.
    m_host.FocusTree();
    return deleted;
}

// Clones the source, has the clone renamed, and then hands it to the place its source lives in: an
// SFC document, a variable group, a function block, an interface or the project itself. The clone
// belongs to this function until one of them accepts it; on the failure paths the unique_ptr frees
// it.
bool CObjectCommands::DuplicateObject(CPlcObject* source)
{
    if (!source)
        return false;
    std::unique_ptr<CPlcObject> clone(m_prj.CloneObject(source));
    if (!clone)
        return false;
    // Cancel, or the source's own name, ends here without a word.
    if (!m_host.AskNewName(*clone) || clone->CompareName(source->GetName()))
        return false;
    bool added = false;
    // SFC children are sorted out before the kind is looked at, because their place is in the
    // document of their parent and not in a project list.
    if (source->HasSFCParent()) {
        added = m_host.DuplicateSfcCode(*source, *clone);
        if (added)
            clone.release(); // the SFC document holds it
    } else {
        switch (source->GetObjType()) {
        case PLCOBJ_VAR: {
            // The clone carries its group by name only, so the group is looked up among the main
            // module's global variables. A missing main module and an unknown group name end the
            // same way: a trace entry and no error box.
            CPlcModule* main = m_prj.GetMainModule();
            CPlcVarGroup* group =
                main ? main->GetGlobalVars().GetGroup(static_cast<CPlcVar*>(clone.get())->GetGroupName()) : nullptr;
            if (!group) {
                InternalError(L"the variable's group is missing");
                return false;
            }
            added = m_prj.AddObject(clone.get(), group, CPrjManager::ADDOBJ_OPEN, -3);
            break;
        }
        case PLCOBJ_METHOD: {
            // The new method joins the block of its source. A source without a block leaves added
            // false and so ends in the error box.
            auto* block = static_cast<CPlcMethod*>(source)->GetFunctionBlock();
            added = block && m_prj.AddMethod(static_cast<CPlcMethod*>(clone.get()), block);
            if (added)
                m_host.RefreshItem(*block);
            break;
        }
        case PLCOBJ_METHODPROTO: {
            CPlcInterface* itf = static_cast<CPlcMethodPrototype*>(source)->GetInterface();
            // The name is checked against the interface's prototypes first, so a duplicate name is
            // reported as a copy error instead of being added.
            if (itf && !itf->GetPrototypes().FindEl(clone->GetName())) {
                added = itf->AddPrototype(static_cast<CPlcMethodPrototype*>(clone.get()));
                if (added) {
                    // The prototype goes straight into the interface and not through m_prj, so the
                    // project has to be marked as modified here.
                    m_prj.SetModifiedFlag(true);
                    m_host.RefreshItem(*itf);
                }
            }
            break;
        }
        case PLCOBJ_PROGRAM:
        case PLCOBJ_FUNCTIONBLOCK:
        case PLCOBJ_FUNCTION:
        case PLCOBJ_MACRO:
        case PLCOBJ_ENUM:
        case PLCOBJ_STRUCT:
        case PLCOBJ_SUBRANGE:
        case PLCOBJ_TYPEDEF:
        case PLCOBJ_INTERFACE:
            added = m_prj.AddObject(clone.get(), nullptr, CPrjManager::ADDOBJ_OPEN, -3);
            break;
        default:
            break;
        }
        if (added)
            clone.release();
    }
    // Covers a refused insertion as well as the kinds the switch does not handle. The text names
    // the source, whereas PasteObject names the copy.
    if (!added)
        m_host.Box(CopyError(source->GetName()), kMbOk | kMbIconError);
    return added;
}

bool CObjectCommands::CopyObject(CPlcObject* object)
{
    if (!object)
        return false;
    switch (object->GetObjType()) {
    case PLCOBJ_VAR:
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
        break;
    default:
        return false; // the slot keeps what it holds
    }
    CPlcObject* copy = object->CreateCopy();
    if (!copy)
        return false;
    // The copy in the slot stands alone: it must not point to the owner of the object it was taken
    // from, which may be gone by the time of the paste.
    copy->SetOwner(nullptr);
    m_prj.SetCopyObject(copy);
    return true;
}

bool CObjectCommands::PasteObject()
{
    CPlcObject* slot = m_prj.GetCopyObject();
    if (!slot)
        return false;
    // The slot's object is copied again instead of being handed over, so the same slot can be
    // pasted several times.
    std::unique_ptr<CPlcObject> copy(slot->CreateCopy());
    if (!copy) {
        m_host.Box(CopyError(slot->GetName()), kMbOk | kMbIconError);
        return false;
    }
    if (!m_host.AskNewName(*copy))
        return false;
    bool added = false;
    if (copy->GetObjType() == PLCOBJ_METHOD) {
        // A method can only go into a function block. Without one selected in the tree the paste
        // ends without a message, and the unique_ptr frees the copy.
        CPlcObject* block = m_host.CurrentFunctionBlock();
        if (!block || block->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
            return false;
        added = m_prj.AddMethod(static_cast<CPlcMethod*>(copy.get()), static_cast<CPlcFunctionBlock*>(block));
        if (added)
            m_host.RefreshItem(*block);
    } else {
        // 0: the tree placed it (SFC code pasted into its POU's document, which owns it now); 1: add it here.
        const int action = m_host.AddActionFor(*copy);
        if (action == 0) {
            copy.release();
            return true;
        }
        // Answers other than 0 and 1 end the paste without a message; the copy is freed.
        if (action != 1)
            return false;
        added = m_prj.AddObject(copy.get(), nullptr, CPrjManager::ADDOBJ_OPEN, -1);
    }
    if (!added) {
        m_host.Box(CopyError(copy->GetName()), kMbOk | kMbIconError);
        return false;
    }
    copy.release();
    return true;
}

bool CObjectCommands::NewGlobalGroup()
{
    // The empty string means that no base name is proposed. The manager still has the last word on
    // the name below, where a result other than 0 means that no group was made.
    const std::wstring name = m_prj.GetUniqueNameForObject(PLCOBJ_VARGROUP, L"");
    CPlcVarGroup* created = nullptr;
    if (m_prj.NewVarGroup(name.c_str(), -2, &created, CPrjManager::ADDOBJ_OPEN) != 0) {
        m_host.Box(Text(kStrGroupExists), kMbOk | kMbIconError);
        return false;
    }
    m_prj.SetModifiedFlag(true);
    return true;
}

// Unlike DeleteObject, this takes the block along, so that its tree item can be refreshed once the
// method is gone.
bool CObjectCommands::DeleteMethodImplementation(CPlcObject* block, CPlcObject* method)
{
    if (!IsProjectMethodImplementation(block, method))
        return false;
    if (m_host.Box(FormatTranslatedString(kStrDeleteObject, nullptr, method->TypeName(), method->GetName()),
                   kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    m_host.CloseDocumentOf(*method);
    const bool deleted = m_prj.DelObject(method, true, true);
    if (deleted)
        m_host.RefreshItem(*block);
    return deleted;
}

CreationState ProjectCreationState(CPrjManager* project)
{
    CreationState state;
    // The default state has open = false, which each of the CanCreate and CanAdd rules below
    // refuses, so callers need no check of their own for a closed project.
    if (!project || !project->IsOpen())
        return state;
    state.open = true;
    state.readOnly = project->IsReadOnly();
    state.debug = project->GetDebugState();
    state.building = project->IsCompiling();
    state.downloading = project->isTransferring();
    state.userFolders = project->GetWorkspace().IsUsingCustomWorkspace();
    // Interfaces and methods follow the project's "Use object oriented features" option (a build clears it
    // when the target has no object-oriented support).
    state.objectOriented = project->GetWorkspace().GetUseObjectOriented();
    return state;
}

bool CanCreateObject(const CreationState& s)
{
    // With user folders a new object needs a place: kind 29 or 1 must be selected, so the default
    // kind 0 is refused. Without user folders the selected kind plays no part.
    if (s.userFolders && s.selectedItemKind != 29 && s.selectedItemKind != 1)
        return false;
    return !s.selectionLocked && s.open && !s.building && !s.downloading && !s.readOnly && !s.debug;
}

bool CanAddMethodPrototype(const CreationState& s)
{
    return s.open && !s.building && !s.downloading && !s.readOnly && !s.debug && s.objectOriented && s.userFolders &&
           s.selectedIsProjectInterface;
}

bool CanCreateInterface(const CreationState& s)
{
    return s.objectOriented && CanCreateObject(s);
}

bool CanCreateMethod(const CreationState& s)
{
    return s.open && !s.readOnly && s.objectOriented && s.selectedIsFunctionBlock && !s.selectionLocked;
}

bool IsProjectMethodImplementation(const CPlcObject* block, const CPlcObject* method)
{
    return block && method && method->GetObjType() == PLCOBJ_METHOD && !block->IsLibrary() && !method->IsLibrary();
}

bool CanCreateVariable(const CreationState& s)
{
    if (!s.open || s.readOnly || s.debug)
        return false;
    // Without user folders an open, writable project outside debug mode is enough. With them the
    // variable needs a target, so the selection must be an unlocked group without declaration
    // errors.
    if (!s.userFolders)
        return true;
    return !s.selectionLocked && s.groupCount > 0 && s.selectedIsGroup && !s.groupHasDeclarationErrors;
}

std::wstring RefreshFailureText(const std::vector<std::wstring>& failed)
{
    // For the names A and B the text after the heading is ":\nA\nB\n"; an empty list leaves the
    // heading line alone.
    std::wstring text = Text(kStrLoadLibraries) + L":" + L"\n";
    for (const std::wstring& name : failed)
        text += name + L"\n";
    return text;
}

bool IsXmlLibraryPath(const std::wstring& path, const std::wstring& xmlExtension)
{
    const auto dot = path.find_last_of(L'.');
    const auto slash = path.find_last_of(L"/\\");
    // A dot before the last separator belongs to a folder: in "libs.xml/motor" the dot is at 4 and
    // the slash at 8, so the path has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return false;
    std::wstring ext = path.substr(dot), want = xmlExtension;
    // The wanted extension may come with or without its dot: "xml" becomes ".xml" here, matching
    // the dot that substr keeps in ext.
    if (!want.empty() && want.front() != L'.')
        want.insert(want.begin(), L'.');
    if (ext.size() != want.size())
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::towlower(ext[i]) != std::towlower(want[i]))
            return false;
    return true;
}

// Only the last dot counts: "out/motor.v2.xml" gives "motor.v2", and a file name without a dot
// comes back whole.
std::wstring LibraryNameOfPath(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"/\\");
    std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const auto dot = file.find_last_of(L'.');
    return dot == std::wstring::npos ? file : file.substr(0, dot);
}

std::wstring RefactoringMessage(int result, const std::wstring& name, long count)
{
    if (result == 1)
        return FormatTranslatedString(kStrNoOccurrences, nullptr, name);
    if (result == 2)
        return FormatTranslatedString(kStrRefactored, nullptr, count);
    return {};
}

} // namespace objcmd
