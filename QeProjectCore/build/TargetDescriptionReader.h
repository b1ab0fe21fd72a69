#pragma once
// Reads the target description element a project keeps ("resources/resource" with its tasks) into the
// project's resource: the resource name and processor, and the tasks the target offers, merged by id into
// the resource's task list (a described id takes over the task already listed, in its place).
//
// Values: decimal numbers are their leading digits with an optional sign (none: 0), saturated at 2^32 - 1
// and clamped to the field they fill; flags are true for
// "true", "yes" or "1" in any letter case; an absent or empty attribute leaves the task's default.
// Task kinds: "cyclic" is CPlcTask::TaskCyclic, "single" CPlcTask::TaskSingle (exact spelling); any other
// text makes the definition invalid. An invalid task (no name, id or period, or an unknown kind) is
// reported as P 2081 with its name and skipped.
//
// Limits: at most kMaxTasks tasks and kMaxValidPeriods valid periods per task are read; the rest are
// reported once (2081) and ignored.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

class CPlcErrors;
class CPlcResource;
class CPlcTask;

class CTargetDescriptionReader {
public:
    static constexpr std::size_t kMaxTasks = 4096;
    static constexpr std::size_t kMaxValidPeriods = 4096;

    CTargetDescriptionReader(pugi::xml_node target, CPlcErrors* errors) : m_target(target), m_errors(errors) {}

    // False (resource unchanged) without an element or resource, without "resources/resource", or with an
    // empty name or processor.
    bool ReadResource(CPlcResource* resource);

    static std::int64_t ParseDecimal(std::wstring_view text);
    static bool ParseFlag(std::wstring_view text);

private:
    bool ReadTasks(pugi::xml_node resourceElement, CPlcResource* resource);
    // Null when the definition is invalid (reported).
    std::unique_ptr<CPlcTask> ReadTask(pugi::xml_node taskElement);
    void ReportInvalid(const std::wstring& name);

    pugi::xml_node m_target;
    CPlcErrors* m_errors;
};
