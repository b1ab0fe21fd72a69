#pragma once
// A receiver that records what a page import gives it, one line per call in call order, and helpers to
// judge saved files with xmllint.
#include <map>
#include <string>
#include <vector>

#include "QeScreenImport/PagImporter.h"

class RecordingImporter : public IPagImporter {
public:
    std::vector<std::wstring> calls;

    // "string S1=Text overwrite" / "string S1=Text keep"
    void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) override
    {
        calls.push_back(L"string " + id + L"=" + text + (overwrite ? L" overwrite" : L" keep"));
    }
    // "enum Name{1=a,2=b} keep"
    void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) override
    {
        std::wstring line = L"enum " + name + L"{";
        for (const auto& [value, text] : values)
            line += (line.back() == L'{' ? L"" : L",") + std::to_wstring(value) + L"=" + text;
        calls.push_back(line + L"}" + (overwrite ? L" overwrite" : L" keep"));
    }
    // "vars <text>"
    void SetPlcVariables(const std::wstring& declarations) override { calls.push_back(L"vars " + declarations); }
};
