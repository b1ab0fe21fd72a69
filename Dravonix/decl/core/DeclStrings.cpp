// The string resources of the variables tables and their dialogs (the program's own table).
#include <iterator>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeBase/ResourceString.h"

namespace {
// The numbers are the keys by which code asks for a text, so an entry may be reworded but not
// renumbered: CVarsTabLogic asks for 340 before it gives up the text and for 347 when a
// declaration does not parse. Placeholders are part of the contract too. Entry 347 has one %s,
// filled with the parser's message, and a changed count or order of placeholders needs the same
// change where the text is formatted. Each number stands once, in rising order.
const qe::ResourceStringEntry kDeclStrings[] = {
    {177, L"Cannot delete the result variable"},
    {232, L"Invalid counters entered"},
    {268, L"No"},
    {292, L"Can not paste on this datablock: no free space available"},
    {338, L"NONAME"},
    {340, L"Do you really want to switch to grid?\nBy doing so you will lose all the current textual formatting."},
    {347, L"Error in IEC textual declaration: %s."},
    {378, L"Init values for: %s (%s)"},
    {379, L"Invalid init value definition:\n\n %s.\n\nRetry to edit and correct it or abandon modifications?"},
    {380, L"Invalid init string"},
    {587, L"Move up"},
    {589, L"Move down"},
    {590, L"Block pin position assignment"},
    {1340, L"Member position assignment"},
    {1372, L"Create multiple variables"},
    {1475, L"Name"},
    {1488, L"Invalid constant value"},
    {1500, L"Initialization exceeding string length"},
    {1504, L"Type"},
    {1505, L"Description"},
    {1506, L"Address"},
    {1525, L"Global variables"},
    {1526, L"Another item exists having the same name"},
    {1527, L"Pin number already assigned"},
    {1528, L"Invalid pin number"},
    {1530, L"Unable to insert a new variable\nin a read-only module"},
    {1531, L"Cannot add a new variable"},
    {1533, L"Unable to delete the selected variable"},
    {1534, L"Cannot insert object"},
    {1545, L"Object name already exist"},
    {1546, L"Variable name is undefined"},
    {1572, L"Invalid variable name."},
    {1591, L"Array"},
    {1592, L"Init value"},
    {1593, L"Attribute"},
    {1594, L"Class"},
    {1595, L"Pin"},
    {1619, L"Invalid type name"},
    {1629, L"Variable type is undefined"},
    {1646, L"Invalid name"},
    {1681, L"Group"},
    {1682, L"Variables group already exist"},
    {1690, L"No array selected. \nPlease select one."},
    {1800, L"Function result"},
    {1821, L"String"},
    {1822, L"Error "},
    {1824, L"Illegal size of variable"},
    {1825, L"Array / Matrix"},
    {1826, L"Scalar"},
    {1827, L"Size of variable"},
    {1917, L"Changing this attribute will reset data block mapping.\n\nProceed anyway?"},
    {1918, L"Retain variables can't have initial value and/or data block mapping.\nThese attribute(s)  will be "
           L"reset.\n\nProceed anyway?"},
    {1940, L"Method result"},
    {1945, L"%s has an invalid IEC declaration.\nCan not create a new variable."},
};
// Its constructor registers the table during static initialisation, before main, so no start-up
// code has to call anything here. The object stands below the table because objects in one source
// file are initialised in order of definition. The count comes from std::size, so a new entry
// needs no other change.
struct Registrar {
    Registrar() { qe::RegisterResourceStrings(nullptr, kDeclStrings, std::size(kDeclStrings)); }
} g_registrar;
} // namespace
