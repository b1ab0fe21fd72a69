#include "files/SimFiles.h"

#include <charconv>
#include <fstream>

#include <pugixml.hpp>

#include "os/Utf8.h"

namespace kalvani {
namespace fs = std::filesystem;
using qe::Utf8FromWide;
using qe::WideFromUtf8;

namespace {
bool ReadLimited(const fs::path& file, std::string& bytes)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxFileBytes || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return bytes.size() <= kMaxFileBytes;
}

bool Load(pugi::xml_document& doc, std::string_view bytes)
{
    return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto) &&
           doc.document_element();
}

// "0x1A2B" or decimal, within 32 bits.
bool ParseSize(const char* text, std::uint32_t& out)
{
    std::string_view s(text);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

std::wstring Text(const pugi::xml_node& node)
{
    return WideFromUtf8(node.text().get());
}
} // namespace

bool ParseTargetDescription(std::string_view bytes, SimTargetDescription& out, std::wstring& error)
{
    out = {};
    pugi::xml_document doc;
    if (!Load(doc, bytes) || std::string_view(doc.document_element().name()) != "tgsx") {
        error = L"The file is no simulator target description (no \"tgsx\" root).";
        return false;
    }
    pugi::xml_node root = doc.document_element();
    out.id = WideFromUtf8(root.child("target").attribute("id").value());
    out.descr = WideFromUtf8(root.child("target").attribute("descr").value());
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
    for (auto& s : sizes) {
        if (!ParseSize(memory.child(s.name).attribute("size").value(), *s.value)) {
            error = L"The memory size \"" + WideFromUtf8(s.name) + L"\" is not a number.";
            return false;
        }
    }
    if (out.code == 0) {
        error = L"The simulator target description gives no code memory (size 0).";
        return false;
    }
    for (auto task : runtime.child("tasks").children("task")) {
        SimTask t;
        t.name = WideFromUtf8(task.attribute("name").value());
        t.id = task.attribute("id").as_uint();
        t.period = task.attribute("period").as_uint();
        t.type = WideFromUtf8(task.attribute("type").value());
        out.tasks.push_back(std::move(t));
    }
    for (auto db : root.child("PLCRuntime").child("datablocks").children("db"))
        out.dataBlocks.push_back(db.attribute("id").as_uint());
    for (auto fn : root.child("PLCTargetFunctions").children("func"))
        out.functions.push_back(Text(fn));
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

bool WriteWorkspace(const fs::path& file, const SimWorkspace& workspace)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child("KalvaniWorkspace");
    root.append_attribute("fileVersion") = "1.0";
    root.append_child("TargetFileName").text() = Utf8FromWide(workspace.targetFile).c_str();
    root.append_child("PlcProjectPath").text() = Utf8FromWide(workspace.plcProject).c_str();
    root.append_child("HmiProjectPath").text() = Utf8FromWide(workspace.hmiProject).c_str();
    fs::path temp = file;
    temp += ".tmp";
    std::error_code ec;
    if (!doc.save_file(temp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec)
        fs::remove(temp, ec);
    return !ec;
}

fs::path ResolveTargetFile(const fs::path& workspaceFile, const SimWorkspace& workspace)
{
    fs::path target = qe::PathFromWide(workspace.targetFile);
    return target.is_absolute() ? target : workspaceFile.parent_path() / target;
}
} // namespace kalvani
