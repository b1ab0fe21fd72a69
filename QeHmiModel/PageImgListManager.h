#pragma once
// The image lists of an HMI project, written as "IMAGE_LIST" elements (with "VAL init end" children
// naming bitmaps) into "COMMON_OBJECTS" of the page resources document, before the sets. List names are
// unique and compare exactly; lookups scan from the front.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/PageImgList.h"

class CPageImgListManager {
public:
    CPageImgListManager() = default;
    ~CPageImgListManager();
    CPageImgListManager(const CPageImgListManager&) = delete;
    CPageImgListManager& operator=(const CPageImgListManager&) = delete;

    // Null for an empty name or one a list has; otherwise the new empty list.
    CPageImgList* AddList(const std::wstring& name);
    CPageImgList* FindList(const std::wstring& name) const;
    bool DeleteList(const std::wstring& name);
    bool DeleteListAt(std::uint16_t index);
    // Null out of range.
    CPageImgList* operator[](std::uint16_t index) const;
    std::size_t GetListNum() const { return m_lists.size(); }
    // "List0", "List1", ...: the first that no list has.
    std::wstring GetFirstFreeName() const;
    // Copies of the other's lists whose names are not here yet; nothing for null.
    void Append(const CPageImgListManager* other);
    // Reset, then Append; nothing for null.
    void Copy(const CPageImgListManager* other);
    // By name, exactly; equal names cannot occur.
    void Sort();
    void Reset() { m_lists.clear(); }

    // Adds the lists of "COMMON_OBJECTS/IMAGE_LIST" below the root ("id" without surrounding double
    // quotes); an empty or held name skips the list with its records. True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node root);
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node commonObjects) const;

private:
    std::vector<std::unique_ptr<CPageImgList>> m_lists;
};
