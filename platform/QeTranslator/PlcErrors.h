#pragma once
// Error, warning and find lists of the compiler core. Each entry has a message number and a kind
// letter; its text comes from the message table the owner installs. Entries keep the source
// reference and its PLC link, so that a printed line leads back to the source.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QeSyntax/SourceRef.h"

// One row of a message table: number in bits 16..31, kind letter in bits 0..7; the text.
struct PLCERR_TAB {
    std::uint32_t code;
    const wchar_t* text;
};
#define PLCERR_MAKECODE(number, letter) ((std::uint32_t(number) << 16) | std::uint32_t(std::uint8_t(letter)))
constexpr int PlcErrNumber(std::uint32_t code)
{
    return int(code >> 16);
}
constexpr wchar_t PlcErrLetter(std::uint32_t code)
{
    return wchar_t(code & 0xFF);
}

// Kind of an entry; also the message type given to CErrorString::Set.
enum PLCERRKIND : int {
    PLCERR_ERROR = 0,
    PLCERR_WARNING = 1,
    PLCERR_FIND = 2,
    PLCERR_GENERIC = 3, // debug and status messages
};

// What a find entry found.
enum PLCFINDKIND : int {
    PLCFIND_TEXT = 0,
    PLCFIND_VAR = 1,
    PLCFIND_HEADERVAR = 2,
    PLCFIND_TYPE = 3,
    PLCFIND_DESCR = 4,
};

struct PLCERRREC {
    int kind = PLCERR_ERROR;
    int findKind = PLCFIND_TEXT;
    int number = 0;
    wchar_t letter = L' ';
    std::wstring link;     // PLC link of the place ("PRG::MAIN#12"); empty when none
    std::wstring argument; // the caller's text
    std::wstring detail;   // second text of a find
    std::wstring message;  // the printed line
    CSourceRef ref;
    bool hasRef = false;

    bool HasLink() const { return !link.empty(); }
    bool IsError() const { return kind == PLCERR_ERROR; }
    bool IsWarning() const { return kind == PLCERR_WARNING; }
    bool IsFind() const { return kind == PLCERR_FIND; }
    // Line of the reference (the alternative line when set); 0 without one. Within a body it counts
    // from 0; CPlcErrors::PrintedLine gives the line the message shows.
    int GetLine() const { return hasRef ? ref.GetEffectiveLine() : 0; }
};

// The head of a message: "location(line): error C4102:". It is itself the text.
class CErrorString : public std::wstring {
public:
    CErrorString() = default;
    // messageType: PLCERRKIND. brief: leave the kind word out ("location(line): C4102:").
    const std::wstring& Set(int code, wchar_t letter, const std::wstring& location, int line, int messageType,
                            bool brief);
    static const wchar_t* KindWord(int messageType);
};

class CPlcErrors {
public:
    CPlcErrors();
    virtual ~CPlcErrors();
    CPlcErrors(const CPlcErrors&) = delete;
    CPlcErrors& operator=(const CPlcErrors&) = delete;

    // Installs the message table (not owned; it must outlive the list).
    virtual void SetErrTab(const PLCERR_TAB* table, std::size_t count);
    // The installed table (null when none) and its row count.
    const PLCERR_TAB* GetErrTab(std::size_t& count) const
    {
        count = m_table ? m_tableCount : 0;
        return m_table;
    }
    // The table's text for a message, or null.
    const wchar_t* FindMessageText(int number, wchar_t letter) const;
    // The core's own rows (kinds C, G, F, S, L); printed for core numbers the installed table lacks.
    static const PLCERR_TAB* GetCoreErrTab(std::size_t& count);
    static const wchar_t* FindCoreMessageText(int number, wchar_t letter);

    virtual void AddError(int number, wchar_t letter, const CSourceRef* ref = nullptr, const wchar_t* text = nullptr);
    // Masked warnings and warnings under the no-warnings switch are dropped.
    virtual void AddWarning(int number, wchar_t letter, const CSourceRef* ref = nullptr, const wchar_t* text = nullptr);
    void AddError(int number, wchar_t letter, const CSourceRef* ref, const std::wstring& text)
    {
        AddError(number, letter, ref, text.c_str());
    }
    void AddWarning(int number, wchar_t letter, const CSourceRef* ref, const std::wstring& text)
    {
        AddWarning(number, letter, ref, text.c_str());
    }
    // A message of the debug list, printed as given (after the location when there is a reference).
    virtual void AddGenericMsg(const std::wstring& text, const CSourceRef* ref = nullptr);
    // Appends copies of another list's entries.
    void AddErrors(const CPlcErrors& other);

    void AddMaskedWarning(wchar_t letter, int number);
    void RemoveMaskedWarnings() { m_masked.clear(); }
    bool IsMaskedWarning(wchar_t letter, int number) const;
    void SetNoWarnings(bool on) { m_noWarnings = on; }
    bool GetNoWarnings() const { return m_noWarnings; }

    // Find results.
    void AddFind(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text,
                 const wchar_t* detail = nullptr);
    void AddFindVar(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text);
    void AddFindHeaderVar(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text);
    void AddFindType(int number, wchar_t letter, const CSourceRef* ref);
    void AddFindDescr(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text);

    virtual void Reset();
    virtual int NumErrors() const { return m_numErrors; }
    virtual int NumWarnings() const { return m_numWarnings; }
    virtual int NumFinds() const { return m_numFinds; }
    std::size_t GetCount() const { return m_records.size(); }
    bool IsEmpty() const { return m_records.empty(); }

    // Iteration in insertion order.
    virtual void GoTop();
    PLCERRREC* GetNext();
    // The next entry's printed line; empty after the last.
    virtual std::wstring GetNextErrorString();
    PLCERRREC* FindIndex(std::size_t index) const;
    // The entry whose printed line is the text (surrounding blanks and line ends ignored); null if none.
    PLCERRREC* FindErrorRecord(const std::wstring& text) const;

    // True shows line numbers in the printed lines.
    bool GetLineFlag() const { return m_showLines; }
    void SetLineFlag(bool on) { m_showLines = on; }

protected:
    PLCERRREC& Append(int kind, int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text);
    // Location shown in the head: the object's path, else the source name, else the path name.
    static std::wstring LocationOf(const CSourceRef& ref);
    // The line a message shows: a place in a POU body prints the file line (the body counts from 0).
    static int PrintedLine(const PLCERRREC& rec);
    virtual void Format(PLCERRREC& rec) const;

    std::vector<std::unique_ptr<PLCERRREC>> m_records;
    const PLCERR_TAB* m_table = nullptr;
    std::size_t m_tableCount = 0;
    std::unordered_map<std::uint32_t, const wchar_t*> m_index;
    std::set<std::pair<wchar_t, int>> m_masked;
    std::size_t m_cursor = 0;
    int m_numErrors = 0;
    int m_numWarnings = 0;
    int m_numFinds = 0;
    bool m_showLines = true;
    bool m_noWarnings = false;
};
