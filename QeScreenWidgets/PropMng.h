#pragma once
// The property manager of a page object: the properties made from the control's table, filed by group. Group
// 0 holds every property and owns them; groups 1 (properties), 2 (events) and 3 (description) hold the same
// properties again by their row's group. Keys compare without regard to letter case; a key is kept once
// (the first row wins).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeScreenWidgets/PageObjProp.h"

namespace skevora {

class CPropGroup {
public:
    CPropGroup(int group, bool owner) : m_group(group), m_owner(owner) {}
    ~CPropGroup();
    CPropGroup(const CPropGroup&) = delete;
    CPropGroup& operator=(const CPropGroup&) = delete;

    // Appends the property; false (nothing added) for a key the group holds already.
    bool Add(CPageObjProp* property);
    // Appends a property whose key the caller knows the group does not hold yet.
    void Append(CPageObjProp* property) { m_properties.push_back(property); }
    CPageObjProp* Find(const std::wstring& key) const;
    CPageObjProp* At(int index) const;
    int Count() const { return int(m_properties.size()); }
    const std::vector<CPageObjProp*>& Properties() const { return m_properties; }

private:
    int m_group;
    bool m_owner;
    std::vector<CPageObjProp*> m_properties;
};

class CPropMng {
public:
    CPropMng() = default;
    CPropMng(const CPropMng&) = delete;
    CPropMng& operator=(const CPropMng&) = delete;

    // Builds the properties of the rows (a second call starts afresh).
    void Initialize(long count, const OBJ_PROP* rows);
    void Reset();
    bool IsInitialized() const { return m_initialized; }

    int GetPropertiesNum(int group) const;
    // Null when the group or key is unknown.
    CPageObjProp* GetProperty(int group, const wchar_t* key) const;
    std::wstring GetPropertyName(int group, int index, bool translated) const;
    // 1 for an unknown group or index.
    int GetPropertyType(int group, int index) const;
    qe::VARENUM GetPropertyValueType(int group, int index) const;
    std::wstring GetPropertyValue(int group, int index) const;
    std::wstring GetPropertyValue(const wchar_t* key) const;
    std::wstring GetPropertyValuesList(const wchar_t* key) const;
    // Stores the text into the property of group 0, then writes the owner back into its model; false when the
    // key is unknown or the value is refused (then nothing is written).
    bool SetPropertyValue(const wchar_t* key, const wchar_t* value);
    // The property of group 0 writes its owner back into the model; nothing for an unknown key.
    void UpdatePropertyValue(const wchar_t* key);
    void SetPropIntf(CPropIntf* values);

private:
    const CPropGroup* Group(int group) const;
    std::map<int, std::unique_ptr<CPropGroup>> m_groups;
    bool m_initialized = false;
};

} // namespace skevora
