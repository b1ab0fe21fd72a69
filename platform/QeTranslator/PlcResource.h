#pragma once
// The resource of a target: its name, the processor it runs on and its tasks.
#include <string>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcTask.h"

class CPlcResource {
public:
    CPlcResource() = default;
    CPlcResource(const std::wstring& name, const std::wstring& typeName) : m_name(name), m_typeName(typeName) {}
    CPlcResource(const CPlcResource&) = default;
    CPlcResource& operator=(const CPlcResource&) = default;

    // Target name.
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    // Name of the CONFIGURATION that holds the resource; empty: the resource's own name.
    const std::wstring& GetConfigurationName() const { return m_configuration.empty() ? m_name : m_configuration; }
    void SetConfigurationName(const std::wstring& name) { m_configuration = name; }
    // Processor name.
    const std::wstring& GetTypeName() const { return m_typeName; }
    void SetTypeName(const std::wstring& name) { m_typeName = name; }
    CPlcObjList& GetTaskList() { return m_tasks; }
    const CPlcObjList& GetTaskList() const { return m_tasks; }
    CPlcTask* FindTask(std::wstring_view name) const { return static_cast<CPlcTask*>(m_tasks.FindEl(name)); }
    CPlcTask* FindTaskByID(int id) const;
    // False (not taken) when a task of that name or id exists.
    bool AddTask(CPlcTask* task);
    void Reset()
    {
        m_name.clear();
        m_typeName.clear();
        m_configuration.clear();
        m_tasks.Reset();
    }

private:
    std::wstring m_name;
    std::wstring m_typeName;
    std::wstring m_configuration;
    CPlcObjList m_tasks{false, L"Tasks"};
};
