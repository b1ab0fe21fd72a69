#pragma once
// The debug points of the project: triggers, breakpoints and the single graphic trigger, and the state
// of the target's breakpoint halts (one bit per breakpoint id 0-31).
//
// Each trigger or breakpoint gets an id (0-30, shared by both kinds) and the patch slot of that id below
// the top of the free code area; the graphic trigger lies below the slots (or in the trace area). A patch
// is placed at the first instruction the listing gives for its source line or label.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCommManager;
class CGraphRealDebug;
class CImgFile;
class CPlcObject;
class CPrjManager;
class CRealDebug;
class CAbstractRealDebug;
namespace codegen {
class CFastCodeGenerationListing;
}

class CRealDebManager {
public:
    // Mask value after a resume request.
    static constexpr std::uint32_t kResumeRequested = 0xFFFFFFFFu;
    enum Message : int {
        kNoTraceArea = 20088,
        kNoSlot = 20089,
        kGraphDoesNotFit = 20097,
        kNoCodeSymbols = 20103,
        kLineBusy = 20110,
    };

    CRealDebManager();
    virtual ~CRealDebManager();
    CRealDebManager(const CRealDebManager&) = delete;
    CRealDebManager& operator=(const CRealDebManager&) = delete;

    void SetOwner(CPrjManager* owner) { m_owner = owner; }
    CPrjManager* GetOwner() const { return m_owner; }
    // Also given to every trigger and to the graphic trigger.
    void SetComm(CCommManager* comm);
    CCommManager* GetComm() const { return m_comm; }
    // The listing the patches are placed by (null: the process's listing, read from the project folder).
    void SetListing(codegen::CFastCodeGenerationListing* listing) { m_listing = listing; }
    // Drops every debug point; the masks become 0.
    void Reset();

    // Data blocks of the patches.
    std::uint32_t GetDBlockIdx() const { return 9990; }
    std::uint32_t GetDBlockLen() const { return 32; }
    std::uint32_t GetDBlockRes() const { return 5; }
    std::uint32_t GetGraphDBlockIdx() const { return 9991; }
    std::uint32_t GetGraphDBlockLen() const { return m_graphBlockWords; }
    void SetGraphDBlockLen(std::uint32_t words) { m_graphBlockWords = words; }
    std::uint32_t GetGraphDBlockRes() const { return 4; }
    std::uint32_t GetGraphCodeStart() const { return m_graphCodeStart; }
    std::uint32_t GetGraphAreaLen() const { return m_graphAreaLength; }

    int GetTriggerNum() const { return static_cast<int>(m_triggers.size()); }
    int GetBreakpointNum() const { return static_cast<int>(m_breakpoints.size()); }
    CRealDebug* GetTrigger(int index) const;
    CRealDebug* GetBreakpoint(int index) const;
    CRealDebug* GetTrigger(int line, const std::wstring& module) const;
    CRealDebug* GetTrigger(const std::wstring& label, const std::wstring& module) const;
    CRealDebug* GetBreakpoint(int line, const std::wstring& module) const;
    CRealDebug* GetBreakpointById(int id) const;
    CGraphRealDebug* GetGraphTrigger() const { return m_graphTrigger.get(); }
    std::uint32_t GetBreakMask() const { return m_mask.load(); }

    // line -1 with a label, or a line with a null label. A trigger is placed, not compiled; a breakpoint is
    // compiled, downloaded and hooked. Null on any failure (no patch and no id is left behind).
    CRealDebug* AddTrigger(int line, const wchar_t* label, const std::wstring& module);
    CRealDebug* AddBreakpoint(int line, const wchar_t* label, const std::wstring& module);
    CGraphRealDebug* AddGraphTrigger(int line, const std::wstring& module);
    CGraphRealDebug* AddGraphTrigger(const wchar_t* label, const std::wstring& module);
    bool TriggerExistAt(int line, const std::wstring& module) const;
    bool BreakpointExistAt(int line, const std::wstring& module) const;
    bool GraphTriggerExistAt(int line, const std::wstring& module) const;
    // A patch whose hook could not be taken out stays (its slot must not go to another patch).
    bool RemoveTrigger(CRealDebug* trigger);
    bool RemoveBreakpoint(CRealDebug* breakpoint);
    bool RemoveGraphTrigger();
    // Lines of the triggers (kind 1) or breakpoints of the module, in list order.
    bool GetLineTriggerOnModule(const std::wstring& module, std::vector<std::uint16_t>& lines) const;
    bool GetLineBreakpointOnModule(const std::wstring& module, std::vector<std::uint16_t>& lines) const;
    // Recompiles every trigger and the graphic trigger (after the target lost them).
    bool ReinstallTrigger();

    // The mask becomes the status word, or 0 for the first status after a resume request.
    void UpdateStatus(std::uint32_t status);
    // False without a communication manager or while nothing is halted; else asks the target to resume and
    // marks the request.
    bool TargetRun();
    bool IsHalted() const { return m_mask.load() != 0; }
    // One change per call: breakpoints left before breakpoints reached, each from the lowest id.
    bool GetBreakStateChange(int& id, bool& reached);
    bool GetBreakPointPosition(int id, std::wstring& module, int& line, std::wstring& codeReference,
                               CPlcObject*& object) const;

private:
    using Points = std::vector<std::unique_ptr<CRealDebug>>;
    CRealDebug* AddPoint(int line, const wchar_t* label, const std::wstring& module, bool breakpoint);
    // The patch image of the project with its code area moved to the slot of `id`.
    CRealDebug* CalcTrigAddrs(int id);
    CGraphRealDebug* CalcGraphTrigAddrs();
    std::unique_ptr<CImgFile> SetupImageFile();
    // The bounds of the free code area; false (message 20103) when the code symbols are missing.
    bool FreeArea(const CImgFile& image, std::uint32_t& bottom, std::uint32_t& top, std::uint32_t& codeStart);
    // Places the patch at the line or label: false when its code cannot be hooked there.
    bool Place(CAbstractRealDebug& patch, int line, const wchar_t* label, const std::wstring& module);
    // True when no patch but the one being placed hooks any of the `length` bytes from `address` (a Thumb-2
    // hook over a 16-bit line reaches into the next line's code).
    bool IsLineBusy(std::uint32_t address, std::size_t length, const CAbstractRealDebug* placing) const;
    std::vector<int> UsedIds() const;
    void Message(int number);
    static bool RemoveFrom(Points& points, CRealDebug* point);
    // Tells the point's window that the point goes, and unbinds it.
    static void ReleaseWindow(CRealDebug& point);
    static bool LinesOf(const Points& points, const std::wstring& module, std::vector<std::uint16_t>& lines);

    CPrjManager* m_owner = nullptr;
    CCommManager* m_comm = nullptr;
    codegen::CFastCodeGenerationListing* m_listing = nullptr;
    Points m_triggers;
    Points m_breakpoints;
    std::unique_ptr<CGraphRealDebug> m_graphTrigger;
    std::uint32_t m_graphCodeStart = 0;
    std::uint32_t m_graphAreaLength = 0;
    std::uint32_t m_graphBlockWords = 0;
    std::atomic<std::uint32_t> m_mask{0};
    std::uint32_t m_reportedMask = 0; // the mask GetBreakStateChange has reported up to
};
