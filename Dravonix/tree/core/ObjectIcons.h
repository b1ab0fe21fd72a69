#pragma once
// The object browser's icons without a window: the icon ids of its image list in the list's order, and the
// position of an object's icon in that list (a variable by its basic type, standard functions and operators by
// their own pictures, user types by kind). The window half draws the ids (Dravonix/tree/gui/ObjectIconList.cpp).
#include <span>
#include <string>

class CPlcObject;

namespace objicon {

// Every icon id of the list, in the list's order; an index below is a position in this table.
std::span<const int> ObjectIconIds();
// A short label drawn on the icons of standard functions and operators (empty for the others).
std::wstring ObjectIconLabel(int id);

inline constexpr int kDefaultIcon = 0;
// The index of an object's icon; the default for none or any kind without an icon of its own.
int GetObjectIcon(const CPlcObject* object);
// The index for a variable whose type is the given user type object (the default for none and other kinds).
int GetTypeIcon(const CPlcObject* type);

} // namespace objicon
