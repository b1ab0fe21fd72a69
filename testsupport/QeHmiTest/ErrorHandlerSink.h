#pragma once
// A recording IErrorHandler for the tests of the page import and page source readers: every error and
// warning in the order reported, with its code, class letter and detail (a null detail kept apart from an
// empty one).
#include <optional>
#include <string>
#include <vector>

#include "QeScreenImport/PagImporter.h"

class RecordingErrorHandler : public IErrorHandler {
public:
    struct Entry {
        bool warning = false;
        int code = 0;
        char classLetter = 0;
        std::optional<std::wstring> detail; // nullopt: no detail was given
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries;

    void AddError(int code, char classLetter, const wchar_t* detail) override { Add(false, code, classLetter, detail); }
    void AddWarning(int code, char classLetter, const wchar_t* detail) override
    {
        Add(true, code, classLetter, detail);
    }

    static Entry Error(int code, char classLetter, std::optional<std::wstring> detail = std::nullopt)
    {
        return Entry{false, code, classLetter, std::move(detail)};
    }

private:
    void Add(bool warning, int code, char classLetter, const wchar_t* detail)
    {
        entries.push_back(Entry{warning, code, classLetter,
                                detail ? std::optional<std::wstring>(detail) : std::nullopt});
    }
};
