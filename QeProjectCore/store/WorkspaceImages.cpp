// Block pictures and the resources document of the workspace.
#include <algorithm>

#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcObject.h"

// The picture is loaded completely before either map is touched, so a failed load returns its code
// and leaves the block's present pictures alone.
CPlcImageLoadCode CWorkspaceFileSystem::LoadBlockImage(std::wstring path, std::wstring blockId, bool icon)
{
    auto image = std::make_unique<CPlcImage>(icon);
    const int code = image->LoadFromFile(path);
    if (code != CPlcImage::LoadOk)
        return code;
    // A block has one icon, and a new one replaces and frees the old, but any number of images:
    // loading the same file twice keeps both.
    if (icon)
        m_blockIcons[blockId] = std::move(image);
    else
        m_blockImages[blockId].push_back(std::move(image));
    return CPlcImage::LoadOk;
}

// The workspace keeps ownership. The pointer dies when the icon is replaced, deleted or cleared.
CPlcImage* CWorkspaceFileSystem::GetBlockIcon(const CPlcObject* block) const
{
    if (!block)
        return nullptr;
    const auto found = m_blockIcons.find(block->GetObjectSID());
    return found == m_blockIcons.end() ? nullptr : found->second.get();
}

bool CWorkspaceFileSystem::DeleteBlockIcon(const CPlcObject* block)
{
    return block && m_blockIcons.erase(block->GetObjectSID()) > 0;
}

// Null means that no entry exists. A list can also be present but empty, since DeleteBlockImage
// removes pictures and leaves the entry in the map.
CWorkspaceFileSystem::BlockImages* CWorkspaceFileSystem::GetBlockImages(const CPlcObject* block)
{
    if (!block)
        return nullptr;
    const auto found = m_blockImages.find(block->GetObjectSID());
    return found == m_blockImages.end() ? nullptr : &found->second;
}

bool CWorkspaceFileSystem::DeleteBlockImage(const CPlcObject* block, const std::wstring& name, bool all)
{
    BlockImages* images = GetBlockImages(block);
    if (!images)
        return false;
    const size_t before = images->size();
    // With all set the name is not compared; otherwise each image of that name goes, not just the
    // first. The result is true only if the list became shorter.
    std::erase_if(*images, [&](const std::unique_ptr<CPlcImage>& image) { return all || image->GetName() == name; });
    return images->size() != before;
}

void CWorkspaceFileSystem::DeleteImages()
{
    m_blockImages.clear();
    m_blockIcons.clear();
}

void CWorkspaceFileSystem::UpdateImages(const std::wstring& oldId, const std::wstring& newId)
{
    if (oldId == newId)
        return;
    if (auto found = m_blockImages.find(oldId); found != m_blockImages.end()) {
        // The list is moved out before its entry is erased, as erasing would free the pictures.
        // Whatever newId held is replaced, not merged: with A holding x and y and B holding z,
        // renaming A to B leaves B with x and y.
        BlockImages moved = std::move(found->second);
        m_blockImages.erase(found);
        m_blockImages[newId] = std::move(moved);
    }
    if (auto found = m_blockIcons.find(oldId); found != m_blockIcons.end()) {
        std::unique_ptr<CPlcImage> moved = std::move(found->second);
        m_blockIcons.erase(found);
        if (moved)
            m_blockIcons[newId] = std::move(moved);
    }
}

// The node is a handle into m_resources and must not be used after the resources are replaced or
// reset. Without a document an empty node comes back.
pugi::xml_node CWorkspaceFileSystem::GetResourcesPCN() const
{
    return m_resources ? m_resources->document_element() : pugi::xml_node();
}

// Without clone the workspace takes the document over and the caller's pointer is null afterwards.
// With clone the caller keeps it, and only the document element is copied. An empty document
// clears the resources.
void CWorkspaceFileSystem::SetResourcesPCN(std::unique_ptr<CXmlDocument>& element, bool clone)
{
    if (!element || !element->document_element()) {
        m_resources.reset();
        return;
    }
    if (clone) {
        SetResourcesPCN(element->document_element());
        return;
    }
    m_resources = std::move(element);
}

void CWorkspaceFileSystem::SetResourcesPCN(pugi::xml_node element)
{
    if (!element) {
        m_resources.reset();
        return;
    }
    // The copy is finished before the old document is released, so element may belong to the
    // current resources, and an exception leaves them unchanged.
    auto document = std::make_unique<CXmlDocument>();
    if (!document->append_copy(element))
        throw CXmlException(L"the resources cannot be copied");
    m_resources = std::move(document);
}

void CWorkspaceFileSystem::SetResourcesPCNHashFilter(const std::vector<std::wstring>* include,
                                                     const std::vector<std::wstring>* exclude)
{
    // A null pointer and an empty list mean the same: no filter. The lists are copied, so the
    // caller may discard its own.
    m_resourcesHashInclude = include ? *include : std::vector<std::wstring>();
    m_resourcesHashExclude = exclude ? *exclude : std::vector<std::wstring>();
}

std::wstring CWorkspaceFileSystem::GetResourcesXMLStringToHash() const
{
    const pugi::xml_node root = GetResourcesPCN();
    if (!root)
        return {};
    // Excluded parts are cut from a copy: the document itself keeps them.
    CXmlDocument pruned;
    // Without exclusions the text is read straight from the document. Otherwise work points into
    // pruned, which therefore has to live as long as work does.
    pugi::xml_node work = root;
    if (!m_resourcesHashExclude.empty()) {
        work = pruned.append_copy(root);
        for (const std::wstring& path : m_resourcesHashExclude) {
            const pugi::xml_node excluded = qe::xml::SelectSingleNode(work, path);
            // Excluding the resources element itself leaves nothing to hash (and removing it would free the
            // node the rest of this works on).
            if (excluded == work)
                return {};
            qe::xml::RemoveNode(excluded);
        }
    }
    std::wstring text;
    // Inclusion runs after the cuts, so a path inside an excluded part finds nothing. The parts
    // are joined in list order, hence reordering the paths changes the text to hash.
    if (m_resourcesHashInclude.empty()) {
        text = XmlGetFormattedString(work, true, true);
    } else {
        for (const std::wstring& path : m_resourcesHashInclude)
            if (const pugi::xml_node selected = qe::xml::SelectSingleNode(work, path))
                text += XmlGetFormattedString(selected, true, true);
    }
    // One final line break is dropped, and "\r\n" is tested first because the second branch would
    // leave the "\r" behind. Breaks between included parts stay.
    if (text.ends_with(L"\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with(L"\n"))
        text.pop_back();
    return text;
}
