/*
 * Strips the marked attributes and elements from an XML tree in place, recursing through unmarked
 * child elements and summing the removals; the starting element's own name is not tested.
 */
#include "QeTranslator/LibGeneratorUtils.h"

#include <cstring>
#include <vector>

#include <pugixml.hpp>

namespace {
bool IsMark(const char* name)
{
    return std::strncmp(name, "libGen", 6) == 0;
}
} // namespace

int CLibGeneratorUtils::CleanXML(pugi::xml_node element)
{
    if (!element)
        return 0;
    int removed = 0;
    // Gathered first, because removing an attribute inside the loop would invalidate its iterator.
    std::vector<pugi::xml_attribute> attrs;
    for (pugi::xml_attribute a : element.attributes())
        if (IsMark(a.name()))
            attrs.push_back(a);
    for (pugi::xml_attribute a : attrs) {
        element.remove_attribute(a);
        ++removed;
    }
    std::vector<pugi::xml_node> marks;
    for (pugi::xml_node child : element.children()) {
        // A marked element goes with its whole subtree and counts as one, whatever marks it
        // contains.
        if (child.type() == pugi::node_element && IsMark(child.name()))
            marks.push_back(child);
        else if (child.type() == pugi::node_element)
            removed += CleanXML(child);
    }
    for (pugi::xml_node n : marks) {
        element.remove_child(n);
        ++removed;
    }
    return removed;
}
