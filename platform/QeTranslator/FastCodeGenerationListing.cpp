#include "QeTranslator/FastCodeGenerationListing.h"

#include <filesystem>
#include <system_error>

#include <pugixml.hpp>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

namespace fs = std::filesystem;

namespace codegen {

namespace {
std::wstring Join(const std::vector<std::wstring>& parts)
{
    std::wstring text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += L'\n';
        text += parts[i];
    }
    return text;
}

long long FileStamp(const fs::path& path)
{
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec)
        return -1;
    auto size = fs::file_size(path, ec);
    return static_cast<long long>(time.time_since_epoch().count()) ^ static_cast<long long>(size);
}

// Type of a listing's type text; "UNDEF" and "" stand for an accumulator without value.
CPlcType TypeOf(const std::wstring& text)
{
    if (text.empty() || text == L"UNDEF")
        return CPlcType();
    return CPlcType(text);
}

std::string Hex(unsigned long value)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lX", value);
    return buf;
}

unsigned long ParseHex(const char* text)
{
    return static_cast<unsigned long>(std::strtoul(text != nullptr ? text : "0", nullptr, 16));
}

std::vector<unsigned char> ParseBytes(const char* text)
{
    std::vector<unsigned char> bytes;
    if (text == nullptr)
        return bytes;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (const char* p = text; p[0] != 0 && p[1] != 0; p += 2) {
        int hi = nibble(p[0]), lo = nibble(p[1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return bytes;
}
} // namespace

// ---- entries and blocks ----

FastListingEntry FastListingEntry::FromInstruction(const CPlcInstr& instr, unsigned long address,
                                                   const std::wstring& typeText)
{
    FastListingEntry entry;
    const CSourceRef& ref = instr.GetSourceRef();
    entry.codeRef = !instr.GetPragma().empty() ? instr.GetPragma() : ref.GetCodeRef();
    int pragmaLine = CPPlcPragma::GetLineFromPragmaLineRef(instr.GetPragma());
    entry.line = pragmaLine >= 0 ? pragmaLine : ref.GetEffectiveLine() + 1;
    entry.address = address;
    entry.typeText = typeText;
    entry.instrText = instr.GetText().empty() ? instr.ToILText() : instr.GetText();
    if ((instr.GetOpCode() == OPT_JMP || instr.GetOpCode() == OPT_RET) && instr.GetOperand(0) != nullptr &&
        instr.GetOperand(0)->GetLabel() != nullptr) {
        entry.jumpLabel = instr.GetOperand(0)->GetLabel()->GetName();
        entry.conditional = instr.IsConditional();
    }
    return entry;
}

std::vector<std::wstring> CFastCodeGenerationBlock::GetLines() const
{
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < m_code.size(); ++i)
        lines.push_back(m_code[i].GetText());
    return lines;
}

std::vector<std::wstring> CFastCodeGenerationBlock::GetComments() const
{
    std::vector<std::wstring> comments;
    for (std::size_t i = 0; i < m_code.size(); ++i)
        comments.push_back(m_code[i].GetComment());
    return comments;
}

std::wstring CFastCodeGenerationBlock::GetLinesText() const
{
    return Join(GetLines());
}

std::wstring CFastCodeGenerationBlock::GetCommentsText() const
{
    return Join(GetComments());
}

// ---- feeding ----

std::wstring CFastCodeGenerationListing::Key(const std::wstring& module)
{
    std::wstring key = module;
    CPlcObject::ToUpperAscii(key);
    return key;
}

CFastCodeGenerationListing::Module* CFastCodeGenerationListing::FindModule(const std::wstring& module)
{
    auto it = m_modules.find(Key(module));
    return it == m_modules.end() ? nullptr : &it->second;
}

const CFastCodeGenerationListing::Module* CFastCodeGenerationListing::FindModule(const std::wstring& module) const
{
    auto it = m_modules.find(Key(module));
    return it == m_modules.end() ? nullptr : &it->second;
}

void CFastCodeGenerationListing::Reset(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    m_modules.clear();
    m_folder = projectFolder;
    m_current.clear();
    m_seekValid = false;
    m_fileStamp = -1;
    m_codeArea = 0;
    m_codeId = m_debugMemId = m_memId = 0;
    m_hasIds = false;
}

void CFastCodeGenerationListing::SetCodeAreaAddress(unsigned long address)
{
    std::lock_guard lock(m_mutex);
    m_codeArea = address;
}

void CFastCodeGenerationListing::SetApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t memId)
{
    std::lock_guard lock(m_mutex);
    m_codeId = codeId;
    m_debugMemId = debugMemId;
    m_memId = memId;
    m_hasIds = true;
}

void CFastCodeGenerationListing::BeginModule(const std::wstring& module)
{
    std::lock_guard lock(m_mutex);
    m_current = module;
    m_modules[Key(module)];
}

void CFastCodeGenerationListing::AddBlock(const FastListingEntry& entry, const AsmInstructionDataList& code)
{
    std::lock_guard lock(m_mutex);
    Module& module = m_modules[Key(m_current)];
    CFastCodeGenerationBlock* last = module.blocks.empty() ? nullptr : module.blocks.back().get();
    bool extend = last != nullptr && last->m_line == entry.line &&
                  last->m_start + last->GetCodeSize() == (code.empty() ? entry.address : code.GetStartAddress());
    if (!extend) {
        auto block = std::make_unique<CFastCodeGenerationBlock>();
        block->m_module = m_current;
        block->m_line = entry.line;
        block->m_codeRef = entry.codeRef;
        block->m_start = code.empty() ? entry.address : code.GetStartAddress();
        block->m_resultType = TypeOf(entry.typeText);
        block->m_realDebug = entry.realDebug;
        module.blocks.push_back(std::move(block));
        last = module.blocks.back().get();
    } else {
        last->m_realDebug = last->m_realDebug && entry.realDebug;
    }
    for (std::size_t i = 0; i < code.size(); ++i)
        last->m_code.Add(code[i]);
    last->m_ilTexts.push_back(entry.instrText);
    if (!entry.jumpLabel.empty())
        last->m_jumps.push_back({entry.jumpLabel, entry.conditional});
    if (!entry.codeRef.empty() && entry.line >= 0)
        module.labels.emplace(Key(entry.codeRef), entry.line);
}

void CFastCodeGenerationListing::AddBlock(const CPlcInstr& instr, unsigned long address, const std::wstring& typeText,
                                          const AsmInstructionDataList& code)
{
    AddBlock(FastListingEntry::FromInstruction(instr, address, typeText), code);
}

void CFastCodeGenerationListing::AddLabel(const std::wstring& label, int line)
{
    std::lock_guard lock(m_mutex);
    m_modules[Key(m_current)].labels[Key(label)] = line;
}

void CFastCodeGenerationListing::AddLabels(const CPlcProgram& pou)
{
    auto& instrs = const_cast<CPlcProgram&>(pou).GetInstrList();
    for (CPlcObject* object : const_cast<CPlcProgram&>(pou).GetLabelList()) {
        auto* label = static_cast<CPlcLabel*>(object);
        int index = label->GetInstrIndex();
        if (index < 0)
            continue;
        // A label at the end of the body stands behind the last instruction: no line of its own.
        if (index < static_cast<int>(instrs.GetCount())) {
            const auto* instr = static_cast<const CPlcInstr*>(instrs[index]);
            int pragmaLine = CPPlcPragma::GetLineFromPragmaLineRef(instr->GetPragma());
            AddLabel(label->GetName(), pragmaLine >= 0 ? pragmaLine : instr->GetSourceRef().GetEffectiveLine() + 1);
        } else {
            AddLabel(label->GetName(), label->GetLine() + 1);
        }
    }
}

// ---- queries ----

int CFastCodeGenerationListing::LabelLine(const Module& module, const std::wstring& label) const
{
    auto it = module.labels.find(Key(label));
    if (it != module.labels.end())
        return it->second;
    int line = CPPlcPragma::GetLineFromPragmaLineRef(label);
    if (line >= 0)
        for (const auto& block : module.blocks)
            if (block->m_line == line)
                return line;
    return -1;
}

bool CFastCodeGenerationListing::Seek(const std::wstring& module, int line)
{
    std::lock_guard lock(m_mutex);
    m_seekValid = false;
    const Module* found = FindModule(module);
    if (found == nullptr)
        return false;
    for (std::size_t i = 0; i < found->blocks.size(); ++i) {
        if (found->blocks[i]->m_line == line && found->blocks[i]->GetCodeSize() > 0) {
            m_seekModule = module;
            m_seekIndex = i;
            m_seekValid = true;
            return true;
        }
    }
    return false;
}

bool CFastCodeGenerationListing::GetNextBlock(CFastCodeGenerationBlock& block,
                                              const FastListingRuntimeAddresses* runtime)
{
    std::lock_guard lock(m_mutex);
    if (!m_seekValid)
        return false;
    const Module* module = FindModule(m_seekModule);
    if (module == nullptr || m_seekIndex >= module->blocks.size()) {
        m_seekValid = false;
        return false;
    }
    block = *module->blocks[m_seekIndex++];
    if (runtime != nullptr && runtime->codeAreaAddress != m_codeArea) {
        long delta = static_cast<long>(runtime->codeAreaAddress) - static_cast<long>(m_codeArea);
        block.m_start = static_cast<unsigned long>(static_cast<long>(block.m_start) + delta);
        for (std::size_t i = 0; i < block.m_code.size(); ++i)
            block.m_code[i].SetAddress(
                static_cast<unsigned long>(static_cast<long>(block.m_code[i].GetAddress()) + delta));
    }
    return true;
}

int CFastCodeGenerationListing::GetSharpNumber(const std::wstring& module, const std::wstring& label) const
{
    std::lock_guard lock(m_mutex);
    const Module* found = FindModule(module);
    return found == nullptr ? -1 : LabelLine(*found, label);
}

std::pair<plc::NextSTLine, plc::NextSTLine> CFastCodeGenerationListing::GetNextLines(const std::wstring& module,
                                                                                     const std::wstring& position) const
{
    using plc::NextSTLine;
    std::lock_guard lock(m_mutex);
    std::pair<NextSTLine, NextSTLine> result{NextSTLine::UNDEFINED_NEXT_LINE, NextSTLine::UNDEFINED_NEXT_LINE};
    const Module* found = FindModule(module);
    int line = CPPlcPragma::GetLineFromPragmaLineRef(position);
    if (found == nullptr || line < 0)
        return result;
    std::size_t i = 0;
    while (i < found->blocks.size() && found->blocks[i]->m_line != line)
        ++i;
    if (i == found->blocks.size())
        return result;
    // The run of blocks of the line: its jumps, then the first line after it.
    bool fallsThrough = true;
    std::vector<int> targets;
    for (; i < found->blocks.size() && found->blocks[i]->m_line == line; ++i) {
        for (const auto& jump : found->blocks[i]->m_jumps) {
            int target = LabelLine(*found, jump.label);
            if (target >= 0 && target != line)
                targets.push_back(target);
            else if (target < 0 && !jump.conditional)
                targets.push_back(NextSTLine::UNDEFINED_NEXT_LINE); // a return: nothing follows in the POU
            if (!jump.conditional)
                fallsThrough = false;
        }
        if (!fallsThrough)
            break;
    }
    std::vector<int> next;
    for (int t : targets)
        if (t >= 0)
            next.push_back(t);
    if (fallsThrough) {
        for (; i < found->blocks.size(); ++i)
            if (found->blocks[i]->m_line >= 0 && found->blocks[i]->m_line != line) {
                next.insert(next.begin(), found->blocks[i]->m_line);
                break;
            }
    } else if (!next.empty()) {
        // The unconditional jump decides the first line; earlier conditional targets come second.
        std::rotate(next.begin(), next.end() - 1, next.end());
    }
    if (!next.empty())
        result.first = next[0];
    for (std::size_t k = 1; k < next.size(); ++k)
        if (next[k] != next[0]) {
            result.second = next[k];
            break;
        }
    return result;
}

bool CFastCodeGenerationListing::PatchInstruction(unsigned long address, std::uint32_t oldWord, std::uint32_t newWord,
                                                  const std::wstring& oldText, const std::wstring& newText)
{
    std::lock_guard lock(m_mutex);
    // Pools are written right after the code that waits for them: look at the latest blocks first.
    auto search = [&](Module& module) {
        for (auto it = module.blocks.rbegin(); it != module.blocks.rend(); ++it)
            if ((*it)->m_code.PatchInstruction(address, oldWord, newWord, oldText, newText))
                return true;
        return false;
    };
    if (Module* current = FindModule(m_current); current != nullptr && search(*current))
        return true;
    for (auto& [key, module] : m_modules)
        if (key != Key(m_current) && search(module))
            return true;
    return false;
}

std::size_t CFastCodeGenerationListing::GetModuleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_modules.size();
}

std::size_t CFastCodeGenerationListing::GetBlockCount(const std::wstring& module) const
{
    std::lock_guard lock(m_mutex);
    const Module* found = FindModule(module);
    return found == nullptr ? 0 : found->blocks.size();
}

bool CFastCodeGenerationListing::TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId,
                                                     std::uint32_t memId) const
{
    std::lock_guard lock(m_mutex);
    return m_hasIds && m_codeId == codeId && m_debugMemId == debugMemId && m_memId == memId;
}

// ---- persistence ----

bool CFastCodeGenerationListing::Serialize()
{
    std::lock_guard lock(m_mutex);
    return !m_folder.empty() && Serialize(m_folder);
}

bool CFastCodeGenerationListing::Serialize(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    if (projectFolder.empty() || !Write(projectFolder))
        return false;
    m_folder = projectFolder;
    m_fileStamp = FileStamp(fs::path(projectFolder) / FileName);
    return true;
}

bool CFastCodeGenerationListing::Write(const std::wstring& folder) const
{
    using qe::xml::ToUtf8;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("fastlisting");
    root.append_attribute("version") = 1;
    root.append_attribute("codeArea") = Hex(m_codeArea).c_str();
    if (m_hasIds) {
        root.append_attribute("codeId") = Hex(m_codeId).c_str();
        root.append_attribute("debugMemId") = Hex(m_debugMemId).c_str();
        root.append_attribute("memId") = Hex(m_memId).c_str();
    }
    for (const auto& [key, module] : m_modules) {
        pugi::xml_node mod = root.append_child("module");
        std::wstring name = module.blocks.empty() ? key : module.blocks.front()->m_module;
        mod.append_attribute("name") = ToUtf8(name).c_str();
        for (const auto& [label, line] : module.labels) {
            pugi::xml_node l = mod.append_child("label");
            l.append_attribute("name") = ToUtf8(label).c_str();
            l.append_attribute("line") = line;
        }
        for (const auto& block : module.blocks) {
            pugi::xml_node b = mod.append_child("block");
            b.append_attribute("line") = block->m_line;
            b.append_attribute("addr") = Hex(block->m_start).c_str();
            if (!block->m_codeRef.empty())
                b.append_attribute("ref") = ToUtf8(block->m_codeRef).c_str();
            b.append_attribute("type") = ToUtf8(block->m_resultType.GetTypeString()).c_str();
            b.append_attribute("rd") = block->m_realDebug ? 1 : 0;
            for (const auto& il : block->m_ilTexts)
                b.append_child("il").append_attribute("t") = ToUtf8(il).c_str();
            for (const auto& jump : block->m_jumps) {
                pugi::xml_node j = b.append_child("jump");
                j.append_attribute("label") = ToUtf8(jump.label).c_str();
                j.append_attribute("cond") = jump.conditional ? 1 : 0;
            }
            for (std::size_t i = 0; i < block->m_code.size(); ++i) {
                const AsmInstructionData& data = block->m_code[i];
                pugi::xml_node in = b.append_child("i");
                in.append_attribute("a") = Hex(data.GetAddress()).c_str();
                in.append_attribute("c") = ToUtf8(data.GetCodeText()).c_str();
                in.append_attribute("t") = ToUtf8(data.GetText()).c_str();
                if (!data.GetComment().empty())
                    in.append_attribute("m") = ToUtf8(data.GetComment()).c_str();
            }
        }
    }
    std::wstring error;
    return qe::xml::SaveDocument(doc, (fs::path(folder) / FileName).wstring(), true, XmlEncoding::Utf8, error);
}

bool CFastCodeGenerationListing::Initialize(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    if (projectFolder.empty())
        return false;
    fs::path path = fs::path(projectFolder) / FileName;
    long long stamp = FileStamp(path);
    if (stamp == -1)
        return false;
    if (projectFolder == m_folder && stamp == m_fileStamp)
        return true;
    if (!Read(path.wstring()))
        return false;
    m_folder = projectFolder;
    m_fileStamp = stamp;
    return true;
}

bool CFastCodeGenerationListing::Read(const std::wstring& path)
{
    using qe::xml::ToWide;
    pugi::xml_document doc;
    if (!doc.load_file(fs::path(path).c_str()))
        return false;
    pugi::xml_node root = doc.child("fastlisting");
    if (!root || root.attribute("version").as_int() != 1)
        return false;
    ModuleMap modules;
    for (pugi::xml_node mod : root.children("module")) {
        std::wstring name = ToWide(mod.attribute("name").value());
        Module& module = modules[Key(name)];
        for (pugi::xml_node l : mod.children("label"))
            module.labels[ToWide(l.attribute("name").value())] = l.attribute("line").as_int(-1);
        for (pugi::xml_node b : mod.children("block")) {
            auto block = std::make_unique<CFastCodeGenerationBlock>();
            block->m_module = name;
            block->m_line = b.attribute("line").as_int(-1);
            block->m_start = ParseHex(b.attribute("addr").value());
            block->m_codeRef = ToWide(b.attribute("ref").value());
            block->m_resultType = TypeOf(ToWide(b.attribute("type").value()));
            block->m_realDebug = b.attribute("rd").as_int(1) != 0;
            for (pugi::xml_node il : b.children("il"))
                block->m_ilTexts.push_back(ToWide(il.attribute("t").value()));
            for (pugi::xml_node j : b.children("jump"))
                block->m_jumps.push_back({ToWide(j.attribute("label").value()), j.attribute("cond").as_int() != 0});
            for (pugi::xml_node in : b.children("i")) {
                AsmInstructionData& data =
                    block->m_code.Add(ParseHex(in.attribute("a").value()), ToWide(in.attribute("t").value()),
                                      ToWide(in.attribute("m").value()));
                for (unsigned char byte : ParseBytes(in.attribute("c").value()))
                    data.AddByte(byte);
            }
            module.blocks.push_back(std::move(block));
        }
    }
    m_modules = std::move(modules);
    m_codeArea = ParseHex(root.attribute("codeArea").value());
    m_hasIds = root.attribute("codeId");
    m_codeId = static_cast<std::uint32_t>(ParseHex(root.attribute("codeId").value()));
    m_debugMemId = static_cast<std::uint32_t>(ParseHex(root.attribute("debugMemId").value()));
    m_memId = static_cast<std::uint32_t>(ParseHex(root.attribute("memId").value()));
    m_current.clear();
    m_seekValid = false;
    return true;
}

CFastCodeGenerationListing& CFastCodeGenerationListingUtils::GetInstance()
{
    static CFastCodeGenerationListing listing;
    return listing;
}

} // namespace codegen
