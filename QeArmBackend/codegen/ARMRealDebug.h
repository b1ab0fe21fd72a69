#pragma once
// The ARM cores' debug patches: the hook is a branch from the patch address to the patch entry, written over
// the first instruction(s) of the hooked line; removing it assembles the displaced instruction text again.
// Thumb-2 hooks are always the 32-bit branch, so a Thumb-2 patch covers at least 4 bytes of listed code.
#include <cstdint>
#include <string>
#include <vector>

#include "QeProjectCore/debug/RealDebug.h"

class CAssembler;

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

// The hook and restore steps shared by the four patch classes.
template <class Base> class CARMPatch : public Base {
public:
    template <class... Args>
    CARMPatch(Core core, int installMessage, int removeMessage, Args&&... args)
        : Base(std::forward<Args>(args)...), m_core(core), m_installMessage(installMessage),
          m_removeMessage(removeMessage)
    {}
    ~CARMPatch() override
    {
        if (this->GetComm() != nullptr)
            RemoveHook();
    }
    Core GetCore() const { return m_core; }
    unsigned GetPatchSize() const override { return m_core == Core::Thumb2 ? 4u : 0u; }
    bool InstallHook() override
    {
        const std::wstring line = HookLine(m_core, this->GetPatchAddr(), this->GetEntryAddr());
        const std::vector<std::uint8_t> code =
            line.empty() ? std::vector<std::uint8_t>() : AssembleAt(m_core, this->GetPatchAddr(), line);
        if (code.empty() || !this->InstallPatch(code.data(), std::uint32_t(code.size()))) {
            this->Report(m_installMessage);
            return false;
        }
        return true;
    }
    bool RemoveHook() override
    {
        if (!this->IsInstalled())
            return true;
        const std::vector<std::uint8_t> code =
            AssembleAt(m_core, this->GetPatchAddr(), this->GetDisplacedInstruction());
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
