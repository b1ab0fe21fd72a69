/*
 * Records which machine code the source lines of each module gave, and answers questions about it:
 * the blocks of a line, the lines that may run next, the line of a label. BeginModule names the
 * module that AddBlock then fills in m_build, where PatchInstruction corrects literal-pool words.
 * StoreModule can replace a finished module's blocks by their XML text, and Restore parses them
 * back when they are needed. Serialize writes the XML file and Initialize loads it into m_view;
 * stored modules and the file share one format. Calls that feed, query or save the listing lock
 * m_mutex.
 */
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeBase/FileManager.h"
#include "os/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <pugixml.hpp>

#include <sys/types.h>
#include <unistd.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

namespace fs = std::filesystem;

namespace codegen {

namespace {
// Project folders are the system's wide texts; the file system gets them as UTF-8 whatever the locale.
fs::path NativeFolder(const std::wstring& folder)
{
    return fs::path(CFileManager::ToNativePath(folder));
}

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

// Mixes the write time and the size into one number that Initialize compares to tell whether the
// file has changed; -1 says that the time could not be read.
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

// As "%lX" writes it, without a formatter call (the listing writes two for every instruction).
std::string Hex(unsigned long value)
{
    // Two digits a byte are the most an unsigned long needs. The digits come out lowest first, so
    // the buffer is filled from its end: 0x1A3 stores 3, then A, then 1. The loop runs once for 0
    // as well and gives "0".
    char buf[2 * sizeof value];
    char* at = buf + sizeof buf;
    do {
        *--at = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0);
    return std::string(at, buf + sizeof buf);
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
    // Takes two digits at a time and stops at the first pair that is not hexadecimal; an odd digit
    // at the end is left out, so "E3A" gives the single byte E3.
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
                                                   std::wstring typeText)
{
    FastListingEntry entry;
    const CSourceRef& ref = instr.GetSourceRef();
    entry.codeRef = !instr.GetPragma().empty() ? instr.GetPragma() : ref.GetCodeRef();
    int pragmaLine = CPPlcPragma::GetLineFromPragmaLineRef(instr.GetPragma());
    entry.line = pragmaLine >= 0 ? pragmaLine : ref.GetEffectiveLine() + 1;
    entry.address = address;
    entry.typeText = std::move(typeText);
    entry.instrText = instr.GetText().empty() ? instr.ToILText() : instr.GetText();
    // Jumps and returns to a label are kept apart from the text, since GetNextLines follows them;
    // other instructions leave jumpLabel empty, and AddBlock then records no jump.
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
    // Module names and labels both pass through here before they serve as map keys, so a lookup
    // with a raw name could miss.
    std::wstring key = module;
    CPlcObject::ToUpperAscii(key);
    return key;
}

CFastCodeGenerationListing::Module* CFastCodeGenerationListing::FindModule(Data& data, const std::wstring& module)
{
    auto it = data.modules.find(Key(module));
    return it == data.modules.end() ? nullptr : &it->second;
}

const CFastCodeGenerationListing::Module* CFastCodeGenerationListing::FindModule(const Data& data,
                                                                                 const std::wstring& module)
{
    auto it = data.modules.find(Key(module));
    return it == data.modules.end() ? nullptr : &it->second;
}

CFastCodeGenerationListing::Module& CFastCodeGenerationListing::FedModule(Data& data)
{
    // Creates the module's entry on first use and keeps its address, so feeding needs no lookup
    // for each block. Whoever changes data.current must also clear data.fed, or blocks go to the
    // former module.
    if (data.fed == nullptr)
        data.fed = &data.modules[Key(data.current)];
    return *data.fed;
}

void CFastCodeGenerationListing::Reset(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    // A fresh object and not a cleared one: after Serialize, m_view may be this same Data, and
    // that listing must stay readable while a new build fills up.
    m_build = std::make_shared<Data>();
    if (!projectFolder.empty() && projectFolder != m_folder) {
        m_view.reset();
        m_fileStamp = -1;
        m_seekValid = false;
    }
    if (!projectFolder.empty())
        m_folder = projectFolder;
}

void CFastCodeGenerationListing::SetCodeAreaAddress(unsigned long address)
{
    std::lock_guard lock(m_mutex);
    m_build->codeArea = address;
}

void CFastCodeGenerationListing::SetApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t memId)
{
    std::lock_guard lock(m_mutex);
    m_build->codeId = codeId;
    m_build->debugMemId = debugMemId;
    m_build->memId = memId;
    m_build->hasIds = true;
}

void CFastCodeGenerationListing::BeginModule(const std::wstring& module)
{
    std::lock_guard lock(m_mutex);
    m_build->current = module;
    // Cleared before FedModule runs, which would otherwise hand back the previous module.
    m_build->fed = nullptr;
    Restore(*m_build, FedModule(*m_build));
}

void CFastCodeGenerationListing::SetStoreFinishedModules(bool store)
{
    std::lock_guard lock(m_mutex);
    m_storeFinished = store;
}

// Replaces a finished module's blocks by their XML text to free their memory. Does nothing when
// storing is off, the module is unknown or it is stored already. Its low and high addresses stay,
// so PatchInstruction can tell whether the text has to be brought back.
void CFastCodeGenerationListing::StoreModule(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    if (!m_storeFinished)
        return;
    Data& d = *m_build;
    auto it = d.modules.find(Key(name));
    if (it == d.modules.end() || it->second.IsStored())
        return;
    Module& module = it->second;
    // One writer for all the modules stored: a module's text then costs no allocation.
    thread_local qe::xml::CStreamWriter writer;
    // The view points into the writer's buffer, so it must be used up before the writer starts
    // another module.
    const std::string_view text = ModuleText(it->first, module, writer);
    // tmpfile gives a file that is removed when it is closed, and the last owner of the shared_ptr
    // closes it. A custom deleter also runs for a null pointer, hence its test; a failed creation
    // is tried again for the next module.
    if (!d.spill)
        d.spill = std::shared_ptr<std::FILE>(std::tmpfile(), [](std::FILE* file) {
            if (file != nullptr)
                std::fclose(file);
        });
    // Appended to the spill file; where that fails the text stays in memory.
    std::FILE* spill = d.spill.get();
    const off_t at = spill != nullptr && std::fseek(spill, 0, SEEK_END) == 0 ? ::ftello(spill) : -1;
    // The flush is needed because StoredText reads through the descriptor with pread, past the
    // stream's buffer. The place in the file is noted after write and flush have both succeeded.
    if (at >= 0 && std::fwrite(text.data(), 1, text.size(), spill) == text.size() && std::fflush(spill) == 0) {
        module.spillAt = std::uint64_t(at);
        module.spillSize = text.size();
    } else {
        module.stored = std::string(text);
    }
    // Swapping with empty containers gives the memory back at once, which clear would not do for
    // the vector's capacity. lastRef goes too: after a restore the next reference is simply
    // offered to labels again.
    std::vector<std::unique_ptr<CFastCodeGenerationBlock>>().swap(module.blocks);
    std::map<std::wstring, int>().swap(module.labels);
    std::wstring().swap(module.lastRef);
}

bool CFastCodeGenerationListing::StoredText(const Data& data, const Module& module, std::string& text)
{
    if (module.spillSize == 0) {
        text = module.stored;
        return true;
    }
    text.resize(module.spillSize);
    std::FILE* spill = data.spill.get();
    std::size_t done = 0;
    // pread takes its offset as an argument and may return fewer bytes than asked for, so the loop
    // goes on from what it has; end of file or an error ends it, and the size test below reports
    // the shortfall.
    while (spill != nullptr && done < text.size()) {
        const ssize_t got = ::pread(fileno(spill), text.data() + done, text.size() - done,
                                    off_t(module.spillAt + done));
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done == text.size();
}

void CFastCodeGenerationListing::Restore(Data& data, Module& module)
{
    if (!module.IsStored())
        return;
    std::string stored;
    const bool read = StoredText(data, module, stored);
    // The text in memory and the place in the spill file are both dropped before the blocks are
    // read in, so the module counts as live from here on.
    std::string().swap(module.stored);
    module.spillSize = 0;
    if (!read)
        return;
    // The text starts at the module element; the r element around it gives the path used below.
    // The first copy is freed before parsing, so one text at most stands beside the document.
    std::string text = "<r>\n" + stored + "</r>\n";
    std::string().swap(stored);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return;
    pugi::xml_node mod = doc.child("r").child("module");
    ReadModule(&mod, qe::xml::ToWide(mod.attribute("name").value()), module);
}

void CFastCodeGenerationListing::AddBlock(const FastListingEntry& entry, const AsmInstructionDataList& code)
{
    AddBlock(entry, AsmInstructionDataList(code));
}

void CFastCodeGenerationListing::AddBlock(FastListingEntry entry, AsmInstructionDataList&& code)
{
    std::lock_guard lock(m_mutex);
    Data& d = *m_build;
    Module& module = FedModule(d);
    // The module may have been stored meanwhile, and its last block is needed for the test below.
    Restore(d, module);
    CFastCodeGenerationBlock* last = module.blocks.empty() ? nullptr : module.blocks.back().get();
    unsigned long start = code.empty() ? entry.address : code.GetStartAddress();
    bool extend = last != nullptr && last->m_line == entry.line && last->m_start + last->GetCodeSize() == start;
    if (!extend) {
        auto block = std::make_unique<CFastCodeGenerationBlock>();
        block->m_module = d.current;
        block->m_line = entry.line;
        block->m_codeRef = entry.codeRef;
        block->m_start = start;
        block->m_resultType = TypeOf(entry.typeText);
        block->m_realDebug = entry.realDebug;
        module.blocks.push_back(std::move(block));
        last = module.blocks.back().get();
    } else {
        last->m_realDebug = last->m_realDebug && entry.realDebug;
    }
    last->m_code.Append(std::move(code));
    // fedEnd lets PatchInstruction refuse addresses not listed yet; low and high bound the
    // module's code for the same search once it is stored.
    d.fedEnd = std::max(d.fedEnd, last->m_start + last->GetCodeSize());
    module.low = std::min(module.low, last->m_start);
    module.high = std::max(module.high, last->m_start + last->GetCodeSize());
    last->m_ilTexts.push_back(std::move(entry.instrText));
    if (!entry.jumpLabel.empty())
        last->m_jumps.push_back({std::move(entry.jumpLabel), entry.conditional});
    // A label already placed keeps its line: the reference added last need not be looked up again.
    if (!entry.codeRef.empty() && entry.line >= 0 && entry.codeRef != module.lastRef) {
        // emplace keeps the line of the first entry with this reference; AddLabel, by contrast,
        // overwrites.
        module.labels.emplace(Key(entry.codeRef), entry.line);
        module.lastRef = std::move(entry.codeRef);
    }
}

void CFastCodeGenerationListing::AddBlock(const CPlcInstr& instr, unsigned long address, const std::wstring& typeText,
                                          const AsmInstructionDataList& code)
{
    AddBlock(FastListingEntry::FromInstruction(instr, address, typeText), code);
}

void CFastCodeGenerationListing::AddBlock(const CPlcInstr& instr, unsigned long address, std::wstring typeText,
                                          AsmInstructionDataList&& code)
{
    AddBlock(FastListingEntry::FromInstruction(instr, address, std::move(typeText)), std::move(code));
}

void CFastCodeGenerationListing::AddLabel(const std::wstring& label, int line)
{
    std::lock_guard lock(m_mutex);
    Module& module = FedModule(*m_build);
    Restore(*m_build, module);
    module.labels[Key(label)] = line;
}

// Files the labels of a POU that belong to the module being fed; without a current module, the
// owner is not checked.
void CFastCodeGenerationListing::AddLabels(const CPlcProgram& pou)
{
    auto& instrs = const_cast<CPlcProgram&>(pou).GetInstrList();
    std::wstring current;
    {
        std::lock_guard lock(m_mutex);
        current = Key(m_build->current);
    }
    for (CPlcObject* object : const_cast<CPlcProgram&>(pou).GetLabelList()) {
        auto* label = static_cast<CPlcLabel*>(object);
        // The labels of code filed under a path of its own ("MAIN/FILL/again") belong to that path; the
        // others to the POU.
        const std::wstring& full = label->GetName();
        // "MAIN/FILL/again" splits at the last slash into the owner MAIN/FILL and the label again;
        // a name without a slash belongs to pou.
        std::size_t slash = full.rfind(L'/');
        std::wstring owner = slash == std::wstring::npos ? pou.GetName() : full.substr(0, slash);
        if (!current.empty() && Key(owner) != current)
            continue;
        std::wstring name = slash == std::wstring::npos ? full : full.substr(slash + 1);
        int index = label->GetInstrIndex();
        if (index < 0)
            continue;
        // A label at the end of the body stands behind the last instruction: no line of its own, so
        // nothing follows a jump or return to it.
        if (index >= static_cast<int>(instrs.GetCount()))
            continue;
        const auto* instr = static_cast<const CPlcInstr*>(instrs[index]);
        int pragmaLine = CPPlcPragma::GetLineFromPragmaLineRef(instr->GetPragma());
        AddLabel(name, pragmaLine >= 0 ? pragmaLine : instr->GetSourceRef().GetEffectiveLine() + 1);
    }
}

// ---- queries ----

int CFastCodeGenerationListing::LabelLine(const Module& module, const std::wstring& label)
{
    // A placed label comes first. Failing that, the text itself may name a line, which counts when
    // a block has it; -1 means no line.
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
    // Cleared first, so a failed search leaves no old position for GetNextBlock.
    m_seekValid = false;
    const Module* found = FindModule(*View(), module);
    if (found == nullptr)
        return false;
    for (std::size_t i = 0; i < found->blocks.size(); ++i) {
        // Takes the line's first block that has code. Name and index are kept, not a pointer, so
        // GetNextBlock can check them against a listing that was replaced in between.
        if (found->blocks[i]->m_line == line && found->blocks[i]->GetCodeSize() > 0) {
            m_seekModule = module;
            m_seekIndex = i;
            m_seekValid = true;
            return true;
        }
    }
    return false;
}

// Copies the block at the position and steps on. It runs past the sought line to the end of the
// module, so the caller has to compare lines where one line is wanted.
bool CFastCodeGenerationListing::GetNextBlock(CFastCodeGenerationBlock& block,
                                              const FastListingRuntimeAddresses* runtime)
{
    std::lock_guard lock(m_mutex);
    if (!m_seekValid)
        return false;
    const Data& d = *View();
    const Module* module = FindModule(d, m_seekModule);
    if (module == nullptr || m_seekIndex >= module->blocks.size()) {
        m_seekValid = false;
        return false;
    }
    block = *module->blocks[m_seekIndex++];
    if (runtime != nullptr && runtime->codeAreaAddress != d.codeArea) {
        // Moves the copy to where the code lies at run time: with the listed area at 0x1000 and
        // the running one at 0x5000 the shift is 0x4000, and a block at 0x1010 is given as 0x5010.
        // The listing itself keeps its addresses.
        long delta = static_cast<long>(runtime->codeAreaAddress) - static_cast<long>(d.codeArea);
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
    const Module* found = FindModule(*View(), module);
    return found == nullptr ? -1 : LabelLine(*found, label);
}

std::pair<plc::NextSTLine, plc::NextSTLine> CFastCodeGenerationListing::GetNextLines(const std::wstring& module,
                                                                                     const std::wstring& position) const
{
    using plc::NextSTLine;
    std::lock_guard lock(m_mutex);
    std::pair<NextSTLine, NextSTLine> result{NextSTLine::UNDEFINED_NEXT_LINE, NextSTLine::UNDEFINED_NEXT_LINE};
    const Module* found = FindModule(*View(), module);
    int line = CPPlcPragma::GetLineFromPragmaLineRef(position);
    if (found == nullptr || line < 0)
        return result;
    std::size_t i = 0;
    while (i < found->blocks.size() && found->blocks[i]->m_line != line)
        ++i;
    if (i == found->blocks.size())
        return result;
    // The run of blocks of the line: its jump targets, then the first line after it when the code can
    // fall through. A jump to a label without line (the end of the POU) has no next line.
    bool fallsThrough = true;
    std::vector<int> targets;
    for (; i < found->blocks.size() && found->blocks[i]->m_line == line; ++i) {
        for (const auto& jump : found->blocks[i]->m_jumps) {
            int target = LabelLine(*found, jump.label);
            if (target >= 0 && target != line)
                targets.push_back(target);
            if (!jump.conditional) {
                fallsThrough = false;
                break;
            }
        }
        if (!fallsThrough)
            break;
    }
    std::vector<int> next;
    if (fallsThrough) {
        // i stands behind the run here; blocks with a negative line have no source line and are
        // skipped.
        for (; i < found->blocks.size(); ++i)
            if (found->blocks[i]->m_line >= 0 && found->blocks[i]->m_line != line) {
                next.push_back(found->blocks[i]->m_line);
                break;
            }
        next.insert(next.end(), targets.begin(), targets.end());
    } else if (!targets.empty()) {
        // The unconditional jump decides the first line; earlier conditional targets come second.
        next.push_back(targets.back());
        next.insert(next.end(), targets.begin(), targets.end() - 1);
    }
    if (!next.empty())
        result.first = next[0];
    // The second line has to differ from the first: a jump to the line that follows anyway gives
    // one answer.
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
    Data& d = *m_build;
    // The listing is fed POU by POU while the code is generated: a pool written for the POU being generated
    // patches code not listed yet, and is not looked for in every POU listed so far.
    if (address >= d.fedEnd)
        return false;
    // Pools are written right after the code that waits for them: look at the latest blocks first.
    auto search = [&](Module& module) {
        for (auto it = module.blocks.rbegin(); it != module.blocks.rend(); ++it)
            if ((*it)->m_code.PatchInstruction(address, oldWord, newWord, oldText, newText))
                return true;
        return false;
    };
    Module* current = FindModule(d, d.current);
    if (current != nullptr && search(*current))
        return true;
    for (auto& [key, module] : d.modules) {
        // A module kept as its text comes back when the address lies in its code.
        const bool restored = module.IsStored() && address >= module.low && address < module.high;
        if (restored)
            Restore(d, module);
        // A restored module is searched even when it is the current one, because its blocks were
        // empty during the first search.
        if ((restored || &module != current) && search(module))
            return true;
    }
    return false;
}

std::size_t CFastCodeGenerationListing::GetModuleCount() const
{
    std::lock_guard lock(m_mutex);
    return View()->modules.size();
}

std::size_t CFastCodeGenerationListing::GetBlockCount(const std::wstring& module) const
{
    std::lock_guard lock(m_mutex);
    const Module* found = FindModule(*View(), module);
    return found == nullptr ? 0 : found->blocks.size();
}

bool CFastCodeGenerationListing::TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId,
                                                     std::uint32_t memId) const
{
    std::lock_guard lock(m_mutex);
    const Data& d = *View();
    return d.hasIds && d.codeId == codeId && d.debugMemId == debugMemId && d.memId == memId;
}

// ---- persistence ----

bool CFastCodeGenerationListing::Serialize()
{
    // The other overload locks m_mutex again on this thread, so the mutex has to be a recursive
    // one.
    std::lock_guard lock(m_mutex);
    return !m_folder.empty() && Serialize(m_folder);
}

bool CFastCodeGenerationListing::Serialize(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    if (projectFolder.empty() || !Write(*m_build, projectFolder))
        return false;
    // The stored listing is now the one debugging reads; one whose modules were kept as text is read back from
    // the file when asked.
    m_folder = projectFolder;
    m_seekValid = false;
    bool stored = false;
    for (const auto& entry : m_build->modules)
        stored = stored || entry.second.IsStored();
    if (stored) {
        m_view.reset();
        m_build = std::make_shared<Data>();
        m_fileStamp = -1;
        return true;
    }
    m_view = m_build;
    // The stamp is taken after the file is in place, so Initialize for the same folder finds the
    // view current and does not parse the file.
    m_fileStamp = FileStamp(NativeFolder(projectFolder) / FileName);
    return true;
}

// Writes one module for both StoreModule and Write, so stored text can be copied into the file
// unchanged. The result is a view of out's buffer and is valid until the writer is used again.
std::string_view CFastCodeGenerationListing::ModuleText(const std::wstring& key, const Module& module,
                                                        qe::xml::CStreamWriter& out)
{
    // Inside an element standing for the root, every line of the module comes one tab in, as one writer of the whole
    // listing would have written it; the module's text is what lies between that element's tags.
    out.Restart();
    out.Start("r");
    const std::size_t begin = out.Bytes().size() + 2; // behind the "<r" the next element closes with ">\n"
    out.Start("module");
    // Blocks carry the name as it was given, while the key has been through Key; a module without
    // blocks has just the key.
    out.Attribute("name", std::wstring_view(module.blocks.empty() ? key : module.blocks.front()->m_module));
    for (const auto& [label, line] : module.labels) {
        out.Start("label");
        out.Attribute("name", std::wstring_view(label));
        out.Attribute("line", line);
        out.End();
    }
    for (const auto& block : module.blocks) {
        out.Start("block");
        out.Attribute("line", block->m_line);
        out.Attribute("addr", Hex(block->m_start));
        if (!block->m_codeRef.empty())
            out.Attribute("ref", std::wstring_view(block->m_codeRef));
        if (block->m_resultType.IsPointer())
            out.Attribute("type", std::wstring_view(block->m_resultType.GetTypeString()));
        else
            out.Attribute("type", std::wstring_view(block->m_resultType.GetName()));
        out.Attribute("rd", block->m_realDebug ? 1 : 0);
        for (const auto& il : block->m_ilTexts) {
            out.Start("il");
            out.Attribute("t", std::wstring_view(il));
            out.End();
        }
        for (const auto& jump : block->m_jumps) {
            out.Start("jump");
            out.Attribute("label", std::wstring_view(jump.label));
            out.Attribute("cond", jump.conditional ? 1 : 0);
            out.End();
        }
        for (std::size_t i = 0; i < block->m_code.size(); ++i) {
            const AsmInstructionData& instr = block->m_code[i];
            out.Start("i");
            out.Attribute("a", Hex(instr.GetAddress()));
            // The code's bytes in hexadecimal, without a string of their own for the common sizes.
            if (instr.GetSize() <= 16) {
                // Sixteen bytes need 32 characters, and WriteCodeText adds no terminator, so the
                // array just fits.
                char hex[32];
                out.Attribute("c", std::string_view(hex, instr.WriteCodeText(hex)));
            } else {
                out.Attribute("c", std::wstring_view(instr.GetCodeText()));
            }
            out.Attribute("t", std::wstring_view(instr.GetText()));
            if (!instr.GetComment().empty())
                out.Attribute("m", std::wstring_view(instr.GetComment()));
            out.End();
        }
        out.End();
    }
    out.End();
    const std::size_t end = out.Bytes().size();
    out.End(); // "</r>\n"
    return std::string_view(out.Bytes()).substr(begin, end - begin);
}

bool CFastCodeGenerationListing::Write(const Data& data, const std::wstring& folder)
{
    // Streamed, one module at a time: the listing of a large project runs to millions of elements and tens of
    // megabytes, neither of which need stand whole in memory. Each module is written by a writer of its own and
    // indented one step further, so the file reads as one writer of the whole listing would have written it.
    qe::xml::CStreamWriter root;
    root.Start("fastlisting");
    root.Attribute("version", 1);
    root.Attribute("codeArea", Hex(data.codeArea));
    if (data.hasIds) {
        root.Attribute("codeId", Hex(data.codeId));
        root.Attribute("debugMemId", Hex(data.debugMemId));
        root.Attribute("memId", Hex(data.memId));
    }
    root.End();
    std::string head = root.Bytes();
    const std::string emptyEnd = "></fastlisting>\n";
    // The writer has closed an empty root; that end is exchanged for a plain ">" and a line break
    // to leave the root open for the modules, and its end tag is added after the last one. Without
    // modules the closed root stays.
    if (!data.modules.empty() && head.size() >= emptyEnd.size() &&
        head.compare(head.size() - emptyEnd.size(), emptyEnd.size(), emptyEnd) == 0)
        head.replace(head.size() - emptyEnd.size(), emptyEnd.size(), ">\n");

    const fs::path target = NativeFolder(folder) / FileName;
    fs::path temp = target;
    // Written beside the target and renamed at the end, so a failure on the way leaves the
    // previous listing in place.
    temp += ".tmp";
    std::error_code error;
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(head.data(), std::streamsize(head.size()));
        std::string chunk, stored;
        qe::xml::CStreamWriter writer;
        bool read = true;
        for (const auto& [key, module] : data.modules) {
            if (!module.IsStored()) {
                chunk += ModuleText(key, module, writer);
            } else {
                read = StoredText(data, module, stored) && read;
                chunk += stored;
            }
            if (chunk.size() >= (1u << 20)) {
                file.write(chunk.data(), std::streamsize(chunk.size()));
                chunk.clear();
            }
        }
        if (!data.modules.empty())
            chunk += "</fastlisting>\n";
        file.write(chunk.data(), std::streamsize(chunk.size()));
        // A stream keeps its error state, so this one test also catches failures of earlier
        // writes.
        if (!file.flush() || !read) {
            file.close();
            fs::remove(temp, error);
            return false;
        }
    }
    fs::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

void CFastCodeGenerationListing::Release()
{
    // Declared outside the block below so that they are destroyed after the lock is gone. m_folder
    // stays, so a later Serialize without a folder still has its target.
    std::shared_ptr<Data> build, view;
    {
        std::lock_guard lock(m_mutex);
        build = std::exchange(m_build, std::make_shared<Data>());
        view = std::move(m_view);
        m_view.reset();
        m_fileStamp = -1;
        m_seekValid = false;
    }
    // Freed outside the lock.
}

bool CFastCodeGenerationListing::Initialize(const std::wstring& projectFolder)
{
    std::lock_guard lock(m_mutex);
    if (projectFolder.empty())
        return false;
    fs::path path = NativeFolder(projectFolder) / FileName;
    // The stamp is taken before reading: if the file changes meanwhile, the next call sees another
    // stamp and reads again.
    long long stamp = FileStamp(path);
    if (stamp == -1)
        return false;
    if (m_view && projectFolder == m_folder && stamp == m_fileStamp)
        return true;
    std::shared_ptr<Data> data = Read(qe::WideFromPath(path));
    if (!data)
        return false;
    // Reached after a successful read, so a failed call keeps the former view and position.
    m_view = std::move(data);
    m_folder = projectFolder;
    m_fileStamp = stamp;
    m_seekValid = false;
    return true;
}

// Adds the labels and blocks of a module element to module, for both Read and Restore; node has to
// point to a pugi::xml_node. A missing line becomes -1, a missing rd counts as true, and missing
// texts are empty.
void CFastCodeGenerationListing::ReadModule(const void* node, const std::wstring& name, Module& module)
{
    using qe::xml::ToWide;
    const pugi::xml_node& mod = *static_cast<const pugi::xml_node*>(node);
    for (pugi::xml_node l : mod.children("label"))
        module.labels[Key(ToWide(l.attribute("name").value()))] = l.attribute("line").as_int(-1);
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
            AsmInstructionData& instr = block->m_code.Add(ParseHex(in.attribute("a").value()),
                                                          ToWide(in.attribute("t").value()),
                                                          ToWide(in.attribute("m").value()));
            for (unsigned char byte : ParseBytes(in.attribute("c").value()))
                instr.AddByte(byte);
        }
        module.blocks.push_back(std::move(block));
    }
}

std::shared_ptr<CFastCodeGenerationListing::Data> CFastCodeGenerationListing::Read(const std::wstring& path)
{
    using qe::xml::ToWide;
    pugi::xml_document doc;
    if (!doc.load_file(CFileManager::ToNativePath(path).c_str()))
        return nullptr;
    pugi::xml_node root = doc.child("fastlisting");
    // Write puts version 1; a file with another number is refused.
    if (!root || root.attribute("version").as_int() != 1)
        return nullptr;
    auto data = std::make_shared<Data>();
    for (pugi::xml_node mod : root.children("module")) {
        std::wstring name = ToWide(mod.attribute("name").value());
        ReadModule(&mod, name, data->modules[Key(name)]);
    }
    data->codeArea = ParseHex(root.attribute("codeArea").value());
    // Whether codeId is there decides for all three ids, as Write writes them together.
    data->hasIds = root.attribute("codeId");
    data->codeId = static_cast<std::uint32_t>(ParseHex(root.attribute("codeId").value()));
    data->debugMemId = static_cast<std::uint32_t>(ParseHex(root.attribute("debugMemId").value()));
    data->memId = static_cast<std::uint32_t>(ParseHex(root.attribute("memId").value()));
    return data;
}

CFastCodeGenerationListing& CFastCodeGenerationListingUtils::GetInstance()
{
    // A local static: created once, at the first call, even when threads race for it, and shared
    // by all callers.
    static CFastCodeGenerationListing listing;
    return listing;
}

} // namespace codegen
