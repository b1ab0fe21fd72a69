#pragma once
// The project options without a window: every value the sheet's pages edit, loaded from the open project,
// the pages' enabling and checking rules, and Apply, which stores the values back into the project in one
// step and decides whether the project must be saved and loaded again.
#include <array>
#include <functional>
#include <string>
#include <vector>

class CPrjManager;

namespace prjopt {

// The values of the seven pages.
struct CValues {
    // General
    std::wstring release, version, author, note;
    bool customWorkspace = false, useLD2 = false, useFBMethods = false;
    // Code generation
    bool caseSensitive = true, extCheck = true, debugInfo = false, integerIndexes = false, arrayBounds = false,
         divisionByZero = false, pointers = false, interfaces = false, references = false, strictPointers = true,
         strictEnums = true, waitExtension = false, sfcControlFlags = false, disableWarnings = false;
    int copyThreshold = 200;
    std::vector<std::wstring> maskedWarnings;
    // Build output
    bool listing = false, targetFiles = false, exp = true;
    std::array<std::wstring, 3> names; // PLC application, source code, debug symbols
    // Download
    int sourceTime = 2, symbolsTime = 2; // 0 on PLC application download, 1 before disconnection, 2 never
    bool protect = true;
    std::wstring password;
    // Debug: the texts of the three integers, then the flags
    std::wstring watchRefresh, watchMaxArray, watchVarRefresh;
    bool autoSaveWatch = false, memoryDump = false, watchFBLocals = false;
    // Build events, as the edits show them (lines separated by line feeds)
    std::wstring postBuild, preDownload, postDownload;
    // Cross reference
    bool crossReference = true;
    unsigned long crossReferenceOptions = 0;
    bool operator==(const CValues&) const = default;
};

// What the target and the project allow; set when the sheet opens, steering enabling and Apply.
struct CSupport {
    bool runtimeChecks = false, pointerChecks = false, pouControlBlocks = false, objectOrientedTarget = false;
    bool xmlProject = false;          // an XML project file: the workspace switches may change
    bool passwordLocked = false;      // the customer options or a target without source code
    bool sourceSeparately = false, symbolsSeparately = false;
    bool caseBoxDisabled = false;     // customisation flags, bit 2
    std::array<std::wstring, 3> defaultNames; // <project>.bin, <project>_source.bin, <project>_debug.bin
};

CSupport LoadSupport(CPrjManager& manager, bool disableSourceCodePassword, unsigned customisationFlags = 0);
CValues Load(CPrjManager& manager, const CSupport& support);

// The name of a build output file: runs of characters other than blank \ / : * ? " < > | separated by blanks,
// no blank at either end.
bool IsValidOutputName(const std::wstring& name);
// Which of the three names fail: empty, not valid, or equal to an earlier one (source against application,
// debug against both).
std::array<bool, 3> FailingOutputNames(const std::array<std::wstring, 3>& names);

// Build event texts: the stored text as the edit shows it (carriage returns dropped) and the edited text as it
// is stored (carriage return and line feed between lines).
std::wstring CommandsForEdit(const std::wstring& stored);
std::wstring CommandsForStore(const std::wstring& edited);
// A decimal field: leading digits with an optional sign; anything else gives 0.
int DecimalOf(const std::wstring& text);

// The enabling rules of the pages (true: the control takes input).
struct CEnabling {
    bool customWorkspace, useLD2, useFBMethods;           // General
    bool warningList, waitExtension, arrayBounds, divisionByZero, pointers, interfaces, caseSensitive; // Code
    bool names;                                           // Build output
    bool protect, passwordEditable, sourceTime, symbolsTime; // Download
};
CEnabling Enabling(const CValues& values, const CSupport& support);
// General page's first showing: on a project that is not an XML project file the customisable workspace is
// unchecked; without object-oriented support the object-oriented switch is unchecked.
void ApplyGeneralPageRules(CValues& values, const CSupport& support);

// What Apply may ask or do beyond the project (the frame's part).
struct CApplyHost {
    // OK/Cancel question with a warning icon; true for OK.
    std::function<bool(const std::wstring& text)> confirm;
    // Deletes a file (the symbol files after a change of case sensitivity).
    std::function<void(const std::wstring& path)> removeFile;
    // Saves the modified project and opens it again.
    std::function<void()> saveAndReload;
};

enum class ApplyResult { Stored, ReloadDeclined, Reloaded };

// Stores every value into the project, marks it modified, then asks about and performs a reload when case
// sensitivity, the object-oriented switch or the customisable workspace changed.
ApplyResult Apply(const CValues& values, const CSupport& support, CPrjManager& manager, const CApplyHost& host);

inline constexpr const wchar_t* kWarningPlaceholder = L"Enter warning code here...";
inline constexpr const wchar_t* kEnvironmentVariables =
    L"PRJTITLE PRJPATH PRJBASENAME PRJFULLNAME IMGNAME TARGETDEFNAME PRJRELEASE PRJVERSION PRJAUTHOR PRJCONN "
    L"APPLPATH SIMUL ";

} // namespace prjopt
