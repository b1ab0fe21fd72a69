#pragma once
// Queries over the project's cross-reference file (the project's base name with ".crf", written by the
// build): all symbol names, the contexts (POUs, or the global context "$$CrossReferenceGlobal") a name is
// declared in, and the references of a name in one context. The document stays in memory between queries;
// the file is read only by Load and Reload.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"

class CPrjManager;

// One reference as the cross-reference view lists it.
struct REF_TO_VIEW {
    std::wstring objectName;   // the holder of the reference, from "pos"
    std::wstring operation;    // "op": "RD", "WR", "DECL"
    std::wstring locationText; // "Net: 12" or "Row: 7"; empty for a member reference
    std::uint32_t objectType = 0; // enuPLCObjType of the holder
    std::wstring position;     // the whole "pos"
    std::int32_t number = 1;   // net or row, -1 for a member reference
};

class CCrossReferenceQuery {
public:
    static constexpr const wchar_t* kGlobalContext = L"$$CrossReferenceGlobal";
    // A larger file is not read (Load false, the earlier document stays).
    static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

    explicit CCrossReferenceQuery(CPrjManager* manager = nullptr) : m_manager(manager) {}
    void SetPrjManager(CPrjManager* manager) { m_manager = manager; }

    // Reads the file. False when it is missing or not well-formed: the document read before (if any) goes
    // on answering.
    bool Load();
    // Reads the file again only when its "sourceID" or "optionsMask" changed (or either is missing): true
    // when a new document was read.
    bool Reload();
    // Whether a document answers.
    bool IsValid() const { return m_document && m_root; }

    void GetAllSymbolsName(std::map<std::wstring, bool>& names) const;
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                  const std::wstring& context) const;
    void GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts,
                               bool onlyWithReferences) const;

    std::uint32_t GetSourceId() const { return m_sourceId; }
    std::uint32_t GetOptionsMask() const { return m_optionsMask; }
    // The file the queries read (base name and ".crf"); empty without a project manager.
    std::wstring FileName() const;

private:
    // The file read into a new document; null when it is missing, too large or not well-formed.
    std::unique_ptr<CXmlDocument> Read() const;

    CPrjManager* m_manager = nullptr;
    std::unique_ptr<CXmlDocument> m_document;
    pugi::xml_node m_root;
    std::uint32_t m_sourceId = 0;
    std::uint32_t m_optionsMask = 0;
};
