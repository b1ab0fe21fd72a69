#include "Dravonix/tree/core/WorkspaceStatus.h"

int CWorkspaceStatus::Load(const std::wstring& /*path*/)
{
    return NotRead;
}

int CWorkspaceStatus::LoadLegacy(const std::wstring& /*path*/)
{
    return NotRead;
}

bool CWorkspaceStatus::Save(const std::wstring& /*path*/, CPrjManager* /*manager*/, bool /*keepWatchList*/)
{
    return false;
}

CPouStatus* CWorkspaceStatus::GetPouStatus(const std::wstring& name)
{
    const auto it = m_records.find(name);
    return it == m_records.end() ? nullptr : it->second.get();
}

CPouStatus* CWorkspaceStatus::Add(const std::wstring& name, bool group)
{
    auto record = std::make_unique<CPouStatus>();
    record->isGroup = group;
    CPouStatus* added = record.get();
    m_records[name] = std::move(record);
    return added;
}

CPouStatus* CWorkspaceStatus::AddPouStatus(const std::wstring& pouFullName)
{
    return Add(pouFullName, false);
}

CPouStatus* CWorkspaceStatus::AddGlobalVarGroupStatus(const std::wstring& groupName)
{
    return Add(groupName, true);
}
