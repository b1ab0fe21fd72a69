/*
 * Reads target descriptions and workspaces from XML into plain structs, writes workspaces back,
 * and works out the target file and socket paths. Reading goes from ReadLimited, which bounds the
 * size, to a Parse function that works on the bytes alone and can be used without a file. Text and
 * numbers are checked as they are taken over, so the code that lays out the target can rely on
 * their ranges. Nothing is shared between calls. A failed parse can leave its output partly
 * filled, so the result has to be tested first.
 */
#include "files/SimFiles.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <fstream>

#include <pugixml.hpp>

#include <sys/un.h>
#include <unistd.h>

#include "os/NoCase.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace kalvani {
namespace fs = std::filesystem;
using qe::Utf8FromWide;
using qe::WideFromUtf8;

namespace {
// The size is tested before reading, so that a huge file is not loaded, and again afterwards,
// since the file can grow in between.
bool ReadLimited(const fs::path& file, std::string& bytes)
{
    std::error_code ec;
    // Folders, pipes and devices are refused here. A failing file_size sets ec and returns the
    // largest value, so either test catches it.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxFileBytes || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // A file that cannot be opened gives no bytes and passes here; Load then refuses it because it
    // has no document element.
    return bytes.size() <= kMaxFileBytes;
}

// encoding_auto lets pugixml tell UTF-8 from UTF-16 by the first bytes. The document keeps its own
// copy, so bytes need not outlive the call.
bool Load(pugi::xml_document& doc, std::string_view bytes)
{
    return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto) &&
           doc.document_element();
}

// "0x1A2B" or decimal, at most `max`.
bool ParseNumber(std::string_view s, std::uint64_t max, std::uint64_t& out)
{
    // "0x1A2B" gives 6699 and "010" gives 10, as a leading zero does not mean octal. "0x" alone is
    // too short for the prefix test, is read as decimal and fails at the 'x'.
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    // The whole text has to be used up, so "12k", "12 " and an empty text are refused. from_chars
    // takes no minus sign for an unsigned value and reports one that overflows 64 bits.
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && out <= max;
}

// A missing attribute arrives as an empty text and is refused. The output keeps its value on
// failure.
bool ParseSize(const char* text, std::uint32_t& out)
{
    std::uint64_t value = 0;
    if (!ParseNumber(text, 0xFFFFFFFFu, value))
        return false;
    out = std::uint32_t(value);
    return true;
}

// The sign is taken off and the magnitude held to a limit of its own: "-32768" passes with 0x8000,
// "32768" fails against 0x7FFF. Hexadecimal works too, "-0x10" giving -16.
bool ParseSigned16(std::string_view s, std::int16_t& out)
{
    bool negative = !s.empty() && s[0] == '-';
    std::uint64_t value = 0;
    if (!ParseNumber(negative ? s.substr(1) : s, negative ? 0x8000u : 0x7FFFu, value))
        return false;
    out = std::int16_t(negative ? -std::int64_t(value) : std::int64_t(value));
    return true;
}

// A word of the table, or a number up to 255.
bool ParseCode(std::string_view text, std::initializer_list<std::pair<std::string_view, std::uint8_t>> words,
               std::uint8_t& out)
{
    // Words are compared with case. A number need not be one of the table's values: with the kinds
    // below, "handle" and "100" both give 100, and "7" gives 7.
    for (auto [word, value] : words)
        if (text == word) {
            out = value;
            return true;
        }
    std::uint64_t value = 0;
    if (!ParseNumber(text, 0xFF, value))
        return false;
    out = std::uint8_t(value);
    return true;
}

// Case counts here as well, and a missing attribute reads as no.
bool IsYes(std::string_view text)
{
    return text == "yes" || text == "1" || text == "true";
}

// Names in the simulated target's records are Windows-1252 of at most `capacity` bytes.
bool FitsRecord(const std::wstring& name, std::size_t capacity)
{
    if (name.empty())
        return false;
    // A zero character would end the name early in a fixed-size record, so it is refused along
    // with those the code page lacks.
    for (wchar_t c : name)
        if (!qe::IsAnsi1252Char(c) || c == 0)
            return false;
    return qe::WideToAnsi1252(name).size() <= capacity;
}

std::wstring Text(const pugi::xml_node& node)
{
    return WideFromUtf8(node.text().get());
}
} // namespace

// The output is cleared first and filled while reading; the first bad entry ends the parse with
// its message.
bool ParseTargetDescription(std::string_view bytes, SimTargetDescription& out, std::wstring& error)
{
    out = {};
    pugi::xml_document doc;
    if (!Load(doc, bytes) || std::string_view(doc.document_element().name()) != "tgsx") {
        error = L"The file is no simulator target description (no \"tgsx\" root).";
        return false;
    }
    pugi::xml_node root = doc.document_element();
    // pugixml gives empty nodes and empty texts for what is missing, so these chained lookups need
    // no tests. An absent "target" leaves id and descr empty, which is accepted.
    out.id = WideFromUtf8(root.child("target").attribute("id").value());
    out.descr = WideFromUtf8(root.child("target").attribute("descr").value());
    // Only the first "runtime" is used. Testing "memory" below also covers a missing element
    // anywhere above it.
    pugi::xml_node runtime = root.child("PLCRuntime").child("runtimes").child("runtime");
    pugi::xml_node memory = runtime.child("memory");
    if (!memory) {
        error = L"The simulator target description gives no memory sizes (\"memory\").";
        return false;
    }
    struct {
        const char* name;
        std::uint32_t* value;
    } sizes[] = {{"data", &out.data}, {"databit", &out.dataBit}, {"dataret", &out.dataRet}, {"code", &out.code}};
    // All four sizes must be written out, even when 0, because a missing one is an empty text and
    // no number.
    for (auto& s : sizes) {
        if (!ParseSize(memory.child(s.name).attribute("size").value(), *s.value)) {
            error = L"The memory size \"" + WideFromUtf8(s.name) + L"\" is not a number.";
            return false;
        }
    }
    // The other three sizes may be 0.
    if (out.code == 0) {
        error = L"The simulator target description gives no code memory (size 0).";
        return false;
    }
    // Sets the message and returns false, so a check can end the parse in one statement.
    auto fail = [&](std::wstring message) {
        error = std::move(message);
        return false;
    };
    for (auto task : runtime.child("tasks").children("task")) {
        SimTask t;
        t.name = WideFromUtf8(task.attribute("name").value());
        std::uint64_t id = 0;
        if (!FitsRecord(t.name, 30))
            return fail(L"The task name \"" + t.name + L"\" is empty or longer than 30 characters.");
        // The limit of 0xFFFF is what lets the id be narrowed to 16 bits below without loss.
        if (!ParseNumber(task.attribute("id").value(), 0xFFFF, id) ||
            !ParseSize(task.attribute("period").value(), t.period))
            return fail(L"The task \"" + t.name + L"\" has no valid \"id\" or \"period\".");
        t.id = std::uint16_t(id);
        for (const SimTask& other : out.tasks)
            if (other.id == t.id)
                return fail(L"The task id " + std::to_wstring(t.id) + L" is given twice.");
        // The word is stored unchecked; TaskFlags later decides by the period for one it does not
        // know.
        t.type = WideFromUtf8(task.attribute("type").value());
        t.programmablePeriod = IsYes(task.attribute("programmableTaskTime").value());
        out.tasks.push_back(std::move(t));
        // Tested after adding, so 256 tasks pass and the 257th is refused.
        if (out.tasks.size() > kMaxTasks)
            return fail(L"The simulator target description lists more than " + std::to_wstring(kMaxTasks) + L" tasks.");
    }
    for (auto db : root.child("PLCRuntime").child("datablocks").children("db")) {
        SimDataBlock b;
        std::uint64_t id = 0, elems = 0;
        // This view points into the XML document, which lives until the function returns.
        std::string_view idText = db.attribute("id").value();
        std::wstring which = L"The data block \"" + WideFromUtf8(idText) + L"\"";
        if (!ParseNumber(idText, 0xFFFF, id) || !ParseNumber(db.attribute("elems").value(), 0xFFFFFFFFu, elems) ||
            !ParseSigned16(db.attribute("datasize").value(), b.dataSize))
            return fail(which + L" has no valid \"id\", \"elems\" or \"datasize\".");
        b.id = std::uint16_t(id);
        b.elems = std::uint32_t(elems);
        if (!ParseCode(db.attribute("type").value(), {{"memo", 0}, {"input", 1}, {"output", 2}, {"handle", 100}},
                       b.kind))
            return fail(which + L" has an unknown \"type\".");
        if (!ParseCode(db.attribute("access").value(), {{"r", 1}, {"w", 2}, {"rw", 3}}, b.access))
            return fail(which + L" has an unknown \"access\".");
        b.img = IsYes(db.attribute("img").value());
        // Each "yes" sets one bit: retain and codeBlock together give 0x2 | 0x4 = 0x6.
        b.flags = std::uint8_t((IsYes(db.attribute("resetOnRestart").value()) ? 0x1 : 0) |
                               (IsYes(db.attribute("retain").value()) ? 0x2 : 0) |
                               (IsYes(db.attribute("codeBlock").value()) ? 0x4 : 0));
        // Kind and id together make the key, so memory block 5 and input block 5 may both be
        // listed.
        for (const SimDataBlock& other : out.dataBlocks)
            if (other.kind == b.kind && other.id == b.id)
                return fail(which + L" of that type is given twice.");
        out.dataBlocks.push_back(b);
        if (out.dataBlocks.size() > kMaxDataBlocks)
            return fail(L"The simulator target description lists more than " + std::to_wstring(kMaxDataBlocks) +
                        L" data blocks.");
    }
    for (auto fn : root.child("PLCTargetFunctions").children("func")) {
        std::wstring name = Text(fn);
        if (!FitsRecord(name, 31))
            return fail(L"The function name \"" + name + L"\" is empty or longer than 31 characters.");
        // Case is ignored, so "Len" and "LEN" clash. BuildTargetImage compares names the same way
        // when it adds the run-time's functions.
        for (const std::wstring& other : out.functions)
            if (qe::EqualsNoCase(other, name))
                return fail(L"The function \"" + name + L"\" is listed twice.");
        out.functions.push_back(std::move(name));
        if (out.functions.size() > kMaxFunctions)
            return fail(L"The simulator target description lists more than " + std::to_wstring(kMaxFunctions) +
                        L" functions.");
    }
    return true;
}

bool ReadTargetDescription(const fs::path& file, SimTargetDescription& out, std::wstring& error)
{
    std::string bytes;
    if (!ReadLimited(file, bytes)) {
        error = L"The simulator target description cannot be read.";
        return false;
    }
    return ParseTargetDescription(bytes, out, error);
}

// The two project paths may be missing and are then empty; the target file may not.
bool ParseWorkspace(std::string_view bytes, SimWorkspace& out)
{
    out = {};
    pugi::xml_document doc;
    if (!Load(doc, bytes))
        return false;
    pugi::xml_node root = doc.document_element();
    pugi::xml_node target = root.child("TargetFileName");
    if (!target)
        return false;
    out.targetFile = Text(target);
    out.plcProject = Text(root.child("PlcProjectPath"));
    out.hmiProject = Text(root.child("HmiProjectPath"));
    return !out.targetFile.empty();
}

bool ReadWorkspace(const fs::path& file, SimWorkspace& out)
{
    std::string bytes;
    return ReadLimited(file, bytes) && ParseWorkspace(bytes, out);
}

// The new text is built completely beside the old file and then renamed over it, so a reader finds
// either the old or the new content, not a half-written one.
bool WriteWorkspace(const fs::path& file, const SimWorkspace& workspace)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child("KalvaniWorkspace");
    root.append_attribute("fileVersion") = "1.0";
    // pugixml escapes text when saving, so a path with '&' or '<' needs no treatment here.
    root.append_child("TargetFileName").text() = Utf8FromWide(workspace.targetFile).c_str();
    root.append_child("PlcProjectPath").text() = Utf8FromWide(workspace.plcProject).c_str();
    root.append_child("HmiProjectPath").text() = Utf8FromWide(workspace.hmiProject).c_str();
    // The ending is added to the full name, "plant.WKSX.tmp", which keeps it in the same folder
    // and so on the same file system, as a rename requires.
    fs::path temp = file;
    temp += ".tmp";
    std::error_code ec;
    // A partly written temporary file is removed; the workspace file has not been touched at this
    // point.
    if (!doc.save_file(temp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec)
        fs::remove(temp, ec);
    return !ec;
}

// For "/w/a.WKSX" a target "t/x.tgsx" gives "/w/t/x.tgsx".
fs::path ResolveTargetFile(const fs::path& workspaceFile, const SimWorkspace& workspace)
{
    fs::path target = qe::PathFromWide(workspace.targetFile);
    return target.is_absolute() ? target : workspaceFile.parent_path() / target;
}

fs::path SimSocketPath(const fs::path& runtime, int pid)
{
    if (runtime.empty())
        return {};
    // Process 42 under "/run/q" gets "/run/q/kalvani-42.sock". The size test is strict because the
    // address also needs a closing zero byte.
    fs::path path = runtime / ("kalvani-" + std::to_string(pid) + ".sock");
    if (path.native().size() < sizeof(sockaddr_un::sun_path))
        return path;
    // The hash covers the whole long path, pid included, so a process gets the same short name
    // each time and different paths are kept apart. The product wraps at 64 bits, which is defined
    // for unsigned values.
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : path.native())
        hash = (hash ^ c) * 1099511628211ull;
    // The folder carries the user id, so users do not share one. If it cannot be made private the
    // result is empty, and KalvaniDoc::Open then refuses to serve.
    fs::path folder = fs::path("/tmp") / ("qe-" + std::to_string(::geteuid()));
    if (!qe::broker::MakePrivateFolder(folder))
        return {};
    // The name takes 8 + 16 + 5 characters and a zero byte, 30 in all.
    char name[48];
    std::snprintf(name, sizeof name, "kalvani-%016llx.sock", static_cast<unsigned long long>(hash));
    return folder / name;
}
} // namespace kalvani
