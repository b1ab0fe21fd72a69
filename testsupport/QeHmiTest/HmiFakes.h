#pragma once
// Recording stand-ins for what the page manager installs into the HMI model: the target definition (palette
// colours, key and action names) and the user asked about a script that does not compile. Each records the
// questions it was asked; the answers are the tests' (a table, or a function). HmiSettings restores the
// model's class-wide settings when a test ends.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeTranslator/PlcErrors.h"

// Palette index to colour word from a table; -3 (as a target without that colour record answers) otherwise.
class FakeTargetDef : public CTargetDefIntf {
public:
    std::map<int, int> colours;
    std::vector<int> asked;

    int GetColorCode(int paletteIndex) override
    {
        asked.push_back(paletteIndex);
        auto it = colours.find(paletteIndex);
        return it == colours.end() ? -3 : it->second;
    }
};

// Key and action names from tables; unknown codes give empty names and -1.
class FakeActionNames : public CPageCodeActionIntf {
public:
    std::map<int, std::wstring> keys;
    std::map<int, std::wstring> actions;
    std::vector<std::wstring> calls;

    std::wstring GetKeyName(int keyCode) override
    {
        calls.push_back(L"key " + std::to_wstring(keyCode));
        auto it = keys.find(keyCode);
        return it == keys.end() ? std::wstring() : it->second;
    }
    std::wstring GetActionName(int actionId) override
    {
        calls.push_back(L"action " + std::to_wstring(actionId));
        auto it = actions.find(actionId);
        return it == actions.end() ? std::wstring() : it->second;
    }
    int GetActionID(const wchar_t* actionName) override
    {
        calls.push_back(std::wstring(L"id ") + (actionName ? actionName : L""));
        for (const auto& [id, name] : actions)
            if (actionName && name == actionName)
                return id;
        return -1;
    }
};

// A target definition as its enumeration records give it: colours (kind 103, the text a number, "0x" for
// hexadecimal), colour translations (kind 105, same index as the colour they translate), actions (kind 101)
// and keys (kind 100). Answers as the page manager's target definition does and records the questions.
class FakeTargetRecords : public CTargetDefIntf, public CPageCodeActionIntf {
public:
    struct Record {
        int kind = 0;
        int index = 0;
        std::wstring text;
    };
    std::vector<Record> records;
    std::vector<std::wstring> asked;

    // The record's text as an unsigned number ("0x" selects hexadecimal); 0 when it holds none.
    static unsigned long Number(const std::wstring& text)
    {
        const bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
        try {
            return std::stoul(hex ? text.substr(2) : text, nullptr, hex ? 16 : 10);
        } catch (...) {
            return 0;
        }
    }
    const Record* Find(int kind, int index) const
    {
        for (const Record& record : records)
            if (record.kind == kind && record.index == index)
                return &record;
        return nullptr;
    }
    // -3 when no colour record has the index.
    int GetColorCode(int paletteIndex) override
    {
        asked.push_back(L"colour " + std::to_wstring(paletteIndex));
        const Record* colour = Find(103, paletteIndex);
        return colour ? int(Number(colour->text)) : -3;
    }
    // Every colour (103) with a translation (105) of the same index, colour to translation; always true.
    bool GetColorTranslationTable(std::map<std::uint32_t, std::uint32_t>& table)
    {
        asked.push_back(L"translation table");
        for (const Record& colour : records)
            if (colour.kind == 103)
                if (const Record* translated = Find(105, colour.index))
                    table[std::uint32_t(Number(colour.text))] = std::uint32_t(Number(translated->text));
        return true;
    }
    std::wstring GetKeyName(int keyCode) override
    {
        asked.push_back(L"key " + std::to_wstring(keyCode));
        const Record* key = Find(100, keyCode);
        return key ? key->text : std::wstring();
    }
    std::wstring GetActionName(int actionId) override
    {
        asked.push_back(L"action " + std::to_wstring(actionId));
        const Record* action = Find(101, actionId);
        return action ? action->text : std::wstring();
    }
    // The exact name of an action record; -1 when none.
    int GetActionID(const wchar_t* actionName) override
    {
        asked.push_back(std::wstring(L"id ") + (actionName ? actionName : L""));
        for (const Record& record : records)
            if (record.kind == 101 && actionName && record.text == actionName)
                return record.index;
        return -1;
    }
};

// Answers a script that does not compile with `answer` (which may change the text); records each question:
// the script text as given and the messages of the error list.
class FakeUserInteraction : public qe::hmi::CUserInteraction {
public:
    struct Question {
        std::wstring script;
        std::vector<std::wstring> messages;
    };
    std::function<bool(std::wstring& script)> answer = [](std::wstring&) { return false; };
    std::vector<Question> questions;

    bool RetryScript(CPlcErrors& errors, std::wstring& scriptText) override
    {
        Question q{scriptText, {}};
        errors.GoTop();
        for (std::wstring text = errors.GetNextErrorString(); !text.empty(); text = errors.GetNextErrorString())
            q.messages.push_back(text);
        questions.push_back(std::move(q));
        return answer(scriptText);
    }
};

// Keeps the class-wide settings of the HMI model as they were before the test, and puts them back.
class HmiSettings {
public:
    HmiSettings()
        : m_version(CPageCode::GetVersion()), m_target(CPageCode::GetTargetDefIntf()),
          m_user(qe::hmi::GetUserInteraction()), m_buttonVersion(CPageCodeButton::GetVersion()),
          m_titleColour(CPageCodeInfo::GetDefaultTitleColor()),
          m_titleBackColour(CPageCodeInfo::GetDefaultTitleBackColor()),
          m_titleFont(CPageCodeInfo::GetDefaultTitleFont())
    {}
    ~HmiSettings()
    {
        CPageCode::SetVersion(m_version);
        CPageCode::SetTargetDefIntf(m_target);
        qe::hmi::SetUserInteraction(m_user);
        CPageCodeButton::SetVersion(m_buttonVersion);
        CPageCodeInfo::SetDefaultTitleColor(m_titleColour, m_titleBackColour, m_titleFont.c_str());
    }
    HmiSettings(const HmiSettings&) = delete;
    HmiSettings& operator=(const HmiSettings&) = delete;

private:
    int m_version;
    CTargetDefIntf* m_target;
    qe::hmi::CUserInteraction* m_user;
    int m_buttonVersion;
    int m_titleColour;
    int m_titleBackColour;
    std::wstring m_titleFont;
};
