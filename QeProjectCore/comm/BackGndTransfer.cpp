#include "QeProjectCore/comm/BackGndTransfer.h"

#include "QeProjectCore/comm/CommManager.h"
#include "QeTranslator/PlcErrors.h"

CBackGndDownload::CBackGndDownload(CPrjManager* manager, qe::UINT taskMessage)
    : CWndTask(L"CBackGndDownload", kTaskKind, taskMessage), m_manager(manager)
{}

CBackGndDownload::~CBackGndDownload()
{
    WaitEnd(10, 100, false);
}

void CBackGndDownload::RunTask()
{
    m_running.store(true);
    m_success.store(false);
    {
        std::lock_guard hold(m_lock);
        if (!m_comm || !m_comm->IsConnected()) {
            if (m_errors)
                m_errors->AddError(CCommManager::kErrNotConnected, L'T');
        }
    }
    m_running.store(false);
}

CBackGndUpload::CBackGndUpload(CPrjManager* manager, qe::UINT taskMessage, const std::wstring& commString,
                               const std::wstring& targetName)
    : CWndTask(L"CBackGndUpload", kTaskKind, taskMessage), m_manager(manager), m_commString(commString),
      m_targetName(targetName)
{}

CBackGndUpload::~CBackGndUpload()
{
    WaitEnd(10, 100, false);
}

void CBackGndUpload::RunTask()
{
    m_success.store(false);
    m_extractedProject.clear();
}
