// The workspace status files beside a project: any bytes as the ".wkpx" and as the older ".wkp", read, written
// back and read again. What was read must survive a save of the records the project still has.
#include <cstdint>
#include <string>

#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(qefuzz::Bytes(data, size));
    const std::wstring xml = qe::WideFromPath(qefuzz::WriteFile("p.wkpx", bytes));
    const std::wstring text = qe::WideFromPath(qefuzz::WriteFile("p.wkp", bytes));
    CWorkspaceStatus status;
    const int read = status.Load(xml);
    QEFUZZ_CHECK(read >= CWorkspaceStatus::NotRead && read <= CWorkspaceStatus::ReadWithWatchList, "result");
    status.LoadLegacy(text);
    CWorkspaceStatus::ProjectNames names;
    names.pous = {L"Main", L"GLOBAL_VAR_GROUP"};
    names.groups = {L"GLOBAL_VAR_GROUP", L"Main"};
    names.methods = {L"M"};
    const std::wstring out = qe::WideFromPath(qefuzz::ScratchFolder::Path() / "out.wkpx");
    QEFUZZ_CHECK(status.Save(out, names, true), "a save into the scratch folder failed");
    QEFUZZ_CHECK(status.m_session.editors.size() <= CSession::kMaxEditors &&
                     status.m_session.expanded.size() <= CSession::kMaxExpanded,
                 "a session past its limits");
    CWorkspaceStatus again;
    again.Load(out);
    QEFUZZ_CHECK(again.m_session.editors == status.m_session.editors &&
                     again.m_session.expanded == status.m_session.expanded,
                 "the session changed on its way");
    const CPouStatus* before = status.GetPouStatus(L"Main");
    if (before && before->changed && !before->isGroup) {
        QEFUZZ_CHECK(again.Load(out) != CWorkspaceStatus::NotRead, "a written file with a record does not read");
        const CPouStatus* after = again.GetPouStatus(L"Main");
        QEFUZZ_CHECK(after && after->columnWidths[0] == before->columnWidths[0], "a record changed on its way");
    }
    return 0;
}
