/*
 * Keeps a task's programs in execution order beside an index from upper-cased name to position,
 * and lets a resource find and add its tasks. Removals, renames and moves first locate the program
 * through FindProgram, which relies on that index. AddProgram extends the index in place, while
 * the other edits rebuild it through IndexPrograms.
 */
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

#include <algorithm>

#include "QeTranslator/PlcObjectVisitor.h"

void CPlcTask::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcTask::MakeUpper()
{
    CPlcObject::MakeUpper();
    for (auto& p : m_programs)
        ToUpperAscii(p);
    IndexPrograms();
}

void CPlcTask::IndexPrograms()
{
    m_programIndex.clear();
    m_programIndex.reserve(m_programs.size());
    for (std::size_t i = 0; i < m_programs.size(); ++i) {
        std::wstring key = m_programs[i];
        ToUpperAscii(key);
        // An existing key is kept by emplace, so the first position wins: for Main followed by
        // MAIN, the key MAIN maps to 0.
        m_programIndex.emplace(std::move(key), int(i));
    }
}

void CPlcTask::SetPrograms(const std::vector<std::wstring>& programs)
{
    m_programs = programs;
    IndexPrograms();
}

int CPlcTask::FindProgram(const std::wstring& name) const
{
    std::wstring key = name;
    ToUpperAscii(key);
    const auto hit = m_programIndex.find(key);
    if (hit == m_programIndex.end())
        return -1;
    // The first program of that spelling without case; under the case-sensitive rule another spelling may
    // come first (rare: programs whose names differ in case only).
    if (CompareStrings(m_programs[std::size_t(hit->second)], name))
        return hit->second;
    // The index holds the first position of the key, so a further match can only lie after it.
    for (std::size_t i = std::size_t(hit->second) + 1; i < m_programs.size(); ++i)
        if (CompareStrings(m_programs[i], name))
            return int(i);
    return -1;
}

bool CPlcTask::AddProgram(const std::wstring& name)
{
    if (name.empty() || FindProgram(name) >= 0)
        return false;
    m_programs.push_back(name);
    std::wstring key = name;
    ToUpperAscii(key);
    // An append shifts no position, so one entry is enough; if another spelling already holds the
    // key, its earlier index stays.
    m_programIndex.emplace(std::move(key), int(m_programs.size() - 1));
    return true;
}

bool CPlcTask::RemoveProgram(const std::wstring& name)
{
    int i = FindProgram(name);
    if (i < 0)
        return false;
    m_programs.erase(m_programs.begin() + i);
    // Positions behind the erased one have dropped by one, so the old index would name the wrong
    // programs.
    IndexPrograms();
    return true;
}

bool CPlcTask::RenameProgram(const std::wstring& oldName, const std::wstring& newName)
{
    int i = FindProgram(oldName);
    if (i < 0)
        return false;
    m_programs[std::size_t(i)] = newName;
    IndexPrograms();
    return true;
}

bool CPlcTask::MoveProgram(const std::wstring& name, bool up)
{
    int i = FindProgram(name);
    int j = up ? i - 1 : i + 1;
    // An absent name gives i = -1, and moving down then yields j = 0, so i needs its own test.
    if (i < 0 || j < 0 || j >= int(m_programs.size()))
        return false;
    std::swap(m_programs[std::size_t(i)], m_programs[std::size_t(j)]);
    IndexPrograms();
    return true;
}

bool CPlcTask::IsPeriodAllowed(std::uint32_t us) const
{
    if (us == 0)
        return true;
    // The sign is tested before the cast: -1 as unsigned is 4294967295 and would reject every
    // smaller period.
    if (m_minPeriod >= 0 && us < std::uint32_t(m_minPeriod))
        return false;
    if (m_maxPeriod >= 0 && us > std::uint32_t(m_maxPeriod))
        return false;
    // An empty list permits each period within the limits; with 1000 and 2000 listed, 1500 is
    // refused.
    return m_validPeriods.empty() ||
           std::find(m_validPeriods.begin(), m_validPeriods.end(), int(us)) != m_validPeriods.end();
}

CPlcTask* CPlcResource::FindTaskByID(int id) const
{
    for (CPlcObject* o : m_tasks)
        if (static_cast<CPlcTask*>(o)->GetID() == id)
            return static_cast<CPlcTask*>(o);
    return nullptr;
}

bool CPlcResource::AddTask(CPlcTask* task)
{
    // Both the name and the ID must be free; otherwise the list stays unchanged.
    if (!task || m_tasks.FindEl(task->GetName()) || FindTaskByID(task->GetID()))
        return false;
    m_tasks.AddTail(task);
    return true;
}
