/*
 * Holds the project's named image lists in one owning vector and moves them to and from XML.
 * AddList is the single way in: ParseXML, Append and Copy go through it, so its refusal of empty
 * and held names also decides which lists they skip. The pointers handed out stay the manager's
 * property and end when their list is deleted or the manager is reset.
 */
#include "QeHmiModel/PageImgListManager.h"

#include <algorithm>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/ResourceLists.h"

CPageImgListManager::~CPageImgListManager()
{
    Reset();
}

CPageImgList* CPageImgListManager::AddList(const std::wstring& name)
{
    if (name.empty() || FindList(name))
        return nullptr;
    auto list = std::make_unique<CPageImgList>();
    list->SetName(name);
    m_lists.push_back(std::move(list));
    // The vector holds owning pointers, so this address stays valid when later additions make the
    // vector grow.
    return m_lists.back().get();
}

CPageImgList* CPageImgListManager::FindList(const std::wstring& name) const
{
    for (const auto& list : m_lists)
        if (list->GetName() == name)
            return list.get();
    return nullptr;
}

bool CPageImgListManager::DeleteList(const std::wstring& name)
{
    auto it = std::find_if(m_lists.begin(), m_lists.end(), [&](const auto& l) { return l->GetName() == name; });
    if (it == m_lists.end())
        return false;
    m_lists.erase(it);
    return true;
}

bool CPageImgListManager::DeleteListAt(std::uint16_t index)
{
    if (index >= m_lists.size())
        return false;
    // Erasing destroys the list and moves the later ones down by one, so indexes a caller has kept
    // past this one no longer fit.
    m_lists.erase(m_lists.begin() + index);
    return true;
}

CPageImgList* CPageImgListManager::operator[](std::uint16_t index) const
{
    return index < m_lists.size() ? m_lists[index].get() : nullptr;
}

std::wstring CPageImgListManager::GetFirstFreeName() const
{
    for (std::size_t n = 0;; ++n) {
        // Gaps are filled first: with List0 and List2 held, n = 0 is taken and n = 1 gives List1.
        std::wstring name = L"List" + std::to_wstring(n);
        if (!FindList(name))
            return name;
    }
}

void CPageImgListManager::Append(const CPageImgListManager* other)
{
    if (!other || other == this)
        return;
    for (const auto& source : other->m_lists)
        if (CPageImgList* list = AddList(source->GetName()))
            list->Copy(source.get());
}

void CPageImgListManager::Copy(const CPageImgListManager* other)
{
    // Without the test for itself, Reset would empty the source before Append could read it.
    if (!other || other == this)
        return;
    Reset();
    Append(other);
}

void CPageImgListManager::Sort()
{
    qe::hmi::SortLaterFirst(m_lists, [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
}

bool CPageImgListManager::ParseXML(pugi::xml_document&, pugi::xml_node root)
{
    for (pugi::xml_node element : qe::xml::SelectNodes(root, L"COMMON_OBJECTS/IMAGE_LIST")) {
        CPageImgList* list = AddList(qe::hmi::TrimQuotes(qe::xml::GetAttribute(element, L"id")));
        if (!list)
            continue;
        for (pugi::xml_node record : element.children())
            if (record.type() == pugi::node_element)
                list->AddElem(qe::xml::GetAttribute(record, L"init"), qe::xml::GetAttribute(record, L"end"),
                              qe::xml::GetText(record));
    }
    return true;
}

void CPageImgListManager::SerializeXML(pugi::xml_document&, pugi::xml_node commonObjects) const
{
    for (const auto& list : m_lists) {
        pugi::xml_node element = qe::xml::AppendElement(commonObjects, L"IMAGE_LIST");
        qe::xml::SetAttribute(element, L"id", list->GetName());
        for (std::size_t i = 0; i < list->GetElemNum(); ++i) {
            // The result of GetAt is dereferenced without a null test, which relies on i staying
            // below GetElemNum.
            const CPageImgListElem& record = *list->GetAt(i);
            pugi::xml_node value = qe::xml::AppendElement(element, L"VAL", record.m_bitmap);
            qe::xml::SetAttribute(value, L"init", record.m_init);
            qe::xml::SetAttribute(value, L"end", record.m_end);
        }
    }
}
