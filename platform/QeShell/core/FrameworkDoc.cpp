/*
 * Keeps one XML tree in memory and tells whether it changed by comparing its serialised text with
 * a copy taken at the last clean point. Loading builds a fresh tree, takes that copy and only then
 * checks templates, so elements removed by the check count as changes. Callers can edit nodes
 * directly through Root or Query, which sends no notice; IsModified finds such edits by
 * comparison, while SetNamedValue and CheckTemplates report theirs through SetModifiedFlag. Named
 * values are stored as text with a type number, and the same type and length limits apply on
 * writing and reading.
 */
#include "QeShell/core/FrameworkDoc.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/XmlNodeList.h"
#include "os/Utf8.h"

namespace qe::shell {
namespace {
constexpr const char* kValuesElement = "QeShellValues";

std::string Serialise(const pugi::xml_document& doc)
{
    // The declaration is left out because Save puts its own in front of this text.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Gate for both directions: SetNamedValue refuses other types and GetNamedValue answers empty for
// them. VT_EMPTY is not listed, since an empty value means deletion and is handled apart.
bool StorableType(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_R4:
    case VT_R8:
        return true;
    default:
        return false;
    }
}
} // namespace

CFrameworkDoc::CFrameworkDoc() : m_doc(std::make_shared<pugi::xml_document>())
{
    m_doc->append_child("resources");
    MarkClean();
}

void CFrameworkDoc::MarkClean()
{
    m_cleanXml = Snapshot();
    m_modified = false;
}

std::string CFrameworkDoc::Snapshot() const
{
    return Serialise(*m_doc);
}

bool CFrameworkDoc::LoadDocFromXMLNode(pugi::xml_node resources)
{
    // A new document object: node lists handed out earlier keep the old one alive and unchanged.
    auto doc = std::make_shared<pugi::xml_document>();
    if (resources)
        doc->append_copy(resources);
    else
        doc->append_child("resources");
    m_doc = std::move(doc);
    // The clean copy must be taken before the templates are checked; the other way round, removed
    // elements would belong to the clean state and the document would not show as modified.
    MarkClean();
    CheckTemplates();
    return true;
}

bool CFrameworkDoc::LoadDocFromXml(const std::string& xml, std::wstring* error)
{
    pugi::xml_document parsed;
    pugi::xml_parse_result r = parsed.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r || !parsed.document_element()) {
        if (error)
            *error = WideFromUtf8(r ? std::string("no root element") : std::string(r.description()));
        return false;
    }
    return LoadDocFromXMLNode(parsed.document_element());
}

pugi::xml_node CFrameworkDoc::Root() const
{
    return m_doc->document_element();
}

std::string CFrameworkDoc::GetXml() const
{
    return Snapshot();
}

bool CFrameworkDoc::Save(const std::wstring& path)
{
    std::wstring target = path.empty() ? m_path : path;
    if (target.empty())
        return false;
    // Written beside the target and renamed over it: a failed write leaves the old file intact.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Snapshot();
    if (!CFileManager::WriteFullFile(target, WideFromUtf8(xml), CFileManager::typeUtf8))
        return false;
    if (path.empty() || path == m_path) {
        // Asked before MarkClean, which resets the answer. Saving to a different path skips this
        // block, so the document stays modified with regard to its own file.
        bool was = IsModified();
        MarkClean();
        if (was && m_onModified)
            m_onModified(false);
    }
    return true;
}

RefPtr<IDispatch> CFrameworkDoc::Query(const std::wstring& xpath)
{
    try {
        pugi::xpath_query query(Utf8FromWide(xpath).c_str());
        // The list receives the shared pointer, so its nodes stay valid after a later load
        // replaces m_doc. An expression that does not parse, or gives no node set, such as
        // count(//a), throws and is answered with an empty pointer.
        return xml::MakeXmlNodeList(m_doc, query.evaluate_node_set(*m_doc));
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

std::size_t CFrameworkDoc::CheckTemplates()
{
    // Collected first and removed in a second pass, so the handler and the removals do not run
    // while the matches are being walked. Without a resolver nothing is collected; without a
    // handler each collected element is removed.
    std::vector<pugi::xml_node> unresolved;
    for (pugi::xpath_node n : m_doc->select_nodes("//*[@template]")) {
        pugi::xml_node element = n.node();
        if (m_resolver && !m_resolver(element))
            unresolved.push_back(element);
    }
    std::size_t removed = 0;
    for (pugi::xml_node element : unresolved) {
        std::wstring id = WideFromUtf8(element.attribute("template").value());
        int answer = m_onTemplateError ? m_onTemplateError(element, id) : 1;
        if (answer != 0 && element.parent().remove_child(element))
            ++removed;
    }
    if (removed)
        SetModifiedFlag(true);
    return removed;
}

bool CFrameworkDoc::IsModified() const
{
    // Once a difference is seen the flag stays set, even if the edit is undone later; only a new
    // clean point clears it. With the flag already set, the costly serialisation is skipped.
    if (!m_modified && Snapshot() != m_cleanXml)
        m_modified = true;
    return m_modified;
}

void CFrameworkDoc::SetModifiedFlag(bool modified)
{
    bool was = m_modified;
    m_modified = modified;
    // Clearing the flag also needs a new clean copy, or the next IsModified would find the old
    // difference and set it again.
    if (!modified)
        m_cleanXml = Snapshot();
    if (was != modified && m_onModified)
        m_onModified(modified);
}

bool CFrameworkDoc::SetNamedValue(const std::wstring& name, const Variant& value)
{
    // An empty value passes the type check because it deletes the entry; deleting a name that is
    // not stored still succeeds.
    if (name.empty() || (!StorableType(value.Type()) && !value.IsEmpty()))
        return false;
    std::string key = Utf8FromWide(name);
    pugi::xml_node root = Root();
    pugi::xml_node values = root.child(kValuesElement);
    if (!values)
        values = root.append_child(kValuesElement);
    pugi::xml_node slot = values.find_child_by_attribute("value", "name", key.c_str());
    if (value.IsEmpty()) {
        if (slot)
            values.remove_child(slot);
    } else {
        std::wstring text = value.Type() == VT_BSTR ? value.GetText() : VariantToText(value);
        if (text.size() > kMaxNamedValueChars)
            return false;
        if (!slot) {
            // The limit is checked only for a new name, so an existing value can still be replaced
            // when 4096 are stored.
            if (static_cast<std::size_t>(std::distance(values.begin(), values.end())) >= kMaxNamedValues)
                return false;
            slot = values.append_child("value");
            slot.append_attribute("name") = key.c_str();
        }
        if (!slot.attribute("type"))
            slot.append_attribute("type");
        // The type is kept as its plain number: VT_I4 is written as 3.
        slot.attribute("type") = static_cast<unsigned>(value.Type());
        slot.text() = Utf8FromWide(text).c_str();
    }
    SetModifiedFlag(true);
    return true;
}

Variant CFrameworkDoc::GetNamedValue(const std::wstring& name) const
{
    pugi::xml_node values = Root().child(kValuesElement);
    std::string key = Utf8FromWide(name);
    pugi::xml_node slot = values.find_child_by_attribute("value", "name", key.c_str());
    if (!slot)
        return {};
    // An entry without a type attribute is read as a string.
    auto vt = static_cast<VARTYPE>(slot.attribute("type").as_uint(VT_BSTR));
    std::wstring text = WideFromUtf8(slot.text().get());
    if (!StorableType(vt) || text.size() > kMaxNamedValueChars)
        return {};
    Variant stored(text);
    if (vt == VT_BSTR)
        return stored;
    if (vt == VT_BOOL)
        return Variant::FromBool(text == L"true");
    Variant out;
    // Text that does not convert to the recorded type gives an empty value, the same answer as for
    // an unknown name.
    if (Failed(VariantChangeType(out, stored, vt)))
        return {};
    return out;
}
} // namespace qe::shell
