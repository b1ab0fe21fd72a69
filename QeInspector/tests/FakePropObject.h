/*
 * Lets a test lay out properties and colours, hand them to the grid and look afterwards at what
 * was read and written. The grid asks by group and index or by name, and both ways are resolved
 * anew at each call to the same records, so a test may change a value behind the grid's back.
 * Writes are logged, shown to a hook, and stored only when accepted. Browsing merely hands back an
 * answer; storing it takes a separate write. The host is independent of the object and answers
 * from its palette and two switches.
 */
#pragma once
// Fakes for the property grid's tests and benchmark: a page object with a table of properties in groups, a host
// with a palette, and (with the grid's view) a recording window. Every call the grid makes is counted or kept.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QeHmiModel/PropProtocol.h"
#include "QeScreenHub/PropGridIntf.h"

namespace skevora::test {

// The constructor is not explicit and defaults all but the name, so a braced list can be given
// straight to Add: {L"Name", kPropEdit, L"Motor1"} is an editable property of group 1 that takes
// no drops.
struct FakeProperty {
    FakeProperty(std::wstring name_, int type_ = 1, std::wstring value_ = {}, int group_ = 1, bool dropTarget_ = false,
                 bool editable_ = true, bool editableWhenBrowse_ = true, std::wstring valuesList_ = {})
        : name(std::move(name_)), type(type_), value(std::move(value_)), group(group_), dropTarget(dropTarget_),
          editable(editable_), editableWhenBrowse(editableWhenBrowse_), valuesList(std::move(valuesList_))
    {}
    std::wstring name;
    int type = 1;
    std::wstring value;
    int group = 1;
    bool dropTarget = false;
    bool editable = true;
    bool editableWhenBrowse = true;
    std::wstring valuesList; // "%d,%s|" entries
};

class FakePropObject : public CPropDataIntf {
public:
    std::vector<FakeProperty> properties;
    // Values refused by SetPropertyValue; a refused value leaves the property as it was.
    std::function<bool(const std::wstring& name, const std::wstring& value)> accept = [](auto&, auto&) { return true; };
    // BrowseValue's answer: nothing is cancelled.
    std::optional<std::wstring> browseAnswer;
    // Called inside BrowseValue, before the answer (where a real object runs its dialog).
    std::function<void()> onBrowse;
    std::wstring helpKeyword = L"PropertiesWndEdit";
    // Called inside SetPropertyValue (tests look at the grid from there).
    std::function<void()> onSet;

    std::vector<std::pair<std::wstring, std::wstring>> sets;
    std::map<std::wstring, int> valueReads; // GetPropertyValue by name, per name
    int browses = 0;

    // The reference returned, like the pointers from Find, Group and At, holds only until the next
    // Add, which may move the whole vector.
    FakeProperty& Add(FakeProperty p)
    {
        properties.push_back(std::move(p));
        return properties.back();
    }
    // Names should be unique: with two alike, the first is found and the other can be reached by
    // its index only.
    FakeProperty* Find(const std::wstring& name)
    {
        for (FakeProperty& p : properties)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    // The group's properties in order (group 0: all of them).
    std::vector<FakeProperty*> Group(int group)
    {
        std::vector<FakeProperty*> list;
        for (FakeProperty& p : properties)
            if (group == 0 || p.group == group)
                list.push_back(&p);
        return list;
    }
    // The index counts within the group, not in the whole table. With A in group 1, B in 2 and C
    // in 1, At(1, 1) is C and At(0, 1) is B. An index out of range gives null, for which the
    // callers below have a neutral answer.
    FakeProperty* At(int group, int index)
    {
        auto list = Group(group);
        return index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : nullptr;
    }

    int GetPropertiesNum(int group) override { return int(Group(group).size()); }
    int GetPropertyType(int group, int index) override { return At(group, index) ? At(group, index)->type : 1; }
    std::wstring GetPropertyName(int group, int index) override
    {
        return At(group, index) ? At(group, index)->name : std::wstring();
    }
    std::wstring GetTranslatedPropertyName(int group, int index) override
    {
        // The prefix makes the shown name differ from the real one, so a test can tell which of
        // the two the grid used.
        return At(group, index) ? L"The " + At(group, index)->name : std::wstring();
    }
    std::wstring GetPropertyValue(const std::wstring& name) override
    {
        // Counted even for an unknown name. Reads by group and index go through the other overload
        // and are not counted.
        ++valueReads[name];
        return Find(name) ? Find(name)->value : std::wstring();
    }
    std::wstring GetPropertyValue(int group, int index) override
    {
        return At(group, index) ? At(group, index)->value : std::wstring();
    }
    std::wstring GetPropertyValuesList(const std::wstring& name) override
    {
        return Find(name) ? Find(name)->valuesList : std::wstring();
    }
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override
    {
        // Logged before anything can refuse it, so sets holds the attempts, not the successes. The
        // hook then runs while the old value is still in place.
        sets.emplace_back(name, value);
        if (onSet)
            onSet();
        if (!Find(name) || !accept(name, value))
            return false;
        Find(name)->value = value;
        return true;
    }
    bool BrowseValue(const std::wstring&, std::wstring& value) override
    {
        ++browses;
        if (onBrowse)
            onBrowse();
        if (!browseAnswer)
            return false;
        // Only the caller's text changes; the property keeps its value until SetPropertyValue.
        // Without an answer the text is left alone.
        value = *browseAnswer;
        return true;
    }
    bool IsDropTarget(const std::wstring& name) override { return Find(name) && Find(name)->dropTarget; }
    bool CanEditProperty(const std::wstring& name) override { return Find(name) && Find(name)->editable; }
    bool CanEditWhenBrowse(const std::wstring& name) override { return Find(name) && Find(name)->editableWhenBrowse; }
    std::wstring GetContextHelpString() override { return helpKeyword; }
    qe::VARENUM GetPropertyValueType(int group, int index) override
    {
        return At(group, index) ? qe::VT_BSTR : qe::VT_NULL;
    }
};

class FakeHost : public CPropGridIntf {
public:
    std::vector<std::uint32_t> palette;
    bool extended = true;
    bool transparency = true;

    std::uint32_t GetColorsNum() override { return std::uint32_t(palette.size()); }
    void GetPaletteColors(std::vector<std::uint32_t>& colours) override { colours = palette; }
    bool IsTransparentColor(std::uint32_t colour) override
    {
        // The mask leaves out the top bit, and all seven bits below it must be set: 0x7F808080 is
        // transparent, 0x0100FF00 is not. With transparency off no colour is.
        return transparency && (colour & 0x7F000000) == 0x7F000000;
    }
    std::wstring GetValuesList(const std::wstring&) override { return {}; }
    int GetActionID(const wchar_t*) override { return -1; }
    std::uint16_t GetControlVersion(const wchar_t*) override { return 0; }
    bool CanUseExendedColors() override { return extended; }
    bool CanUseTransparentColor() override { return transparency; }
    std::uint32_t GetTransparentColor() override
    {
        // The first such entry wins, whatever the transparency switch says; a palette without one
        // gives 0.
        for (std::uint32_t c : palette)
            if ((c & 0x7F000000) == 0x7F000000)
                return c;
        return 0;
    }
};

} // namespace skevora::test
