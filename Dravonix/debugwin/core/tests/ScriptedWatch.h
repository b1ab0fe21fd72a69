/*
 * Stands in for the watch manager and the window around it, so that watch list code can run
 * without a controller, a thread or dialogs. A test first fills the symbol table and sets the
 * public fields, then lets the code under test call the two interfaces, and afterwards reads the
 * recorded counts and texts. Adding an item resolves its expression against that table and appends
 * to the item array, which the index-based getters and setters then read and change. Nothing runs
 * by itself: pausing and running only flip a flag, and values stay as set until a test or a forced
 * write changes them.
 */
#pragma once
// A scripted watch manager and host for the watch list's controller: symbols are a table of expressions,
// items a plain array, questions answered from a queue and recorded.
#include <cwchar>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Dravonix/debugwin/core/WatchItems.h"

// The defaults make an enabled, error-free item of type 9 that belongs to this window; a test
// changes just the fields its case is about.
struct ScriptedItem {
    std::wstring expression, scope, format;
    int type = 9;
    // Stored and handed back as it is. Erasing an item does not free what this points to, so
    // whoever set it must release it first.
    void* userData = nullptr;
    bool enabled = true, constant = false, error = false;
    double prevValue = 0, value = 0;
    int prevImage = -1;
    // RemoveWnd erases the items with this flag set; a test clears it to play an item of another
    // window, which must survive.
    bool mine = true;
};

class CScriptedItems : public CWatchItemsIntf {
public:
    // AddArray enters an array under its bare name here; its form with placeholders is kept in the
    // private map.
    std::map<std::wstring, WatchSymbolInfo> symbols; // by expression (placeholders included)
    std::vector<ScriptedItem> items;
    int status = 5;
    bool symbolsValid = true;
    bool quiet = false;
    bool paused = false;
    bool registered = false;
    int runs = 0, resets = 0, indexQuestions = 0;
    int lastParse = 0;
    std::wstring indexAnswer = L"[3]";
    std::vector<std::wstring> forced;

    // An array symbol named without index: "ARR" resolves as "ARR[#1,#2]" with the parse code.
    void AddArray(const std::wstring& name, std::vector<int> dims, const std::wstring& type = L"INT")
    {
        std::wstring placeholders;
        // For two dimensions k = 0 adds "#1" and k = 1 adds ",#2". The std::wstring around "#" is
        // needed because two literals cannot be joined with +.
        for (size_t k = 0; k < dims.size(); ++k)
            placeholders += (k ? L"," : L"") + std::wstring(L"#") + std::to_wstring(k + 1);
        WatchSymbolInfo info;
        info.kind = WatchSymbolInfo::Kind::Array;
        info.typeName = type;
        // Moved only after the loop above has read its size.
        info.dims = std::move(dims);
        symbols[name] = info;
        arrays[name] = name + L"[" + placeholders + L"]";
    }
    void AddPlain(const std::wstring& name, int type = 9, const std::wstring& typeName = L"DINT")
    {
        WatchSymbolInfo info;
        info.typeCode = type;
        info.typeName = typeName;
        symbols[name] = info;
    }

    bool HasSymbols() override { return symbolsValid; }
    // Looks in the arrays first, then in the exact symbols, then falls back on the spelling. The
    // arrays must come first because AddArray enters the bare name in both maps: found as a plain
    // symbol, it would come back without placeholders and parse code. The expression is rewritten
    // for arrays only, and an unknown name gives nullopt.
    std::optional<WatchSymbolInfo> Resolve(std::wstring& expression, std::wstring&) override
    {
        lastParse = 0;
        if (auto array = arrays.find(expression); array != arrays.end()) {
            lastParse = kParseArrayWithoutIndex;
            // Copied before the next line overwrites the expression, which is still the key here.
            const WatchSymbolInfo info = symbols[expression];
            expression = array->second;
            return info;
        }
        if (auto found = symbols.find(expression); found != symbols.end())
            return found->second;
        // Elements and members of known parents are plain DINTs.
        if (expression.find_first_of(L"[.@^") != std::wstring::npos) {
            // The parent is not looked up: "X.y" resolves even when X was never added.
            WatchSymbolInfo info;
            info.typeCode = 9;
            info.typeName = L"DINT";
            return info;
        }
        return std::nullopt;
    }
    // Belongs to the latest Resolve, including the one AddItem makes; each Resolve resets it to 0
    // first.
    int GetLastParserResult() const override { return lastParse; }
    void AskForUnresolvedIndexes(std::wstring& expression) override
    {
        // The answer is appended, not put in place of placeholders: "ARR" becomes "ARR[3]" with
        // the default answer.
        ++indexQuestions;
        expression += indexAnswer;
    }
    int CheckPlcStatus() override { return status; }
    bool GetQuietMode() const override { return quiet; }
    void SetQuietMode(bool q) override { quiet = q; }
    bool IsCaseInsensitive() const override { return false; }

    bool AddItem(std::wstring& expression, std::wstring& scope, bool, bool, const wchar_t* format, bool) override
    {
        // Resolve may rewrite its argument, so it gets copies and the item keeps the expression as
        // the caller wrote it.
        std::wstring probe = expression, probeScope = scope;
        const std::optional<WatchSymbolInfo> info = Resolve(probe, probeScope);
        if (!info)
            return false;
        ScriptedItem item;
        // AddArray leaves the type code unset, so a code of 0 is stored as 9.
        item.type = info->typeCode ? info->typeCode : 9;
        item.expression = expression;
        item.scope = scope;
        item.format = format ? format : L"%d";
        items.push_back(item);
        return true;
    }
    int GetItemCount() const override { return int(items.size()); }
    // The accessors by index do no range check: i must lie between 0 and GetItemCount() - 1.
    bool IsMine(int i) const override { return items[size_t(i)].mine; }
    void* GetUserData(int i) const override { return items[size_t(i)].userData; }
    void SetUserData(int i, void* data) override { items[size_t(i)].userData = data; }
    int GetType(int i) const override { return items[size_t(i)].type; }
    std::wstring GetFormat(int i) const override { return items[size_t(i)].format; }
    bool SetItemFormat(int i, const std::wstring& format) override
    {
        items[size_t(i)].format = format;
        return true;
    }
    // The dot is there even for an empty scope, so "X" without a scope has the key ".X".
    std::wstring GetKey(int i) const override { return items[size_t(i)].scope + L"." + items[size_t(i)].expression; }
    bool IsConstant(int i) const override { return items[size_t(i)].constant; }
    bool IsEnabled(int i) const override { return items[size_t(i)].enabled; }
    double GetPrevValue(int i) const override { return items[size_t(i)].prevValue; }
    void SetPrevValue(int i, double v) override { items[size_t(i)].prevValue = v; }
    int GetPrevImage(int i) const override { return items[size_t(i)].prevImage; }
    void SetPrevImage(int i, int image) override { items[size_t(i)].prevImage = image; }
    // Later items move down by one, so a caller that removes several must go from the last to the
    // first.
    void RemoveItem(int i) override { items.erase(items.begin() + i); }
    void EnableWatchItem(int i, bool enable) override { items[size_t(i)].enabled = enable; }
    std::wstring GetVarText(int i, double* value) override
    {
        if (value)
            *value = items[size_t(i)].value;
        // The text drops the fraction while the number keeps it: 2.7 gives "2" and 2.7.
        return std::to_wstring(int(items[size_t(i)].value));
    }
    bool GetErrorState(int i) const override { return items[size_t(i)].error; }
    // Written values, "expression=text"; a refused text is not written (the watch manager tells the user).
    bool ForceVarValue(int i, const std::wstring& text) override
    {
        if (text == refused)
            return false;
        forced.push_back(items[size_t(i)].expression + L"=" + text);
        // Text that is no number is still recorded as forced, but wcstod turns it into 0.
        items[size_t(i)].value = std::wcstod(text.c_str(), nullptr);
        return true;
    }
    std::wstring refused = L"wrong";
    std::wstring TypeName(int type) const override { return type == 1 ? L"BOOL" : L"DINT"; }
    bool IsValidWatchFormat(int, const std::wstring& format) const override { return !format.empty(); }

    void PauseWatchThread() override { paused = true; }
    void Run() override
    {
        // Counts the starts; RestartWatchThread also ends a pause but leaves this count alone.
        ++runs;
        paused = false;
    }
    void RestartWatchThread() override { paused = false; }
    bool IsThreadPaused() const override { return paused; }
    void AddWnd() override { registered = true; }
    void RemoveWnd() override
    {
        registered = false;
        std::erase_if(items, [](const ScriptedItem& item) { return item.mine; });
    }
    bool HasWnd() const override { return registered; }
    void ResetMsgFlag() override { ++resets; }

private:
    // From the bare array name to the name with placeholders; Resolve takes a hit here as "named
    // without index".
    std::map<std::wstring, std::wstring> arrays;
};

class CScriptedHost : public CWatchListHost {
public:
    bool open = true, connected = true, visible = true;
    int maxArray = 100;
    bool fbLocals = false, autoSave = false;
    // Taken from the front, one for each question, so a test queues them in the order it expects
    // to be asked.
    std::deque<WatchAnswer> answers;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> workspace; // every stored copy
    std::wstring newFormat;
    int scheduled = 0;

    bool IsProjectOpen() const override { return open; }
    bool IsConnected() const override { return connected; }
    bool IsWindowVisible() const override { return visible; }
    int WatchMaxArray() const override { return maxArray; }
    bool WatchFBLocalVars() const override { return fbLocals; }
    bool AutoSaveWatchList() const override { return autoSave; }
    void StoreWorkspaceXml(const std::wstring& xml) override { workspace.push_back(xml); }
    WatchAnswer Ask(const std::wstring& text, bool) override
    {
        questions.push_back(text);
        // A question without a queued answer counts as cancelled; it is still recorded, so a test
        // can find it.
        if (answers.empty())
            return WatchAnswer::Cancel;
        const WatchAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool EditFormat(int, int, std::wstring& format) override
    {
        // An empty newFormat plays a cancelled dialog: the caller's format stays untouched.
        if (newFormat.empty())
            return false;
        format = newFormat;
        return true;
    }
    void ScheduleVisibleUpdate() override { ++scheduled; }
};
