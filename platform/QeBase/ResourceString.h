#pragma once
// Numbered string resources per module. A module is the handle dlopen gave for a plug-in, or null for
// the program itself. Each module registers its own table when it is loaded, usually with
// QE_RESOURCE_STRINGS in one of its source files:
//
//   static const qe::ResourceStringEntry kStrings[] = {{290, L"Wrong version string ..."}, ...};
//   QE_RESOURCE_STRINGS(kStrings);
//
// The table is filed under the module its code lives in, which is what a caller holding the dlopen
// handle of that module (or null, for the program) asks for.
#include <cstddef>
#include <string>

namespace qe {
struct ResourceStringEntry {
    unsigned id;
    const wchar_t* text;
};

// Adds the strings to the module's table (a later entry of the same number replaces the earlier one).
// module: a dlopen handle, or null for the program.
void RegisterResourceStrings(void* module, const ResourceStringEntry* table, std::size_t count);
// The same for the module that contains the address (a function or object of that module).
void RegisterResourceStringsOf(const void* addressInModule, const ResourceStringEntry* table, std::size_t count);
void UnregisterResourceStrings(void* module);
void UnregisterResourceStringsOf(const void* addressInModule);

namespace detail {
struct ResourceStringRegistrar {
    template <std::size_t N> explicit ResourceStringRegistrar(const ResourceStringEntry (&table)[N])
    {
        RegisterResourceStringsOf(static_cast<const void*>(&table), table, N);
    }
};
} // namespace detail
} // namespace qe

#define QE_RESOURCE_STRINGS_CAT2(a, b) a##b
#define QE_RESOURCE_STRINGS_CAT(a, b) QE_RESOURCE_STRINGS_CAT2(a, b)
#define QE_RESOURCE_STRINGS(table)                                                                                     \
    static const ::qe::detail::ResourceStringRegistrar QE_RESOURCE_STRINGS_CAT(qeResourceStrings_, __LINE__)(table)

// The string of that number in the module (null: the program), or "" when it has none.
std::wstring GetResourceString(void* module, unsigned id);
