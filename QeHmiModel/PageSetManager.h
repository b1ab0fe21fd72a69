#pragma once
// The sets of an HMI project, written as "SET" elements (with "VAL" children) into "COMMON_OBJECTS" of
// the page resources document after the image lists. Set names are unique ignoring ASCII letter case;
// lookups scan from the front and the first match wins. Pointers into the manager stay valid until it
// changes.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/PageSet.h"

class CPageSetManager {
public:
    CPageSetManager() = default;
    ~CPageSetManager();

    // Null when a set of the name exists (ignoring case); otherwise the new empty set.
    CPageSet* AddSet(const std::wstring& name, const std::wstring& type, std::int32_t arrayEntries,
                     std::int32_t arrayOffset, bool dynamic);
    // False out of range.
    bool DeleteSet(std::size_t index);
    // The first set of the name, ignoring case; false when none has it.
    bool DeleteSet(const std::wstring& name);
    bool ExistsSet(const std::wstring& name) const;
    // Null out of range.
    CPageSet* GetSet(std::size_t index);
    // The first set of the name, ignoring case, or null.
    CPageSet* GetSet(const std::wstring& name);
    const CPageSet* GetSet(const std::wstring& name) const;
    std::size_t GetSetsNum() const { return m_sets.size(); }
    // Elements of the first set whose name is exactly this one (letter case counts); -1 when none.
    int GetSetNumElem(const std::wstring& name) const;
    // "Set_0", "Set_1", ...: the first that no set has, ignoring case.
    std::wstring GetFirstFreeName() const;

    // ---- set references: valid when the set exists and 0 <= index < the array entries of an array
    // set, the elements of another.
    int GetIndexFromName(const std::wstring& text) const;
    CPageSet* GetSetFromName(const std::wstring& text);
    // The element the reference selects (the first element, the array variable, of an array set) and
    // the index; null when the reference is not valid.
    CPageSetElem* GetVarParFromName(const std::wstring& text, int& index);
    // The element's name; for an array set "Array[index + offset]"; empty when the reference is not valid.
    std::wstring GetNameVarParFromName(const std::wstring& text);

    void Reset() { m_sets.clear(); }
    // Adds the sets of "COMMON_OBJECTS/SET" below the root after those held; a name held already skips
    // the "SET" with its values. True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node root);
    // One "SET" per set into "COMMON_OBJECTS"; every element is written (an empty name as an empty "VAL"),
    // so references keep their positions.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node commonObjects) const;

private:
    // The set and the index of a valid reference, or null.
    CPageSet* Resolve(const std::wstring& text, int& index);

    std::vector<CPageSet> m_sets;
};
