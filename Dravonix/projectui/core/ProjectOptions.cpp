/*
 * Carries the project's options between the workspace, its compiler options and a plain CValues
 * that can be edited freely. LoadSupport comes first: its CSupport tells what the target and
 * project allow, and Load, Enabling, ApplyGeneralPageRules and Apply all depend on it. Apply
 * writes the values back and asks for confirmation only when case sensitivity, useFBMethods or the
 * custom workspace changed, since these need a reload. The other functions check output names and
 * convert command texts and numbers between their edited and stored forms.
 */
#include "Dravonix/projectui/core/ProjectOptions.h"

#include <cwchar>
#include <regex>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcObject.h"

namespace prjopt {

CSupport LoadSupport(CPrjManager& manager, bool disableSourceCodePassword, unsigned customisationFlags)
{
    CSupport support;
    CWorkspaceFileSystem& workspace = manager.GetWorkspace();
    support.runtimeChecks = manager.HasRuntimeErrorCheckingSupport();
    support.pointerChecks = manager.HasRuntimeCheckPointersSupport();
    support.pouControlBlocks = manager.POUControlBlocks();
    support.objectOrientedTarget = manager.HasObjectOrientedSupport();
    support.xmlProject = workspace.IsPlcPrjFilePrj();
    // Either reason is enough to lock the password: the caller's switch, or a target without
    // source code support.
    support.passwordLocked = disableSourceCodePassword || !manager.TargetSourceCodeSupport();
    support.sourceSeparately = manager.IsDownloadSourceCodeSeparately();
    support.symbolsSeparately = manager.IsDownloadDebugSymbolsSeparately();
    // Only the bit of value 2 counts: flags 2 and 3 disable the box, 1 and 4 do not.
    support.caseBoxDisabled = (customisationFlags & 2u) != 0;
    const std::wstring name = workspace.GetPrjName();
    // The order is binary, source, debug, the same as the three custom names in Load and Apply. A
    // project "Pump" gets "Pump.bin", "Pump_source.bin" and "Pump_debug.bin".
    support.defaultNames = {name + L".bin", name + L"_source.bin", name + L"_debug.bin"};
    return support;
}

CValues Load(CPrjManager& manager, const CSupport& support)
{
    CValues v;
    CWorkspaceFileSystem& workspace = manager.GetWorkspace();
    const CCompilerOptions& options = workspace.GetCompilerOptions();
    v.release = workspace.GetRelease();
    v.version = workspace.GetVersion();
    v.author = workspace.GetAuthor();
    v.note = workspace.GetNote();
    v.customWorkspace = workspace.IsUsingCustomWorkspace();
    v.useLD2 = workspace.GetUseLD2();
    v.useFBMethods = workspace.GetUseObjectOriented();

    // Read from CPlcObject rather than from the workspace or its options; Apply compares with the
    // same value to detect a change.
    v.caseSensitive = CPlcObject::GetCaseSensitivity();
    v.extCheck = options.IsBExtCheck();
    v.debugInfo = options.IsDebugInfo();
    v.integerIndexes = options.IsCheckIndexType();
    v.waitExtension = options.IsEnableWaitExtension();
    // The option is stored in the opposite sense to the box, and Apply negates it again. The
    // password protection below works the same way.
    v.disableWarnings = !options.IsWarningEnable();
    v.sfcControlFlags = options.IsEnableSFCControlFlags();
    v.strictPointers = options.IsEnableStrictPointerCheck();
    v.strictEnums = options.IsEnableStrictEnumsCheck();
    v.copyThreshold = options.GetCopyStructWarningThreshold();
    // Values the target does not support are not read and keep their initial state in CValues;
    // Apply leaves the stored run-time and pointer settings alone in that case.
    if (support.runtimeChecks) {
        v.arrayBounds = options.IsCheckArrayBounds();
        v.divisionByZero = options.IsCheckDivisionByZero();
    }
    if (support.pointerChecks)
        v.pointers = options.IsCheckPointers();
    // Depends on useFBMethods having been read above, so this must stay after it.
    if (v.useFBMethods)
        v.interfaces = options.IsCheckInterfaces();
    v.references = options.IsCheckReferences();
    v.maskedWarnings.assign(options.GetMaskedWarnings().begin(), options.GetMaskedWarnings().end());

    v.listing = options.IsGenerateListing();
    v.exp = options.IsGenerateEXP();
    v.targetFiles = options.IsGenerateTargetFiles();
    // Without the custom flag the names follow the project name, even if custom names are still
    // stored in the options.
    if (options.IsGenerateCustomFiles())
        v.names = {options.GetCustomBinFileName(), options.GetCustomTscFileName(), options.GetCustomTdsFileName()};
    else
        v.names = support.defaultNames;

    v.crossReference = options.IsGenerateCrossReference();
    v.crossReferenceOptions = options.GetCrossReferenceOptions();

    v.password = workspace.GetPassword();
    v.protect = !workspace.isDisablePassword();
    if (support.sourceSeparately)
        v.sourceTime = int(workspace.GetSourceCodeDownloadTime());
    if (support.symbolsSeparately)
        v.symbolsTime = int(workspace.GetDebugSymbolsDownloadTime());

    // The three watch numbers are held as text for editing; Apply turns them back with DecimalOf.
    v.watchRefresh = std::to_wstring(workspace.Get_WatchRefresh());
    v.watchMaxArray = std::to_wstring(workspace.Get_Watch_MaxArray());
    v.watchVarRefresh = std::to_wstring(workspace.Get_WatchVarSleepRefr());
    v.autoSaveWatch = workspace.Get_AutoSaveWatchList();
    v.memoryDump = workspace.Get_EnabMemoryDump();
    v.watchFBLocals = workspace.Get_WatchFBLocalVars();

    v.postBuild = CommandsForEdit(workspace.GetPostBuild());
    v.preDownload = CommandsForEdit(workspace.GetPreDownload());
    v.postDownload = CommandsForEdit(workspace.GetPostDownload());
    return v;
}

bool IsValidOutputName(const std::wstring& name)
{
    // One or more runs of allowed characters with blanks only between them. "my file.bin" passes;
    // " a.bin", "a.bin " and "a/b.bin" fail. Being static, the pattern is compiled once.
    static const std::wregex pattern(LR"(^[^ \\/:*?"<>|]+([ ]+[^ \\/:*?"<>|]+)*$)");
    return std::regex_match(name, pattern);
}

std::array<bool, 3> FailingOutputNames(const std::array<std::wstring, 3>& names)
{
    std::array<bool, 3> failing{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        failing[i] = names[i].empty() || !IsValidOutputName(names[i]);
        // Only the later of two equal names is marked: {"a", "b", "a"} fails at the third alone,
        // which leaves the first as the one to keep.
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            failing[i] = failing[i] || names[i] == names[earlier];
    }
    return failing;
}

std::wstring CommandsForEdit(const std::wstring& stored)
{
    // Only the line feeds remain as line ends: "a\r\nb" becomes "a\nb". CommandsForStore is the
    // way back.
    std::wstring text;
    for (wchar_t c : stored)
        if (c != L'\r')
            text += c;
    return text;
}

std::wstring CommandsForStore(const std::wstring& edited)
{
    std::wstring text;
    for (wchar_t c : edited) {
        // Carriage returns already present are dropped, because one is added before every line
        // feed; otherwise "\r\n" would become "\r\r\n". Both "a\nb" and "a\r\nb" give "a\r\nb".
        if (c == L'\r')
            continue;
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    return text;
}

int DecimalOf(const std::wstring& text)
{
    // Leading blanks and a sign are accepted, the first other character ends the number, and a
    // text without digits gives 0: "500ms" gives 500. The limits below matter where long is wider
    // than int; "2147483648" then gives 2147483647.
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > 0x7FFFFFFFL)
        return 0x7FFFFFFF;
    if (value < -0x7FFFFFFFL - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(value);
}

// Some results depend on the edited values and not just on the support: the warning list,
// interfaces, names and password. They have to be worked out again whenever their boxes change.
CEnabling Enabling(const CValues& v, const CSupport& s)
{
    CEnabling e{};
    e.customWorkspace = s.xmlProject;
    e.useLD2 = s.xmlProject;
    e.useFBMethods = s.xmlProject && s.objectOrientedTarget;
    e.warningList = !v.disableWarnings;
    e.waitExtension = s.pouControlBlocks;
    e.arrayBounds = e.divisionByZero = s.runtimeChecks;
    e.pointers = s.pointerChecks;
    e.interfaces = v.useFBMethods;
    e.caseSensitive = !s.caseBoxDisabled;
    e.names = v.targetFiles;
    e.protect = !s.passwordLocked;
    // Needs both conditions, so clearing the protection also closes the password field while the
    // protect box itself stays usable.
    e.passwordEditable = !s.passwordLocked && v.protect;
    e.sourceTime = s.sourceSeparately;
    e.symbolsTime = s.symbolsSeparately;
    return e;
}

// Clears choices the project cannot carry. Enabling takes the interfaces box from useFBMethods, so
// it sees the corrected state only when called after this.
void ApplyGeneralPageRules(CValues& v, const CSupport& s)
{
    if (!s.xmlProject)
        v.customWorkspace = false;
    if (!(s.xmlProject && s.objectOrientedTarget))
        v.useFBMethods = false;
}

// The values are written before any question is asked. When the reload is declined, only
// useFBMethods and the custom workspace flag go back to their old state; the other options stay
// stored and case sensitivity has not been touched yet.
ApplyResult Apply(const CValues& v, const CSupport& s, CPrjManager& manager, const CApplyHost& host)
{
    CWorkspaceFileSystem& workspace = manager.GetWorkspace();
    CCompilerOptions& options = workspace.GetCompilerOptions();
    // Keeps at most ten characters: "1.2.3-beta-4" is stored as "1.2.3-beta". Shorter and empty
    // texts pass unchanged.
    workspace.SetRelease(v.release.substr(0, 10).c_str());
    workspace.SetVersion(v.version.c_str());
    workspace.SetAuthor(v.author.c_str());
    workspace.SetNote(v.note.c_str());
    workspace.SetUseLD2(v.useLD2);
    // Both old flags must be read before the setters below overwrite them; the reload decision and
    // restore depend on them.
    const bool oldFBMethods = workspace.GetUseObjectOriented();
    const bool oldCustom = workspace.IsUsingCustomWorkspace();
    workspace.SetUseObjectOriented(v.useFBMethods);
    workspace.SetIsUsingCustomWorkspace(v.customWorkspace);

    options.SetBExtCheck(v.extCheck);
    options.SetSFCControlFlags(v.sfcControlFlags);
    options.SetDebugInfo(v.debugInfo);
    options.SetCheckIndexType(v.integerIndexes);
    options.SetEnableWaitExtension(v.waitExtension);
    options.SetGenerateListing(v.listing);
    options.SetGenerateCrossReference(v.crossReference, false);
    options.SetCrossReferenceOptions(v.crossReferenceOptions);
    options.SetGenerateEXP(v.exp);
    options.SetGenerateTargetFiles(v.targetFiles);
    options.SetWarningEnable(!v.disableWarnings);
    options.SetCustomBinFileName(v.names[0]);
    options.SetCustomTscFileName(v.names[1]);
    options.SetCustomTdsFileName(v.names[2]);
    options.SetCopyStructWarningThreshold(v.copyThreshold);
    options.SetCheckInterfaces(v.interfaces);
    options.SetCheckReferences(v.references);
    options.SetStrictPointerCheck(v.strictPointers);
    options.SetStrictEnumsCheck(v.strictEnums);
    // One name differing from its default is enough to set the flag. With all three back at the
    // defaults it is cleared, and Load follows the project name again.
    options.SetGenerateCustomFiles(v.names != s.defaultNames);
    if (s.runtimeChecks) {
        options.SetCheckArrayBounds(v.arrayBounds);
        options.SetCheckDivisionByZero(v.divisionByZero);
    }
    // Pointer checks follow their own support: a target may check pointers without the other run-time checks.
    if (s.pointerChecks)
        options.SetCheckPointers(v.pointers);

    workspace.SetPassword(v.password.c_str());
    workspace.SetDisablePassword(!v.protect);
    if (s.sourceSeparately)
        workspace.SetSourceCodeDownloadTime(CDownloadTime() = v.sourceTime);
    if (s.symbolsSeparately)
        workspace.SetDebugSymbolsDownloadTime(CDownloadTime() = v.symbolsTime);

    // The list is rebuilt from nothing, so that warnings taken off the mask do not remain in it.
    options.RemoveAllMaskedWarning();
    for (const std::wstring& warning : v.maskedWarnings)
        if (!warning.empty())
            options.AddMaskedWarning(warning);

    workspace.Set_WatchRefresh(DecimalOf(v.watchRefresh));
    workspace.Set_Watch_MaxArray(DecimalOf(v.watchMaxArray));
    workspace.Set_WatchVarSleepRefr(DecimalOf(v.watchVarRefresh));
    workspace.Set_AutoSaveWatchList(v.autoSaveWatch);
    workspace.Set_EnabMemoryDump(v.memoryDump);
    workspace.Set_WatchFBLocalVars(v.watchFBLocals);

    workspace.SetPostBuild(CommandsForStore(v.postBuild).c_str());
    workspace.SetPostDownload(CommandsForStore(v.postDownload).c_str());
    workspace.SetPreDownload(CommandsForStore(v.preDownload).c_str());
    // Set before the reload question, so a declined reload still leaves the project marked as
    // modified.
    manager.SetModifiedFlag(true);

    const bool caseChanged = v.caseSensitive != CPlcObject::GetCaseSensitivity();
    const bool reload = caseChanged || oldFBMethods != v.useFBMethods || oldCustom != v.customWorkspace;
    if (!reload)
        return ApplyResult::Stored;
    auto restore = [&] {
        workspace.SetUseObjectOriented(oldFBMethods);
        workspace.SetIsUsingCustomWorkspace(oldCustom);
    };
    // A missing confirm hook counts as a refusal, which is also why the second question can call
    // it without testing it again.
    if (!host.confirm ||
        !host.confirm(L"The project will be saved and reloaded to apply changes.\nDo you want to continue?")) {
        restore();
        return ApplyResult::ReloadDeclined;
    }
    // Asked only when a custom workspace is being given up, and before anything is discarded, so
    // restore is still enough to go back.
    if (oldCustom && !v.customWorkspace &&
        !host.confirm(L"All your workspace customizations will be lost.\nDo you want to continue?")) {
        restore();
        return ApplyResult::ReloadDeclined;
    }
    // Changed only after both questions, so restore never has to undo it. The symbol files are
    // removed only when the case setting changes, through a hook that may be absent.
    if (caseChanged) {
        CPlcObject::SetCaseSensitivity(v.caseSensitive);
        if (host.removeFile) {
            host.removeFile(manager.GetSymFilename(true));
            host.removeFile(manager.GetTargSymFilename(true));
        }
    }
    // An empty node drops the custom layout; switching it on builds one from the old workspace.
    // Either must happen before saveAndReload, so that the save includes the result.
    if (oldCustom && !v.customWorkspace)
        workspace.SetWksDOM(pugi::xml_node());
    else if (!oldCustom && v.customWorkspace)
        workspace.GenerateCustomWksFromOldWks(manager.GetMainModule());
    if (host.saveAndReload)
        host.saveAndReload();
    return ApplyResult::Reloaded;
}

} // namespace prjopt
