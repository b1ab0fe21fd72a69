#include "QeEmitter/MessageRows.h"

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// The list keeps a pointer to its table without owning it, and the list may outlive whoever installs
// rows; merged tables are therefore kept for the whole process, one per distinct combination.
struct MergedTables {
    std::mutex mutex;
    std::map<std::pair<const PLCERR_TAB*, const PLCERR_TAB*>, std::vector<PLCERR_TAB>> tables;
};

MergedTables& Store()
{
    static MergedTables store;
    return store;
}

} // namespace

namespace qe::emitter {

void AddMessageRows(CPlcErrors& errors, const PLCERR_TAB* rows, std::size_t count)
{
    if (rows == nullptr || count == 0)
        return;
    std::size_t oldCount = 0;
    const PLCERR_TAB* old = errors.GetErrTab(oldCount);
    MergedTables& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto key = std::make_pair(old, rows);
    auto it = store.tables.find(key);
    if (it == store.tables.end()) {
        std::vector<PLCERR_TAB> merged(old, old + oldCount);
        std::set<std::uint32_t> present;
        for (const PLCERR_TAB& row : merged)
            present.insert(row.code & 0xFFFF00FFu);
        for (std::size_t i = 0; i < count; ++i)
            if (present.insert(rows[i].code & 0xFFFF00FFu).second)
                merged.push_back(rows[i]);
        it = store.tables.emplace(key, std::move(merged)).first;
    }
    errors.SetErrTab(it->second.data(), it->second.size());
}

} // namespace qe::emitter
