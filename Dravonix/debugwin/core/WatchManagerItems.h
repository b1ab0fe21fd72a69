#pragma once
// CWatchItemsIntf over the main frame's CWatchManager for one window: the items whose owner window is that
// window belong to the list; resolution goes through the manager's FindSymbol and the PLC object model
// (members of structures, interface and local lists of function blocks with their EXTENDS chain).
#include "Dravonix/debugwin/core/WatchItems.h"

class CDebugSymbolTable;
class CRealDebug;
class CWatchManager;
class CPrjManager;
namespace qe {
class MessageTarget;
}

class CWatchManagerItems : public CWatchItemsIntf {
public:
    CWatchManagerItems(CWatchManager& manager, qe::MessageTarget* window) : m_manager(manager), m_window(window) {}

    bool HasSymbols() override;
    std::optional<WatchSymbolInfo> Resolve(std::wstring& expression, std::wstring& scope) override;
    int GetLastParserResult() const override;
    void AskForUnresolvedIndexes(std::wstring& expression) override;
    int CheckPlcStatus() override;
    bool GetQuietMode() const override;
    void SetQuietMode(bool quiet) override;
    bool IsCaseInsensitive() const override;

    bool AddItem(std::wstring& expression, std::wstring& scope, bool chooseInstance, bool quiet, const wchar_t* format,
                 bool indexesAsked) override;
    int GetItemCount() const override;
    bool IsMine(int index) const override;
    void* GetUserData(int index) const override;
    void SetUserData(int index, void* data) override;
    int GetType(int index) const override;
    std::wstring GetFormat(int index) const override;
    bool SetItemFormat(int index, const std::wstring& format) override;
    std::wstring GetKey(int index) const override;
    bool IsConstant(int index) const override;
    bool IsEnabled(int index) const override;
    double GetPrevValue(int index) const override;
    void SetPrevValue(int index, double value) override;
    int GetPrevImage(int index) const override;
    void SetPrevImage(int index, int image) override;
    void RemoveItem(int index) override;
    void EnableWatchItem(int index, bool enable) override;
    std::wstring GetVarText(int index, double* value) override;
    bool GetErrorState(int index) const override;
    bool ForceVarValue(int index, const std::wstring& text) override;
    std::wstring TypeName(int type) const override;
    bool IsValidWatchFormat(int type, const std::wstring& format) const override;

    void PauseWatchThread() override;
    void Run() override;
    void RestartWatchThread() override;
    bool IsThreadPaused() const override;
    void AddWnd() override;
    void RemoveWnd() override;
    bool HasWnd() const override;
    void ResetMsgFlag() override;

    CWatchManager& Manager() { return m_manager; }
    // A trigger's list: every item added is captured by the trigger.
    void SetTrigger(CRealDebug* trigger) { m_trigger = trigger; }

private:
    std::optional<WatchSymbolInfo> ArrayInfo(CDebugSymbolTable& table, const std::wstring& expression,
                                             const std::wstring& scope);
    // Without the object model's type: the members are the symbols one part below the variable's.
    void MembersFromSymbols(CDebugSymbolTable& table, const std::wstring& expression, const std::wstring& scope,
                            WatchSymbolInfo& info) const;

    CWatchManager& m_manager;
    qe::MessageTarget* m_window;
    CRealDebug* m_trigger = nullptr;
    bool m_arrayWithoutIndex = false; // the last Resolve found an array named without index
};
