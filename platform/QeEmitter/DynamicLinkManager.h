#pragma once
// The links of a compilation: code words that hold the address of a data block, a firmware function or a
// relocatable area, collected while code is generated and written into the code file's relocation table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/TargetRecords.h"

#pragma pack(push, 1)
// A literal-pool word holding the address of (a place in) a data block.
struct DB_LINK_INFO {
    std::int32_t number;     // data block number
    std::int32_t offset;     // byte offset inside the block
    std::uint8_t identifier; // data block kind
    std::uint8_t size;       // access width in bytes
    std::uint8_t pad[2];
    std::int32_t reserved;
    std::int32_t position; // pool word address minus the code area's start
};

// A literal-pool word holding the address of a firmware function.
struct FUNC_LINK_INFO {
    char name[32]; // NUL-terminated ANSI
    std::int32_t value;
    std::int32_t position; // pool word address minus the code area's start
};
#pragma pack(pop)
static_assert(sizeof(DB_LINK_INFO) == 20);
static_assert(sizeof(FUNC_LINK_INFO) == 40);

class CDynamicLinkManager {
public:
    CDynamicLinkManager(const CDynamicLinkManager&) = delete;
    CDynamicLinkManager& operator=(const CDynamicLinkManager&) = delete;

    // Ownership of the record passes to the manager; null is ignored.
    virtual void AddDBLink(DB_LINK_INFO* link);
    virtual void AddFunctionLink(FUNC_LINK_INFO* link);
    // A code word (at codeOffs from the code area's start) holding an address inside an area ('C', 'D',
    // 'B', 'R', 'X' or 'F'); index is the data block or function index, 0 for plain areas.
    virtual void AddMemoLink(wchar_t area, std::uint32_t codeOffs, std::uint16_t index);

    const std::vector<std::unique_ptr<DB_LINK_INFO>>& GetDBLinks() const { return m_dbLinks; }
    const std::vector<std::unique_ptr<FUNC_LINK_INFO>>& GetFunctionLinks() const { return m_functionLinks; }
    const std::vector<_REC_LINK_MEMO>& GetMemoLinks() const { return m_memoLinks; }
    std::size_t GetNumLinks() const { return m_dbLinks.size() + m_functionLinks.size() + m_memoLinks.size(); }
    void ClearLinks();

    // The links as text, one per line, sorted by position (the relocation listing of the build).
    std::wstring FormatRelocationTable() const;
    // Writes FormatRelocationTable to the file (through a temporary name); false when it cannot be written.
    bool PrintRelocationTableLst(const std::wstring& path) const;

protected:
    CDynamicLinkManager() = default;
    // Deleted through the address generator's other base.
    ~CDynamicLinkManager() = default;

private:
    std::vector<std::unique_ptr<DB_LINK_INFO>> m_dbLinks;
    std::vector<std::unique_ptr<FUNC_LINK_INFO>> m_functionLinks;
    std::vector<_REC_LINK_MEMO> m_memoLinks;
};
