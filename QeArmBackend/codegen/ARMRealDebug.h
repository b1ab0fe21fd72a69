#pragma once
// The ARM cores' debug patches: the hook is a branch from the patch address to the patch entry, written over
// the first instruction(s) of the hooked line; removing it assembles the displaced instruction text again.
// Thumb-2 hooks are always the 32-bit branch, so a Thumb-2 patch covers at least 4 bytes of listed code.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "QeProjectCore/debug/RealDebug.h"

class CAddressGen;
class CAssembler;
class CCodeGenerator;
class CImgFile;
class CPlcModule;

namespace qe::arm {

enum class Core { Arm32, Thumb2 };

// Messages of the hooks: trigger or breakpoint, graphic trigger.
constexpr int kTriggerHookNotInstalled = 20082;
constexpr int kTriggerHookNotRemoved = 20079;
constexpr int kGraphHookNotInstalled = 20066;
constexpr int kGraphHookNotRemoved = 20067;

// The hook line for a branch at `patchAddress` to `entry`: the signed distance behind the pc, in the form the
// core's code generator writes its branches; empty when the entry is out of the branch's reach.
std::wstring HookLine(Core core, std::uint32_t patchAddress, std::uint32_t entry);
// Assembles `text` at `address` line by line (lines split at "\n"); the code bytes, or empty when a line fails.
std::vector<std::uint8_t> AssembleAt(Core core, std::uint32_t address, const std::wstring& text);
std::wstring Hex8(std::uint32_t value);
// The patch returns behind `length` bytes at the hook, whatever its own copy of them takes.
void SetReturnSize(CCodeGenerator* generator, int length);

// The core's objects a patch compilation uses: a plain ARM address generator (no Thumb-2 bit area), the
// core's code generator without VFP instructions (patch code never needs a VFP context), the core's
// assembler.
CAddressGen* NewPatchAddressGen();
CCodeGenerator* NewPatchCodeGen(Core core, CPlcModule* module, CAddressGen* addressGen, CImgFile* image);
CAssembler* NewAssembler(Core core);

// The hook and restore steps shared by the four patch classes.
template <class Base> class CARMPatch : public Base {
public:
    template <class... Args>
    CARMPatch(Core core, int installMessage, int removeMessage, Args&&... args)
        : Base(std::forward<Args>(args)...), m_core(core), m_installMessage(installMessage),
          m_removeMessage(removeMessage)
    {}
    // A patch deleted while hooked puts the displaced code back if it still can. It tells nobody when that
    // fails: its owner may be going away with the windows it was given (a message to a window deleted
    // before the facade ended the program), and this part's own hook removal is called by name, not
    // through the table of a derived part already gone.
    ~CARMPatch() override
    {
        this->SetMsgWindow(nullptr);
        this->SetOutputWindow(nullptr);
        if (this->GetComm() != nullptr)
            CARMPatch::RemoveHook();
    }
    Core GetCore() const { return m_core; }
    unsigned GetPatchSize() const override { return m_core == Core::Thumb2 ? 4u : 0u; }
    bool InstallHook() override
    {
        const std::wstring line = HookLine(m_core, this->GetPatchAddr(), this->GetEntryAddr());
        const std::vector<std::uint8_t> code =
            line.empty() ? std::vector<std::uint8_t>() : AssembleAt(m_core, this->GetPatchAddr(), line);
        if (!code.empty() && this->GetTrace())
            this->Trace(L"\nInstalling patch at 0x" + Hex8(this->GetPatchAddr()) + L": " + line + L"\n");
        if (code.empty() || !this->InstallPatch(code.data(), std::uint32_t(code.size()))) {
            this->Report(m_installMessage);
            return false;
        }
        return true;
    }
    CAddressGen* CreatePatchAddressGen() override { return NewPatchAddressGen(); }
    CCodeGenerator* CreatePatchCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image) override
    {
        return NewPatchCodeGen(m_core, module, addressGen, image);
    }
    CAssembler* CreatePatchAssembler() override { return NewAssembler(m_core); }
    // The displaced instructions' length: Thumb-2 patches and the graphic trigger assemble them (the code
    // generator returns behind exactly that many bytes); an ARM32 trigger leaves that to its code generator.
    int AssemblePatch(CAssembler* assembler, const std::wstring& text) override
    {
        if (m_core == Core::Arm32 && std::is_base_of_v<CRealDebug, Base>)
            return Base::AssemblePatch(assembler, text);
        const std::vector<std::uint8_t> code = AssembleAt(m_core, this->GetPatchAddr(), text);
        if (code.empty())
            return -1;
        // An assembler may pick a wider encoding than the code had: the hook displaced the listed bytes.
        return this->GetDisplacedBytes().empty() ? int(code.size()) : int(this->GetDisplacedBytes().size());
    }
    void SetReturnInstr(CCodeGenerator* generator, int length) override
    {
        if (m_core == Core::Thumb2)
            SetReturnSize(generator, length);
    }
    bool RemoveHook() override
    {
        if (!this->IsInstalled())
            return true;
        // The bytes the listing gave are put back as they were; only without them is the text assembled.
        const std::vector<std::uint8_t> code =
            !this->GetDisplacedBytes().empty()
                ? this->GetDisplacedBytes()
                : AssembleAt(m_core, this->GetPatchAddr(), this->GetDisplacedInstruction());
        if (code.empty() || !this->UninstallPatch(code.data(), std::uint32_t(code.size()))) {
            this->Report(m_removeMessage);
            return false;
        }
        return true;
    }

private:
    Core m_core;
    int m_installMessage;
    int m_removeMessage;
};

} // namespace qe::arm

class CARM32RealDebug : public qe::arm::CARMPatch<CRealDebug> {
public:
    CARM32RealDebug(int kind, CRealDebManager* manager, CImgFile* image);
};
class CARMThumb2RealDebug : public qe::arm::CARMPatch<CRealDebug> {
public:
    CARMThumb2RealDebug(int kind, CRealDebManager* manager, CImgFile* image);
};
class CARM32GraphRealDebug : public qe::arm::CARMPatch<CGraphRealDebug> {
public:
    CARM32GraphRealDebug(CRealDebManager* manager, CImgFile* image);
};
class CARMThumb2GraphRealDebug : public qe::arm::CARMPatch<CGraphRealDebug> {
public:
    CARMThumb2GraphRealDebug(CRealDebManager* manager, CImgFile* image);
};
