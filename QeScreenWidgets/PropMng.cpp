#include "QeScreenWidgets/PropMng.h"

#include <unordered_set>

#include "QeScreenWidgets/PageObjIntf.h"
#include "os/NoCase.h"

namespace skevora {

CPropGroup::~CPropGroup()
{
    if (m_owner)
        for (CPageObjProp* p : m_properties)
            delete p;
}

bool CPropGroup::Add(CPageObjProp* property)
{
    if (!property || Find(property->GetName()))
        return false;
    m_properties.push_back(property);
    return true;
}

CPageObjProp* CPropGroup::Find(const std::wstring& key) const
{
    for (CPageObjProp* p : m_properties)
        if (qe::EqualsNoCase(p->GetName(), key))
            return p;
    return nullptr;
}

CPageObjProp* CPropGroup::At(int index) const
{
    return index >= 0 && index < Count() ? m_properties[std::size_t(index)] : nullptr;
}

void CPropMng::Initialize(long count, const OBJ_PROP* rows)
{
    if (m_initialized)
        Reset();
    auto& all = m_groups[0];
    if (!all)
        all = std::make_unique<CPropGroup>(0, true);
    // A name given twice (in any case) keeps its first row. Every page object runs this, a page of many objects
    // on every reload: the keys seen are looked up, not compared with each row before.
    std::unordered_set<std::wstring> seen;
    seen.reserve(std::size_t(count > 0 ? count : 0) + all->Properties().size());
    for (CPageObjProp* property : all->Properties())
        seen.insert(qe::LowerCase(property->GetName()));
    for (long i = 0; rows && i < count; ++i) {
        if (!rows[i].name || !seen.insert(qe::LowerCase(rows[i].name)).second)
            continue;
        all->Append(new CPageObjProp(rows[i]));
    }
    // Each property once in the group of its number; the keys are unique already.
    CPropGroup* owner = all.get();
    for (CPageObjProp* property : owner->Properties()) {
        auto& group = m_groups[property->GetGroup()];
        if (!group)
            group = std::make_unique<CPropGroup>(property->GetGroup(), false);
        if (group.get() != owner)
            group->Append(property);
    }
    m_initialized = true;
}

void CPropMng::Reset()
{
    // The groups that only list the properties go before the one that owns them.
    for (auto it = m_groups.begin(); it != m_groups.end();)
        it = it->first != 0 ? m_groups.erase(it) : std::next(it);
    m_groups.clear();
    m_initialized = false;
}

const CPropGroup* CPropMng::Group(int group) const
{
    auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : it->second.get();
}

int CPropMng::GetPropertiesNum(int group) const
{
    const CPropGroup* g = Group(group);
    return g ? g->Count() : 0;
}

CPageObjProp* CPropMng::GetProperty(int group, const wchar_t* key) const
{
    const CPropGroup* g = Group(group);
    return g && key ? g->Find(key) : nullptr;
}

std::wstring CPropMng::GetPropertyName(int group, int index, bool translated) const
{
    const CPropGroup* g = Group(group);
    const CPageObjProp* p = g ? g->At(index) : nullptr;
    if (!p)
        return {};
    return translated ? p->GetTranslatedName() : p->GetName();
}

int CPropMng::GetPropertyType(int group, int index) const
{
    const CPropGroup* g = Group(group);
    const CPageObjProp* p = g ? g->At(index) : nullptr;
    return p ? p->GetType() : 1;
}

qe::VARENUM CPropMng::GetPropertyValueType(int group, int index) const
{
    const CPropGroup* g = Group(group);
    const CPageObjProp* p = g ? g->At(index) : nullptr;
    return p ? p->GetValueType() : qe::VT_NULL;
}

std::wstring CPropMng::GetPropertyValue(int group, int index) const
{
    const CPropGroup* g = Group(group);
    const CPageObjProp* p = g ? g->At(index) : nullptr;
    return p ? p->GetValueString() : std::wstring();
}

std::wstring CPropMng::GetPropertyValue(const wchar_t* key) const
{
    const CPageObjProp* p = GetProperty(0, key);
    return p ? p->GetValueString() : std::wstring();
}

std::wstring CPropMng::GetPropertyValuesList(const wchar_t* key) const
{
    const CPageObjProp* p = GetProperty(0, key);
    return p ? p->GetValuesList() : std::wstring();
}

bool CPropMng::SetPropertyValue(const wchar_t* key, const wchar_t* value)
{
    CPageObjProp* p = GetProperty(0, key);
    if (!p || !p->SetValue(qe::Variant(value ? value : L"")))
        return false;
    p->UpdateValue();
    return true;
}

void CPropMng::UpdatePropertyValue(const wchar_t* key)
{
    if (CPageObjProp* p = GetProperty(0, key))
        p->UpdateValue();
}

void CPropMng::SetPropIntf(CPropIntf* values)
{
    if (const CPropGroup* all = Group(0))
        for (CPageObjProp* p : all->Properties())
            p->SetPropIntf(values);
}

} // namespace skevora
