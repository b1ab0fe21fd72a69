// The steps of a run that talk to the target: connection, identity check, image refresh, download.
#include "DravonixcCore/DravonixcRun.h"

#include <filesystem>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "DravonixcCore/ConsoleOutput.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/Utf8.h"

namespace dravonixc {
namespace {
const wchar_t* OrNull(const std::optional<std::wstring>& value)
{
    return value && !value->empty() ? value->c_str() : nullptr;
}

// The answers of CanDownload on which a download goes ahead.
bool DownloadAccepted(unsigned answer)
{
    return answer == 0 || answer == 2 || answer == 7 || answer == 8;
}
} // namespace

bool CDravonixcRun::Connect()
{
    if (m_connected)
        return true;
    SetPhase(Phase::Connecting);
    m_talkedToTarget = true;
    m_connected = m_manager->Connect(true, OrNull(m_line.commString), OrNull(m_line.targetName));
    return m_connected;
}

bool CDravonixcRun::Disconnect()
{
    if (!m_connected)
        return true;
    // Sources and debug symbols due before disconnection go now (the callback says yes to both). When one of
    // them fails the project manager stays connected; closing the project closes the connection.
    m_connected = false;
    if (m_manager->Connect(false, nullptr, nullptr))
        return true;
    m_console.Line(L"The packages due before disconnection were not downloaded.");
    return false;
}

ExitCode CDravonixcRun::PrepareTarget()
{
    if (m_line.compileOnly)
        return ExitCode::Done;
    const bool needed = m_line.Downloads() || m_line.verifyIdentity;
    const std::wstring commString = m_line.commString ? *m_line.commString : m_manager->GetWorkspace().GetCommString();
    if (commString.empty()) {
        if (!needed)
            return ExitCode::Done;
        m_console.Line(L"No communication string: give one with /F: or in the project.");
        return ExitCode::NoConnection;
    }
    if (!Connect()) {
        if (needed)
            return ExitCode::NoConnection;
        m_console.Line(L"Note: the target cannot be reached; the build goes on without it.");
        return ExitCode::Done;
    }
    if (m_line.verifyIdentity && !VerifyIdentity())
        return ExitCode::IdentityFailed;
    if (!m_line.skipImageUpdate)
        m_manager->UpdateTargetImage();
    return ExitCode::Done;
}

bool CDravonixcRun::VerifyIdentity()
{
    // As the project manager's check, but "always": the log of a batch run shows what the target reported
    // even when everything matches.
    if (m_manager->GetSimulationMode())
        return true;
    const CPlcResource* resource = m_manager->GetPlcResource();
    const auto given = [](const std::optional<std::wstring>& value, std::wstring fallback) {
        return value && !value->empty() ? *value : fallback;
    };
    const std::wstring id = given(m_line.targetId, m_manager->GetTargetID());
    const std::wstring processor = given(m_line.processor, resource ? resource->GetTypeName() : L"");
    const std::wstring comm = given(m_line.targetName, resource ? resource->GetName() : L"");
    if (id.empty() || processor.empty() || comm.empty()) {
        m_console.Line(L"The identity check needs the project's target id, processor and target.");
        return false;
    }
    return m_manager->GetComm()->VerifyTargetIdentity(id, processor, comm, true, m_manager.get());
}

ExitCode CDravonixcRun::Download()
{
    if (!m_line.Builds()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(qe::PathFromWide(CodeFile()), error)) {
            m_console.Line(L"No code file to download: " + CodeFile());
            return ExitCode::DownloadFailed;
        }
    }
    if (!Connect())
        return ExitCode::NoConnection;
    SetPhase(Phase::Downloading);
    const unsigned answer = m_manager->CanDownload();
    if (!DownloadAccepted(answer)) {
        m_console.Line(fmt::format(L"The target refuses the download ({}).", answer));
        return ExitCode::DownloadFailed;
    }
    ClearEvents();
    if (!m_manager->Download(!m_line.noReload, m_line.progress))
        return ExitCode::DownloadFailed;
    const Event end = WaitForEvent({prj::PRJEVT_DOWNLOAD_END});
    if (end.value != 0) {
        m_console.Line(fmt::format(L"The download failed ({}).", end.value));
        return ExitCode::DownloadFailed;
    }
    return ExitCode::Done;
}

std::wstring CDravonixcRun::DownloadProgress(std::chrono::steady_clock::time_point now)
{
    const std::uint32_t total = m_manager->GetDataToTransfer();
    const std::uint32_t done = m_manager->GetDataTransferred();
    if (total == 0)
        return {};
    // The average since the download began: a small file goes in one block, so a rate between two looks
    // would mostly be 0.
    const double seconds = std::chrono::duration<double>(now - m_phaseStart).count();
    const double rate = seconds > 0 ? done / 1024.0 / seconds : 0.0;
    const unsigned percent = static_cast<unsigned>(std::min<std::uint64_t>(100, std::uint64_t(done) * 100 / total));
    return fmt::format(L"{:2} % {}/{} KiB, {:.{}f} KiB/s", percent, done / 1024, total / 1024, rate, rate < 10 ? 1 : 0);
}

} // namespace dravonixc
