#pragma once
// The property manager of a page object: the properties made from the control's table, filed by group. Group
// 0 holds every property; groups 1 (properties), 2 (events) and 3 (description) hold the same properties again
// by their row's group. Keys compare without regard to letter case; a key is kept once (the first row wins).
//
// What a table gives (the rows kept, their names, the groups and the look-up by key) is the same for every object
// of a control: it is worked out once per table and shared, so that an object (a page of hundreds reloaded on
// every undo) only makes its own properties, in one block.
#include <string>
#include <vector>

#include "QeScreenWidgets/PageObjProp.h"

namespace skevora {

class CPropTable;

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
    // The property at that place of the group, or null.
    CPageObjProp* At(int group, int index) const;

    // Shared with every object made from the same rows; lives as long as the process.
    const CPropTable* m_table = nullptr;
    // In the table's order of kept rows; never grows after Initialize, so the pointers handed out stay valid.
    mutable std::vector<CPageObjProp> m_properties;
    bool m_initialized = false;
};

} // namespace skevora
