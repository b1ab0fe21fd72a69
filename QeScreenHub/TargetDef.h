#pragma once
// The target definition as the page manager sees it: the display's ".def" file read into a CDbTarg, its
// ENUM records grouped by kind, and queries that never fail (an absent keyword gives a fixed answer).
// Implements the two interfaces through which the HMI model asks for key and action names and for the
// colour codes of palette indices.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/Enum.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeScreenHub/TargetDefDb.h"
#include "os/Gdi.h"

// Kinds of ENUM records.
enum TargetDefEnumKind {
    TDENUM_KEYS = 100,
    TDENUM_ACTIONS = 101,
    TDENUM_EDITKEYS = 102,
    TDENUM_COLORS = 103,
    TDENUM_APPEARANCES = 104,
    TDENUM_COLORTRANSLATION = 105,
    TDENUM_COMMPROTOCOLS = 106,
};

class CTargetDef : public CPageCodeActionIntf, public CTargetDefIntf {
public:
    // Answers of Open.
    enum OpenResult { openOk = 0, openNotRead = 1, openNoEnums = 2, openOldFormat = 3, openNoDatabase = 4 };

    CTargetDef();
    ~CTargetDef() override;
    CTargetDef(const CTargetDef&) = delete;
    CTargetDef& operator=(const CTargetDef&) = delete;

    int Open(const std::wstring& path);
    void Close() { Reset(); }
    bool IsOpen() const { return m_open; }
    const std::wstring& GetPath() const { return m_path; }

    // Key and action names (kinds 100 and 101).
    std::wstring GetKeyName(int code) override;
    std::wstring GetActionName(int code) override;
    int GetActionID(const wchar_t* name) override;
    // Target colour code of a palette index (kind 103); -3 when the index has none.
    int GetColorCode(int paletteIndex) override;

    const wchar_t* GetResourceName() const;
    int GetResourceVersion() const;
    qe::CSize GetScreenDim() const;
    bool IsSaveScrSupp() const;
    bool IsTouchScrSupp() const;
    bool HasJoyPad() const;
    int JoypadVersion() const;
    int GetDefaultTitleForeColor() const;
    int GetDefaultTitleBackColor() const;
    const wchar_t* GetDefaultTitleFontName() const;
    const wchar_t* GetDefaultPageFontName() const;
    const wchar_t* GetDefaultRealFormat() const;
    std::wstring GetEditableCharset() const;
    int SetsCycle() const;
    bool HasUnicode() const;
    bool HasStringsInTarget() const;
    bool HasBmpsInTarget() const;
    bool HasFontsOnTarget() const;
    bool NoBoolFunctionBlockVars() const;
    bool HasFullBmpInCode() const;
    bool HasPlainBmpInCode() const;
    bool HasFontMap_Embedded() const;
    bool HasModbus_Words_Order() const;
    bool HasFontPlkInCode() const;
    bool HasRemoteDisplay() const;
    bool HasRemoteDisplayOnly() const;
    bool DontUseExtendedColors() const;
    bool UseTransparency() const;
    bool UseZorder() const;
    bool UseBackgroundParams() const;
    bool HasInitFunction() const;
    int GetRefreshPeriod() const;
    bool GetRefrMonoTask() const;
    bool UseWaiting() const;
    const wchar_t* GetColorset() const;
    const wchar_t* GetBmpColorset() const;
    const wchar_t* GetFontFormat() const;
    const wchar_t* GetBmpFormat() const;
    int GetCompilerVersion() const;
    std::wstring GetBitmapsConstantDB() const;
    std::wstring GetFontsConstantDB() const;
    std::wstring GetStringsConstantDB() const;
    std::wstring GetPPJXTemplate() const;

    // Control versions and limits; names compare without regard to case.
    int GetCtrlVersion(const wchar_t* name) const;
    int GetCtrlMax(const wchar_t* name) const;
    bool hasControlLimits() const;

    int GetEnumsNum() const;
    bool GetEnumItem(int index, DBENUM& out) const;
    CEnum* GetEnum(int kind) const;
    int GetAppearanceID(const wchar_t* name) const;
    std::wstring GetAppearanceName(int id) const;
    bool GetKey(int n, std::uint8_t& code, std::wstring& name) const;
    bool GetEditKey(int n, std::uint8_t& code, std::wstring& name) const;
    int GetColorsNum() const;
    bool GetColorTranslationTable(std::map<std::uint32_t, std::uint32_t>& table) const;
    void FillSupportedCommProtoIdList(std::vector<unsigned>& ids) const;

    int GetCustomFormatsCount() const;
    const DBCUSTOMFORMAT* GetCustomFormat(int index) const;
    // Names of the custom formats in file order; null when there are none.
    std::unique_ptr<std::vector<std::wstring>> GetCustomFormatsArray() const;

    // A number written as in C (decimal, "0x" hexadecimal, leading 0 octal), kept as its 32-bit pattern;
    // what does not read as a number gives what its leading part reads as, as strtol does.
    static int ParseCNumber(const wchar_t* text);

private:
    using EnumMap = std::map<int, CEnum*>;

    void Reset();
    int PostLoad();
    static void DeleteEnums(EnumMap*& map);
    const DBENUM* FindEnum(int kind, int val) const;
    const DBENUM* FindEnumText(int kind, const wchar_t* text) const;

    bool m_open = false;
    std::wstring m_path;
    CDbTarg* m_db = nullptr;
    EnumMap* m_enums = nullptr;
};
