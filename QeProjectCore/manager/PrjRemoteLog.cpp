// The remote log records of the target, printed to the debug list and window.
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcTask.h"
#include "os/Utf8.h"

namespace {
// A field filled to its last byte has no terminating zero, so the length is bounded by the field
// size as well as by the first zero.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One integer conversion starting at the '%' at pos: its printf text (length letters dropped) and the
// argument cast its length asks for; false when the text there is no conversion we take.
struct Conversion {
    std::string spec;
    char conversion = 0;
    int lengthBits = 32;
    std::size_t end = 0;
};

// Reads flags, width, precision, length letters and the conversion letter in that order, and
// writes out only on success. For "%-5ld" at position 0 it gives spec "%-5d", 32 bits and end 5.
bool ReadConversion(const std::string& text, std::size_t pos, Conversion& out)
{
    std::size_t i = pos + 1;
    std::string spec = "%";
    // strchr also finds the terminating zero of its list, so a zero character in the text has to
    // be excluded separately.
    while (i < text.size() && std::strchr("-+ #0", text[i]) && text[i] != '\0')
        spec += text[i++];
    const auto digits = [&]() {
        std::size_t count = 0;
        while (i < text.size() && IsDigit(text[i])) {
            spec += text[i++];
            ++count;
        }
        return count;
    };
    // Two digits limit width and precision to 99, which keeps a formatted integer within the
    // buffer of FormatOne. A '*' is not accepted either, so a spec takes exactly one argument.
    if (digits() > 2)
        return false;
    if (i < text.size() && text[i] == '.') {
        spec += text[i++];
        if (digits() > 2)
            return false;
    }
    int bits = 32;
    // The double letters are tested first, or "hh" would be taken for "h" with a stray letter
    // after it. "ll" leaves 32 bits, as the arguments are no wider than that.
    if (text.compare(i, 2, "hh") == 0) {
        bits = 8;
        i += 2;
    } else if (text.compare(i, 2, "ll") == 0) {
        i += 2;
    } else if (i < text.size() && (text[i] == 'h' || text[i] == 'l')) {
        bits = text[i] == 'h' ? 16 : 32;
        ++i;
    }
    // Only integer and character conversions pass. With "%s" or "%n" snprintf would treat the
    // 32-bit argument as a pointer.
    if (i >= text.size() || !std::strchr("diuoxXc", text[i]) || text[i] == '\0')
        return false;
    out.conversion = text[i];
    out.spec = spec + text[i];
    out.lengthBits = bits;
    out.end = i + 1;
    return true;
}

// The length letters are gone from the spec, so the cast does their work: 300 under "%hhd" keeps
// its low byte and prints 44, and -1 under "%hu" prints 65535.
std::string FormatOne(const Conversion& conversion, std::int32_t value)
{
    char buffer[256];
    const bool isSigned = conversion.conversion == 'd' || conversion.conversion == 'i';
    int written;
    if (conversion.conversion == 'c') {
        written = std::snprintf(buffer, sizeof buffer, conversion.spec.c_str(), static_cast<unsigned char>(value));
    } else if (isSigned) {
        const int v = conversion.lengthBits == 8    ? static_cast<signed char>(value)
                      : conversion.lengthBits == 16 ? static_cast<short>(value)
                                                    : value;
        written = std::snprintf(buffer, sizeof buffer, conversion.spec.c_str(), v);
    } else {
        const unsigned u = conversion.lengthBits == 8    ? static_cast<unsigned char>(value)
                           : conversion.lengthBits == 16 ? static_cast<unsigned short>(value)
                                                         : static_cast<unsigned>(value);
        written = std::snprintf(buffer, sizeof buffer, conversion.spec.c_str(), u);
    }
    if (written < 0)
        return conversion.spec;
    // snprintf returns the length the full text would need, which can exceed what it stored, so
    // the count is capped at the 255 characters the buffer can hold.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof buffer - 1));
}
} // namespace

// Expands the format by hand, so that a bad conversion stays visible as text. "T=%hd%% %s" with a
// first argument of 25 gives "T=25% %s": the "%s" is refused and copied.
std::wstring prj::FormatRemoteLogText(const char* format, std::size_t fieldSize, const std::int32_t (&args)[4])
{
    const std::string text = FieldText(format, fieldSize);
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (text.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
            continue;
        }
        Conversion conversion;
        // An argument is used up only by an accepted conversion. Once four are used, further
        // conversions are copied literally and args is not read past its end.
        if (used < 4 && ReadConversion(text, i, conversion)) {
            out += FormatOne(conversion, args[used++]);
            i = conversion.end;
        } else {
            // Only the '%' is copied here; the characters after it go through the loop as ordinary
            // text.
            out += text[i++];
        }
    }
    return qe::Ansi1252ToWide(out);
}

// Text records end up as a line in the debug window. Error records become a message with a source
// reference in the debug list and return before the window output.
void CPrjManager::PrintPlcRemoteLog(const _PLCREMOTELOG& record)
{
    std::wstring message;
    if (record.kind == PLCREMOTELOG_TEXT) {
        message = prj::FormatRemoteLogText(record.text.format, sizeof record.text.format, record.text.args);
    } else if (record.kind == PLCREMOTELOG_PACKED_TEXT) {
        std::int32_t args[4];
        // Copied byte by byte into a proper array, which works whatever the alignment of the
        // packed field and gives the formatter the array type it expects.
        std::memcpy(args, record.packed.args, sizeof args);
        message = prj::FormatRemoteLogText(record.packed.format, sizeof record.packed.format, args);
    } else if (record.kind == PLCREMOTELOG_ERROR) {
        const auto& error = record.error;
        const std::wstring module = qe::Ansi1252ToWide(FieldText(error.module, sizeof error.module));
        const std::wstring codeRef = qe::Ansi1252ToWide(FieldText(error.codeRef, sizeof error.codeRef));
        // Line numbers count from 1; with 12 the location reads "MAIN (12)" for a module MAIN, and
        // below 1 the module name stands alone.
        const std::wstring location = error.line >= 1 ? fmt::sprintf(L"%s (%i)", module, error.line) : module;
        // Stays in the message when there is no resource or none of its tasks has the reported ID.
        std::wstring task = L"???";
        if (m_resource)
            for (CPlcObject* object : m_resource->GetTaskList())
                if (auto* plcTask = dynamic_cast<CPlcTask*>(object); plcTask && plcTask->GetID() == error.task) {
                    task = plcTask->GetName();
                    break;
                }
        using qe::store::FormatString;
        const int parameter = error.parameter;
        const int line = error.line;
        // Each type has its own string, and the values must follow in the order that string
        // expects. Type 259 passes the bare line number instead of the location; unknown types get
        // a fixed text without values.
        switch (error.errorType) {
        case 257:
            message = FormatString(20142, location, task);
            break;
        case 258:
            message = FormatString(20167, parameter, location, task);
            break;
        case 259:
            message = FormatString(20192, task, parameter, line);
            break;
        case 260:
            message = FormatString(20193, task, parameter);
            break;
        case 261:
            message = FormatString(20214, parameter, location, task);
            break;
        case 262:
            message = FormatString(20229, location, task);
            break;
        case 263:
            message = FormatString(20231, location, task);
            break;
        case 264:
            message = FormatString(20241, task);
            break;
        default:
            message = qe::store::LoadString(20194);
            break;
        }
        CSourceRef ref;
        ref.SetPathName(module);
        // The code reference counts only when the line is exactly -1 and the reference is not
        // empty. Otherwise a line is set, with zero and negative values turned into 1.
        if (error.line == -1 && !codeRef.empty())
            ref.SetCodeRef(codeRef);
        else
            ref.SetLine(error.line > 0 ? error.line : 1);
        // The place in the project, when the module names one of its POUs.
        if (m_mainModule)
            ref.SetObject(m_mainModule->FindObject(module, PLCOBJ_MASK_POUS));
        AddDebugMessage(message, ref);
        return;
    }
    if (COutWindow* window = m_debugWindow)
        window->AddText(message + L"\n");
}
