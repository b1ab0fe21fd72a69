#pragma once
// Debug patches made by the processor plug-in: a trigger or breakpoint (CRealDebug) and the graphic trigger
// (CGraphRealDebug). The project manager sets their output window and trace switch, reads a trigger's bound
// window and, before deleting a patch, has it put back the code its hook replaced.
//
// A patch is hooked by a branch written over the code at its patch address; the processor plug-in builds
// that branch (InstallHook) and the restored code (RemoveHook) and hands the bytes to InstallPatch and
// UninstallPatch here, which write them to the target, directly or through the run-time's patch descriptor.
#include <cstdint>
#include <string>
#include <vector>

class CCommManager;
class CImgFile;
class CPlcType;
namespace codegen {
class CFastCodeGenerationListing;
struct FastListingRuntimeAddresses;
} // namespace codegen
class COutWindow;
class CRealDebManager;
namespace qe {
class MessageTarget;
}

class CAbstractRealDebug {
public:
    // Numbers of the failure messages a patch reports.
    enum Message : int {
        kNoCommForDownload = 20046,
        kNoCommForHook = 20048,
        kHookNotWritten = 20049,
        kNoCommForRemoval = 20050,
        kHookNotRemoved = 20051,
        kBlockNotWritten = 20052,
    };
    // Bytes at the start of the debug area kept for the patch descriptor (target address, length, code).
    static constexpr std::uint32_t kDescriptorHeader = 8;

    CAbstractRealDebug(CRealDebManager* manager, CImgFile* image) : m_manager(manager), m_image(image) {}
    virtual ~CAbstractRealDebug() = default;
    CAbstractRealDebug(const CAbstractRealDebug&) = delete;
    CAbstractRealDebug& operator=(const CAbstractRealDebug&) = delete;

    void SetOutputWindow(COutWindow* window) { m_outWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    void SetTrace(bool on) { m_trace = on; }
    bool GetTrace() const { return m_trace; }
    CRealDebManager* GetManager() const { return m_manager; }
    CImgFile* GetImage() const { return m_image; }
    void SetComm(CCommManager* comm) { m_comm = comm; }
    CCommManager* GetComm() const { return m_comm; }
    // Puts back the code the hook replaced; true when nothing is installed any more.
    virtual bool UninstallPatch() { return RemoveHook(); }
    bool IsInstalled() const { return m_installed; }

    // The place of the hook: its address and the listed instruction(s) there with their comment.
    bool SetTrigger(std::uint32_t patchAddress, const std::wstring& instruction, const std::wstring& comment);
    std::uint32_t GetPatchAddr() const { return m_patchAddress; }
    const std::wstring& GetDisplacedInstruction() const { return m_instruction; }
    const std::wstring& GetDisplacedComment() const { return m_comment; }
    std::uint32_t GetEntryAddr() const { return m_entryAddress; }
    void SetEntryAddr(std::uint32_t address) { m_entryAddress = address; }
    // A Thumb-2 trigger takes every instruction line listed for its source line, the others only the first.
    void SetFirstListingLineOnly(bool on) { m_firstLineOnly = on; }
    bool GetFirstListingLineOnly() const { return m_firstLineOnly; }
    // Bytes the hook overwrites at least; the listing lines taken must cover them.
    virtual unsigned GetPatchSize() const { return 0; }

    // The code of a source line in the listing: its start address, the instruction lines a hook there
    // displaces (at least GetPatchSize bytes of them, whole instructions, across following lines of the
    // same code when one line is too short) with their comments, and the accumulator type at its start.
    // False when the line has no code, its code (or code it must take over) cannot be hooked, or the
    // listing ends before the hook is covered.
    bool GetAsmInfo(codegen::CFastCodeGenerationListing& listing, int line, const std::wstring& module,
                    const codegen::FastListingRuntimeAddresses* runtime, unsigned long& address,
                    std::wstring& instruction, std::wstring& comment, CPlcType& type) const;

    // Source position: a line, or a label with the line it names (-1 when none).
    void SetCodePos(int line, const std::wstring& module);
    void SetCodePos(const std::wstring& label, int line, const std::wstring& module);
    int GetLineCode() const { return m_line; }
    const std::wstring& GetRef() const { return m_ref; }
    const std::wstring& GetModuleName() const { return m_module; }
    // "MODULE#12" for a line, "MODULE#label" for a label.
    std::wstring GetCodePosString() const;

    // One listing line: hexadecimal address, code bytes, a tab, the instruction, an optional "; comment".
    static bool ParseLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                          std::wstring& comment);
    // An IL condition on one line: line ends, tabs and "LD " become blanks, runs of blanks one.
    static std::wstring InlineCondition(const std::wstring& condition);
    // The condition without trailing line ends and blanks, ended by one line feed.
    static std::wstring FormatCondCode(const std::wstring& condition);

    // Number of the last failure message, 0 when none.
    int GetLastMessage() const { return m_lastMessage; }

    // Writes patch code at `address` in blocks of the largest packet the protocol takes, under one hold of
    // the communication lock; stops at the first failed block (message 20052).
    bool DownloadCode(const std::vector<std::uint8_t>& code, std::uint32_t address);
    // Writes the hook branch built by the processor plug-in; clears the not-installed state on success.
    virtual bool InstallHook() { return false; }
    // Restores the displaced code; true when nothing is hooked any more.
    virtual bool RemoveHook() { return !m_installed; }

protected:
    bool InstallPatch(const std::uint8_t* code, std::uint32_t length);
    // Succeeds only when every write (and the run-time's acceptance of the descriptor) succeeded; otherwise
    // the hook counts as still installed, so its slot is not given to another patch.
    bool UninstallPatch(const std::uint8_t* code, std::uint32_t length);
    void Report(int message) { m_lastMessage = message; }

    CRealDebManager* m_manager;
    CImgFile* m_image;
    COutWindow* m_outWindow = nullptr;
    CCommManager* m_comm = nullptr;
    bool m_trace = false;
    bool m_installed = false;
    bool m_firstLineOnly = false;
    std::uint32_t m_patchAddress = 0;
    std::uint32_t m_entryAddress = 0xFFFFFFFFu;
    std::wstring m_instruction;
    std::wstring m_comment;
    int m_line = 0;
    std::wstring m_ref;
    std::wstring m_module;
    int m_lastMessage = 0;

private:
    bool WriteHook(const std::uint8_t* code, std::uint32_t length, bool restore);
    bool WriteHookBytes(const std::uint8_t* code, std::uint32_t length, bool allSteps);
};

class CRealDebug : public CAbstractRealDebug {
public:
    enum Kind : int { Trigger = 1, Breakpoint = 2 };
    CRealDebug(int kind, CRealDebManager* manager, CImgFile* image) : CAbstractRealDebug(manager, image), m_kind(kind)
    {}
    int GetKind() const { return m_kind; }
    // The window a trigger reports to; null when none.
    qe::MessageTarget* GetBoundWindow() const { return m_boundWindow; }
    void SetBoundWindow(qe::MessageTarget* window) { m_boundWindow = window; }
    int GetId() const { return m_id; }
    const std::wstring& GetModule() const { return m_module; }
    int GetLine() const { return m_line; }
    const std::wstring& GetPosition() const { return m_position; }

protected:
    int m_kind;
    int m_id = -1;
    std::wstring m_position;
    qe::MessageTarget* m_boundWindow = nullptr;
};

class CGraphRealDebug : public CAbstractRealDebug {
public:
    CGraphRealDebug(CRealDebManager* manager, CImgFile* image) : CAbstractRealDebug(manager, image) {}
};
