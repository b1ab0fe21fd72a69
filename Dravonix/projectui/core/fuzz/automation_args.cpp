// What automation clients and extensions hand the IDE: member calls of "QePlc.QeCommand" and of the variable
// objects with arbitrary arguments (texts, numbers, arrays, missing values), and the "extfunct." functions that
// decode numbers and base64 texts. Without a project: every member must answer its failure value, never crash.
// Input: records of [member byte][argument count byte] then per argument [type byte][length byte][bytes].
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Dravonix/projectui/core/ExtFunct.h"
#include "Dravonix/projectui/core/QeCOMPlcVar.h"
#include "Dravonix/projectui/core/QeCommand.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Library.h"

namespace {
using qe::Variant;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(std::size_t n)
    {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

Variant MakeArgument(Reader& in, int depth = 0)
{
    const std::uint8_t type = in.Byte();
    const std::string bytes = in.Bytes(in.Byte());
    std::wstring text(bytes.begin(), bytes.end());
    // The bytes as one big-endian number, wrapping past 64 bits (up to 255 bytes make one).
    std::uint64_t bits = 0;
    for (char c : bytes)
        bits = bits * 256 + static_cast<std::uint8_t>(c);
    const auto number = static_cast<std::int64_t>(bits);
    switch (type % 9) {
    case 0:
        return Variant::FromText(text);
    case 1:
        return Variant::FromInt(qe::VT_I4, static_cast<std::int32_t>(number));
    case 2:
        return Variant::FromReal(qe::VT_R8, static_cast<double>(number) / 7.0);
    case 3:
        return Variant::FromBool(number != 0);
    case 4:
        return Variant::Missing();
    case 5:
        return Variant::Null();
    case 6: {
        qe::SafeArray array(qe::VT_VARIANT);
        for (int i = 0; depth < 2 && i < int(bytes.size() % 5); ++i)
            array.Elements().push_back(MakeArgument(in, depth + 1));
        return Variant::FromArray(std::move(array));
    }
    case 7:
        return Variant::FromUInt(qe::VT_UI4, static_cast<std::uint64_t>(number));
    default:
        return Variant();
    }
}

// Members that reach files or make project managers are left out: the fuzzer must not write where it likes.
bool Skipped(qe::DISPID id)
{
    return id == 26 || id == 37 || id == 45 || id == 62 || id == 71;
}

const wchar_t* const kExtFunctions[] = {
    L"FloatToInt",   L"sleep",          L"SetOleMessageFilter",   L"SetGroupParameterSupported",
    L"QueryCatalog", L"IsWindowIconic", L"GetCommCriticalSection"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CAutomationApp::Get().Reset();
    auto command = qe::MakeRef<CQeCommand>();
    auto var = qe::MakeRef<CQeCOMPlcVar>(nullptr, CAutomationApp::Get().Shared());
    auto list = qe::MakeRef<CQeCOMPlcVarList>();
    Reader in{data, size};
    for (int calls = 0; in.More() && calls < 64; ++calls) {
        const std::uint8_t member = in.Byte();
        std::vector<Variant> args;
        for (int n = in.Byte() % 9; n > 0 && in.More(); --n)
            args.push_back(MakeArgument(in));
        const std::uint16_t flags =
            (member & 0x80) ? qe::DISPATCH_PROPERTYPUT : qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET;
        Variant result;
        const qe::DISPID id = member % 100;
        if (member % 3 == 0 && !Skipped(id))
            command->Invoke(id, flags, args, &result, nullptr);
        else if (member % 3 == 1)
            var->Invoke(member % 18, flags, args, &result, nullptr);
        else if (member % 5 == 2)
            list->Invoke(member % 3, flags, args, &result, nullptr);
        else {
            const wchar_t* function = kExtFunctions[member % std::size(kExtFunctions)];
            if (std::wstring(function) == L"sleep") // the conversion is what is fuzzed, not the wait
                args = {Variant::FromInt(qe::VT_I4, 0)};
            qe::ExportTable::Program().Call(function, args, result);
        }
    }
    command.Reset();
    CAutomationApp::Get().Reset();
    return 0;
}
