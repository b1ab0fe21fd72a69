#pragma once
// Process-wide objects found by name ("DICTIONARY"), so that a library can use a service of the host
// without linking to it. The collection does not own the objects: whoever registers one removes it
// before deleting it. All operations may be called from any thread.
#include <string>
#include <vector>

class CGlobalObjectsCollection {
public:
    // Registers (or replaces) the object under the name; a null object removes the name. Names compare
    // exactly.
    static void RegisterObject(const std::wstring& name, void* object);
    // Removes the name; with an object given, only when that object is the registered one (so a late
    // unregistration cannot remove a successor).
    static void UnregisterObject(const std::wstring& name, void* object = nullptr);
    // The object registered under the name, or null.
    static void* GetObject(const std::wstring& name);
    static void* GetObjectW(const std::wstring& name) { return GetObject(name); }
    // Registered names, sorted.
    static std::vector<std::wstring> GetNames();
};
