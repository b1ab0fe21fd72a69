#pragma once
// What a watch list needs of the watch manager and of its window's surroundings: a narrow interface, so that
// the list's controller is tested with a scripted manager and host. CWatchManagerItems (WatchManagerItems.h)
// implements the first over the main frame's CWatchManager for one window.
#include <optional>
#include <string>
#include <vector>

// The last parse found an array named without index ("#1", "#2" placeholders in the expression).
inline constexpr int kParseArrayWithoutIndex = 4136;

// What the list shows of a resolved expression.
struct WatchSymbolInfo {
    enum class Kind { Plain, Array, Structure, Block };
    Kind kind = Kind::Plain;
    int typeCode = 0;      // _TYVAR of a plain variable (20 pointer, 21 reference)
    std::wstring typeName; // arrays: the element type's name
    std::wstring description;
    bool readOnly = false;     // the variable
    bool typeReadOnly = false; // its structure or block type
    std::vector<int> dims;     // arrays: element count per dimension (at most three are walked)
    std::vector<std::wstring> members; // structures: in declaration order; blocks: interface lists
    std::vector<std::wstring> locals;  // blocks: local variables
    // Blocks: the inheritance chain, nearest base first.
    struct BaseBlock {
        std::wstring name;
        std::wstring baseName; // its direct base, empty at the chain's end
        bool readOnly = false;
        std::vector<std::wstring> members;
        std::vector<std::wstring> locals;
    };
    std::vector<BaseBlock> bases;
};

class CWatchItemsIntf {
public:
    virtual ~CWatchItemsIntf() = default;

    // ---- resolution
    // Whether the debug symbols are valid (connected with matching code).
    virtual bool HasSymbols() = 0;
    // Resolves the expression in the scope; both may come back completed (an array named without index gets
    // "#1", "#2" placeholders). Nothing when no variable is found.
    virtual std::optional<WatchSymbolInfo> Resolve(std::wstring& expression, std::wstring& scope) = 0;
    virtual int GetLastParserResult() const = 0;
    // Lets the user give the missing indexes; rewrites the expression.
    virtual void AskForUnresolvedIndexes(std::wstring& expression) = 0;
    // 0 to 5 as the watch manager's CheckPlcStatus.
    virtual int CheckPlcStatus() = 0;
    virtual bool GetQuietMode() const = 0;
    virtual void SetQuietMode(bool quiet) = 0;
    // The object model compares names without letter case.
    virtual bool IsCaseInsensitive() const = 0;

    // ---- items of every window (indexes into the manager's array)
    virtual bool AddItem(std::wstring& expression, std::wstring& scope, bool chooseInstance, bool quiet,
                         const wchar_t* format, bool indexesAsked) = 0;
    virtual int GetItemCount() const = 0;
    // The item belongs to this list's window.
    virtual bool IsMine(int index) const = 0;
    virtual void* GetUserData(int index) const = 0;
    virtual void SetUserData(int index, void* data) = 0;
    virtual int GetType(int index) const = 0;
    virtual std::wstring GetFormat(int index) const = 0;
    // False (format unchanged) when the format does not suit the item's type.
    virtual bool SetItemFormat(int index, const std::wstring& format) = 0;
    virtual std::wstring GetKey(int index) const = 0;
    virtual bool IsConstant(int index) const = 0;
    virtual bool IsEnabled(int index) const = 0;
    virtual double GetPrevValue(int index) const = 0;
    virtual void SetPrevValue(int index, double value) = 0;
    virtual int GetPrevImage(int index) const = 0;
    virtual void SetPrevImage(int index, int image) = 0;
    virtual void RemoveItem(int index) = 0;
    virtual void EnableWatchItem(int index, bool enable) = 0;
    virtual std::wstring GetVarText(int index, double* value) = 0;
    virtual bool GetErrorState(int index) const = 0;
    virtual bool ForceVarValue(int index, const std::wstring& text) = 0;
    virtual std::wstring TypeName(int type) const = 0;
    virtual bool IsValidWatchFormat(int type, const std::wstring& format) const = 0;

    // ---- the thread and the window's registration
    virtual void PauseWatchThread() = 0;
    virtual void Run() = 0;
    virtual void RestartWatchThread() = 0;
    virtual bool IsThreadPaused() const = 0;
    virtual void AddWnd() = 0;
    virtual void RemoveWnd() = 0;
    virtual bool HasWnd() const = 0;
    virtual void ResetMsgFlag() = 0;
};

// Answers of the host's questions.
enum class WatchAnswer { Yes, No, Cancel };

class CWatchListHost {
public:
    virtual ~CWatchListHost() = default;
    virtual bool IsProjectOpen() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsDownloading() const { return false; }
    virtual bool IsWindowVisible() const = 0;
    // Project options.
    virtual int WatchMaxArray() const = 0;
    virtual bool WatchFBLocalVars() const = 0;
    virtual bool AutoSaveWatchList() const = 0;
    // Keeps the list's XML text in the workspace status.
    virtual void StoreWorkspaceXml(const std::wstring& xml) = 0;
    // A question with a question icon: Yes/No, or Yes/No/Cancel with the second button default.
    virtual WatchAnswer Ask(const std::wstring& text, bool withCancel) = 0;
    // The value format dialog: true with the new format after OK.
    virtual bool EditFormat(int index, int type, std::wstring& format) = 0;
    // Restarts the 150 ms timer after which the rows on screen are enabled (UpdateVisibleItems).
    virtual void ScheduleVisibleUpdate() = 0;
    // A row's cells changed; only its value and image changed (a refresh).
    virtual void RepaintRow(int) {}
    virtual void RepaintValue(int row) { RepaintRow(row); }
};
