// The device catalogue server "QeCatalogHost4.CatalogInterface": an automation object over the index of the
// device templates below a catalogue folder (CatalogIndex.h).
//
//   Load(folder)       VT_BOOL: indexes the folder; false when it is missing (the earlier index stays)
//   Query(xpath)       VT_DISPATCH: a node list of what the XPath selects in the index
//   ResetCache(folder) VT_I4: 1 when the folder ("" for the last one) was indexed again, else 0
//   LastErrors         VT_BSTR: what the last Load or ResetCache left out (files, or the missing folder), one
//                      line each
//
// A non-text argument answers VT_BOOL false, VT_EMPTY or 0. An XPath that does not compile fails the call
// with an automation exception naming the error. A node list taken earlier keeps its document, so indexing
// again never frees nodes a caller still holds.
#include <mutex>

#include "QeBase/XmlNode.h"
#include "QeBase/XmlNodeList.h"
#include "QeCatalogHost4/CatalogIndex.h"
#include "QeLogging/AltTrace.h"
#include "os/ClassRegistry.h"
#include "os/Utf8.h"

namespace {
using qe::DispatchCall;
using qe::HRESULT;
using qe::Variant;

class CatalogInterface : public qe::DispatchImpl<CatalogInterface> {
public:
    CatalogInterface();

    HRESULT Load(DispatchCall& call)
    {
        if (call.Arg(0).Type() != qe::VT_BSTR) {
            call.SetResult(Variant::FromBool(false));
            return qe::S_OK;
        }
        call.SetResult(Variant::FromBool(Index(call.Arg(0).GetText())));
        return qe::S_OK;
    }

    HRESULT Query(DispatchCall& call)
    {
        if (call.Arg(0).Type() != qe::VT_BSTR)
            return qe::S_OK; // VT_EMPTY
        std::shared_ptr<pugi::xml_document> document;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            document = m_document;
        }
        if (!document)
            document = std::make_shared<pugi::xml_document>();
        pugi::xpath_node_set nodes;
        try {
            nodes = qe::xml::SelectNodeSet(*document, call.Arg(0).GetText());
        } catch (const CXmlException& e) {
            return call.Fail(e.Text());
        }
        call.SetResult(Variant::FromDispatch(qe::xml::MakeXmlNodeList(std::move(document), std::move(nodes)).Get()));
        return qe::S_OK;
    }

    HRESULT ResetCache(DispatchCall& call)
    {
        std::int32_t done = 0;
        if (call.Arg(0).Type() == qe::VT_BSTR) {
            std::wstring folder = call.Arg(0).GetText();
            if (folder.empty()) {
                std::lock_guard<std::mutex> lock(m_lock);
                folder = m_folder;
            }
            done = !folder.empty() && Index(folder) ? 1 : 0;
        }
        call.SetResult(Variant(done));
        return qe::S_OK;
    }

    HRESULT GetLastErrors(DispatchCall& call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        call.SetResult(Variant(m_errors));
        return qe::S_OK;
    }

    static const Member kMembers[];

protected:
    std::wstring SourceName() const override { return L"QeCatalogHost4"; }

private:
    // Indexes the folder; on success the index and the errors replace the earlier ones.
    bool Index(const std::wstring& folderText)
    {
        // Stored catalogue paths may use '\\'.
        std::wstring text = folderText;
        for (auto& c : text)
            if (c == L'\\')
                c = L'/';
        std::filesystem::path folder = std::filesystem::absolute(qe::PathFromWide(text)).lexically_normal();
        qe::catalog::Index index = qe::catalog::IndexFolder(folder);
        if (!index.document) {
            AltTraceInN(1, L"QeCatalogHost4: catalog folder %ls not found", folderText);
            std::lock_guard<std::mutex> lock(m_lock);
            m_errors = folderText + L": catalogue folder not found\n"; // the earlier index stays
            return false;
        }
        std::wstring errors;
        for (const auto& line : index.errors) {
            AltTraceInN(1, L"QeCatalogHost4: %ls", line);
            errors += line + L"\n";
        }
        AltTraceInN(2, L"QeCatalogHost4: %d templates, %d categories from %ls", static_cast<int>(index.templates),
                    static_cast<int>(index.categories), folderText);
        std::lock_guard<std::mutex> lock(m_lock);
        m_document = std::move(index.document);
        m_folder = folderText;
        m_errors = std::move(errors);
        return true;
    }

    std::mutex m_lock;
    std::shared_ptr<pugi::xml_document> m_document;
    std::wstring m_folder;
    std::wstring m_errors;
};

const CatalogInterface::Member CatalogInterface::kMembers[] = {
    {L"Load", 1, qe::DISPATCH_METHOD, &CatalogInterface::Load},
    {L"Query", 2, qe::DISPATCH_METHOD, &CatalogInterface::Query},
    {L"ResetCache", 3, qe::DISPATCH_METHOD, &CatalogInterface::ResetCache},
    {L"LastErrors", 4, qe::DISPATCH_PROPERTYGET, &CatalogInterface::GetLastErrors},
};

CatalogInterface::CatalogInterface() : DispatchImpl(kMembers) {}

// The identity written into the program's registry hive by the build (CMakeLists.txt beside this file).
const qe::ClassRegistrar g_catalogClass(L"QeCatalogHost4.CatalogInterface",
                                        qe::GuidLiteral(L"{B3E1A7C4-2F5D-4E8A-9B61-7C0D3E5F8A24}"), [] {
                                            qe::IUnknown* object = new CatalogInterface;
                                            object->AddRef();
                                            return object;
                                        });
} // namespace
