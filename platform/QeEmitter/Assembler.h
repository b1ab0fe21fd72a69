#pragma once
// The assembler base of the processor plug-ins. The generator emits text lines; this base formats them,
// replaces symbolic register names, keeps the code buffer, the code address and the listing, and lets the
// derived assembler turn one line into bytes. Forward branches are remembered by jump id and assembled
// again once their target is known.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/Listing.h"

namespace codegen {
class AsmInstructionData;
}

class CAssembler {
public:
    CAssembler(const wchar_t* name, int initialSize);
    CAssembler(const CAssembler&) = delete;
    CAssembler& operator=(const CAssembler&) = delete;
    virtual ~CAssembler();

    // Byte distance a branch ending at branchEnd encodes to reach target; pcAdjust is the processor's PC
    // offset minus the branch length.
    virtual long GetJumpOffset(unsigned long branchEnd, unsigned long target, int pcAdjust) const;
    // Turns the current line into bytes appended at GetCodeLength(); returns their number, or a negative
    // code for a line it cannot assemble (reported by the base), or 0 after an internal error.
    virtual int GenerateCode(bool& codeFlag) = 0;
    // Lists the size bytes at buffer position pos for the current line (default: address, bytes, line).
    virtual void WriteAsmList(int size, int pos);
    // Hands the bytes of the current line to the fast listing.
    virtual void WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data) = 0;

    const std::wstring& GetName() const { return m_name; }

    // printf-style line with up to five arguments; returns the number of code bytes, < 0 on failure.
    template <typename... Args> int Assemble(const wchar_t* format, const Args&... args)
    {
        static_assert(sizeof...(Args) <= 5, "at most five arguments");
        return AssembleLine(fmt::sprintf(std::wstring_view(format), args...));
    }
    int AssembleLine(const std::wstring& line);

    // Symbolic names ("_ACC" -> "r0") replaced as whole words in every line.
    void SetSubst(const std::wstring& symbol, const std::wstring& text)
    {
        m_subst[symbol] = text;
        if (!symbol.empty())
            m_substFirst.insert(symbol[0]);
    }
    // The symbol's text, or the word itself (the reference lives as long as the word).
    const std::wstring& GetSubst(const std::wstring& word) const;
    std::wstring Substitute(const std::wstring& line) const;
    void SubstituteInto(const std::wstring& line, std::wstring& out) const;

    void SetAddr(unsigned long address) { m_address = address; }
    unsigned long GetAddr() const { return m_address; }

    // The code buffer: GetCodeLength() bytes used of GetCodeCapacity().
    unsigned char* GetCodeBuffer() { return m_buffer.data(); }
    const unsigned char* GetCodeBuffer() const { return m_buffer.data(); }
    int GetCodeLength() const { return m_length; }
    int GetCodeCapacity() const { return static_cast<int>(m_buffer.size()); }
    // Grows the buffer so that at least minFree more bytes fit (at least doubling it).
    void ExtendBuffer(int minFree = 0);
    // Appends bytes at the end of the buffer, growing it when needed (for derived assemblers).
    void AppendBytes(const unsigned char* bytes, int count);
    // Forgets the code (the address stays), and with it the branches waiting to be patched in it.
    void ResetCode()
    {
        m_length = 0;
        m_jumps.clear();
    }

    // The line being assembled, after substitution.
    const std::wstring& GetCurrentLine() const { return m_line; }
    // A comment for the next assembled line's listing; the derived listing writes and empties it.
    void AddComment(const std::wstring& text) { m_comment = text; }
    const std::wstring& GetComment() const { return m_comment; }
    void ClearComment() { m_comment.clear(); }

    // Listing: lines go to it while it is active.
    void SetListing(CListing* listing)
    {
        m_listing = listing;
        m_listingString.SetListing(listing);
    }
    CListing* GetListing() const { return m_listing; }
    CListingString& GetListingString() { return m_listingString; }
    bool IsListingActive() const { return m_listingString.IsActive(); }
    void WriteListing(const std::wstring& text) { m_listingString.Write(text); }

    // Fast listing of the current source line; null when none is kept.
    void SetInstructionData(codegen::AsmInstructionData* data) { m_instructionData = data; }

    // Forward jumps. MemoJump assembles the branch text (a printf format with one number) with 0 and
    // remembers it under the id (-1: a new id, returned); several branches may wait for one id.
    int GetNextJumpId() { return ++m_lastJumpId; }
    int MemoJump(int id, const std::wstring& text);
    // Resolves every branch waiting for the id to the current address, assembling each again with its
    // offset; with updateListing their listing lines are rewritten. False when none waits or one fails.
    bool JumpTarget(int id, bool updateListing, int pcAdjust);
    bool HasPendingJumps() const { return !m_jumps.empty(); }
    // The last jump id handed out (0 before the first).
    int GetLastJumpId() const { return m_lastJumpId; }
    // Buffer positions of the branches still waiting under ids after `afterId`.
    std::vector<int> GetPendingJumpPositions(int afterId) const
    {
        std::vector<int> positions;
        for (auto it = m_jumps.upper_bound(afterId); it != m_jumps.end(); ++it)
            positions.push_back(it->second.pos);
        return positions;
    }

    // Where failed lines are reported (code, line); without a handler they become program errors.
    using ErrorHandler = std::function<void(int code, const std::wstring& line)>;
    void SetErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    int GetLastError() const { return m_lastError; }

    // Told of every line that gave code (its buffer position and size), before the line is listed.
    using LineObserver = std::function<void(int pos, int size)>;
    void SetLineObserver(LineObserver observer) { m_lineObserver = std::move(observer); }
    const LineObserver& GetLineObserver() const { return m_lineObserver; }
    // Told of every branch assembled again once its target is known (its buffer position and new text).
    using BranchObserver = std::function<void(int pos, const std::wstring& line)>;
    void SetBranchObserver(BranchObserver observer) { m_branchObserver = std::move(observer); }
    const BranchObserver& GetBranchObserver() const { return m_branchObserver; }

private:
    struct PendingJump {
        std::wstring text;
        int pos = 0;
        unsigned long address = 0;
        int size = 0;
        int listingLine = -1;
        std::wstring comment;
    };

    void ReportError(int code, const std::wstring& line);
    bool ResolveJump(const PendingJump& jump, bool updateListing, int pcAdjust);

    std::wstring m_name;
    std::vector<unsigned char> m_buffer;
    int m_length = 0;
    unsigned long m_address = 0;
    std::wstring m_line;
    std::wstring m_comment;
    std::map<std::wstring, std::wstring, std::less<>> m_subst;
    std::set<wchar_t> m_substFirst; // first characters of the symbols: other words are left alone quickly
    CListing* m_listing = nullptr;
    CListingString m_listingString;
    codegen::AsmInstructionData* m_instructionData = nullptr;
    std::multimap<int, PendingJump> m_jumps;
    int m_lastJumpId = 0;
    int m_lastError = 0;
    ErrorHandler m_errorHandler;
    LineObserver m_lineObserver;
    BranchObserver m_branchObserver;
};
