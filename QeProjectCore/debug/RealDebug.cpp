#include "QeProjectCore/debug/RealDebug.h"

#include <algorithm>
#include <cwctype>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeTranslator/FastCodeGenerationListing.h"

bool CAbstractRealDebug::SetTrigger(std::uint32_t patchAddress, const std::wstring& instruction,
                                    const std::wstring& comment)
{
    m_patchAddress = patchAddress;
    m_instruction = instruction;
    m_comment = comment;
    return true;
}

void CAbstractRealDebug::SetCodePos(int line, const std::wstring& module)
{
    m_line = line;
    m_ref.clear();
    m_module = module;
}

void CAbstractRealDebug::SetCodePos(const std::wstring& label, int line, const std::wstring& module)
{
    SetCodePos(line, module);
    m_ref = label;
}

std::wstring CAbstractRealDebug::GetCodePosString() const
{
    return m_module + L"#" + (m_line >= 0 ? std::to_wstring(m_line) : m_ref);
}

bool CAbstractRealDebug::GetAsmInfo(codegen::CFastCodeGenerationListing& listing, int line, const std::wstring& module,
                                    const codegen::FastListingRuntimeAddresses* runtime, unsigned long& address,
                                    std::wstring& instruction, std::wstring& comment, CPlcType& type) const
{
    if (line < 0 || module.empty() || !listing.Seek(module, line))
        return false;
    codegen::CFastCodeGenerationBlock block;
    if (!listing.GetNextBlock(block, runtime) || !block.SupportsRealDebug() || block.GetCode().empty())
        return false;
    address = block.GetStartAddress();
    type = block.GetResultType();
    instruction.clear();
    comment.clear();
    const unsigned long needed = std::max(1u, GetPatchSize());
    unsigned long covered = 0;
    bool first = true;
    auto take = [&](const codegen::AsmInstructionData& item) {
        instruction += (first ? L"" : L"\n") + item.GetText();
        comment += (first ? L"" : L"\n") + item.GetComment();
        covered += static_cast<unsigned long>(item.GetSize());
        first = false;
    };
    for (;;) {
        const codegen::AsmInstructionDataList& code = block.GetCode();
        for (std::size_t i = 0; i < code.size(); ++i) {
            // One-line patches take the instructions the hook needs; the others every line of a block.
            if (m_firstLineOnly && covered >= needed)
                break;
            take(code[i]);
        }
        if (covered >= needed)
            return true;
        // The hook reaches into the code of the following line: it must follow without a gap and be
        // hookable, or the restore would not give back what the hook took.
        if (!listing.GetNextBlock(block, runtime) || !block.SupportsRealDebug() ||
            block.GetStartAddress() != address + covered)
            return false;
    }
}

namespace {
bool IsBlankOrTab(wchar_t c)
{
    return c == L' ' || c == L'\t';
}
} // namespace

bool CAbstractRealDebug::ParseLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                                   std::wstring& comment)
{
    std::size_t end = 0;
    while (end < line.size() && !IsBlankOrTab(line[end]))
        ++end;
    const std::wstring token = line.substr(0, end);
    address = 0;
    if (token.empty() || token.size() > 8 || !std::all_of(token.begin(), token.end(), iswxdigit))
        return false;
    address = std::stoul(token, nullptr, 16);
    std::wstring rest = line.substr(end);
    if (const std::size_t semi = rest.find(L';'); semi != std::wstring::npos) {
        comment = rest.substr(semi);
        const std::size_t first = comment.find_first_not_of(L" \t");
        const std::size_t last = comment.find_last_not_of(L" \t\r\n");
        comment = first == std::wstring::npos ? std::wstring() : comment.substr(first, last - first + 1);
        rest.erase(semi);
    } else {
        comment.clear();
    }
    const std::size_t left = rest.find_first_not_of(L" \t");
    if (left == std::wstring::npos)
        return false;
    rest = rest.substr(left, rest.find_last_not_of(L" \t;") - left + 1);
    const std::size_t tab = rest.find(L'\t');
    if (tab == std::wstring::npos)
        return false;
    const std::size_t start = rest.find_first_not_of(L" \t", tab);
    instruction = start == std::wstring::npos ? std::wstring() : rest.substr(start);
    return true;
}

std::wstring CAbstractRealDebug::InlineCondition(const std::wstring& condition)
{
    std::wstring text = condition;
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L'\n' || c == L'\r' || c == L'\t'; }, L' ');
    for (std::size_t at = text.find(L"LD "); at != std::wstring::npos; at = text.find(L"LD ", at))
        text.replace(at, 3, L" ");
    std::wstring out;
    wchar_t previous = L' ';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last character always stays.
        if (text[i] == L' ' && previous == L' ' && i + 1 < text.size())
            continue;
        out += text[i];
        previous = text[i];
    }
    return out;
}

std::wstring CAbstractRealDebug::FormatCondCode(const std::wstring& condition)
{
    const std::size_t last = condition.find_last_not_of(L"\r\n\t ");
    return (last == std::wstring::npos ? std::wstring() : condition.substr(0, last + 1)) + L"\n";
}

bool CAbstractRealDebug::DownloadCode(const std::vector<std::uint8_t>& code, std::uint32_t address)
{
    if (m_comm == nullptr) {
        Report(kNoCommForDownload);
        return false;
    }
    bool ok = true;
    {
        CCommLock hold(*m_comm, nullptr);
        const unsigned long block = std::max<unsigned long>(1, m_comm->GetMaxPacketSize());
        for (std::size_t offset = 0; ok && offset < code.size(); offset += block) {
            const unsigned long length = static_cast<unsigned long>(std::min<std::size_t>(block, code.size() - offset));
            ok = m_comm->WriteMemory(code.data() + offset, address + static_cast<std::uint32_t>(offset), length);
        }
    }
    if (!ok)
        Report(kBlockNotWritten);
    return ok;
}

bool CAbstractRealDebug::WriteHookBytes(const std::uint8_t* code, std::uint32_t length, bool allSteps)
{
    const bool descriptor = m_image != nullptr && (m_image->GetTargetFlags() & CImgFile::TF_PATCH_DESCRIPTOR) != 0;
    bool ok = true;
    if (!descriptor) {
        ok = m_comm->WriteMemory(code, m_patchAddress, length);
    } else {
        // Bytes, length, address: the run-time applies the descriptor once its address is written.
        const std::uint32_t base = m_image->GetTargetInfo().e.addrDebug;
        const std::uint32_t address = m_patchAddress;
        ok = m_comm->WriteMemory(code, base + kDescriptorHeader, length);
        if (ok || allSteps)
            ok = m_comm->WriteVar(&length, base + 4, 4, 1) && ok;
        if (ok || allSteps)
            ok = m_comm->WriteVar(&address, base, 4, 1) && ok;
    }
    if (ok || allSteps)
        ok = m_comm->EndPatchDownload(descriptor) && ok;
    return ok;
}

bool CAbstractRealDebug::InstallPatch(const std::uint8_t* code, std::uint32_t length)
{
    return WriteHook(code, length, false);
}

bool CAbstractRealDebug::UninstallPatch(const std::uint8_t* code, std::uint32_t length)
{
    if (!m_installed)
        return true;
    return WriteHook(code, length, true);
}

bool CAbstractRealDebug::WriteHook(const std::uint8_t* code, std::uint32_t length, bool restore)
{
    if (m_comm == nullptr) {
        Report(restore ? kNoCommForRemoval : kNoCommForHook);
        return false;
    }
    bool ok = false;
    {
        CCommLock hold(*m_comm, nullptr);
        // A restore makes every write even after a failed one, so that as much as possible is put back.
        ok = WriteHookBytes(code, length, restore);
    }
    if (ok)
        m_installed = !restore;
    else
        Report(restore ? kHookNotRemoved : kHookNotWritten);
    return ok;
}
