#pragma once
// The rules of the display format dialogs: "Integer format" (5700), "Real format" (5701), "X label format" (5414)
// and "String format" (5227). Each builds a format text from check boxes and digit counts, or picks an
// enumeration, a custom format of the target or a chart time format, and reads such a text back into its controls.
//
// Format texts: a printf conversion ("%+09.2f"; automatic decimals are a "." without digits, "%6.f"), a masked
// value with "@" after the "%" ("%@d"), a number with its unit "[" conversion "]um", a custom format "CF:" name,
// an enumeration's name, a chart time format ("hh:mm"). CPrintfFormatParser reads and writes the conversions, as
// the code generator and the page widgets read them.
#include <map>
#include <string>
#include <vector>

#include "QeBase/PrintfFormatParser.h"
#include "SkevoraStudio/resources/core/DialogModel.h"

namespace skevora {

class CFormatModel {
public:
    enum ControlId {
        IDC_CUSTOM = 5602,
        IDC_INTEGER_DIGITS = 5605,
        IDC_DECIMAL_DIGITS = 5607,
        IDC_TIME = 5610,
        IDC_ZEROES = 5613,
        IDC_ENUM_LIST = 5616,
        IDC_CUSTOM_LIST = 5618,
        IDC_TIME_LIST = 5619,
        IDC_INTEGERS = 5620,
        IDC_DECIMALS = 5621,
        IDC_ENUMERATIVE = 5622,
        IDC_SIGN = 5623,
        IDC_HEX_UPPER = 5624,
        IDC_HEX_LOWER = 5625,
        IDC_METRIC = 5626,
        IDC_PASSWORD = 5672,
        IDC_AUTO_DECIMALS = 5708,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };
    // Widths the formats may take: below this.
    static constexpr int kMaxWidth = 32;
    static constexpr int kMaxDecimals = 7;

    virtual ~CFormatModel() = default;

    // Reads the format text into the controls and applies the enabling rules.
    virtual void Open() = 0;
    // A check box was clicked (the window copied every control into the model before).
    virtual void Click(int control) = 0;
    // Builds the format text; false (after the box) keeps the dialog open.
    virtual bool Ok(CDialogUser& user) = 0;

    bool Checked(int control) const;
    void SetChecked(int control, bool on) { m_checks[control] = on; }
    const CControlStates& States() const { return m_states; }
    const std::vector<std::wstring>& CustomNames() const { return m_customNames; }
    // How many pixels the dialog is shorter: its custom format controls are hidden without custom formats.
    int ShrinkHeight() const { return m_customNames.empty() ? m_customHeight : 0; }

    // The format text, in and out.
    std::wstring format;
    int integerDigits = 1;
    int decimalDigits = 1;
    int selectedCustom = -1;

protected:
    CFormatModel(std::vector<std::wstring> customNames, int customHeight)
        : m_customNames(std::move(customNames)), m_customHeight(customHeight)
    {}
    // Step one of opening: lists the custom names (or hides them) and sets the custom flag from the text; true when
    // the text is a custom format.
    bool OpenCustom(const std::wstring& text);
    // The metric brackets and the password marker taken off the text; the flags set.
    std::wstring Unwrap(std::wstring text, bool password);
    // The flags and digit counts of a parsed conversion.
    void ReadConversion(const CPrintfFormatParser& parser);
    // "Invalid decimal value: %d" when the decimal digits are out of range; false then.
    bool CheckDecimals(CDialogUser& user) const;
    // Width and precision from the digits, with the sign's place; "Invalid integer value: %d" and false when the
    // width does not fit.
    bool SetWidth(CPrintfFormatParser& parser, CDialogUser& user) const;
    // The checked decimals, then the conversion letter, the zero and sign flags, width and precision from the
    // controls; false (after the box) when the decimals or the width do not fit.
    bool SetConversion(CPrintfFormatParser& parser, wchar_t conversion, CDialogUser& user) const;
    // The list's entry at the index; empty without one.
    static std::wstring Entry(const std::vector<std::wstring>& entries, int index);
    // The conversion wrapped as the flags say: "[" ... "]um" for metric, "@" after the "%" for a password.
    std::wstring Wrap(const std::wstring& conversion) const;
    // "CF:" and the chosen custom name; empty without a choice.
    std::wstring CustomFormat() const;
    void SelectFirstCustom();

    std::map<int, bool> m_checks;
    CControlStates m_states;
    std::vector<std::wstring> m_customNames;
    int m_customHeight;
};

// "Integer format": integer digits, decimals, hexadecimal, sign, zeroes, password, metric, a custom format or
// (in the enumeration-only mode of combo boxes) an enumeration.
class CIntFormatModel : public CFormatModel {
public:
    // How much shorter the dialog is without custom formats.
    static constexpr int kCustomHeight = 113;

    // enumerations: the project's enumeration names; customNames: the target's custom formats (none in the
    // enumeration-only mode).
    CIntFormatModel(bool enumerationOnly, std::vector<std::wstring> enumerations, std::vector<std::wstring> customNames)
        : CFormatModel(std::move(customNames), kCustomHeight), m_enumerationOnly(enumerationOnly),
          m_enumerations(std::move(enumerations))
    {}

    void Open() override;
    void Click(int control) override;
    bool Ok(CDialogUser& user) override;
    const std::vector<std::wstring>& Enumerations() const { return m_enumerations; }

    int selectedEnumeration = -1;

private:
    void ApplyRules();

    bool m_enumerationOnly;
    std::vector<std::wstring> m_enumerations;
};

// "Real format": like the integer format with automatic decimals and without hexadecimal and enumerations. The
// text around the conversion survives (its parser is the one that read the opening text).
class CRealFormatModel : public CFormatModel {
public:
    static constexpr int kCustomHeight = 103;

    explicit CRealFormatModel(std::vector<std::wstring> customNames)
        : CFormatModel(std::move(customNames), kCustomHeight)
    {}

    void Open() override;
    void Click(int control) override;
    bool Ok(CDialogUser& user) override;

private:
    void ApplyRules();

    CPrintfFormatParser m_parser;
};

// "X label format": the real format without password and automatic decimals, with the chart time formats.
class CXLabelFormatModel : public CFormatModel {
public:
    static constexpr int kCustomHeight = 103;

    explicit CXLabelFormatModel(std::vector<std::wstring> customNames);

    void Open() override;
    void Click(int control) override;
    bool Ok(CDialogUser& user) override;
    const std::vector<std::wstring>& TimeFormats() const { return m_timeFormats; }
    const std::vector<int>& TimeTypes() const { return m_timeTypes; }

    int selectedTime = -1;

private:
    void ApplyRules();

    std::vector<std::wstring> m_timeFormats;
    std::vector<int> m_timeTypes;
    CPrintfFormatParser m_parser;
};

// "String format": a string shown plainly ("%s") or masked ("%@s").
class CStringFormatModel {
public:
    static constexpr int IDC_PASSWORD = CFormatModel::IDC_PASSWORD;
    void Open() { password = format.find(L"%@") != std::wstring::npos; }
    void Ok() { format = password ? L"%@s" : L"%s"; }

    std::wstring format;
    bool password = false;
};

} // namespace skevora
