/*
 * Keeps one process-wide table of numbered strings per module, filed under a key made from the
 * module's file path. A dlopen handle and an address inside the module lead to the same key, so
 * strings registered by address are found by handle. The key is worked out first; the tables are
 * then used under the registry's mutex.
 */
#include "QeBase/ResourceString.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include <dlfcn.h>
#include <link.h>

namespace {
// Modules are filed under the canonical path of their file; the program under "".
std::string CanonicalFile(const char* name)
{
    if (!name || !*name)
        return {};
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(name, ec);
    return ec ? std::string(name) : p.string();
}

const std::string& ProgramFile()
{
    static const std::string program = CanonicalFile("/proc/self/exe");
    return program;
}

std::string KeyOfHandle(void* module)
{
    if (!module)
        return {};
    link_map* map = nullptr;
    // A handle that cannot be resolved gets a key of its own; an empty key would reach the
    // program's strings.
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return "?invalid";
    std::string file = CanonicalFile(map->l_name);
    return file == ProgramFile() ? std::string() : file;
}

std::string KeyOfAddress(const void* address)
{
    Dl_info info{};
    // An address that belongs to no known module is filed under the program.
    if (!::dladdr(address, &info) || !info.dli_fname)
        return {};
    std::string file = CanonicalFile(info.dli_fname);
    return file == ProgramFile() ? std::string() : file;
}

struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, std::map<unsigned, std::wstring>> tables;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // outlives the static destructors of modules
    return *registry;
}

void Register(const std::string& key, const qe::ResourceStringEntry* table, std::size_t count)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto& strings = r.tables[key];
    // Texts are copied, so the table need not outlive the call. An entry with null text is skipped
    // and leaves an earlier string of that number in place.
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].text)
            strings[table[i].id] = table[i].text;
}

void Unregister(const std::string& key)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Drops all strings of the module, even when several tables were registered for it; an unknown
    // key changes nothing.
    r.tables.erase(key);
}
} // namespace

namespace qe {
void RegisterResourceStrings(void* module, const ResourceStringEntry* table, std::size_t count)
{
    Register(KeyOfHandle(module), table, count);
}

void RegisterResourceStringsOf(const void* addressInModule, const ResourceStringEntry* table, std::size_t count)
{
    Register(KeyOfAddress(addressInModule), table, count);
}

void UnregisterResourceStrings(void* module)
{
    // The key is read from the open handle, so this has to come before dlclose.
    Unregister(KeyOfHandle(module));
}

void UnregisterResourceStringsOf(const void* addressInModule)
{
    Unregister(KeyOfAddress(addressInModule));
}
} // namespace qe

std::wstring GetResourceString(void* module, unsigned id)
{
    std::string key = KeyOfHandle(module);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // find is used because operator[] would add an empty table for each unknown module asked
    // about.
    auto table = r.tables.find(key);
    if (table == r.tables.end())
        return {};
    auto it = table->second.find(id);
    // The string is copied while the lock is held, so the caller's result survives a later
    // unregistration.
    return it == table->second.end() ? std::wstring() : it->second;
}
