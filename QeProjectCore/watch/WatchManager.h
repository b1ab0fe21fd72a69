#pragma once
// Watching PLC variables on the connected target. Windows register (AddWnd), add expressions (AddItem),
// and receive one notification per refresh cycle from the watch thread, after which they read the values
// (GetVarText, GetVarState, GetVarVariant) and re-arm themselves (ResetMsgFlag). Items that lie next to
// each other in target memory share one read record of at most one protocol packet.
//
// Threads: every operation runs on the user-interface thread. The watch thread shares the records and the
// window map; the manager changes them only while the thread is paused or stopped.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/WndTask.h"
#include "QeProjectCore/watch/WatchThread.h"
#include "QeEmitter/DataBlock.h"
#include "QeTranslator/PlcVar.h"
#include "os/Variant.h"

class CAddressGen;
class CCommManager;
class CDebugSymbolTable;
class CPlcEnum;
class CPlcObjList;
class CPlcOprRef;
class CPrjManager;
class CRealDebug;
class CWatchThread;
struct CPlcLiteral;

// What one read needs to know: the head of an item, of a read record and of each index sub-record.
struct WV_READ {
    bool valid = false;
    bool funcAccess = false;   // the address holds a base pointer; the target's access function reads
    bool baseResolved = false; // the base pointer was read and replaced the address
    bool dataBlock = false;    // read and written through the data-block access of the target
    CDataBlock dataBlockDesc;
    CLocVar locVar;
    bool constant = false; // index sub-records only: the value is constValue
    bool indirect = false; // reached through the pointer at pointerAddress
    bool onStack = false;  // lives in its POU's frame: readable only while halted in that POU
    std::uint32_t address = 0;
    std::uint32_t frameOffset = 0;
    std::uint32_t pointerAddress = 0;
    int type = 0; // _TYVAR
    std::uint16_t size = 0;
    bool wholeValue = true;
    std::uint32_t bitMask = 0;
    std::uint8_t falseValue = 0, trueValue = 1;
    std::uint16_t bitNumber = 0;
    std::uint32_t constValue = 0;
    std::uint8_t varIndexCount = 0;
    std::int32_t indexValues[3] = {0, 0, 0};
    std::int32_t indexStrides[3] = {0, 0, 0};
    // Elements of each dimension a variable index selects: a value outside fails the read instead of
    // reading beside the array (0: unchecked).
    std::int32_t indexLimits[3] = {0, 0, 0};
};

// One watched expression of one window.
struct WV_ITEM {
    WV_READ d;
    WV_READ index[3];
    int recordIndex = -1;
    std::wstring format;
    std::uint8_t* value = nullptr; // inside the record's buffer
    bool held = false;             // shows heldValue instead of reading the target
    double heldValue = 0;
    std::uint8_t access = 0; // bit value 2: may be written
    std::wstring fullPath;
    std::wstring expression;
    qe::MessageTarget* window = nullptr;
    std::unique_ptr<std::vector<void*>> owners;
    CRealDebug* trigger = nullptr;
    const CPlcEnum* enumType = nullptr;
    bool enabled = true;
    // Free for the owner window: its row, the value and image it showed last.
    void* userData = nullptr;
    double prevValue = 0;
    int prevImage = -1;
};

// One read record.
struct WV_ADDR {
    WV_READ d;
    WV_READ index[3];
    std::uint8_t error = 0;
    std::vector<std::uint8_t> buffer;
    int creator = -1;
    CRealDebug* trigger = nullptr;
    // Made by a plain item (no indexes, function access, data block, pointer, frame or trigger): only such
    // records take further plain items.
    bool plain = false;
};

// Result of CheckPlcStatus.
enum plc_status_t : int {
    PLCSTATUS_NONE = 0,
    PLCSTATUS_NO_APPLICATION = 1,
    PLCSTATUS_STOPPED_SAME = 2,
    PLCSTATUS_STOPPED_OTHER = 3,
    PLCSTATUS_RUNNING_OTHER = 4,
    PLCSTATUS_RUNNING_SAME = 5,
};

class CWatchManager {
public:
    static constexpr const wchar_t* kAccumulator = L"$$Accumulator$$";

    explicit CWatchManager(unsigned notificationMessage);
    virtual ~CWatchManager();
    CWatchManager(const CWatchManager&) = delete;
    CWatchManager& operator=(const CWatchManager&) = delete;

    // ---- set-up and windows
    virtual void SetProjectManager(CPrjManager* manager) { m_manager = manager; }
    CPrjManager* GetProjectManager() const { return m_manager; }
    void SetMainWnd(qe::MessageTarget* window, unsigned indexQuestion, unsigned instanceQuestion);
    void SetQuietMode(bool quiet) { m_quiet = quiet; }
    bool GetQuietMode() const { return m_quiet; }
    virtual void AddWnd(qe::MessageTarget* window);
    virtual void RemoveWnd(qe::MessageTarget* window);
    bool HasWnd(qe::MessageTarget* window) const { return m_windows.count(window) != 0; }
    virtual bool MsgFlagActive(qe::MessageTarget* window);
    virtual void ResetMsgFlag(qe::MessageTarget* window);
    void SendMsgToWnd(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam);
    void SetCallbackMsg(CWndTask::MsgCallback callback, void* context);
    unsigned GetRefreshRate() const;
    void SetRefreshRate(unsigned milliseconds);
    // The generator used to resolve expressions (not owned); without one the project manager makes one.
    void SetAddressGen(CAddressGen* generator);
    // The global variables whose constants items show without reading (not owned); without them the
    // open project's globals.
    void SetGlobalVars(const CPlcObjList* globals);

    // ---- items
    bool AddItem(qe::MessageTarget* window, std::wstring& expression, std::wstring& scope, void* owner,
                 bool chooseInstance, bool quiet, CRealDebug* trigger, bool skipDuplicateCheck, const wchar_t* format,
                 bool askIndexValues);
    // Appends an item for a resolved reference: its variable, pointer operand and variable subscripts.
    bool AddPlcObject(CDebugSymbolTable* table, const CPlcOprRef& reference, const std::wstring& expression,
                      std::wstring scope, void* owner, qe::MessageTarget* window, CRealDebug* trigger,
                      const wchar_t* format);
    // Appends an item read as described (the descriptor's address, size and type); for callers that
    // place variables themselves.
    bool AddResolvedItem(qe::MessageTarget* window, const std::wstring& expression, const WV_ITEM& item);
    void RemoveItem(int index);
    void RemoveItem(int index, void* owner);
    void RemoveItem(const std::wstring& expression, void* owner, qe::MessageTarget* window);
    int FindItemIndex(std::wstring expression, void* owner, qe::MessageTarget* window) const;
    int FindItemIndex(void* owner, qe::MessageTarget* window) const;
    void EnableWatchItem(int index, bool enabled);
    int GetItemCount() const { return int(m_items.size()); }
    const WV_ITEM& GetItem(int index) const;
    // The owner window's fields of an item (no effect on reading).
    void SetItemUserData(int index, void* data);
    void SetItemPrevValue(int index, double value);
    void SetItemPrevImage(int index, int image);
    // Replaces the display format when it suits the item's type (the check of AddPlcObject); false and the
    // format unchanged otherwise.
    bool SetItemFormat(int index, const std::wstring& format);
    const std::vector<WV_ADDR>& GetRecords() const { return m_records; }
    bool ForceReadAllVars();
    virtual void Run();
    virtual void Reset();
    bool IsAccumulatorInList(qe::MessageTarget* window) const;
    // The execution counter the watch thread read last for a trigger that owns items or is counted (-1: not
    // read, or the target does not run the project's code).
    std::uint32_t GetTriggerCounter(CRealDebug* trigger) const;
    // A trigger whose hits the thread counts for the window even while it captures no variable (its window
    // shows them); off again with false, and when the window goes. Takes effect at the next Run.
    void CountTrigger(CRealDebug* trigger, qe::MessageTarget* window, bool counted);

    // ---- resolution and status
    CDebugSymbolTable* GetValidSymbolTable();
    // The variable an expression names, with its pointer operand and variable subscripts; null when none
    // (told to the user unless quiet). Through instances the table's instances are offered to the user
    // first; the expression and scope come back as the chosen path splits them.
    std::unique_ptr<CPlcOprRef> FindSymbol(CDebugSymbolTable* table, std::wstring& expression, std::wstring& scope,
                                           bool throughInstances, bool askInTable, bool askInAddressGen);
    // The instance the user picks among those the expression lies in. Null with reported set when the user
    // cancelled or the failure was told already.
    virtual std::unique_ptr<CPlcOprRef> FindInSymbolTable(CDebugSymbolTable& table, std::wstring& expression,
                                                          std::wstring& scope, bool exact, bool askIndexValues,
                                                          bool& reported);
    // The variable the expression names, placed by the address generator, as a reference: "arr[i]" gives
    // element 0 of arr with i as a variable subscript, "p^" the pointed value with p as pointer operand, a
    // global constant the constant itself. Null when none (the index question may have rewritten the
    // expression). The variables stay valid until the generator is removed.
    virtual std::unique_ptr<CPlcOprRef> FindInAddressGen(std::wstring& expression, bool askIndexValues);
    void AskForUnresolvedIndexes(std::wstring& expression);
    int GetLastParserResult() const { return m_lastParserResult; }
    bool CheckID();
    bool CheckPlcStatus(plc_status_t& status);
    void OnPrjChange(unsigned event, qe::LPARAM parameter);
    void BreakpointChangeState(const wchar_t* pouName, bool halted);
    const std::wstring& GetHaltedPouPath() const { return m_haltedPou; }
    std::int64_t GetHaltedStackPointer() const { return m_haltedStack; }
    bool GetError() const;
    bool IsThreadPaused() const;
    bool IsThreadRunning() const { return m_thread != nullptr; }
    virtual void PauseWatchThread();
    virtual void StartWatchThread();
    virtual void StopWatchThread();
    virtual void RestartWatchThread();
    virtual void ReallocRecs();
    // Period of new threads and record pause (tests shorten them); 0: the project's.
    void SetRecordPause(unsigned milliseconds) { m_recordPause = milliseconds; }
    // Largest read record in bytes, below the protocol's packet size (slow targets); 0: the packet size.
    void SetMaxRecordSize(unsigned bytes) { m_maxRecordSize = bytes; }

    // ---- values
    std::wstring GetVarText(int index, double* value = nullptr);
    bool GetVarState(int index);
    bool SetVarState(int index, bool state);
    bool GetVarVariant(int index, qe::Variant& variant);
    bool ForceVarValue(int index, const std::wstring& text);
    bool GetErrorState(int index) const;
    static bool IsValidWatchFormat(int type, const wchar_t* format);
    // Whether records are read as raw memory blocks; the address generator decides when it is made.
    void SetBlockReadsAllowed(bool allowed) { m_blockReads = allowed; }
    bool GetBlockReadsAllowed() const { return m_blockReads; }

    // Reads one descriptor into the buffer (also used for index variables): false when it cannot be read.
    static bool ReadRecord(CCommManager& comm, WV_READ& d, std::uint8_t* buffer, bool blockReads);
    // Reads every record; false when any failed. Records of triggers are skipped unless codeOk.
    static bool ReadAllRecords(CCommManager& comm, std::vector<WV_ADDR>& records, bool codeOk, bool blockReads,
                               unsigned recordPause);

private:
    WV_ITEM& Item(int index);
    const WV_ITEM& Item(int index) const;
    CCommManager* Comm() const;
    bool GetAddressGen();
    void RemoveAddressGen();
    void ShowMessage(unsigned number, unsigned icon, const std::wstring& argument = L"");
    bool ReadIndexesAndPointer(CCommManager& comm, WV_ITEM& item, std::uint32_t& target);
    bool AskIndexes(class CVarParser& parser, std::wstring& expression);
    // One variable by the generator: kept by it, or a constant of the global list.
    CPlcVar* PlacedVariable(const std::wstring& expression);
    const CPlcVar* GlobalConstant(const std::wstring& name) const;
    CPlcVar* Keep(std::unique_ptr<CPlcVar> var);
    bool IsMergeable(const WV_ITEM& item) const;
    // An item whose value a trigger copies into its data block.
    bool AddTriggerItem(qe::MessageTarget* window, const std::wstring& expression, const std::wstring& lookup,
                        void* owner, CRealDebug* trigger, const wchar_t* format, bool askIndexValues);
    // Writes `size` bytes of a bit field: the bits of `mask` become those of `bits`; the others stay.
    bool WriteMasked(CCommManager& comm, std::uint32_t address, unsigned size, std::uint32_t mask, std::uint32_t bits);
    bool ForceBit(CCommManager& comm, WV_ITEM& item, double value);
    bool ForceValue(CCommManager& comm, WV_ITEM& item, const CPlcLiteral& literal);

    std::vector<WV_ITEM> m_items;
    qe::MessageTarget* m_mainWnd = nullptr;
    unsigned m_indexQuestion = 0x400 + 36;
    unsigned m_instanceQuestion = 0x400 + 35;
    unsigned m_notification;
    std::vector<WV_ADDR> m_records;
    CTriggerCounters m_triggers;
    std::map<CRealDebug*, qe::MessageTarget*> m_countedTriggers;
    std::unique_ptr<CWatchThread> m_thread;
    CPrjManager* m_manager = nullptr;
    std::unique_ptr<CAddressGen> m_ownedGen;
    CAddressGen* m_gen = nullptr;
    CAddressGen* m_givenGen = nullptr;
    std::unique_ptr<CPlcObjList> m_ownedGlobals;
    const CPlcObjList* m_globals = nullptr;
    const CPlcObjList* m_givenGlobals = nullptr;
    // Variables resolution made (pointed values, constants with their values): live with the generator.
    std::vector<std::unique_ptr<CPlcVar>> m_madeVars;
    CWndMap m_windows;
    bool m_dirty = false;
    bool m_quiet = false;
    bool m_blockReads = true;
    CWndTask::MsgCallback m_callback = nullptr;
    void* m_callbackContext = nullptr;
    unsigned m_refreshOverride = 0;
    unsigned m_recordPause = 0;
    unsigned m_maxRecordSize = 0;
    std::wstring m_haltedPou;
    std::int64_t m_haltedStack = -1;
    int m_lastParserResult = 0;
};
