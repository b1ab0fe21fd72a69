/*
 * Turns text lines into bytes at the end of a growing buffer and keeps code length, address and
 * listing in step. A line passes through symbol substitution and the derived GenerateCode;
 * observers, listing and address follow only when the reported size matches the bytes appended.
 * Branches to unknown targets are assembled with 0, kept by id, and assembled again by JumpTarget
 * once the code address has reached the target. That second pass borrows the current line,
 * comment, address and buffer end, and puts them back afterwards.
 */
#include "QeEmitter/Assembler.h"

#include <cstring>
#include <cwctype>

#include "QeBase/ProgramError.h"

namespace {

// Letters, digits, '_' and '$'; ASCII (nearly every character of an assembly line) without the locale's look-up.
bool IsWordChar(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L'$';
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

} // namespace

CAssembler::CAssembler(const wchar_t* name, int initialSize)
    : m_name(name != nullptr ? name : L""), m_buffer(static_cast<std::size_t>(initialSize > 0 ? initialSize : 16))
{}

CAssembler::~CAssembler() = default;

long CAssembler::GetJumpOffset(unsigned long branchEnd, unsigned long target, int pcAdjust) const
{
    // With branchEnd 0x104, target 0x120 and pcAdjust 4 this gives 28 - 4 = 24. The operands are
    // made signed first, so a target before the branch gives a negative distance.
    return static_cast<long>(target) - static_cast<long>(branchEnd) - pcAdjust;
}

void CAssembler::WriteAsmList(int size, int pos)
{
    if (!IsListingActive())
        return;
    std::wstring bytes;
    for (int i = 0; i < size; ++i)
        bytes += fmt::sprintf(L"%02X", m_buffer[static_cast<std::size_t>(pos + i)]);
    // m_address must still be the start of the line here, which is why AssembleLine advances it
    // only afterwards and ResolveJump sets it to the branch's address.
    m_listingString.Printf(L"%08X  %ls\t\t", m_address, bytes);
    if (m_comment.empty()) {
        m_listingString.Printf(L"%ls\n", m_line);
    } else {
        m_listingString.Printf(L"%ls ; %ls\n", m_line, m_comment);
        m_comment.clear();
    }
}

const std::wstring& CAssembler::GetSubst(const std::wstring& word) const
{
    if (word.empty() || m_substFirst.count(word[0]) == 0)
        return word;
    auto it = m_subst.find(word);
    return it != m_subst.end() ? it->second : word;
}

std::wstring CAssembler::Substitute(const std::wstring& line) const
{
    std::wstring out;
    SubstituteInto(line, out);
    return out;
}

void CAssembler::SubstituteInto(const std::wstring& line, std::wstring& out) const
{
    // Clearing out would destroy the input when both are the same string, as when a caller passes
    // GetCurrentLine() to AssembleLine.
    if (&line == &out) {
        const std::wstring copy = line;
        SubstituteInto(copy, out);
        return;
    }
    out.clear();
    std::size_t done = 0; // line[done..i) is copied once a symbol is found
    std::size_t i = 0;
    while (i < line.size()) {
        if (!IsWordChar(line[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && IsWordChar(line[end]))
            ++end;
        // With "_ACC" set to "r0", "mov _ACC, _ACC2" becomes "mov r0, _ACC2", because only whole
        // words are looked up. Inserted text goes straight to out and is not searched for further
        // symbols.
        if (m_substFirst.count(line[i]) != 0) {
            const auto it = m_subst.find(std::wstring_view(line).substr(i, end - i));
            if (it != m_subst.end()) {
                out.append(line, done, i - done);
                out += it->second;
                done = end;
            }
        }
        i = end;
    }
    out.append(line, done, std::wstring::npos);
}

void CAssembler::ExtendBuffer(int minFree)
{
    std::size_t needed = static_cast<std::size_t>(m_length) + static_cast<std::size_t>(minFree > 0 ? minFree : 0);
    // With 16 bytes of capacity, 10 used and 40 wanted, needed is 50 and the size goes from 32 to
    // 64. The doubling relies on the constructor never creating an empty buffer.
    std::size_t size = m_buffer.size() * 2;
    while (size < needed)
        size *= 2;
    m_buffer.resize(size);
}

void CAssembler::AppendBytes(const unsigned char* bytes, int count)
{
    if (count <= 0)
        return;
    // Growing may move the storage, so bytes must not point into this buffer, and pointers taken
    // earlier from GetCodeBuffer() may no longer hold.
    if (GetCodeCapacity() - m_length < count)
        ExtendBuffer(count);
    std::memcpy(m_buffer.data() + m_length, bytes, static_cast<std::size_t>(count));
    m_length += count;
}

void CAssembler::ReportError(int code, const std::wstring& line)
{
    m_lastError = code;
    if (m_errorHandler)
        m_errorHandler(code, line);
    else
        ProgramError(__FILE__, __LINE__, fmt::sprintf(L"%ls: error %d in \"%ls\"", m_name, code, line));
}

int CAssembler::AssembleLine(const std::wstring& line)
{
    SubstituteInto(line, m_line);
    m_lastError = 0;
    const int pos = m_length;
    bool codeFlag = false;
    int size = GenerateCode(codeFlag);
    // A failed line leaves no trace in the code: the length goes back and the address has not
    // moved yet. Its comment is dropped so that it does not end up on the next line.
    if (size < 0) {
        m_length = pos;
        ReportError(size, m_line);
        m_comment.clear();
        return size;
    }
    if (m_length != pos + size) {
        // The derived assembler must append exactly what it reports.
        ProgramError(
            __FILE__, __LINE__,
            fmt::sprintf(L"%ls: %d bytes reported, %d appended for \"%ls\"", m_name, size, m_length - pos, m_line));
        m_length = pos;
        m_comment.clear();
        return 0;
    }
    if (size > 0) {
        if (m_lineObserver)
            m_lineObserver(pos, size);
        WriteAsmList(size, pos);
        if (m_instructionData != nullptr)
            WriteAsmImpl(size, pos, m_instructionData);
        m_address += static_cast<unsigned long>(size);
    }
    m_comment.clear();
    return size;
}

int CAssembler::MemoJump(int id, const std::wstring& text)
{
    if (id == -1)
        id = GetNextJumpId();
    // Position, address, comment and listing line are taken before assembling, since AssembleLine
    // advances the first two and empties the comment.
    PendingJump jump;
    jump.text = text;
    jump.pos = m_length;
    jump.address = m_address;
    jump.comment = m_comment;
    if (m_listing != nullptr && IsListingActive())
        jump.listingLine = m_listing->GetPosition();
    // The size found with 0 is final: ResolveJump refuses a branch whose real offset needs another
    // size. A line that gives no code is not remembered, though its id is still returned.
    jump.size = AssembleLine(fmt::sprintf(std::wstring_view(text), 0));
    if (jump.size <= 0)
        return id;
    m_jumps.emplace(id, jump);
    return id;
}

bool CAssembler::JumpTarget(int id, bool updateListing, int pcAdjust)
{
    auto range = m_jumps.equal_range(id);
    if (range.first == range.second)
        return false;
    bool ok = true;
    // ResolveJump stands before the && so that the remaining branches are still patched after one
    // has failed. All of them are then forgotten, including the failed ones.
    for (auto it = range.first; it != range.second; ++it)
        ok = ResolveJump(it->second, updateListing, pcAdjust) && ok;
    m_jumps.erase(range.first, range.second);
    return ok;
}

bool CAssembler::ResolveJump(const PendingJump& jump, bool updateListing, int pcAdjust)
{
    if (jump.pos < 0 || jump.pos + jump.size > m_length) {
        ProgramError(__FILE__, __LINE__, fmt::sprintf(L"%ls: branch \"%ls\" lies outside the code", m_name, jump.text));
        return false;
    }
    // m_address is the target here, because JumpTarget is called when the code has reached it. The
    // distance counts from the end of the branch.
    const long offset = GetJumpOffset(jump.address + static_cast<unsigned long>(jump.size), m_address, pcAdjust);
    const std::wstring text = fmt::sprintf(std::wstring_view(jump.text), static_cast<unsigned>(offset));

    // Assemble the branch again behind the code: its bytes depend on its text and address alone, so only
    // they are copied over its first bytes, and the code between the branch and the end is never moved.
    const int savedLength = m_length;
    const unsigned long savedAddress = m_address;
    std::wstring savedLine = std::move(m_line);
    std::wstring savedComment = std::move(m_comment);

    m_address = jump.address;
    SubstituteInto(text, m_line);
    m_comment = jump.comment;
    bool codeFlag = false;
    const int size = GenerateCode(codeFlag);
    const bool ok = size == jump.size && m_length == savedLength + size;
    // Only the length goes back; the new bytes stay behind it in the buffer until they are copied
    // below.
    m_length = savedLength;
    if (!ok) {
        if (size < 0)
            ReportError(size, m_line);
        else
            ProgramError(
                __FILE__, __LINE__,
                fmt::sprintf(L"%ls: branch \"%ls\" changed size from %d to %d", m_name, m_line, jump.size, size));
    } else {
        // The ranges cannot overlap, since the check at the top keeps the branch wholly before
        // savedLength. Taking data() afresh matters because GenerateCode may have grown the
        // buffer.
        std::memcpy(m_buffer.data() + jump.pos, m_buffer.data() + savedLength, static_cast<std::size_t>(size));
        if (m_branchObserver)
            m_branchObserver(jump.pos, m_line);
        // This has to come before the state is restored: WriteAsmList prints the branch's address,
        // its new text and the comment saved by MemoJump.
        if (updateListing && m_listing != nullptr && IsListingActive() && jump.listingLine >= 0) {
            const int savedPosition = m_listing->GetPosition();
            // Lines inserted before it since (a literal pool, say) only move the branch's line forward.
            m_listing->SetPosition(jump.listingLine);
            // Removing the line and writing it anew leaves the number of lines as it was.
            if (m_listing->SetFwPosition(fmt::sprintf(L"%08X", jump.address)) && m_listing->RemoveCurrentLine())
                WriteAsmList(size, jump.pos);
            m_listing->SetPosition(savedPosition);
        }
    }
    m_address = savedAddress;
    m_line = std::move(savedLine);
    m_comment = std::move(savedComment);
    return ok;
}
