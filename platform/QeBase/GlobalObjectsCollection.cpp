/*
 * Keeps one map from names to untyped pointers, created on first use; each operation holds its
 * mutex for the whole lookup or change. The lock covers the map, not the objects, so a pointer
 * from GetObject stays usable only while its owner keeps the object alive.
 */
#include "QeBase/GlobalObjectsCollection.h"

#include <map>
#include <mutex>

namespace {
struct Objects {
    std::mutex lock;
    std::map<std::wstring, void*> byName;
};

Objects& TheObjects()
{
    // Never deleted, so destructors of static objects can still unregister while the process
    // exits.
    static Objects* objects = new Objects;
    return *objects;
}
} // namespace

void CGlobalObjectsCollection::RegisterObject(const std::wstring& name, void* object)
{
    Objects& o = TheObjects();
    std::lock_guard<std::mutex> guard(o.lock);
    if (object)
        o.byName[name] = object;
    else
        o.byName.erase(name);
}

void CGlobalObjectsCollection::UnregisterObject(const std::wstring& name, void* object)
{
    Objects& o = TheObjects();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.byName.find(name);
    if (it != o.byName.end() && (!object || it->second == object))
        o.byName.erase(it);
}

void* CGlobalObjectsCollection::GetObject(const std::wstring& name)
{
    Objects& o = TheObjects();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.byName.find(name);
    return it == o.byName.end() ? nullptr : it->second;
}

std::vector<std::wstring> CGlobalObjectsCollection::GetNames()
{
    Objects& o = TheObjects();
    std::lock_guard<std::mutex> guard(o.lock);
    std::vector<std::wstring> names;
    for (const auto& [name, object] : o.byName)
        names.push_back(name);
    return names;
}
