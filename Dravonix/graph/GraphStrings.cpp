/*
 * Registers the graph texts under their ids during static initialisation: constructing kRegistrar
 * calls RegisterGraphStrings, which hands over the whole table with its size, so an added row is
 * picked up.
 */
#include <iterator>

#include "Dravonix/graph/GraphHints.h"
#include "QeBase/ResourceString.h"

namespace {
const qe::ResourceStringEntry kGraphStrings[] = {
    {graphstr::kSaveChanges, L"Save changes to '%s' ?"},
    {graphstr::kComment, L"Comment"},
    {graphstr::kErrorCopyNetwork, L"Error copying network to clipboard"},
    {graphstr::kErrorCopySelection, L"Error copying selected block to clipboard"},
};
struct Registrar {
    Registrar() { RegisterGraphStrings(); }
};
const Registrar kRegistrar;
} // namespace

void RegisterGraphStrings()
{
    qe::RegisterResourceStrings(nullptr, kGraphStrings, std::size(kGraphStrings));
}
