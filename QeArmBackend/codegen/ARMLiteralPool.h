#pragma once
// The literal pool of a code block: 32-bit constants and addresses that no immediate holds are loaded
// pc-relative ("ldr r, [pc, #+0]") and written behind the code, after which every waiting load gets its
// offset. The tables also remember which pool words hold the address of a relocated data block or of a
// firmware function: the target fills those words in when it loads the code (link records).
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "QeEmitter/DynamicLinkManager.h"

class CPlcVar;

// A lookup of a literal or load the tables do not hold.
class CAddressNotFoundException : public std::exception {
public:
    const char* what() const noexcept override { return "literal not found"; }
};

class CFwRefTable {
public:
    // A load waiting for the next pool: its code address, its place in the assembler's buffer, the
    // listing line it was listed on (-1 without a listing) and its assembly text with the offset "#+0".
    struct WaitingLoad {
        unsigned long address = 0;
        int bufferPos = -1;
        int listingLine = -1;
        std::wstring text;
    };
    struct Record {
        // Where the last pool of this block wrote the literal; valid once written.
        std::uint32_t poolAddress = 0;
        bool written = false;
        std::vector<WaitingLoad> waiting;
    };
    // A data-block link as kept until the pool is written.
    struct DbLink {
        std::int32_t number = 0;
        std::int32_t offset = 0;
        std::uint8_t identifier = 0;
        std::uint8_t size = 0;
    };

    bool Has(std::uint32_t value) const { return m_records.count(value) != 0; }
    // The literal's word, written by an earlier pool, lies less than 4096 bytes from pc. A literal that
    // waits for a pool is never in reach (its word does not exist yet). Throws for an unknown value.
    bool InReach(std::uint32_t value, unsigned long pc) const;
    std::uint32_t PoolAddress(std::uint32_t value) const;
    void AddWaitingLoad(std::uint32_t value, const WaitingLoad& load);
    std::size_t PendingLoadCount() const;
    std::size_t PendingLiteralCount() const;
    // The code address of the oldest waiting load; false when none waits.
    bool OldestWaitingLoad(unsigned long& address) const;
    // One link per value: a second access keeps the link and widens its size.
    void AddDataBlockLink(std::uint32_t value, const CPlcVar& var);
    void AddFunctionLink(std::uint32_t value, const std::wstring& name);
    const DbLink* FindDataBlockLink(std::uint32_t value) const;
    const FUNC_LINK_INFO* FindFunctionLink(std::uint32_t value) const;
    // The pending literals in ascending signed order.
    std::vector<std::uint32_t> PendingValues() const;
    Record& Get(std::uint32_t value);
    // After a pool was written (the waiting loads of its literals emptied through Get): the counts of what still
    // waits are taken again.
    void PoolWritten();
    void Clear();

private:
    // A block keeps every literal it loaded (a later load may reuse a written word), thousands in a large
    // initialisation block: what waits for the next pool is counted as it comes, not looked for among them all
    // before every instruction.
    std::map<std::uint32_t, Record> m_records;
    std::vector<std::uint32_t> m_pending; // literals with waiting loads, in the order of their first
    std::size_t m_pendingLoads = 0;
    unsigned long m_oldest = 0; // the oldest waiting load, when any waits
    std::map<std::uint32_t, DbLink> m_dbLinks;
    std::map<std::uint32_t, FUNC_LINK_INFO> m_functionLinks;
};
