/*
 * Holds plain settings in three groups: output, checks and target-derived switches, plus the
 * masked warnings and the application data blocks. Most setters store one value and leave the
 * others alone, so related switches have to be set consistently by the caller. ReadOptionsFromImg
 * overwrites six of the target switches together, so values set by hand for those must come after
 * it. The object owns all its data, and copying or comparing it covers the target switches as well
 * as the project's choices.
 */
#pragma once
// The options of one compilation: what the project asks for (output, checks, masked warnings, application
// data blocks) and what the target decides (read from its image description and its plug-in).
#include <list>
#include <string>
#include <vector>

// A forward declaration is enough because the image is only passed by reference here;
// CompilerOptions.cpp includes the full type.
class CImgFile;

// An application data block of the project: a data block the application itself declares.
struct PRJUSERDB {
    // Half of the key, together with area. It is not the position that GetApplDataBlock takes.
    int index = 0;
    wchar_t area = 0;     // area letter, e.g. 'M', 'I', 'O'
    wchar_t elemType = 0; // element type letter, e.g. 'B', 'W', 'D'
    int size = 0;
    // A bit mask, so 3 is 1 | 2; a block allows both directions unless told otherwise.
    unsigned char rw = 3; // 1 read, 2 write, 3 read and write
};

// Needed by the defaulted comparison of CCompilerOptions, which compares its vector of blocks
// element by element. A field added to PRJUSERDB must be added here too, or two options that
// differ in it would compare equal.
inline bool operator==(const PRJUSERDB& a, const PRJUSERDB& b)
{
    return a.index == b.index && a.area == b.area && a.elemType == b.elemType && a.size == b.size && a.rw == b.rw;
}

class CCompilerOptions {
public:
    // The options of a new project.
    static const CCompilerOptions DEFAULT;

    // Leaves every member at the initializer given at its declaration, so those initializers are
    // also the values of DEFAULT.
    CCompilerOptions();
    // Declaring the copy operations suppresses the implicit moves, so std::move on an options
    // object still copies the strings and both containers.
    CCompilerOptions(const CCompilerOptions&) = default;
    CCompilerOptions& operator=(const CCompilerOptions&) = default;
    virtual ~CCompilerOptions() = default;

    // Compares member by member, and the containers in order: the same masked warnings added in a
    // different order make two objects unequal. New members take part automatically but need an
    // operator== of their own.
    bool operator==(const CCompilerOptions&) const = default;

    // Output.
    bool IsGenerateCrossReference() const { return m_generateCrossReference; }
    // oneShot: the build switches the project's cross reference off again once it has written one.
    void SetGenerateCrossReference(bool value, bool oneShot)
    {
        m_generateCrossReference = value;
        // One-shot has no meaning without a cross reference, so (false, true) stores false for
        // both, and switching the output off also clears an earlier one-shot request.
        m_crossReferenceOneShot = value && oneShot;
    }
    bool IsGenerateCrossReferenceOneShot() const { return m_crossReferenceOneShot; }
    unsigned long GetCrossReferenceOptions() const { return m_crossReferenceOptions; }
    // Keeps the low 32 bits, so the stored value is the same where unsigned long has 64 bits:
    // 0x100000001 becomes 1.
    void SetCrossReferenceOptions(unsigned long options) { m_crossReferenceOptions = options & 0xFFFFFFFFul; }
    bool IsGenerateListing() const { return m_generateListing; }
    void SetGenerateListing(bool value) { m_generateListing = value; }
    bool IsHideSourceCodeInListingFile() const { return m_hideSourceInListing; }
    void SetHideSourceCodeInListingFile(bool value) { m_hideSourceInListing = value; }
    bool IsGenerateEXP() const { return m_generateEXP; }
    void SetGenerateEXP(bool value) { m_generateEXP = value; }
    bool IsGenerateEXPLibraries() const { return m_generateEXPLibraries; }
    void SetGenerateEXPLibraries(bool value) { m_generateEXPLibraries = value; }
    bool IsGenerateTargetFiles() const { return m_generateTargetFiles; }
    void SetGenerateTargetFiles(bool value) { m_generateTargetFiles = value; }
    const std::wstring& GetCustomBinFileName() const { return m_customBinFileName; }
    void SetCustomBinFileName(const std::wstring& name) { m_customBinFileName = name; }
    const std::wstring& GetCustomTscFileName() const { return m_customTscFileName; }
    void SetCustomTscFileName(const std::wstring& name) { m_customTscFileName = name; }
    const std::wstring& GetCustomTdsFileName() const { return m_customTdsFileName; }
    void SetCustomTdsFileName(const std::wstring& name) { m_customTdsFileName = name; }
    bool IsGenerateCustomFiles() const { return m_generateCustomFiles; }
    // Independent of the three custom file names: setting a name doesn't turn this on, and turning
    // it off keeps the names.
    void SetGenerateCustomFiles(bool value) { m_generateCustomFiles = value; }

    // Checks.
    bool IsWarningEnable() const { return m_warningEnable; }
    // Leaves the masked list as it is, so the masks are still there when warnings are enabled
    // again.
    void SetWarningEnable(bool value) { m_warningEnable = value; }
    bool IsUseMaps() const { return m_useMaps; }
    void SetUseMaps(bool value) { m_useMaps = value; }
    bool IsCheckIndexType() const { return m_checkIndexType; }
    void SetCheckIndexType(bool value) { m_checkIndexType = value; }
    bool IsEnableWaitExtension() const { return m_waitExtension; }
    void SetEnableWaitExtension(bool value) { m_waitExtension = value; }
    bool IsUnusedVariableAllocation() const { return m_unusedVariableAllocation; }
    void SetUnusedVariableAllocation(bool value) { m_unusedVariableAllocation = value; }
    bool IsCheckArrayBounds() const { return m_checkArrayBounds; }
    void SetCheckArrayBounds(bool value) { m_checkArrayBounds = value; }
    bool IsCheckDivisionByZero() const { return m_checkDivisionByZero; }
    void SetCheckDivisionByZero(bool value) { m_checkDivisionByZero = value; }
    bool IsCheckPointers() const { return m_checkPointers; }
    void SetCheckPointers(bool value) { m_checkPointers = value; }
    bool IsCheckReferences() const { return m_checkReferences; }
    void SetCheckReferences(bool value) { m_checkReferences = value; }
    bool IsCheckInterfaces() const { return m_checkInterfaces; }
    void SetCheckInterfaces(bool value) { m_checkInterfaces = value; }
    bool IsBExtCheck() const { return m_bExtCheck; }
    void SetBExtCheck(bool value) { m_bExtCheck = value; }
    bool IsDebugInfo() const { return m_debugInfo; }
    void SetDebugInfo(bool value) { m_debugInfo = value; }
    bool IsEnableStrictPointerCheck() const { return m_strictPointerCheck; }
    void SetStrictPointerCheck(bool value) { m_strictPointerCheck = value; }
    bool IsEnableStrictEnumsCheck() const { return m_strictEnumsCheck; }
    void SetStrictEnumsCheck(bool value) { m_strictEnumsCheck = value; }
    bool IsEnableSFCControlFlags() const { return m_sfcControlFlags; }
    void SetSFCControlFlags(bool value) { m_sfcControlFlags = value; }
    int GetCopyStructWarningThreshold() const { return m_copyStructWarningThreshold; }
    // Stored as given, with no range check.
    void SetCopyStructWarningThreshold(int bytes) { m_copyStructWarningThreshold = bytes; }

    // Masked warnings: entries such as "P2084", kept in the order they were added, without duplicates.
    const std::list<std::wstring>& GetMaskedWarnings() const { return m_maskedWarnings; }
    // Ignores an empty string and an entry already in the list. Entries are matched whole and
    // case-sensitively, so "p2084" doesn't count as a duplicate of "P2084".
    void AddMaskedWarning(const std::wstring& warning);
    void RemoveAllMaskedWarning() { m_maskedWarnings.clear(); }
    bool IsWarningMasked(const std::wstring& warning) const;

    // Application data blocks, keyed by index and area letter; adding an existing key replaces it.
    void AddApplDataBlock(const PRJUSERDB& block);
    // Returns false when no block has this index and area. On success the blocks behind it move
    // down one position, so a loop over positions that removes block 0 finds the former block 1 at
    // 0.
    bool RemoveApplDataBlock(int index, wchar_t area);
    void RemoveAllApplDataBlock() { m_applDataBlocks.clear(); }
    // The bound for the positions GetApplDataBlock accepts, 0 to count - 1; int matches that
    // parameter's type.
    int GetNumApplDataBlocks() const { return static_cast<int>(m_applDataBlocks.size()); }
    // Copies the block at position i into the caller's object. For a negative or too large i it
    // returns false and leaves that object unchanged.
    bool GetApplDataBlock(int i, PRJUSERDB& block) const;

    // Target-derived switches: the build sets them from the image and the target plug-in.
    void ReadOptionsFromImg(const CImgFile& image);
    // ReadOptionsFromImg doesn't set this switch or the global-init one below; they keep their
    // value until their own setters run.
    bool IsBigEndianCode() const { return m_bigEndianCode; }
    void SetBigEndianCode(bool value) { m_bigEndianCode = value; }
    bool IsGlobalInitSupported() const { return m_globalInitSupported; }
    void SetGlobalInitSupported(bool value) { m_globalInitSupported = value; }
    bool IsPositionIndependentCode() const { return m_positionIndependentCode; }
    void SetPositionIndependentCode(bool value) { m_positionIndependentCode = value; }
    bool IsMemoryAccessPatch() const { return m_memoryAccessPatch; }
    void SetMemoryAccessPatch(bool value) { m_memoryAccessPatch = value; }
    // Derived in ReadOptionsFromImg as relocatable without a function access table: a relocatable
    // image with a table gives false here, one without gives true.
    bool IsFunctAccessPatch() const { return m_functAccessPatch; }
    void SetFunctAccessPatch(bool value) { m_functAccessPatch = value; }
    bool IsDataBlockAccessPatch() const { return m_dataBlockAccessPatch; }
    void SetDataBlockAccessPatch(bool value) { m_dataBlockAccessPatch = value; }
    bool IsFunctAccessTable() const { return m_functAccessTable; }
    // Doesn't recompute the function access patch switch, which ReadOptionsFromImg derives from
    // this one; change both when setting them by hand.
    void SetFunctAccessTable(bool value) { m_functAccessTable = value; }
    bool IsSkipDataAlignmentCheck() const { return m_skipDataAlignmentCheck; }
    void SetSkipDataAlignmentCheck(bool value) { m_skipDataAlignmentCheck = value; }

private:
    // Changing an initializer in this section changes DEFAULT and each options object built
    // without a copy source.
    bool m_generateCrossReference = false;
    bool m_crossReferenceOneShot = false;
    unsigned long m_crossReferenceOptions = 0;
    bool m_generateListing = true;
    bool m_hideSourceInListing = false;
    bool m_generateEXP = false;
    bool m_generateEXPLibraries = false;
    bool m_generateTargetFiles = false;
    std::wstring m_customBinFileName;
    std::wstring m_customTscFileName;
    std::wstring m_customTdsFileName;
    bool m_generateCustomFiles = false;

    bool m_warningEnable = true;
    bool m_useMaps = true;
    bool m_checkIndexType = false;
    bool m_waitExtension = false;
    bool m_unusedVariableAllocation = false;
    bool m_checkArrayBounds = false;
    bool m_checkDivisionByZero = false;
    bool m_checkPointers = false;
    bool m_checkReferences = false;
    bool m_checkInterfaces = false;
    bool m_bExtCheck = true;
    bool m_debugInfo = false;
    bool m_strictPointerCheck = false;
    bool m_strictEnumsCheck = false;
    bool m_sfcControlFlags = false;
    int m_copyStructWarningThreshold = 200;

    // Kept free of duplicates and empty strings by AddMaskedWarning, the one place that inserts.
    std::list<std::wstring> m_maskedWarnings;
    // Holds at most one block per index and area; a replaced block keeps its position.
    std::vector<PRJUSERDB> m_applDataBlocks;

    bool m_bigEndianCode = false;
    bool m_globalInitSupported = true;
    bool m_positionIndependentCode = false;
    bool m_memoryAccessPatch = false;
    bool m_functAccessPatch = false;
    bool m_dataBlockAccessPatch = false;
    bool m_functAccessTable = false;
    bool m_skipDataAlignmentCheck = false;
};
