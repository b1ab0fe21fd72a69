/*
 * Builds or refreshes an XML target description from an image and a resource. Generate checks its
 * arguments, then either fills an empty document through CreateNewTGSX or loads the existing one
 * and passes it to UpdateTGSX; both use the same helpers for memory, data blocks, functions and
 * tasks. The work happens on a document in memory, which is saved only after every step has
 * succeeded. Tasks are paired with the image's task definitions by position, so the order of the
 * resource's task list matters.
 */
#include "QeProjectCore/build/TGSXGenerator.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string_view>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
// Functions the simulator's run-time provides itself: not listed as target functions.
constexpr std::string_view kRuntimeFunctions[] = {
    "ST_STRING",
    "EQ_STRING",
    "NE_STRING",
    "LE_STRING",
    "LT_STRING",
    "GE_STRING",
    "GT_STRING",
    "LEN",
    "LEFT",
    "RIGHT",
    "MID",
    "CONCAT",
    "INSERT",
    "DELETE",
    "REPLACE",
    "FIND",
    "INT_TO_STRING",
    "REAL_TO_STRING",
    "STRING_TO_INT",
    "STRING_TO_UINT",
    "STRING_TO_REAL",
    "ST_STRING_SAFE",
    "STRNCPY",
    "EXP",
    "POW",
    "SQRT",
    "TAN",
    "ASIN",
    "ACOS",
    "SINH",
    "COSH",
    "TANH",
    "ATAN",
    "ATAN2",
    "LOG10",
    "LOG",
    "CEIL",
    "FLOOR",
    "SYSLOGWRITEMSG",
    "UDINT_TO_REAL",
    "DINT_TO_REAL",
    "REAL_TO_UDINT",
    "REAL_TO_DINT",
    "ADD_REAL",
    "SUB_REAL",
    "MUL_REAL",
    "DIV_REAL",
    "GT_REAL",
    "GE_REAL",
    "EQ_REAL",
    "LT_REAL",
    "LE_REAL",
    "NE_REAL",
    "ABS_REAL",
    "LN",
    "SIN",
    "COS",
    "STRNCMP",
    "STRNCAT",
    "_DO_INT_DIV",
    "_DO_MOD",
    "_DO_UINT_DIV",
    "_DO_UINT_MOD",
    "_RET_MAX_VAL",
    "_RET_MIN_VAL",
    "_RET_MIN_LIMIT",
    "_RET_MAX_LIMIT",
};
// Pins the number of names, so an entry lost or added by accident stops the build; change the
// number together with the list.
static_assert(std::size(kRuntimeFunctions) == 67);

// The memory blocks the simulator's run-time keeps for itself.
bool IsRuntimeBlock(const _DATABLOCKREC_EXT& block)
{
    // Both conditions must hold: a block with id 60001 of another kind is still listed, and so is
    // a memory block with id 60003.
    return block.kind == DBKIND_MEMORY && block.id >= 60000 && block.id <= 60002;
}

// A fixed-size name field of a record: up to its first zero byte, never past its end.
std::string FieldText(const char* field, std::size_t size)
{
    // The field need not end in a zero byte when the name fills it completely, so the search for
    // the end is bounded by the field size.
    return std::string(field, strnlen(field, size));
}

// The table is in upper case, so the name is raised to upper case before the search: "Sqrt" is
// found as "SQRT". The whole name must match, so "SQRT2" is not.
bool IsRuntimeFunction(const std::string& name)
{
    std::string upper = name;
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char above 127 can become.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return std::find(std::begin(kRuntimeFunctions), std::end(kRuntimeFunctions), upper) != std::end(kRuntimeFunctions);
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    // Comparing the lengths first rejects mere prefixes and keeps the loop inside both strings.
    const std::size_t length = std::wcslen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

void Set(pugi::xml_node node, const wchar_t* name, const std::wstring& value)
{
    qe::xml::SetAttribute(node, name, value);
}

// The image's task definition of the same index matches when its name starts with the task's name.
const _PLCIEC_TASKDEF* MatchingDefinition(const std::vector<_PLCIEC_TASKDEF>& definitions, std::size_t index,
                                          const CPlcTask& task)
{
    // The resource can hold more tasks than the image has definitions; the surplus tasks simply
    // have none.
    if (index >= definitions.size())
        return nullptr;
    // The definition stores its name as bytes, so the task name is converted first and its length
    // counts UTF-8 bytes, not characters.
    const std::string name = qe::xml::ToUtf8(task.GetName());
    const _PLCIEC_TASKDEF& definition = definitions[index];
    // The length check keeps memcmp inside the fixed field. Only the bytes of the task's name are
    // compared, so task "Fast" matches a definition named "Fast" and also one named "Fast2".
    if (name.size() > sizeof(definition.name) || std::memcmp(definition.name, name.data(), name.size()) != 0)
        return nullptr;
    return &definition;
}

// Compares the exact spelling, unlike EqualNoCase: a task named "draw" does not count as "Draw".
bool HasTask(const CPlcResource& resource, const wchar_t* name)
{
    for (CPlcObject* object : resource.GetTaskList())
        if (object && object->GetName() == name)
            return true;
    return false;
}

// Gives the area number of the runtime element that an update works on: 1 only when the resource
// has both tasks, 0 when either is missing.
int RuntimeArea(const CPlcResource& resource)
{
    return HasTask(resource, L"Draw") && HasTask(resource, L"Refresh") ? 1 : 0;
}
} // namespace

void CTGSXGenerator::GenerateMemory(pugi::xml_node memory, const CImgFile& image)
{
    const _TARGETADDRS& target = image.GetTargetInfo().t;
    const std::pair<const wchar_t*, std::uint32_t> sizes[] = {
        {L"data", target.dimData},
        {L"databit", target.dimDataBit},
        {L"dataret", target.dimRitData},
        {L"code", target.dimCode},
    };
    // Sizes are written in hexadecimal with upper-case digits and no padding: 4096 becomes 0x1000.
    for (const auto& [name, size] : sizes)
        Set(qe::xml::AppendElement(memory, name), L"size", fmt::sprintf(L"0x%X", size));
}

void CTGSXGenerator::GenerateDatablocks(pugi::xml_node dataBlocks, const CImgFile& image)
{
    for (const _DATABLOCKREC_EXT& block : image.GetDataBlocks()) {
        if (IsRuntimeBlock(block))
            continue;
        pugi::xml_node db = qe::xml::AppendElement(dataBlocks, L"db");
        Set(db, L"img", block.img ? L"yes" : L"no");
        // A kind outside the four known ones is still listed, marked "unknown", so the block does
        // not vanish from the file. The access attribute below works the same way.
        const wchar_t* kind = block.kind == DBKIND_MEMORY   ? L"memo"
                              : block.kind == DBKIND_INPUT  ? L"input"
                              : block.kind == DBKIND_OUTPUT ? L"output"
                              : block.kind == DBKIND_HANDLE ? L"handle"
                                                            : L"unknown";
        Set(db, L"type", kind);
        Set(db, L"id", std::to_wstring(block.id));
        Set(db, L"elems", std::to_wstring(static_cast<int>(block.numElems)));
        Set(db, L"datasize", std::to_wstring(block.elemSize));
        const wchar_t* access = block.access == DBACCESS_READ        ? L"r"
                                : block.access == DBACCESS_WRITE     ? L"w"
                                : block.access == DBACCESS_READWRITE ? L"rw"
                                                                     : L"unknown";
        Set(db, L"access", access);
        // These three attributes appear only when their flag is set; a missing attribute stands
        // for a clear flag, and "no" is never written.
        if (block.flags & DBFLAG_RETAINED)
            Set(db, L"retain", L"yes");
        if (block.flags & DBFLAG_RESET_ON_RESTART)
            Set(db, L"resetOnRestart", L"yes");
        if (block.flags & DBFLAG_CODE_BLOCK)
            Set(db, L"codeBlock", L"yes");
    }
}

void CTGSXGenerator::GeneratePLCFunctions(pugi::xml_node functions, const CImgFile& image)
{
    for (const _PLCIEC_FCNREC& function : image.GetFunctionRecs()) {
        const std::string name = FieldText(function.name, sizeof(function.name));
        if (!IsRuntimeFunction(name))
            qe::xml::AppendElement(functions, L"func", qe::xml::ToWide(name.c_str()));
    }
}

// Appends one task element and derives its type from id, period and name, tested in that order. Id
// 0 is "io" whatever its period or name. Task 3 with period 10 is "cyclic", or "background" if it
// is called "Background" or "BCKG"; with period 0 it is "init", or "boot" under the condition
// below.
bool CTGSXGenerator::GenerateTask(pugi::xml_node tasks, const CPlcTask* task, const _PLCIEC_TASKDEF* definition,
                                  std::wstring& log, const CPlcResource& resource)
{
    // Checked before anything is appended, so a missing task leaves no half-filled element behind.
    if (!task) {
        QE_PROGRAM_ERROR_TEXT(L"TgsxGenerator: missing task");
        return false;
    }
    pugi::xml_node element = qe::xml::AppendElement(tasks, L"task");
    Set(element, L"name", task->GetName());
    Set(element, L"id", std::to_wstring(task->GetID()));
    std::wstring type;
    if (task->GetID() == 0) {
        Set(element, L"period", std::to_wstring(task->GetPeriod()));
        type = L"io";
    } else if (task->GetPeriod() != 0) {
        Set(element, L"period", std::to_wstring(task->GetPeriod()));
        type = EqualNoCase(task->GetName(), L"background") || EqualNoCase(task->GetName(), L"bckg") ? L"background"
                                                                                                    : L"cyclic";
    } else {
        Set(element, L"period", L"0");
        // "Boot" has its own type only when a separate "Init" task exists; without one, it is
        // itself written as "init". Both names are compared with exact case.
        type = task->GetName() == L"Boot" && HasTask(resource, L"Init") ? L"boot" : L"init";
    }
    Set(element, L"type", type);
    // The definition is optional: without a match in the image the attribute is left out, just as
    // for a clear flag.
    if (definition && (definition->flags & TASKDEF_PERIOD_PROGRAMMABLE))
        Set(element, L"programmableTaskTime", L"1");
    log += L"Task " + task->GetName() + L" type:" + type + L"\n";
    return true;
}

// Fills an empty document from top to bottom. Elements are appended, so the order of the
// statements is the order in the file. UpdateTGSX later looks for the memory, tasks, datablocks
// and PLCTargetFunctions elements under these same paths, so a renamed or moved element must be
// changed in both places.
bool CTGSXGenerator::CreateNewTGSX(pugi::xml_document& document, const wchar_t* targetId, CImgFile& image,
                                   CPlcResource& resource, std::wstring& log)
{
    qe::xml::AppendProcessingInstruction(document, L"xml", L"version='1.0' encoding='UTF-8'");
    pugi::xml_node tgsx = qe::xml::AppendElement(document, L"tgsx");
    Set(tgsx, L"fileVersion", L"1.0");
    pugi::xml_node target = qe::xml::AppendElement(tgsx, L"target");
    // A null target id becomes an empty text, because a wide string must not be constructed from a
    // null pointer.
    const std::wstring id = targetId ? targetId : L"";
    Set(target, L"id", id);
    Set(target, L"descr", id);

    pugi::xml_node runtime = qe::xml::AppendElement(tgsx, L"PLCRuntime");
    Set(runtime, L"defaultRetainMemoryService", L"MemoryBackUpFile");
    pugi::xml_node one = qe::xml::AppendElement(qe::xml::AppendElement(runtime, L"runtimes"), L"runtime");
    Set(one, L"filename", L"DRXRtKalvaniPlc.dll");
    Set(one, L"area", L"0");
    GenerateMemory(qe::xml::AppendElement(one, L"memory"), image);
    pugi::xml_node tasks = qe::xml::AppendElement(one, L"tasks");
    const std::vector<_PLCIEC_TASKDEF>& definitions = image.GetTaskRecs();
    std::size_t index = 0;
    for (CPlcObject* object : resource.GetTaskList()) {
        const auto* task = dynamic_cast<const CPlcTask*>(object);
        // An object that is not a task reaches GenerateTask as null, which reports it and ends the
        // generation.
        const _PLCIEC_TASKDEF* definition = task ? MatchingDefinition(definitions, index, *task) : nullptr;
        if (!GenerateTask(tasks, task, definition, log, resource))
            return false;
        // Advances once per list entry, whether or not a definition matched, so later tasks keep
        // their own positions.
        ++index;
    }
    pugi::xml_node plugins = qe::xml::AppendElement(runtime, L"plugins");
    Set(qe::xml::AppendElement(plugins, L"plugin"), L"filename", L"DRXPlugin_MemoryBackUpFile.dll");
    // These plugins are written as XML comments: they have no effect, but can be switched on by
    // hand by removing the comment marks.
    for (const wchar_t* disabled :
         {L"DRXPlugin_Alarms.dll", L"DRXPlugin_FileSystem.dll", L"DRXPlugin_Recipes.dll", L"DRXPluginTracevo.dll"})
        qe::xml::AppendComment(plugins, std::wstring(L"<plugin filename=\"") + disabled + L"\"/>");
    GenerateDatablocks(qe::xml::AppendElement(runtime, L"datablocks"), image);
    GeneratePLCFunctions(qe::xml::AppendElement(tgsx, L"PLCTargetFunctions"), image);

    pugi::xml_node workspace = qe::xml::AppendElement(tgsx, L"defaultWorkspace");
    Set(qe::xml::AppendElement(workspace, L"execution"), L"active", L"1");
    pugi::xml_node hmi = qe::xml::AppendElement(workspace, L"HMIWindow");
    for (const wchar_t* name : {L"active", L"topmost", L"posX", L"posY"})
        Set(hmi, name, L"0");
    pugi::xml_node io = qe::xml::AppendElement(workspace, L"IOWindows");
    Set(io, L"active", L"0");
    Set(io, L"topmost", L"0");
    return true;
}

// Rebuilds memory, data blocks and functions from scratch but merges tasks one by one. Task
// elements whose id is no longer in the resource stay as they are, and only newly created tasks
// add to the log.
bool CTGSXGenerator::UpdateTGSX(pugi::xml_document& document, CImgFile& image, CPlcResource& resource,
                                std::wstring& log)
{
    const int area = RuntimeArea(resource);
    const std::wstring runtime = fmt::format(L"/tgsx/PLCRuntime/runtimes/runtime[@area = {}]", area);
    pugi::xml_node memory = qe::xml::SelectSingleNode(document, runtime + L"/memory");
    pugi::xml_node dataBlocks = qe::xml::SelectSingleNode(document, L"/tgsx/PLCRuntime/datablocks");
    pugi::xml_node functions = qe::xml::SelectSingleNode(document, L"/tgsx/PLCTargetFunctions");
    pugi::xml_node tasks = qe::xml::SelectSingleNode(document, runtime + L"/tasks");
    // All four parts are looked up before the first change, so a document that lacks one is
    // refused untouched.
    if (!memory || !dataBlocks || !functions || !tasks)
        return false;
    // Removes the children only; the attributes of the node itself survive.
    const auto clear = [](pugi::xml_node node) {
        while (node.last_child())
            node.remove_child(node.last_child());
    };
    clear(memory);
    GenerateMemory(memory, image);
    clear(dataBlocks);
    GenerateDatablocks(dataBlocks, image);
    clear(functions);
    GeneratePLCFunctions(functions, image);

    const std::vector<_PLCIEC_TASKDEF>& definitions = image.GetTaskRecs();
    std::size_t index = 0;
    for (CPlcObject* object : resource.GetTaskList()) {
        const auto* task = dynamic_cast<const CPlcTask*>(object);
        if (!task) {
            QE_PROGRAM_ERROR_TEXT(L"TgsxGenerator: missing task");
            // The document is already partly changed here; returning false keeps Generate from
            // saving it.
            return false;
        }
        // The index moves on with each task, also for those that are created below, to stay in
        // step with the image's definitions.
        const _PLCIEC_TASKDEF* definition = MatchingDefinition(definitions, index++, *task);
        // Elements are found by id, not by name, so a renamed task keeps its element and is given
        // the new name.
        pugi::xml_node element = qe::xml::SelectSingleNode(tasks, fmt::format(L"task[@id = {}]", task->GetID()));
        if (!element) {
            GenerateTask(tasks, task, definition, log, resource);
            continue;
        }
        Set(element, L"name", task->GetName());
        // A period of 0 leaves the period in the file alone. The type is not touched either; it is
        // set only when an element is created.
        if (task->GetPeriod() != 0)
            Set(element, L"period", std::to_wstring(task->GetPeriod()));
        // The attribute is removed when the flag is clear or no definition matches, otherwise a
        // mark from an earlier run would remain.
        if (definition && (definition->flags & TASKDEF_PERIOD_PROGRAMMABLE))
            Set(element, L"programmableTaskTime", L"1");
        else
            element.remove_attribute("programmableTaskTime");
    }
    return true;
}

bool CTGSXGenerator::Generate(const wchar_t* path, const wchar_t* targetId, CImgFile* image, CPlcResource* resource,
                              std::wstring& log)
{
    // The empty path is tested after the null path, since the test reads the first character. A
    // missing targetId is allowed here.
    if (!image || !resource || !path || !*path) {
        QE_PROGRAM_ERROR_TEXT(L"TgsxGenerator: no image description or resource");
        return false;
    }
    CXmlDocument document;
    std::error_code ec;
    bool built;
    // With an error code the check does not throw; if it fails, it gives false and the path is
    // handled like that of a new file.
    if (!std::filesystem::exists(CFileManager::ToNativePath(path), ec)) {
        built = CreateNewTGSX(document, targetId, *image, *resource, log);
    } else {
        if (!document.LoadFile(path))
            return false;
        built = UpdateTGSX(document, *image, *resource, log);
    }
    // The short circuit skips saving after a failed build, so a file that already exists keeps its
    // old content.
    return built && document.SaveFile(path, true);
}
