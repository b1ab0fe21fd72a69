#pragma once
// The error list of the HMI tools. Messages of class 'V' (checks of pages, controls and resources) are kept
// here with a copy of the object they are about and a location naming page and object in short form
// ("PG:Main$BTN:Start"); every other class goes to the PLC error list it derives from. The page manager
// owns one list and installs the message table (SetErrTab for the base, SetPageErrTab for 'V').
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/PageCodeObj.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcErrors.h"

struct PAGERRREC {
    int kind = PLCERR_ERROR; // 0 error, 1 warning
    int code = 0;
    char letter = 'V';
    CSourceRef ref;
    std::unique_ptr<std::wstring> argument;
    // Null when no message table is installed.
    std::unique_ptr<std::wstring> message;
    // A copy of the base part of the object the reference named; it outlives the object.
    std::unique_ptr<CPageCodeObj> object;
};

// The head of an HMI message, with the location of the record's reference.
class CPageErrorString : public CErrorString {
public:
    // Composes the head; with a reference of code-reference mode (not supported here) it reports a program
    // error and stays empty.
    const std::wstring& Set(const PAGERRREC& record, int line);
    // "PG:Main$BTN:Start", "IMGL:Levels", "PG:?$ST:Label1", "PG:Main", or the reference's source name.
    static std::wstring LocationOf(const CSourceRef& ref);
    // The short code of a kind ("BTN", "IMGL", ...); empty for kinds without one.
    static const wchar_t* KindCode(int kind);
};

class CPageErrors : public CPlcErrors {
public:
    CPageErrors();
    ~CPageErrors() override;

    // The table of the 'V' messages (not owned; it must outlive the list).
    void SetPageErrTab(const PLCERR_TAB* table, std::size_t count);

    using CPlcErrors::AddError;
    using CPlcErrors::AddWarning;
    void AddError(int code, wchar_t letter, const CSourceRef* ref = nullptr, const wchar_t* text = nullptr) override;
    void AddWarning(int code, wchar_t letter, const CSourceRef* ref = nullptr, const wchar_t* text = nullptr) override;
    // Counts errors that have no record.
    void IncrNumErrors(int count) { m_pageErrors += count; }

    int NumErrors() const override { return CPlcErrors::NumErrors() + m_pageErrors; }
    int NumWarnings() const override { return CPlcErrors::NumWarnings() + m_pageWarnings; }
    int NumFinds() const override { return CPlcErrors::NumFinds() + m_pageFinds; }

    void GoTop() override;
    // The base's messages first, then the HMI records'; empty after the last.
    std::wstring GetNextErrorString() override;
    void Reset() override;

    std::size_t GetPageRecordCount() const { return m_pageRecords.size(); }
    const PAGERRREC* GetPageRecord(std::size_t index) const
    {
        return index < m_pageRecords.size() ? m_pageRecords[index].get() : nullptr;
    }

private:
    void AddPageRecord(int kind, int code, const CSourceRef* ref, const wchar_t* text);
    void FormatMessage(PAGERRREC& record) const;

    int m_pageErrors = 0;
    int m_pageWarnings = 0;
    int m_pageFinds = 0;
    std::vector<std::unique_ptr<PAGERRREC>> m_pageRecords;
    const PLCERR_TAB* m_pageTable = nullptr;
    std::size_t m_pageTableCount = 0;
    std::size_t m_pageCursor = 0;
};
