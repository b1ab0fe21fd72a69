/*
 * Fetches a target's XML self-description, keeps five of its texts as wide strings and prints them
 * for the user. GetTargetXmlInfoStream asks the communication object for the text and hands it to
 * LoadXML, which fills the fields that PrintTargetRuntimeInfo later reads. The communication
 * object is only borrowed, and a null one makes the fetch fail.
 */
#include "QeProjectCore/comm/TargetInfoCheck.h"

#include <pugixml.hpp>

#include "QeProjectCore/comm/TargetComm.h"
#include "os/Utf8.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/UserInteraction.h"

namespace {
constexpr unsigned kMsgTargetAndProcessor = 20157;
constexpr unsigned kMsgProcessor = 20219;
constexpr unsigned kMsgRuntime = 20146;
constexpr unsigned kMsgSysInfo = 20247;

std::wstring ChildText(const pugi::xml_node& root, const char* name)
{
    return qe::WideFromUtf8(root.child(name).text().get());
}
} // namespace

void CTargetInfoCheck::ResetInfo()
{
    m_targetId.clear();
    m_processor.clear();
    m_communication.clear();
    m_runtime.clear();
    m_sysInfo.clear();
}

bool CTargetInfoCheck::GetTargetXmlInfoStream()
{
    // Clearing first means that a failed read leaves empty fields instead of the previous target's
    // identity.
    ResetInfo();
    std::wstring text;
    if (!m_comm || !m_comm->GetTargetXmlInfo(text))
        return false;
    return LoadXML(text.c_str());
}

bool CTargetInfoCheck::LoadXML(const wchar_t* text)
{
    if (!text)
        return false;
    pugi::xml_document doc;
    const std::string bytes = qe::Utf8FromWide(text);
    // Returning before the assignments below leaves the fields as they were, so a direct caller
    // who wants them empty after a failure calls ResetInfo first.
    if (!doc.load_buffer(bytes.data(), bytes.size()))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    m_targetId = ChildText(root, "id");
    m_processor = ChildText(root, "proc");
    m_communication = ChildText(root, "comm");
    m_runtime = ChildText(root, "qeplc");
    m_sysInfo = ChildText(root, "sysinfo");
    return true;
}

void CTargetInfoCheck::PrintTargetRuntimeInfo(CUserInteraction* user) const
{
    if (!user)
        return;
    if (!m_targetId.empty())
        user->Print(qe::store::FormatString(kMsgTargetAndProcessor, m_targetId, m_processor));
    else
        user->Print(qe::store::FormatString(kMsgProcessor, m_processor));
    user->Print(qe::store::FormatString(kMsgRuntime, m_runtime));
    if (!m_sysInfo.empty())
        user->Print(qe::store::FormatString(kMsgSysInfo, m_sysInfo));
    user->Print(L"\n");
}
