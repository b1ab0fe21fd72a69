/*
 * Supplies the texts of the project tools by number. The table is registered once, while the
 * program's static data is initialised, and String then looks an id up through the tree's string
 * function. Format builds on String to put one value into the text.
 */
#include "Dravonix/tree/core/ProjectToolStrings.h"

#include <cwchar>
#include <iterator>

#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/ResourceString.h"

namespace tools {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {225, L"Current folder: %s"},
    {227, L"POUs list"},
    {322, L"Project must be saved before executing refactoring"},
    {325, L"Successfully refactored %ld occurrences"},
    {328, L"No occurrences found for name %s"},
    {330, L"Please provide a different identifier than the original one"},
    {332, L"Provided name %s is a keyword"},
    {385, L"Location"},
    {386, L"Access"},
    {387, L"Reference"},
    {388, L"Name:"},
    {390, L"Context:"},
    {391, L"Global"},
    {1476, L"Link"},
    {1484, L"File '%s'\nis corrupted or not valid."},
    {1491, L"Error"},
    {1571, L"Name already exist."},
    {1646, L"Invalid name"},
    {1654, L"All"},
    {1655, L"Project"},
    {1656, L"Target"},
    {1727, L"Library"},
    {1880, L"Aux. Sources"},
};

const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();
} // namespace

// The reference to kRegistered has no run-time effect; the registration happened when that
// constant was initialised.
std::wstring String(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

std::wstring Format(unsigned id, const std::wstring& value)
{
    std::wstring text = String(id);
    // The first specifier kind found is replaced, once. For 325 with "12" there is no "%s", so
    // "%ld" matches and the text becomes "Successfully refactored 12 occurrences". Without a
    // specifier the text comes back unchanged.
    for (const wchar_t* spec : {L"%s", L"%ld", L"%d", L"%u"}) {
        const std::size_t at = text.find(spec);
        if (at != std::wstring::npos)
            return text.replace(at, std::wcslen(spec), value);
    }
    return text;
}
} // namespace tools
