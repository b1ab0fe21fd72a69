#pragma once
// Helpers of the library generator.
namespace pugi {
class xml_node;
}

class CLibGeneratorUtils {
public:
    // Removes the marks the library generator leaves in an object's XML (attributes and elements
    // whose names start with "libGen"); names, ids and all other children stay. Returns the number removed.
    static int CleanXML(pugi::xml_node element);
};
