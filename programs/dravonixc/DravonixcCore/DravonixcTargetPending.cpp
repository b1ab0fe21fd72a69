// The target steps while the project manager cannot yet connect or download (the facade's connection and
// download operations are being added): a run that needs the target ends with NoConnection, a build that
// only would have refreshed its image description goes on without it. online/DravonixcTarget.cpp replaces
// this file once the facade has them.
#include "DravonixcCore/DravonixcRun.h"

#include "DravonixcCore/ConsoleOutput.h"
#include "QeProjectCore/manager/PrjManager.h"

namespace dravonixc {

bool CDravonixcRun::Connect()
{
    m_console.Line(L"This build of Dravonixc cannot connect to a target yet.");
    return false;
}

void CDravonixcRun::Disconnect() {}

ExitCode CDravonixcRun::PrepareTarget()
{
    if (m_line.compileOnly)
        return ExitCode::Done;
    const bool needed = m_line.Downloads() || m_line.verifyIdentity;
    const std::wstring commString =
        m_line.commString ? *m_line.commString : m_manager->GetWorkspace().GetCommString();
    if (commString.empty() && !needed)
        return ExitCode::Done;
    if (!Connect() && needed)
        return ExitCode::NoConnection;
    m_console.Line(L"Note: the target cannot be reached; the build goes on without it.");
    return ExitCode::Done;
}

ExitCode CDravonixcRun::Download()
{
    return Connect() ? ExitCode::Done : ExitCode::NoConnection;
}

std::wstring CDravonixcRun::DownloadProgress(std::chrono::steady_clock::time_point)
{
    return {};
}

} // namespace dravonixc
