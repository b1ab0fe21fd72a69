/*
 * Runs a rename as collect, validate, replace, and turns the exceptions of the first two steps
 * into an error text. The finder fills the bank with occurrences and is handed the SFC manager,
 * the validator throws on a clash, and only then are the occurrences and the object itself
 * changed. The factory is declared first because the bank and the SFC manager are built on it and
 * must be destroyed before it.
 */
#include "QeProjectCore/refactor/Rename.h"

#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeProjectCore/refactor/ValidateNewName.h"

namespace prj {

RenameResult RenamePlcObject(CPrjManager& manager, CPlcObject& object, const std::wstring& newName,
                             std::optional<bool> externalOption)
{
    const bool externalRequired =
        externalOption.value_or(manager.GetWorkspace().GetCompilerOptions().IsBExtCheck());
    RenameResult result;
    CPlcModule* module = manager.GetMainModule();
    if (!module) {
        result.error = "No project is open";
        return result;
    }
    CPlcCodeFactory factory;
    CPlcObjectOccurrenceBank bank(factory);
    CPlcSFCProgramManager sfc(factory);
    bool replacing = false;
    try {
        CPlcObjectOccurrenceFinder finder(module, module->GetGlobalVars(), externalRequired, &factory, &bank, &sfc);
        object.Accept(finder);
        // An identical name ends here with a default result: not renamed, zero occurrences, no
        // error.
        if (newName == object.GetName())
            return result;
        CPlcObjectValidateNewName validator(manager, newName);
        object.Accept(validator);
        // Set before the first change, so that an exception during replacement still marks the
        // project modified.
        replacing = true;
        bank.ReplaceOccurrences(newName);
        object.SetName(newName);
        sfc.SerializePrograms();
    } catch (const CPlcObjectOccurrenceFinderException& e) {
        result.error = e.GetErrorMessage();
    } catch (const CPlcObjectValidateNewNameException& e) {
        result.error = e.GetErrorMessage();
    }
    // Also reached after a caught exception, so the count is of what the bank holds, even when the
    // rename was refused.
    result.occurrences = bank.GetOccurrences().size();
    result.renamed = object.GetName() == newName;
    if (replacing) // a failure while replacing leaves the rename partly done
        manager.SetModifiedFlag(true);
    return result;
}

} // namespace prj
