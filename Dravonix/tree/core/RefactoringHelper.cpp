/*
 * Renames one PLC object throughout the project and prepares what the preview shows. Rename
 * collects the occurrences, obtains and validates the name, replaces the occurrences, then renames
 * the object itself and saves. Nothing in the project is changed before the replacement, so
 * earlier exits need no undoing. The helpers in the refactoring namespace check names, count
 * occurrences per parent and pass the finished rename to the extensions.
 */
#include "Dravonix/tree/core/RefactoringHelper.h"

#include <algorithm>
#include <cwctype>

#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeProjectCore/refactor/CodeFactory.h"
#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeProjectCore/refactor/ValidateNewName.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"

int CRefactoringHelper::Rename(const std::wstring& givenName)
{
    if (!m_manager || !m_manager->IsOpen() || m_manager->IsReadOnly())
        return NothingDone;
    // With a frame, its own test decides, as it also covers open documents; the manager's flag is
    // used only without one. A rename ends in a save, so it must not start on unsaved changes.
    const bool modified = m_frame ? m_frame->IsPrjModified() : m_manager->IsModified();
    if (modified)
        return Unsaved;
    if (!m_object)
        return NoObject;
    CPlcModule* module = m_manager->GetMainModule();
    if (!module)
        return NothingDone;

    // Declared in this order, so that they go in the reverse one: the finder, the SFC programs, the bank
    // and the code factory last (the others refer to the bodies it owns).
    prj::CPlcCodeFactory factory;
    prj::CPlcObjectOccurrenceBank bank(factory);
    prj::CPlcSFCProgramManager sfc(factory);
    // The finder records into the bank and the SFC manager while it visits the object; both are
    // used again after the search.
    prj::CPlcObjectOccurrenceFinder finder(module, module->GetGlobalVars(),
                                           m_manager->GetWorkspace().GetCompilerOptions().IsBExtCheck(), &factory,
                                           &bank, &sfc);
    try {
        m_object->Accept(finder);
    } catch (const prj::CPlcObjectOccurrenceFinderException& e) {
        throw dravonix::CRefactoringHelperException(e.GetErrorMessage());
    }
    // Set before any later exit, so GetOccurrences is filled even when the user cancels. Silent
    // occurrences are counted here, while Summarize leaves them out, so the two totals can differ.
    m_occurrences = static_cast<unsigned>(bank.GetOccurrences().size());
    if (m_occurrences == 0)
        return NoOccurrence;

    std::wstring newName = givenName;
    // A name given by the caller skips the preview even when there is a frame. Without a frame, an
    // empty name ends in NothingDone below.
    if (newName.empty() && m_frame) {
        if (!m_frame->ShowPreview(m_object->GetName(), bank.GetOccurrences(), newName))
            return NothingDone;
    }
    // The comparison is exact: "Motor" to "MOTOR" passes here and goes on to the validator.
    if (newName.empty() || newName == m_object->GetName())
        return NothingDone;

    try {
        // The validator sees every name that gets this far, whether it came from the preview or
        // from the caller.
        prj::CPlcObjectValidateNewName validator(*m_manager, newName);
        m_object->Accept(validator);
    } catch (const prj::CPlcObjectValidateNewNameException& e) {
        throw dravonix::CRefactoringHelperException(e.GetErrorMessage());
    }

    // Copied before SetName, because the record of the event needs the name the object had.
    const std::wstring oldName = m_object->GetName();
    // Collected before the replacement so that the failure path and the success path report the
    // same parents.
    const std::vector<CPlcObject*> parents = refactoring::Parents(bank.GetOccurrences());
    try {
        bank.ReplaceOccurrences(newName);
    } catch (const prj::CPlcObjectOccurrenceFinderException& e) {
        // Some bodies already hold the new name: the project must not look clean, nor be saved.
        m_manager->SetModifiedFlag(true);
        if (m_frame)
            m_frame->ObjectChanged(m_object, parents);
        throw dravonix::CRefactoringHelperException(e.GetErrorMessage() + kPartialSuffix);
    }
    // The object takes its new name only after all occurrences were replaced; if replacing throws,
    // it keeps the old one.
    m_object->SetName(newName);
    // The SFC programs are written back before the save, so that the saved project contains their
    // changes.
    sfc.SerializePrograms();
    m_manager->SetModifiedFlag(true);
    if (m_frame) {
        auto record = std::make_unique<CObjectRefactoredRecord>();
        record->object = m_object;
        record->oldName = oldName;
        // The frame owns the record after this call. It is told before the save, so its trees and
        // documents are updated first.
        m_frame->ObjectRefactored(std::move(record), parents);
        m_frame->SaveProjectWithoutAsking();
    } else {
        m_manager->SaveProject();
    }
    return Done;
}

namespace refactoring {

std::int32_t FireRefactored(qe::shell::CExtensionMng& extensions, const CObjectRefactoredRecord& record)
{
    // The new name is read from the object, so this must run after SetName; the record carries
    // only the old name.
    if (!record.object)
        return 0;
    return extensions.FireRefactoring(record.object->GetObjectSID(), record.oldName, record.object->GetName());
}

namespace {
// What a parent is when it has no type text (a POU, a group, a task).
std::wstring KindText(const CPlcObject& object)
{
    switch (object.GetObjType()) {
    case PLCOBJ_PROGRAM: return L"PROGRAM";
    case PLCOBJ_FUNCTIONBLOCK: return L"FUNCTION_BLOCK";
    case PLCOBJ_FUNCTION: return L"FUNCTION";
    case PLCOBJ_METHOD: return L"METHOD";
    case PLCOBJ_MACRO: return L"MACRO";
    case PLCOBJ_INTERFACE: return L"INTERFACE";
    case PLCOBJ_VARGROUP: return L"VAR_GLOBAL";
    case PLCOBJ_TASK: return L"TASK";
    default: return {};
    }
}
} // namespace

// The tests run in order and the first failure decides. An empty name or "9Axis" gives 1646,
// "MOTOR_1" for "Motor_1" gives 330, and only then are keywords tried.
int CheckPreviewName(const std::wstring& newName, const std::wstring& oldName)
{
    auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    // "[A-Za-z]|[A-Za-z][A-Za-z0-9_]+", the whole name.
    bool valid = !newName.empty() && letter(newName[0]);
    for (std::size_t i = 1; valid && i < newName.size(); ++i)
        valid = letter(newName[i]) || digit(newName[i]) || newName[i] == L'_';
    if (!valid)
        return 1646;
    auto upper = [](std::wstring text) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towupper(c));
        return text;
    };
    if (upper(newName) == upper(oldName))
        return 330;
    if (CPlcObject::IsKeyword(newName))
        return 332;
    return 0;
}

std::wstring PreviewMessage(int stringId, const std::wstring& newName)
{
    // Only 332 has a place for the name; the other texts are taken as they stand.
    return stringId == 332 ? tools::Format(332, newName) : tools::String(static_cast<unsigned>(stringId));
}

Summary Summarize(const OccurrenceList& occurrences)
{
    Summary summary;
    for (const auto& occurrence : occurrences) {
        if (!occurrence || occurrence->IsSilent())
            continue;
        CPlcObject* parent = occurrence->GetParent();
        // A linear search keeps the rows in the order of first occurrence. Occurrences without a
        // parent share one row, whose path and type stay empty.
        auto row = std::find_if(summary.rows.begin(), summary.rows.end(),
                                [&](const SummaryRow& r) { return r.parent == parent; });
        if (row == summary.rows.end()) {
            SummaryRow added;
            added.parent = parent;
            if (parent) {
                added.path = parent->GetFullObjPath();
                plc::CPlcTypeVisitor type;
                parent->Accept(type);
                added.type = type.GetTypeAsCString();
                // The kind text is used only when the visitor yields no type text, and it may be
                // empty as well.
                if (added.type.empty())
                    added.type = KindText(*parent);
            }
            summary.rows.push_back(added);
            row = summary.rows.end() - 1;
        }
        // Row and total grow together, so the total equals the sum of the row counts. Three
        // occurrences in one program and one in another give counts 3 and 1 and a total of 4.
        ++row->count;
        ++summary.total;
    }
    return summary;
}

// Unlike Summarize, this includes the parents of silent occurrences, since their bodies are
// changed too; occurrences without a parent are skipped.
std::vector<CPlcObject*> Parents(const OccurrenceList& occurrences)
{
    std::vector<CPlcObject*> out;
    for (const auto& occurrence : occurrences)
        if (occurrence && occurrence->GetParent() &&
            std::find(out.begin(), out.end(), occurrence->GetParent()) == out.end())
            out.push_back(occurrence->GetParent());
    return out;
}

} // namespace refactoring
