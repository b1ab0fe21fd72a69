/*
 * Checks the name and message id of a new page, and the name of a new event procedure, before
 * anything is created. Open proposes an id from a scan of the existing pages, and Ok tests the id
 * again because the user may have changed it. The pages are only read; accepted values stay in the
 * model's fields for the caller.
 */
#include "SkevoraStudio/resources/core/NewPageModel.h"

#include <vector>

#include "QeHmiModel/PageCode.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"

namespace skevora {

int CNewPageModel::FirstFreeMessageId(CPageCode* pages)
{
    // Indexed by id, with slot 0 unused. Ids outside 1..kMaxMessageId are skipped so that they
    // cannot index past the end. With 1, 2 and 4 taken the result is 3; without pages it is 1.
    std::vector<bool> taken(kMaxMessageId + 1, false);
    for (int i = 0; pages && i < pages->GetPagesNum(); ++i)
        if (const CPageCodeWnd* page = pages->GetPage(i); page && page->m_messageId > 0 &&
                                                          page->m_messageId <= kMaxMessageId)
            taken[std::size_t(page->m_messageId)] = true;
    for (int id = 1; id <= kMaxMessageId; ++id)
        if (!taken[std::size_t(id)])
            return id;
    return 0;
}

void CNewPageModel::Open(CDialogUser& user)
{
    if (!m_messagePage) {
        messageId = 0;
        m_states.Show(IDC_MESSAGE_ID_LABEL, false);
        m_states.Show(IDC_MESSAGE_ID, false);
        return;
    }
    m_title = ResourceText(IDS_NEW_MESSAGE_PAGE);
    popup = true;
    m_states.Enable(IDC_POPUP, false);
    // With no id free, messageId keeps its value, initially 0, which Ok refuses.
    if (const int id = FirstFreeMessageId(m_pages))
        messageId = id;
    else
        user.MessageBox(ResourceText(IDS_NO_MESSAGE_ID_FREE), kMbOk | kMbIconError);
}

bool CNewPageModel::Ok(CDialogUser& user)
{
    auto refuse = [&](unsigned text) {
        user.MessageBox(ResourceText(text), kMbOk | kMbIconError);
        return false;
    };
    if (m_messagePage && messageId <= 0)
        return refuse(IDS_MESSAGE_ID_ZERO);
    if (m_messagePage && messageId > kMaxMessageId)
        return refuse(IDS_MESSAGE_ID_TOO_LARGE);
    if (m_pages) {
        if (m_pages->GetPage(name))
            return refuse(IDS_PAGE_NAME_EXISTS);
        // Open gives an ordinary page id 0, which would match the other ordinary pages, so only
        // message pages are compared.
        if (m_messagePage)
            for (int i = 0; i < m_pages->GetPagesNum(); ++i)
                if (const CPageCodeWnd* page = m_pages->GetPage(i); page && page->m_messageId == messageId)
                    return refuse(IDS_MESSAGE_ID_EXISTS);
    }
    if (name.empty() || !CPlcObject::CheckName(name))
        return refuse(IDS_INVALID_PAGE_NAME);
    return true;
}

bool CNewEventModel::Ok(CDialogUser& user)
{
    if (!name.empty() && CPlcObject::CheckName(name))
        return true;
    user.MessageBox(ResourceText(IDS_INVALID_PROCEDURE_NAME), kMbOk);
    return false;
}

} // namespace skevora
