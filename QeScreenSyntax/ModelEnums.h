#pragma once
// The readers' access to the enumerations of the page model. The readers store enumerations where the
// model's CPageEnums holds them (AddLang, AddEnum, FindPagesEnum, the enumeration's SetEnum, Copy); with a
// CPageEnums that keeps only its language table, every enumeration is refused (false), and the readers
// report it as their format says.
#include <cstdint>
#include <string>

class CPageErrors;

namespace qe::pag {

template <class Enums>
concept HoldsEnumerations = requires(Enums& enums, const Enums& other, const std::wstring& text, std::int32_t number) {
    enums.AddLang(number);
    enums.AddEnum(text, number, static_cast<CPageErrors*>(nullptr));
    enums.FindPagesEnum(text)->SetEnum(number, number, text);
    enums.Copy(&other);
};

// Adds the enumeration unless one has the name; true when it is there afterwards.
template <class Enums> bool AddEnumeration(Enums& enums, std::int32_t id, const std::wstring& name)
{
    if constexpr (HoldsEnumerations<Enums>) {
        enums.AddEnum(name, id, nullptr);
        return enums.FindPagesEnum(name) != nullptr;
    } else {
        (void)enums, (void)id, (void)name;
        return false;
    }
}

// The value's text in the language of the named enumeration; false when there is no such enumeration or it
// refuses the text.
template <class Enums>
bool SetEnumerationText(Enums& enums, const std::wstring& name, std::int32_t value, std::int32_t language,
                        const std::wstring& text)
{
    if constexpr (HoldsEnumerations<Enums>) {
        auto* found = enums.FindPagesEnum(name);
        return found && found->SetEnum(value, language, text);
    } else {
        (void)enums, (void)name, (void)value, (void)language, (void)text;
        return false;
    }
}

// The other collection's languages and enumerations replace the target's; false when the model holds none.
template <class Enums> bool CopyEnumerations(Enums& target, const Enums& source)
{
    if constexpr (HoldsEnumerations<Enums>) {
        return target.Copy(&source);
    } else {
        (void)target, (void)source;
        return false;
    }
}

} // namespace qe::pag
