/*
 * Reads, writes and compares an image description kept as XML: target addresses, flags, data
 * blocks, functions, tasks and plugins. LoadFile hands the text to CImgFileReader, which fills a
 * separate CImgFile and stops at the first fault; only a complete result replaces the object's
 * contents and goes on to the sink. CreateFile takes the opposite way through CImgFileWriter. Both
 * directions share the name tables at the top, so renaming an entry changes the file format for
 * reading and writing alike. Invalidate edits just the marker in an existing file, and the Find
 * methods search the records one by one.
 */
#include "QeEmitter/ImgFile.h"
#include "QeBase/FileManager.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "os/Utf8.h"
#include "QeBase/XmlDocument.h"
#include "QeLogging/AltTrace.h"

namespace {

// Goes into the root element on writing. The reader compares only the part before the first dot
// with "1", so a higher minor number stays readable, while a new major number needs a change there
// too.
constexpr const char* IMGX_VERSION = "1.0";

// Ties a flag to its attribute name. Reading ORs the bit in and writing tests it with AND, so an
// entry holds the mask itself and not a bit number.
struct BitName {
    std::uint32_t bit;
    const char* name;
};

// The names of the flag bits in the file; bits without a name are kept in "otherBits".
constexpr BitName TARGET_FLAG_NAMES[] = {
    {CImgFile::TF_EXTENDED_HEADER, "extendedHeader"},
    {CImgFile::TF_EXTENDED_TASKS, "extendedTasks"},
    {CImgFile::TF_DOWNLOAD_REQUEST, "downloadRequest"},
    {CImgFile::TF_TASK_CONTROL_BITS, "taskControlBits"},
    {CImgFile::TF_CODE_HEADERS_RESERVED, "codeHeadersReserved"},
    {CImgFile::TF_DEBUG_AREA, "debugArea"},
    {CImgFile::TF_POU_CONTROL_BLOCKS, "pouControlBlocks"},
    {CImgFile::TF_ALL_TASKS_IN_CODE, "allTasksInCode"},
    {CImgFile::TF_APPLICATION_INFO, "applicationInfo"},
    {CImgFile::TF_GENERATOR_FLAG, "generatorFlag"},
    {CImgFile::TF_RUNTIME_ERROR_CHECKS, "runtimeErrorChecks"},
    {CImgFile::TF_TRACE_AREA, "traceArea"},
    {CImgFile::TF_PATCH_DESCRIPTOR, "patchDescriptor"},
    {CImgFile::TF_POINTER_CHECKS, "pointerChecks"},
    {CImgFile::TF_BREAKPOINTS, "breakpoints"},
    {CImgFile::TF_FORCED_IO, "forcedIO"},
    {CImgFile::TF_EXTENDED_FLAGS_VALID, "extendedFlagsValid"},
};
// A bit added here moves from "otherBits" to an attribute of its own the next time a file is
// written. Files that still carry it in "otherBits" read the same, because ReadFlags ORs both
// sources together.
constexpr BitName EXTENDED_FLAG_NAMES[] = {
    {CImgFile::XF_HEADER_CHECKSUM, "headerChecksum"},
    {CImgFile::XF_RUNTIME_MONITOR, "runtimeMonitor"},
    {CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD, "separateSourceDownload"},
    {CImgFile::XF_SOURCE_IN_CODE_FILE, "sourceInCodeFile"},
    {CImgFile::XF_APPLICATION_STATUS, "applicationStatus"},
    {CImgFile::XF_RETAINED_DATA_SIGNATURE, "retainedDataSignature"},
    {CImgFile::XF_REMOTE_LOGGING, "remoteLogging"},
    {CImgFile::XF_IEC_RESTART, "iecRestart"},
    {CImgFile::XF_RELOCATABLE_LAYOUT, "relocatableLayout"},
    {CImgFile::XF_FUNCTION_ACCESS_TABLE, "functionAccessTable"},
    {CImgFile::XF_NO_TRIGGERS, "noTriggers"},
    {CImgFile::XF_VTABLE_INIT_CODE, "vtableInitCode"},
};
// These bits live in m_headerOptions and those of the next table in m_optionFlags, whereas the two
// tables above describe words inside m_target.
constexpr BitName HEADER_OPTION_NAMES[] = {
    {CImgFile::HO_EXE_MEMORY_ID, "exeMemoryId"},
    {CImgFile::HO_FULL_MEMORY_ID, "fullMemoryId"},
    {CImgFile::HO_SOURCE_AREA, "sourceArea"},
    {CImgFile::HO_EXTENDED_DATA_BLOCKS, "extendedDataBlocks"},
};
constexpr BitName CODEGEN_OPTION_NAMES[] = {
    {CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK, "skipDataAlignmentCheck"},
    {CImgFile::CO_REAL_FIRMWARE, "realFirmware"},
    {CImgFile::CO_STRING_FIRMWARE, "stringFirmware"},
    {CImgFile::CO_MATH_FIRMWARE, "mathFirmware"},
};
// Task flags are attributes of the task element itself, beside id, name, period and reserved, so a
// flag must not take one of those names. Bits without a name go to "otherFlags".
constexpr BitName TASK_FLAG_NAMES[] = {
    {TASKDEF_PROCESS_IMAGE, "processImage"},
    {TASKDEF_MULTI_IMAGE, "multiImage"},
    {TASKDEF_PERIOD_PROGRAMMABLE, "periodProgrammable"},
    {TASKDEF_EXEC_PERIOD, "execPeriod"},
    {TASKDEF_EXEC_VPERIOD, "execVariablePeriod"},
    {TASKDEF_EXEC_TIME, "execTime"},
    {TASKDEF_EXEC_COUNT, "execCount"},
    {TASKDEF_EXEC_STATUS, "execStatus"},
    {TASKDEF_MAX_EXEC_TIME, "maxExecTime"},
};
// Written only when set and read as false when absent. ReadDataBlocks casts the collected flags
// down to 8 bits, so a mask added here has to fit in a byte.
constexpr BitName DATA_BLOCK_FLAG_NAMES[] = {
    {DBFLAG_RESET_ON_RESTART, "resetOnRestart"},
    {DBFLAG_RETAINED, "retained"},
    {DBFLAG_CODE_BLOCK, "codeBlock"},
};

// _TARGETADDRS without targId (stored as the named target flags), then _TARGETEXT without extOptions.
struct FieldName {
    // Byte offset inside the record. ReadFields and WriteFields copy four bytes from there, so an
    // entry must stand for a 32-bit member or a four-byte part of an array.
    std::size_t offset;
    const char* name;
};
// Also the list of what CheckFieldNames accepts: an attribute of targetAddresses that is not named
// here makes the whole load fail.
constexpr FieldName TARGET_ADDRESS_FIELDS[] = {
    {offsetof(_TARGETADDRS, memoId), "memoId"},
    {offsetof(_TARGETADDRS, addrCode), "addrCode"},
    {offsetof(_TARGETADDRS, addrAutoVar), "addrAutoVar"},
    {offsetof(_TARGETADDRS, addrBitVar), "addrBitVar"},
    {offsetof(_TARGETADDRS, addrRitVar), "addrRitVar"},
    {offsetof(_TARGETADDRS, addrDataBlockTab), "addrDataBlockTab"},
    {offsetof(_TARGETADDRS, addrFunctionTab), "addrFunctionTab"},
    {offsetof(_TARGETADDRS, numDataBlockRec), "numDataBlockRec"},
    {offsetof(_TARGETADDRS, numFunctionRec), "numFunctionRec"},
    {offsetof(_TARGETADDRS, dimCode), "dimCode"},
    {offsetof(_TARGETADDRS, dimData), "dimData"},
    {offsetof(_TARGETADDRS, dimDataBit), "dimDataBit"},
    {offsetof(_TARGETADDRS, dimRitData), "dimRitData"},
    {offsetof(_TARGETADDRS, dimDebug), "dimDebug"},
};
// The names of the reserved words do not follow the members. The array reserved1 is split into
// three words called reserved0 to reserved2, and the member reserved2 is stored as reserved3;
// "reserved1" in the file therefore means bytes 4 to 7 of the array.
constexpr FieldName TARGET_EXTENSION_FIELDS[] = {
    {offsetof(_TARGETEXT, addrCode1), "addrCode1"},
    {offsetof(_TARGETEXT, addrCode2), "addrCode2"},
    {offsetof(_TARGETEXT, addrTaskCtrlBits), "addrTaskCtrlBits"},
    {offsetof(_TARGETEXT, addrDebug), "addrDebug"},
    {offsetof(_TARGETEXT, addrTrace), "addrTrace"},
    {offsetof(_TARGETEXT, dimTrace), "dimTrace"},
    {offsetof(_TARGETEXT, dimCodeNoSwap), "dimCodeNoSwap"},
    {offsetof(_TARGETEXT, addrCodeNoSwap), "addrCodeNoSwap"},
    {offsetof(_TARGETEXT, addrFunctionTable), "addrFunctionTable"},
    {offsetof(_TARGETEXT, reserved1) + 0, "reserved0"},
    {offsetof(_TARGETEXT, reserved1) + 4, "reserved1"},
    {offsetof(_TARGETEXT, reserved1) + 8, "reserved2"},
    {offsetof(_TARGETEXT, addrTaskTab), "addrTaskTab"},
    {offsetof(_TARGETEXT, numTask), "numTask"},
    {offsetof(_TARGETEXT, reserved2), "reserved3"},
};
// Counts are written in decimal, everything else in hexadecimal.
bool IsCountField(const char* name)
{
    // The first three letters decide: a numTask of 12 is written as 12, a dimCode of 12 as
    // 0x0000000C. Reading takes either form for any field, so this affects only how the file
    // looks.
    return std::strncmp(name, "num", 3) == 0;
}

std::string Hex(std::uint32_t value)
{
    // Eight digits with leading zeros, so 255 becomes 0x000000FF. ParseU32 understands the prefix
    // on the way back.
    return fmt::format("0x{:08X}", value);
}

std::wstring ToWide(const std::string& text)
{
    return qe::Utf8ToWide(text);
}

std::string ToUtf8(const std::wstring& text)
{
    return WideToUtf8String(text);
}

// Names in records are ANSI (Windows-1252).
bool ToAnsi(const std::wstring& name, char* dest, std::size_t capacity, bool needTerminator)
{
    // Clearing the whole field leaves zeros behind the name, so records with equal names also have
    // equal bytes there, which HasEqualContent relies on. It comes before the length check, so a
    // name that is too long leaves the field empty.
    std::memset(dest, 0, capacity);
    std::string bytes = qe::WideToAnsi1252(name);
    // With a terminator, a field of 32 bytes takes 31 characters. Without one the name may fill
    // the field and then has no NUL.
    if (bytes.size() > capacity - (needTerminator ? 1 : 0))
        return false;
    std::memcpy(dest, bytes.data(), bytes.size());
    return true;
}

std::wstring FromAnsi(const char* text, std::size_t capacity)
{
    // Ends at the first NUL or at the end of the field, whichever comes first, because a task name
    // may use its full field.
    std::size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return qe::Ansi1252ToWide(std::string_view(text, length));
}

const char* KindName(std::uint8_t kind)
{
    // Null stands for a kind without a name. The writer then puts the plain number in the file,
    // and ReadDataBlocks accepts numbers up to 255, so such a kind survives writing and reading.
    switch (kind) {
    case DBKIND_MEMORY:
        return "memo";
    case DBKIND_INPUT:
        return "input";
    case DBKIND_OUTPUT:
        return "output";
    case DBKIND_HANDLE:
        return "handle";
    }
    return nullptr;
}

const char* AccessName(std::uint8_t access)
{
    // ReadDataBlocks compares strings directly with this result, as it does with KindName. A value
    // added to its list therefore needs a case here, since a std::string must not be compared with
    // a null pointer.
    switch (access) {
    case DBACCESS_READ:
        return "r";
    case DBACCESS_WRITE:
        return "w";
    case DBACCESS_READWRITE:
        return "rw";
    }
    return nullptr;
}

} // namespace

// Reads the XML into a fresh description; the first fault stops it with its position.
class CImgFileReader {
public:
    // Keeps a reference to the text and no copy, so the caller's string must outlive the reader.
    // Fail and FindAttribute go back to it to work out positions.
    CImgFileReader(CImgFile& image, const std::string& text) : m_image(image), m_text(text) {}

    bool Read(const std::wstring& path)
    {
        m_path = path;
        // load_buffer parses a copy of its own and leaves m_text unchanged, so offsets from the
        // parser can still be looked up there.
        pugi::xml_parse_result result = m_doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default);
        if (!result)
            return Fail(static_cast<std::size_t>(result.offset), ToWide(result.description()));
        pugi::xml_node root = m_doc.document_element();
        if (std::strcmp(root.name(), "imgx") != 0)
            return Fail(root, L"the root element is not \"imgx\"");
        std::string version = root.attribute("version").value();
        // Only the major number counts: "1", "1.0" and "1.7" pass, "2.0" and "10.0" do not.
        // Without a dot, find gives npos and substr returns the whole string.
        if (version.empty() || version.substr(0, version.find('.')) != "1")
            return Fail(root, L"unsupported version \"" + ToWide(version) + L"\"");
        // Has to come before the sections are read: root.child returns only the first element of a
        // name, so a second one would go unnoticed.
        if (!CheckStructure(root))
            return false;
        // A file without the marker counts as up to date.
        if (!ReadBool(root, "upToDate", true, m_image.m_upToDate))
            return false;
        m_image.m_description = ToWide(root.child_value("description"));

        // Shared by the next two calls. ReadFlags sets it to 0 at its start, so no target flag
        // leaks into the extended flags.
        std::uint32_t word = 0;
        if (!ReadFlags(root, "targetFlags", TARGET_FLAG_NAMES, word))
            return false;
        m_image.m_target.t.targId = word;
        if (!ReadFlags(root, "extendedFlags", EXTENDED_FLAG_NAMES, word))
            return false;
        m_image.m_target.e.extOptions = word;
        if (!ReadFlags(root, "headerOptions", HEADER_OPTION_NAMES, m_image.m_headerOptions) ||
            !ReadFlags(root, "codeGenOptions", CODEGEN_OPTION_NAMES, m_image.m_optionFlags))
            return false;
        // The records are filled as raw bytes at the offsets given in the tables. Neither table
        // lists targId or extOptions, so the flag words set above are not overwritten.
        if (!ReadFields(root, "targetAddresses", TARGET_ADDRESS_FIELDS,
                        reinterpret_cast<unsigned char*>(&m_image.m_target.t)) ||
            !ReadFields(root, "targetExtension", TARGET_EXTENSION_FIELDS,
                        reinterpret_cast<unsigned char*>(&m_image.m_target.e)))
            return false;

        // Needs the target addresses to be read already: exe falls back to their memoId when its
        // attribute or the whole element is absent. A missing full leaves m_fullMemoId at its
        // initial value.
        if (pugi::xml_node ids = root.child("memoryIds")) {
            m_image.m_exeMemoId = m_image.m_target.t.memoId;
            if (!ReadU32(ids, "exe", false, m_image.m_exeMemoId) || !ReadU32(ids, "full", false, m_image.m_fullMemoId))
                return false;
        } else {
            m_image.m_exeMemoId = m_image.m_target.t.memoId;
        }
        if (pugi::xml_node code = root.child("codeAddress")) {
            if (!ReadU32(code, "value", true, m_image.m_codeAddress))
                return false;
            // Presence is kept apart from the value, so a given address of 0 differs from no
            // address at all. In the second case the writer leaves the element out.
            m_image.m_hasCodeAddress = true;
        }
        if (pugi::xml_node area = root.child("sourceArea")) {
            // The element may be absent, but once it is there both attributes are required.
            if (!ReadU32(area, "address", true, m_image.m_sourceAreaAddress) ||
                !ReadU32(area, "size", true, m_image.m_sourceAreaSize))
                return false;
        }
        if (pugi::xml_node onBoard = root.child("onBoard")) {
            if (!ReadBool(onBoard, "sourceCode", false, m_image.m_onBoardSource) ||
                !ReadBool(onBoard, "debugSymbols", false, m_image.m_onBoardDebugSymbols) ||
                !ReadBool(onBoard, "embeddedDebugSymbols", false, m_image.m_embeddedDebugSymbols) ||
                !ReadBool(onBoard, "debugSymbolsArea", false, m_image.m_debugSymbolsArea) ||
                !ReadBool(onBoard, "debugSymbolsExternal", false, m_image.m_debugSymbolsExternal))
                return false;
        }
        if (pugi::xml_node bitArea = root.child("bitArea")) {
            if (!ReadU32(bitArea, "size", true, m_image.m_bitAreaSize))
                return false;
        }
        // A missing section gives a null node without children, so its reader succeeds with no
        // records. The chain stops at the first failure, which keeps that fault's position and
        // text from being replaced by a later one.
        return ReadDataBlocks(root.child("dataBlocks")) && ReadFunctions(root.child("functions")) &&
               ReadTasks(root.child("tasks")) && ReadPlugins(root.child("plugins"));
    }

private:
    bool ReadDataBlocks(pugi::xml_node list)
    {
        for (pugi::xml_node node : list.children()) {
            // Text between the elements is a node as well and is passed over; only a foreign
            // element is an error.
            if (node.type() != pugi::node_element)
                continue;
            if (std::strcmp(node.name(), "dataBlock") != 0)
                return Fail(node, L"unexpected element <" + ToWide(node.name()) + L"> in <dataBlocks>");
            _DATABLOCKREC_EXT block{};
            std::uint32_t id = 0, elems = 0, address = 0;
            std::int32_t elemSize = 0;
            bool img = false;
            // A missing address stays 0, while id, elems and elemSize must be given. The values go
            // into wider variables first, so that the range checks below see what the casts into
            // the record would cut off.
            if (!ReadU32(node, "id", true, id) || !ReadU32(node, "address", false, address) ||
                !ReadU32(node, "elems", true, elems) || !ReadI32(node, "elemSize", elemSize) ||
                !ReadBool(node, "img", false, img))
                return false;
            if (id > 0xFFFF)
                return Fail(node.attribute("id"), node, L"data block id above 65535");
            // The record holds a signed 16-bit size, so -1 passes and 32768 does not.
            if (elemSize < -32768 || elemSize > 32767)
                return Fail(node.attribute("elemSize"), node, L"element size out of range");
            std::string kind = node.attribute("kind").value();
            // -1 marks that no name has matched yet. A plain number up to 255 is tried next. A
            // missing attribute reads as an empty string, which ParseU32 refuses, so the kind is
            // in effect required.
            int kindValue = -1;
            for (int k : {DBKIND_MEMORY, DBKIND_INPUT, DBKIND_OUTPUT, DBKIND_HANDLE})
                if (kind == KindName(static_cast<std::uint8_t>(k)))
                    kindValue = k;
            if (kindValue < 0) {
                std::uint32_t raw = 0;
                if (!ParseU32(kind, raw) || raw > 255)
                    return Fail(node.attribute("kind"), node, L"unknown data block kind \"" + ToWide(kind) + L"\"");
                kindValue = static_cast<int>(raw);
            }
            std::string access = node.attribute("access").value();
            // Resolved like the kind: the name first, then a number up to 255, and an error when
            // the attribute is missing.
            int accessValue = -1;
            for (int a : {DBACCESS_READ, DBACCESS_WRITE, DBACCESS_READWRITE})
                if (access == AccessName(static_cast<std::uint8_t>(a)))
                    accessValue = a;
            if (accessValue < 0) {
                std::uint32_t raw = 0;
                if (!ParseU32(access, raw) || raw > 255)
                    return Fail(node.attribute("access"), node, L"unknown access \"" + ToWide(access) + L"\"");
                accessValue = static_cast<int>(raw);
            }
            std::uint32_t flags = 0;
            for (const BitName& bit : DATA_BLOCK_FLAG_NAMES) {
                bool on = false;
                if (!ReadBool(node, bit.name, false, on))
                    return false;
                if (on)
                    flags |= bit.bit;
            }
            // Kind and id form one key: kind 2 with id 5 gives 0x20005. Both have been limited to
            // 8 and 16 bits above, so different pairs cannot give the same key. The same id may
            // therefore appear once under each kind.
            if (!m_blockKeys.insert((std::uint32_t(kindValue) << 16) | std::uint32_t(id)).second)
                return Fail(node, L"data block " + std::to_wstring(id) + L" of this kind given twice");
            block.img = img ? 1 : 0;
            block.kind = static_cast<std::uint8_t>(kindValue);
            block.id = static_cast<std::uint16_t>(id);
            block.address = address;
            block.numElems = elems;
            block.elemSize = static_cast<std::int16_t>(elemSize);
            block.access = static_cast<std::uint8_t>(accessValue);
            block.flags = static_cast<std::uint8_t>(flags);
            m_image.m_dataBlocks.push_back(block);
        }
        return true;
    }

    bool ReadFunctions(pugi::xml_node list)
    {
        for (pugi::xml_node node : list.children()) {
            if (node.type() != pugi::node_element)
                continue;
            if (std::strcmp(node.name(), "function") != 0)
                return Fail(node, L"unexpected element <" + ToWide(node.name()) + L"> in <functions>");
            _PLCIEC_FCNREC function{};
            std::wstring name = ToWide(node.attribute("name").value());
            if (name.empty())
                return Fail(node, L"function without a name");
            if (!ToAnsi(name, function.name, sizeof(function.name), true))
                return Fail(node.attribute("name"), node, L"function name longer than 31 characters");
            if (!ReadU32(node, "address", false, function.address))
                return false;
            // Lookups ignore case, so a second record of the name could never be reached.
            std::wstring folded = name;
            // Folds A to Z only, just as FindFunctionRec does. The two have to agree, or a name
            // accepted here could be hidden behind an earlier record there.
            for (wchar_t& c : folded)
                if (c >= L'A' && c <= L'Z')
                    c = static_cast<wchar_t>(c + 32);
            if (!m_functionNames.insert(folded).second)
                return Fail(node, L"function \"" + name + L"\" given twice");
            m_image.m_functions.push_back(function);
        }
        return true;
    }

    bool ReadTasks(pugi::xml_node list)
    {
        for (pugi::xml_node node : list.children()) {
            if (node.type() != pugi::node_element)
                continue;
            if (std::strcmp(node.name(), "task") != 0)
                return Fail(node, L"unexpected element <" + ToWide(node.name()) + L"> in <tasks>");
            _PLCIEC_TASKDEF task{};
            std::uint32_t id = 0;
            if (!ReadU32(node, "id", true, id) || !ReadU32(node, "period", false, task.period) ||
                !ReadU32(node, "reserved", false, task.reserved))
                return false;
            if (id > 0xFFFF)
                return Fail(node.attribute("id"), node, L"task id above 65535");
            // Unlike data blocks, tasks are told apart by their id alone; two tasks may have the
            // same name.
            if (!m_taskIds.insert(id).second)
                return Fail(node, L"task " + std::to_wstring(id) + L" given twice");
            task.taskId = static_cast<std::uint16_t>(id);
            // No terminator is asked for, so the name may use every byte of the field. A missing
            // attribute gives an empty name, which is accepted here but not for functions.
            if (!ToAnsi(ToWide(node.attribute("name").value()), task.name, sizeof(task.name), false))
                return Fail(node.attribute("name"), node, L"task name longer than 30 characters");
            for (const BitName& bit : TASK_FLAG_NAMES) {
                bool on = false;
                if (!ReadBool(node, bit.name, false, on))
                    return false;
                if (on)
                    task.flags |= bit.bit;
            }
            // Can only add bits: a named flag that is false as an attribute but set in otherFlags
            // ends up set.
            std::uint32_t other = 0;
            if (!ReadU32(node, "otherFlags", false, other))
                return false;
            task.flags |= other;
            m_image.m_tasks.push_back(task);
        }
        return true;
    }

    bool ReadPlugins(pugi::xml_node list)
    {
        // Visits plugin elements only. Elements with another name are passed over here, whereas
        // the other three lists reject them.
        for (pugi::xml_node node : list.children("plugin")) {
            IMGPLUGIN plugin;
            plugin.name = ToWide(node.attribute("name").value());
            plugin.version = ToWide(node.attribute("version").value());
            if (plugin.name.empty())
                return Fail(node, L"plugin without a name");
            // Compared exactly, including case, unlike the function names above.
            if (!m_pluginNames.insert(plugin.name).second)
                return Fail(node, L"plugin \"" + plugin.name + L"\" given twice");
            for (pugi::xml_node fn : node.children("function")) {
                IMGPLUGINFUNC function;
                function.name = ToWide(fn.attribute("name").value());
                if (function.name.empty())
                    return Fail(fn, L"plugin function without a name");
                // The declaration is the text inside the element and stays empty when there is
                // none.
                function.declaration = ToWide(fn.child_value());
                plugin.functions.push_back(function);
            }
            m_image.m_plugins.push_back(plugin);
        }
        return true;
    }

    // What pugixml lets through: an attribute given twice on an element (not well-formed XML), a section of
    // the root given twice, and attributes a known element does not have (a typo would read as 0).
    bool CheckStructure(pugi::xml_node root)
    {
        for (pugi::xml_node node = root; node;) {
            if (node.type() == pugi::node_element) {
                // A new set for each element, since the same attribute name on different elements
                // is normal.
                std::set<std::string> seen;
                for (pugi::xml_attribute attr : node.attributes())
                    if (!seen.insert(attr.name()).second)
                        return Fail(attr, node, L"attribute \"" + ToWide(attr.name()) + L"\" given twice");
            }
            // Depth first without recursion, so that deep nesting cannot exhaust the stack.
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            // Climbs until a node has a next sibling or root is reached, which ends the walk. If
            // root holds a and c, and a holds b, the order is root, a, b, then up to a and across
            // to c, and from c up to root.
            while (node && node != root && !node.next_sibling())
                node = node.parent();
            node = node == root ? pugi::xml_node() : node.next_sibling();
        }
        std::set<std::string> sections;
        for (pugi::xml_node node : root.children()) {
            if (node.type() != pugi::node_element)
                continue;
            if (!sections.insert(node.name()).second)
                return Fail(node, L"element <" + ToWide(node.name()) + L"> given twice");
        }
        return CheckFieldNames(root.child("targetAddresses"), TARGET_ADDRESS_FIELDS) &&
               CheckFieldNames(root.child("targetExtension"), TARGET_EXTENSION_FIELDS);
    }

    template <std::size_t N> bool CheckFieldNames(pugi::xml_node node, const FieldName (&fields)[N])
    {
        // A missing section is a null node without attributes and passes.
        for (pugi::xml_attribute attr : node.attributes()) {
            bool known = false;
            for (const FieldName& field : fields)
                known = known || std::strcmp(attr.name(), field.name) == 0;
            if (!known)
                return Fail(attr, node, L"unknown field \"" + ToWide(attr.name()) + L"\"");
        }
        return true;
    }

    template <std::size_t N>
    bool ReadFlags(pugi::xml_node root, const char* element, const BitName (&names)[N], std::uint32_t& word)
    {
        // Cleared before the element is looked up, so a missing section means no flags and not
        // what the caller's variable held before.
        word = 0;
        pugi::xml_node node = root.child(element);
        if (!node)
            return true;
        for (const BitName& bit : names) {
            bool on = false;
            if (!ReadBool(node, bit.name, false, on))
                return false;
            if (on)
                word |= bit.bit;
        }
        for (pugi::xml_attribute attr : node.attributes()) {
            // The only attribute allowed beyond the names of the table.
            bool known = std::strcmp(attr.name(), "otherBits") == 0;
            for (const BitName& bit : names)
                known = known || std::strcmp(attr.name(), bit.name) == 0;
            if (!known)
                return Fail(attr, node, L"unknown flag \"" + ToWide(attr.name()) + L"\"");
        }
        std::uint32_t other = 0;
        if (!ReadU32(node, "otherBits", false, other))
            return false;
        // With 0x5 from the named flags and 0x100 in otherBits the word becomes 0x105. A named bit
        // repeated in otherBits is set even if its own attribute says false.
        word |= other;
        return true;
    }

    template <std::size_t N>
    bool ReadFields(pugi::xml_node root, const char* element, const FieldName (&fields)[N], unsigned char* record)
    {
        // Not tested for null on purpose of the result: without the element ReadU32 finds no
        // attribute, value stays 0, and every field of the table is set to 0.
        pugi::xml_node node = root.child(element);
        for (const FieldName& field : fields) {
            std::uint32_t value = 0;
            if (!ReadU32(node, field.name, false, value))
                return false;
            // The target is only known as a byte offset, and memcpy works there whatever the
            // member's type or alignment.
            std::memcpy(record + field.offset, &value, sizeof(value));
        }
        return true;
    }

    static bool ParseU32(const std::string& text, std::uint32_t& value)
    {
        // Accepts decimal digits, or hexadecimal ones after 0x: "31" and "0x1F" both give 31, and
        // "010" is ten, not octal. On failure value keeps what it held.
        if (text.empty())
            return false;
        const char* begin = text.c_str();
        int base = 10;
        // A bare "0x" is too short for this test, stays decimal and is then refused at the x.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            begin += 2;
            base = 16;
        }
        // Digits only: strtoull alone would take blanks, signs and a second "0x".
        for (const char* c = begin; *c != 0; ++c)
            if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(*c))
                             : std::isdigit(static_cast<unsigned char>(*c))))
                return false;
        char* end = nullptr;
        // strtoull reports overflow through errno but does not reset it on success, so an old
        // error must be wiped first. The comparison with 0xFFFFFFFF then catches numbers that fit
        // 64 bits but not 32, such as 4294967296.
        errno = 0;
        unsigned long long v = std::strtoull(begin, &end, base);
        if (errno != 0 || end == begin || *end != 0 || v > 0xFFFFFFFFull)
            return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    bool ReadU32(pugi::xml_node node, const char* name, bool required, std::uint32_t& value)
    {
        // A missing optional attribute leaves value alone, so the caller's initial value acts as
        // the default. An attribute that is present but malformed is an error even when it is
        // optional.
        pugi::xml_attribute attr = node.attribute(name);
        if (!attr) {
            if (required)
                return Fail(node, L"attribute \"" + ToWide(name) + L"\" missing");
            return true;
        }
        if (!ParseU32(attr.value(), value))
            return Fail(attr, node,
                        L"attribute \"" + ToWide(name) + L"\": \"" + ToWide(attr.value()) + L"\" is not a number");
        return true;
    }

    bool ReadI32(pugi::xml_node node, const char* name, std::int32_t& value)
    {
        pugi::xml_attribute attr = node.attribute(name);
        if (!attr)
            return Fail(node, L"attribute \"" + ToWide(name) + L"\" missing");
        std::string text = attr.value();
        // The sign is split off because ParseU32 takes digits only. A magnitude of 0x80000000 is
        // allowed just with a minus, as the lowest 32-bit number has no positive counterpart.
        bool negative = !text.empty() && text[0] == '-';
        std::uint32_t magnitude = 0;
        if (!ParseU32(negative ? text.substr(1) : text, magnitude) || magnitude > 0x80000000u ||
            (!negative && magnitude > 0x7FFFFFFFu))
            return Fail(attr, node, L"attribute \"" + ToWide(name) + L"\": \"" + ToWide(text) + L"\" is not a number");
        // Subtracting 1 before the cast avoids an overflow at the lower end: for -2147483648 the
        // magnitude less 1 is 2147483647, negated -2147483647, and the last -1 gives the result.
        // For "-0" the cast yields -1, and -(-1) - 1 is 0.
        value = negative ? -static_cast<std::int32_t>(magnitude - 1) - 1 : static_cast<std::int32_t>(magnitude);
        return true;
    }

    bool ReadBool(pugi::xml_node node, const char* name, bool defaultValue, bool& value)
    {
        // Unlike in ReadU32, a missing attribute overwrites value, here with defaultValue. The
        // spelling must match exactly, so "True" is an error.
        pugi::xml_attribute attr = node.attribute(name);
        if (!attr) {
            value = defaultValue;
            return true;
        }
        std::string text = attr.value();
        if (text == "true" || text == "1")
            value = true;
        else if (text == "false" || text == "0")
            value = false;
        else
            return Fail(attr, node,
                        L"attribute \"" + ToWide(name) + L"\": \"" + ToWide(text) + L"\" is neither true nor false");
        return true;
    }

    // pugixml knows the offset of an element; an attribute is found by scanning the tag (quoted values
    // may hold '>'); of attributes given twice, the one meant is counted by its place.
    bool Fail(pugi::xml_attribute attr, pugi::xml_node node, const std::wstring& text)
    {
        // The element's position is the fallback when attr is null, as for a missing kind, or when
        // the scan does not find it.
        std::size_t offset = ElementOffset(node);
        if (attr) {
            // Counts the earlier attributes of the same name. For the second of two equal ones
            // this gives 1, which tells FindAttribute to pass one match by.
            int occurrence = 0;
            for (pugi::xml_attribute a = node.first_attribute(); a && a != attr; a = a.next_attribute())
                if (std::strcmp(a.name(), attr.name()) == 0)
                    ++occurrence;
            const std::size_t found = FindAttribute(offset, attr.name(), occurrence);
            if (found != std::string::npos)
                offset = found;
        }
        return Fail(offset, text);
    }
    std::size_t FindAttribute(std::size_t tag, const char* name, int occurrence) const
    {
        // The cast matters because std::isspace is undefined for negative values, which bytes of
        // UTF-8 text can be where char is signed.
        auto space = [this](std::size_t i) { return std::isspace(static_cast<unsigned char>(m_text[i])) != 0; };
        // tag is the offset of the '<'. The loop passes the element's name, so the scan for
        // attributes starts right after it.
        std::size_t i = tag + 1;
        while (i < m_text.size() && !space(i) && m_text[i] != '>' && m_text[i] != '/')
            ++i;
        for (;;) {
            while (i < m_text.size() && space(i))
                ++i;
            if (i >= m_text.size() || m_text[i] == '>' || m_text[i] == '/')
                return std::string::npos;
            const std::size_t nameStart = i;
            while (i < m_text.size() && !space(i) && m_text[i] != '=')
                ++i;
            const std::string attrName = m_text.substr(nameStart, i - nameStart);
            while (i < m_text.size() && space(i))
                ++i;
            if (i >= m_text.size() || m_text[i] != '=')
                return std::string::npos;
            ++i;
            while (i < m_text.size() && space(i))
                ++i;
            if (i >= m_text.size() || (m_text[i] != '"' && m_text[i] != '\''))
                return std::string::npos;
            // Jumps from the opening quote to the next one of the same sort, so a '>' or the other
            // sort of quote inside the value does not end the scan.
            const std::size_t close = m_text.find(m_text[i], i + 1);
            if (close == std::string::npos)
                return std::string::npos;
            i = close + 1;
            // The count goes down only when the name matches, since && skips its right side
            // otherwise. With occurrence 1 the first match lowers it to 0 and the second one
            // returns.
            if (attrName == name && occurrence-- == 0)
                return nameStart;
        }
    }
    bool Fail(pugi::xml_node node, const std::wstring& text) { return Fail(ElementOffset(node), text); }
    // pugixml gives the offset of the element's name; the position shown is its '<'.
    static std::size_t ElementOffset(pugi::xml_node node)
    {
        // offset_debug returns a negative number when it has no offset, for example for a null
        // node; the start of the text is used then.
        std::ptrdiff_t offset = node.offset_debug();
        return offset > 0 ? static_cast<std::size_t>(offset - 1) : 0;
    }
    bool Fail(std::size_t offset, const std::wstring& text)
    {
        // Lines and columns count from 1. UTF-8 continuation bytes, those of the form 10xxxxxx,
        // are not counted, so a two-byte letter moves the column by one. The loop also ends at the
        // end of the text, should the offset lie beyond it.
        int line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        m_errPosition.SetPathName(m_path);
        m_errPosition.SetLine(line);
        m_errPosition.SetStartPos(column);
        m_errPosition.SetEndPos(column);
        m_errorText = text;
        // The constant result lets callers report a fault and leave in one return statement.
        return false;
    }

public:
    // Filled by Fail, so they describe a fault only after Read has returned false. LoadFile copies
    // them before the reader goes away.
    CSourceRef m_errPosition;
    std::wstring m_errorText;

private:
    CImgFile& m_image;
    const std::string& m_text;
    std::wstring m_path;
    pugi::xml_document m_doc;
    // What the records read so far hold, so that each duplicate check costs one lookup.
    std::unordered_set<std::uint32_t> m_blockKeys;
    // Holds the lower-case forms and not the names as the file spells them.
    std::unordered_set<std::wstring> m_functionNames;
    std::unordered_set<std::uint32_t> m_taskIds;
    std::unordered_set<std::wstring> m_pluginNames;
};

// Builds the XML text from a description without changing it. It keeps a reference, so the image
// must outlive the writer. Sections are written even when they are empty, except description and
// codeAddress, whose absence the reader takes as no text and no address.
class CImgFileWriter {
public:
    explicit CImgFileWriter(const CImgFile& image) : m_image(image) {}

    std::string Write()
    {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        pugi::xml_node root = doc.append_child("imgx");
        root.append_attribute("version") = IMGX_VERSION;
        root.append_attribute("upToDate") = m_image.m_upToDate ? "true" : "false";
        if (!m_image.m_description.empty())
            root.append_child("description").text() = ToUtf8(m_image.m_description).c_str();

        WriteFlags(root, "targetFlags", TARGET_FLAG_NAMES, m_image.m_target.t.targId);
        WriteFlags(root, "extendedFlags", EXTENDED_FLAG_NAMES, m_image.m_target.e.extOptions);
        WriteFlags(root, "headerOptions", HEADER_OPTION_NAMES, m_image.m_headerOptions);
        WriteFlags(root, "codeGenOptions", CODEGEN_OPTION_NAMES, m_image.m_optionFlags);
        WriteFields(root, "targetAddresses", TARGET_ADDRESS_FIELDS,
                    reinterpret_cast<const unsigned char*>(&m_image.m_target.t));
        WriteFields(root, "targetExtension", TARGET_EXTENSION_FIELDS,
                    reinterpret_cast<const unsigned char*>(&m_image.m_target.e));

        pugi::xml_node ids = root.append_child("memoryIds");
        // The string from Hex lives until the end of the statement and pugixml copies its
        // characters, so nothing points to it afterwards. The other c_str() calls in this method
        // work the same way.
        ids.append_attribute("exe") = Hex(m_image.m_exeMemoId).c_str();
        ids.append_attribute("full") = Hex(m_image.m_fullMemoId).c_str();
        if (m_image.m_hasCodeAddress)
            root.append_child("codeAddress").append_attribute("value") = Hex(m_image.m_codeAddress).c_str();
        pugi::xml_node area = root.append_child("sourceArea");
        area.append_attribute("address") = Hex(m_image.m_sourceAreaAddress).c_str();
        area.append_attribute("size") = Hex(m_image.m_sourceAreaSize).c_str();
        pugi::xml_node onBoard = root.append_child("onBoard");
        onBoard.append_attribute("sourceCode") = Bool(m_image.m_onBoardSource);
        onBoard.append_attribute("debugSymbols") = Bool(m_image.m_onBoardDebugSymbols);
        onBoard.append_attribute("embeddedDebugSymbols") = Bool(m_image.m_embeddedDebugSymbols);
        onBoard.append_attribute("debugSymbolsArea") = Bool(m_image.m_debugSymbolsArea);
        onBoard.append_attribute("debugSymbolsExternal") = Bool(m_image.m_debugSymbolsExternal);
        root.append_child("bitArea").append_attribute("size") = Hex(m_image.m_bitAreaSize).c_str();

        pugi::xml_node blocks = root.append_child("dataBlocks");
        for (const _DATABLOCKREC_EXT& block : m_image.m_dataBlocks) {
            pugi::xml_node node = blocks.append_child("dataBlock");
            node.append_attribute("id") = static_cast<unsigned>(block.id);
            const char* kind = KindName(block.kind);
            // A kind without a name is written as its number, which ReadDataBlocks takes back. The
            // access below is handled alike.
            node.append_attribute("kind") = kind ? kind : std::to_string(block.kind).c_str();
            node.append_attribute("img") = Bool(block.img != 0);
            node.append_attribute("address") = Hex(block.address).c_str();
            node.append_attribute("elems") = static_cast<unsigned>(block.numElems);
            node.append_attribute("elemSize") = static_cast<int>(block.elemSize);
            const char* access = AccessName(block.access);
            node.append_attribute("access") = access ? access : std::to_string(block.access).c_str();
            for (const BitName& bit : DATA_BLOCK_FLAG_NAMES)
                if (block.flags & bit.bit)
                    node.append_attribute(bit.name) = "true";
        }
        pugi::xml_node functions = root.append_child("functions");
        for (const _PLCIEC_FCNREC& function : m_image.m_functions) {
            pugi::xml_node node = functions.append_child("function");
            // The stored name is Windows-1252 and the file is UTF-8, so the text is converted by
            // way of wide characters; ReadFunctions does the reverse.
            node.append_attribute("name") = ToUtf8(FromAnsi(function.name, sizeof(function.name))).c_str();
            node.append_attribute("address") = Hex(function.address).c_str();
        }
        pugi::xml_node tasks = root.append_child("tasks");
        for (const _PLCIEC_TASKDEF& task : m_image.m_tasks) {
            pugi::xml_node node = tasks.append_child("task");
            node.append_attribute("id") = static_cast<unsigned>(task.taskId);
            node.append_attribute("name") = ToUtf8(FromAnsi(task.name, sizeof(task.name))).c_str();
            node.append_attribute("period") = static_cast<unsigned>(task.period);
            // Gathers the bits of the table, so that ~known leaves those without an attribute. If
            // 0x1 were the only named bit, flags of 0x8001 would give an otherFlags of 0x00008000.
            std::uint32_t known = 0;
            for (const BitName& bit : TASK_FLAG_NAMES) {
                known |= bit.bit;
                if (task.flags & bit.bit)
                    node.append_attribute(bit.name) = "true";
            }
            if (task.flags & ~known)
                node.append_attribute("otherFlags") = Hex(task.flags & ~known).c_str();
            // Left out when 0, the value ReadTasks assumes for a missing attribute.
            if (task.reserved != 0)
                node.append_attribute("reserved") = Hex(task.reserved).c_str();
        }
        pugi::xml_node plugins = root.append_child("plugins");
        for (const IMGPLUGIN& plugin : m_image.m_plugins) {
            pugi::xml_node node = plugins.append_child("plugin");
            node.append_attribute("name") = ToUtf8(plugin.name).c_str();
            // Omitted when empty; the reader turns a missing version into an empty string again.
            if (!plugin.version.empty())
                node.append_attribute("version") = ToUtf8(plugin.version).c_str();
            for (const IMGPLUGINFUNC& function : plugin.functions) {
                pugi::xml_node fn = node.append_child("function");
                fn.append_attribute("name") = ToUtf8(function.name).c_str();
                if (!function.declaration.empty())
                    fn.text() = ToUtf8(function.declaration).c_str();
            }
        }

        return qe::xml::DocumentBytes(doc, true, XmlEncoding::Utf8);
    }

private:
    static const char* Bool(bool value) { return value ? "true" : "false"; }

    template <std::size_t N>
    void WriteFlags(pugi::xml_node root, const char* element, const BitName (&names)[N], std::uint32_t word)
    {
        pugi::xml_node node = root.append_child(element);
        std::uint32_t known = 0;
        for (const BitName& bit : names) {
            known |= bit.bit;
            // Named flags are written even when false, so the section shows each name the table
            // knows. Data blocks and tasks list only the flags that are set.
            node.append_attribute(bit.name) = Bool((word & bit.bit) != 0);
        }
        if (word & ~known)
            node.append_attribute("otherBits") = Hex(word & ~known).c_str();
    }

    template <std::size_t N>
    void WriteFields(pugi::xml_node root, const char* element, const FieldName (&fields)[N],
                     const unsigned char* record)
    {
        pugi::xml_node node = root.append_child(element);
        for (const FieldName& field : fields) {
            std::uint32_t value = 0;
            // Mirrors ReadFields: the same four bytes at the same offset, so both must keep the
            // same width.
            std::memcpy(&value, record + field.offset, sizeof(value));
            if (IsCountField(field.name))
                node.append_attribute(field.name) = static_cast<unsigned>(value);
            else
                node.append_attribute(field.name) = Hex(value).c_str();
        }
    }

    const CImgFile& m_image;
};

namespace {

bool ReadWholeFile(const std::filesystem::path& path, std::string& text)
{
    return CFileManager::ReadFileBytes(qe::WideFromPath(path), text);
}

// Written beside the target and renamed over it, so a failed write never leaves half a file.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temp = path;
    // Appends to the full name, so a.imgx becomes a.imgx.tmp. Staying in the same directory keeps
    // the rename within one file system.
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename, which Windows can refuse for an
        // open file. Binary mode keeps line ends as they are in text.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Forces buffered data out now, so that a full disk shows in the check below. Left to the
        // destructor, such an error would be lost.
        out.flush();
        if (!out) {
            // Closed first, because an open file cannot be removed on every platform. The error of
            // the removal is ignored, as the result is false anyway.
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        // The old target is still in place here; only the temporary copy is deleted.
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

} // namespace

CImgFile::CImgFile()
{
    // Sets all flags, addresses and reserved words to 0. HasEqualContent compares m_target as raw
    // bytes, so none of them may stay undefined.
    std::memset(&m_target, 0, sizeof(m_target));
}

void CImgFile::Clear()
{
    // The assignment replaces every member, including the sink pointer, so that is saved and put
    // back. The sink is not called, and its tables stay as they are.
    CImgTableSink* sink = m_sink;
    *this = CImgFile();
    m_sink = sink;
}

bool CImgFile::HasEqualContent(const CImgFile& other) const
{
    // Empty lists are handled apart because their data() may be null, which memcmp must not be
    // given. Records are compared in sequence, so the same records in another order count as
    // different.
    auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    // The sink and the last error are left out of the comparison. The upToDate marker takes part,
    // so an invalidated description differs from an otherwise equal valid one.
    return m_description == other.m_description && std::memcmp(&m_target, &other.m_target, sizeof(m_target)) == 0 &&
           m_headerOptions == other.m_headerOptions && m_optionFlags == other.m_optionFlags &&
           m_exeMemoId == other.m_exeMemoId && m_fullMemoId == other.m_fullMemoId &&
           m_codeAddress == other.m_codeAddress && m_hasCodeAddress == other.m_hasCodeAddress &&
           m_sourceAreaAddress == other.m_sourceAreaAddress && m_sourceAreaSize == other.m_sourceAreaSize &&
           m_onBoardSource == other.m_onBoardSource && m_onBoardDebugSymbols == other.m_onBoardDebugSymbols &&
           m_embeddedDebugSymbols == other.m_embeddedDebugSymbols && m_debugSymbolsArea == other.m_debugSymbolsArea &&
           m_debugSymbolsExternal == other.m_debugSymbolsExternal && m_bitAreaSize == other.m_bitAreaSize &&
           sameBytes(m_dataBlocks, other.m_dataBlocks) && sameBytes(m_functions, other.m_functions) &&
           sameBytes(m_tasks, other.m_tasks) && m_plugins == other.m_plugins && m_upToDate == other.m_upToDate;
}

bool CImgFile::LoadFile(const std::wstring& path)
{
    // Wiped first, so that an error found after the call comes from this load and not from an
    // earlier one.
    m_errPosition.Clear();
    m_errorText.clear();
    std::string text;
    if (!ReadWholeFile(std::filesystem::path(CFileManager::ToNativePath(path)), text)) {
        m_errPosition.SetPathName(path);
        m_errorText = L"cannot read the file";
        AltTraceInN(0x1, L"IMG cannot read %ls", path.c_str());
        return false;
    }
    // The reader fills its image as it goes, so a fault halfway leaves it partly filled. That
    // happens to this local object, which is dropped, and the current contents stay usable.
    CImgFile loaded;
    CImgFileReader reader(loaded, text);
    if (!reader.Read(path)) {
        m_errPosition = reader.m_errPosition;
        m_errorText = reader.m_errorText;
        AltTraceInN(0x1, L"IMG %ls(%d,%d): %ls", path.c_str(), m_errPosition.GetLine(), m_errPosition.GetStartPos(),
                    m_errorText.c_str());
        return false;
    }
    // Saved for the same reason as in Clear: the assignment would bring in the sink pointer of
    // loaded.
    CImgTableSink* sink = m_sink;
    *this = loaded;
    m_sink = sink;
    if (m_sink != nullptr) {
        // The old tables go before the new records arrive, so nothing from a previous load remains
        // in the sink. Only data blocks and functions are passed on, not tasks or plugins.
        m_sink->DropImageTables();
        for (const _DATABLOCKREC_EXT& block : m_dataBlocks)
            m_sink->AddDataBlockRec(block, true);
        for (const _PLCIEC_FCNREC& function : m_functions)
            m_sink->AddFunctionRec(function);
    }
    return true;
}

bool CImgFile::CreateFile(const std::wstring& path)
{
    // Must be set before the writer runs, because the marker is part of what it writes.
    m_upToDate = true;
    if (!WriteWholeFile(std::filesystem::path(CFileManager::ToNativePath(path)), CImgFileWriter(*this).Write())) {
        m_errPosition.Clear();
        m_errPosition.SetPathName(path);
        m_errorText = L"cannot write the file";
        return false;
    }
    return true;
}

bool CImgFile::Invalidate(const std::wstring& path)
{
    // Takes effect in memory even if the file cannot be read or parsed afterwards and the result
    // is false.
    m_upToDate = false;
    std::string text;
    if (!ReadWholeFile(std::filesystem::path(CFileManager::ToNativePath(path)), text))
        return false;
    // Only the marker changes; the file keeps everything else.
    CXmlDocument doc;
    if (!doc.LoadBytes(text.data(), text.size()))
        return false;
    pugi::xml_node root = doc.child("imgx");
    if (!root)
        return false;
    // The reader takes a missing marker as true, so it has to be added when it is not there.
    pugi::xml_attribute marker = root.attribute("upToDate");
    if (!marker)
        marker = root.append_attribute("upToDate");
    marker = "false";
    return WriteWholeFile(std::filesystem::path(CFileManager::ToNativePath(path)),
                          doc.SaveToBytes(true, XmlEncoding::Utf8));
}

const _DATABLOCKREC_EXT* CImgFile::FindDataBlock(std::uint8_t kind, std::uint16_t id) const
{
    // Kind and id together identify a block. The pointer returned leads into the vector, so it
    // must not be kept across LoadFile, Clear or anything else that changes the list.
    for (const _DATABLOCKREC_EXT& block : m_dataBlocks)
        if (block.kind == kind && block.id == id)
            return &block;
    return nullptr;
}

const _PLCIEC_FCNREC* CImgFile::FindFunctionRec(const std::wstring& name) const
{
    // Leaves letters outside A to Z as they are, so accented letters must match in case.
    auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; };
    for (const _PLCIEC_FCNREC& function : m_functions) {
        std::wstring stored = FromAnsi(function.name, sizeof(function.name));
        // Also a precondition of the loop below, which uses one index for both strings.
        if (stored.size() != name.size())
            continue;
        bool equal = true;
        for (std::size_t i = 0; i < name.size() && equal; ++i)
            equal = lower(stored[i]) == lower(name[i]);
        if (equal)
            return &function;
    }
    return nullptr;
}

const _PLCIEC_TASKDEF* CImgFile::FindTaskRec(unsigned id) const
{
    // id is wider than the 16-bit taskId and is compared without a cast, so 65537 finds nothing
    // instead of matching task 1.
    for (const _PLCIEC_TASKDEF& task : m_tasks)
        if (task.taskId == id)
            return &task;
    return nullptr;
}
