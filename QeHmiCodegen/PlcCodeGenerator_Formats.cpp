// Display formats: the 32-bit word that tells the runtime how an edit, a chart or a trend shows a value
// (alignment, printf flags, width and precision, hexadecimal, password, metric, custom formats, string
// lengths).
#include <cstdio>
#include <iterator>

#include "QeBase/PrintfFormatParser.h"
#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Builds the format word by OR-ing bits from a format text. GetEditFormatProp and
// GetChartFormatStr both look for a custom format first, through CustomFormatBits, and otherwise
// parse the text as a printf format and take its bits from NumberBits. The edit path adds to the
// caller's flags and reports success as a bool; the chart path starts from a base word and returns
// Structured Text, where an empty result means failure. Problems with a format go to AddError.
constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kIncompatibleFormat = 2309;
constexpr int kInvalidFormat = 2310;
constexpr int kPlcString = 17;
constexpr int kPlcReal = 15;

// The single flags end at bit 19. Above them lie the custom format index in bits 20-23, the
// precision in bits 24-26 and the width in bits 27-31; for strings, bits 24-31 hold the length
// instead. A new flag must stay clear of these fields.
enum : std::uint32_t {
    kPlusFlag = 0x1,
    kZeroFlag = 0x2,
    kAlignRight = 0x8,
    kAlignCenter = 0x10,
    kAlignLeft = 0x20,
    kPrecisionMark = 0x40,
    kHexLower = 0x400,
    kHexUpper = 0x800,
    kPassword = 0x1000,
    kMetric = 0x2000,
    kCustom = 0x80000,
};

// The sign, zero, width, precision and hexadecimal bits of a parsed format.
std::uint32_t NumberBits(const CPrintfFormatParser& parser)
{
    std::uint32_t word = 0;
    if (parser.m_plusFlag)
        word |= kPlusFlag;
    if (parser.m_zeroFlag)
        word |= kZeroFlag;
    if (parser.m_conversion == L'x')
        word |= kHexLower;
    if (parser.m_conversion == L'X')
        word |= kHexUpper;
    // The mask keeps the precision within its three bits so that it cannot spill into the width.
    // "%8.2f" gives 2 << 24 | 8 << 27 = 0x42000000.
    if (parser.m_precision > 0)
        word |= std::uint32_t(parser.m_precision & 7) << 24;
    if (parser.m_width > 0)
        word |= std::uint32_t(parser.m_width & 0x1F) << 27;
    return word;
}

// The custom format's bits (bit 19 and its index in bits 20-23); false when the target has no such format.
bool CustomFormatBits(const std::vector<std::wstring>* formats, const std::wstring& name, std::uint32_t& word)
{
    // A null list means that no custom formats were configured, so the name counts as unknown and
    // the word stays untouched.
    if (!formats)
        return false;
    for (std::size_t i = 0; i < formats->size(); ++i)
        if ((*formats)[i] == name) {
            // The third entry, index 2, adds 0x80000 | 0x200000 = 0x280000. The first match wins
            // when a name occurs twice.
            word |= kCustom | (std::uint32_t(i & 0xF) << 20);
            return true;
        }
    return false;
}

} // namespace

// Returns false when the format does not parse or does not suit the type code; the error is then
// already recorded. Bits present in flags on entry are kept, apart from the top byte for a string
// type, which the length replaces.
bool CPlcCodeGenerator::GetEditFormatProp(const std::wstring& name, const std::wstring& format, const std::wstring& align,
                                          const CSimpleEnum* enumeration, CPageCodeObj* control, CPageCodeWnd* page,
                                          CPlcVar* variable, int typeCode, unsigned long& flags)
{
    std::uint32_t word = std::uint32_t(flags);
    if (align == L"Right")
        word |= kAlignRight;
    else if (align == L"Center")
        word |= kAlignCenter;
    else if (align == L"Left")
        word |= kAlignLeft;
    else
        ProgramError(kSource, __LINE__, L"unknown alignment: " + align);
    // Stored before the format is looked at: an enumeration needs nothing but the alignment, and a
    // later failure still leaves the alignment in flags.
    flags = word;
    if (enumeration)
        return true;

    std::wstring text = format;
    // Removing just the "@" leaves a plain format for the steps below: "%@5d" becomes "%5d". This
    // runs ahead of the type test, so strings can be passwords too.
    if (const auto at = text.find(L"%@"); at != std::wstring::npos) {
        word |= kPassword;
        text.erase(at + 1, 1);
    }
    if (typeCode != kPlcString) {
        std::wstring custom, inner;
        if (CPageCodeEdit::IsCustomFormat(text, custom)) {
            if (!CustomFormatBits(m_customFormats.get(), custom, word))
                AddError(kInvalidFormat, nullptr, nullptr, format);
            flags = word;
            return true;
        }
        // No format: the runtime's default display, nothing more to set.
        if (text.empty()) {
            flags = word;
            return true;
        }
        // The parser must see the inner format, without its metric wrapping, so the text is
        // replaced before parsing.
        if (CPageCodeEdit::IsMetricFormat(text, inner)) {
            word |= kMetric;
            text = inner;
        }
        CPrintfFormatParser parser;
        if (!parser.Parse(text)) {
            AddError(kInvalidFormat, page, control, format);
            return false;
        }
        const wchar_t conversion = parser.m_conversion;
        // A real takes "f" and nothing else, and "f" is refused for other types: "%.2f" passes
        // with type code 15, "%d" does not.
        if (conversion == L's' || (conversion == L'f' && typeCode != kPlcReal) ||
            (typeCode == kPlcReal && conversion != L'f')) {
            AddError(kIncompatibleFormat, page, control, format);
            return false;
        }
        word |= NumberBits(parser);
        // NumberBits writes nothing for a zero precision, so this bit records that the parser did
        // see a precision mark.
        if (parser.m_precision <= 0 && parser.m_precisionMark)
            word |= kPrecisionMark;
    } else {
        int length = variable ? variable->GetStringLen() : 0;
        if (CDeviceContainer::IsExplicitNameOfParam(name)) {
            length = 32;
        } else if (CDeviceContainer::IsSymbolicNameOfParam(name)) {
            const CParameter* param = m_devices ? m_devices->GetParamFromUrl(name) : nullptr;
            // One is added to the declared size: a size of 20 gives 21, stored as 0x15000000. A
            // parameter that is not found, or has no size, falls back to 32.
            length = param && param->GetStrSize() > 0 ? param->GetStrSize() + 1 : 32;
        }
        word = (word & 0x00FFFFFFu) | (std::uint32_t(length & 0xFF) << 24);
    }
    flags = word;
    return true;
}

// With asStatement false the result is the bare literal, otherwise a complete assignment line. An
// empty result means that an error was recorded.
std::wstring CPlcCodeGenerator::GetChartFormatStr(const std::wstring& field, std::uint32_t baseFormat,
                                                  CPageCodeObj* control, const std::wstring& format, CPageCodeWnd* page,
                                                  const std::wstring& prefix, bool asStatement)
{
    if (format.empty()) {
        AddError(kInvalidFormat, page, control);
        return {};
    }
    std::uint32_t word = baseFormat;
    std::wstring custom;
    if (CPageCodeEdit::IsCustomFormat(format, custom)) {
        if (!CustomFormatBits(m_customFormats.get(), custom, word)) {
            AddError(kInvalidFormat, nullptr, nullptr, format);
            return {};
        }
    } else {
        CPrintfFormatParser parser;
        if (!parser.Parse(format)) {
            AddError(kInvalidFormat, page, control, format);
            return {};
        }
        // No type code is known here, so text conversions are the one kind refused.
        if (parser.m_conversion == L's') {
            AddError(kIncompatibleFormat, page, control);
            return {};
        }
        word |= NumberBits(parser);
    }
    wchar_t value[16];
    // "16#" and eight digits take 11 characters plus the terminator, which fits the buffer. A base
    // of 0x8 with "%5.1f" gives 16#29000008.
    std::swprintf(value, std::size(value), L"16#%08X", unsigned(word));
    const std::wstring text = word == 0 ? L"0" : value;
    if (!asStatement)
        return text;
    // The instance name must match the one GeneratePageGlobals builds: "fb", page name, control
    // name, as in fbMainChart1.
    return prefix + L"fb" + (page ? page->m_name : std::wstring()) + (control ? control->m_name : std::wstring()) +
           L"." + field + L" := " + text + L";\n";
}
