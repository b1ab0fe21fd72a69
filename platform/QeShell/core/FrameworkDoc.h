#pragma once
// The framework document: the program's own copy of the open project's resources element. Extensions and
// framework windows read and change it (directly or through Query); the program stores it back with the
// project (GetXml) or saves it to its own path. Named values of the project live in one element of ours,
// "QeShellValues", under the root.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "os/Dispatch.h"
#include "os/Variant.h"

namespace qe::shell {
// Limits of the stored named values (read from project files).
inline constexpr std::size_t kMaxNamedValues = 4096;
inline constexpr std::size_t kMaxNamedValueChars = 64 * 1024;

class CFrameworkDoc {
public:
    // Whether an element's "template" resolves (the default accepts every element).
    using TemplateResolver = std::function<bool(pugi::xml_node element)>;
    // Asked for an element that does not resolve: 0 keeps it, anything else removes it.
    using TemplateErrorHandler = std::function<int(pugi::xml_node element, const std::wstring& templateId)>;

    CFrameworkDoc();
    virtual ~CFrameworkDoc() = default;

    // Takes a copy of the element (null: an empty "resources" element), then checks its templates.
    bool LoadDocFromXMLNode(pugi::xml_node resources);
    // Reads the document from its XML text (a saved framework document).
    bool LoadDocFromXml(const std::string& xml, std::wstring* error = nullptr);
    // The root element, live: changes made through it count as changes of the document.
    pugi::xml_node Root() const;
    // The XML to store back with the project.
    std::string GetXml() const;
    // Saves to the path (own path when empty) through a temporary file renamed over it.
    bool Save(const std::wstring& path = {});

    // XPath over the live elements, as a node list; changes made through it mark the document modified.
    RefPtr<IDispatch> Query(const std::wstring& xpath);

    void SetTemplateResolver(TemplateResolver resolver) { m_resolver = std::move(resolver); }
    void SetTemplateErrorHandler(TemplateErrorHandler handler) { m_onTemplateError = std::move(handler); }
    // Checks every element with "template"; answers how many were removed.
    std::size_t CheckTemplates();

    const std::wstring& GetPathName() const { return m_path; }
    void SetPathName(std::wstring path) { m_path = std::move(path); }
    const std::wstring& GetTitle() const { return m_title; }
    void SetTitle(std::wstring title) { m_title = std::move(title); }
    // Also true when the live elements differ from the last load or save.
    bool IsModified() const;
    void SetModifiedFlag(bool modified = true);
    void SetModifiedCallback(std::function<void(bool)> callback) { m_onModified = std::move(callback); }

    // Named values of the project: BSTR, integer, boolean and real values keep their type.
    bool SetNamedValue(const std::wstring& name, const Variant& value);
    Variant GetNamedValue(const std::wstring& name) const;

    // Closes the document's views; the GUI overrides it.
    virtual void DestroyAllViews() {}

private:
    std::string Snapshot() const;
    void MarkClean();

    std::shared_ptr<pugi::xml_document> m_doc;
    std::wstring m_path;
    std::wstring m_title;
    mutable bool m_modified = false;
    std::string m_cleanXml;
    std::function<void(bool)> m_onModified;
    TemplateResolver m_resolver;
    TemplateErrorHandler m_onTemplateError;
};
} // namespace qe::shell
