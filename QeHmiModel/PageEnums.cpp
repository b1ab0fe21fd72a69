/*
 * Keeps a project's enumerations in one ordered list and reads and writes them per language. The
 * list's own language table leads: AddLang and DeleteLang change it first and then pass the same
 * change to each enumeration. Reading handles one language element at a time through AddLang,
 * AddEnum and FindPagesEnum, so a second language adds its texts to the enumerations the first one
 * created. Writing asks each enumeration for the texts of a single language.
 */
#include "QeHmiModel/PageEnums.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/ResourceLists.h"

CPageEnums::~CPageEnums()
{
    Reset();
}

// The list keeps ownership. The pointer holds until the enumeration is removed or the list is
// reset; Shift and SortByName move only the owning pointers and leave it valid.
CPageEnum* CPageEnums::GetPagesEnum(std::size_t index) const
{
    return index < m_enums.size() ? m_enums[index].get() : nullptr;
}

int CPageEnums::FindLang(std::int32_t languageId) const
{
    auto it = std::find(m_languages.begin(), m_languages.end(), languageId);
    return it == m_languages.end() ? -1 : int(it - m_languages.begin());
}

bool CPageEnums::AddLang(std::int32_t languageId)
{
    if (FindLang(languageId) >= 0)
        return false;
    m_languages.push_back(languageId);
    // CPageEnum::AddLang appends without a check, so the duplicate test above also protects the
    // tables of the enumerations.
    for (auto& pageEnum : m_enums)
        pageEnum->AddLang(languageId);
    return true;
}

bool CPageEnums::DeleteLang(std::int32_t languageId)
{
    const int index = FindLang(languageId);
    if (index < 0)
        return false;
    m_languages.erase(m_languages.begin() + index);
    for (auto& pageEnum : m_enums)
        pageEnum->DeleteLang(languageId);
    return true;
}

bool CPageEnums::AddEnum(const std::wstring& name, std::int32_t id, CPageErrors* errors)
{
    for (const auto& pageEnum : m_enums) {
        if (pageEnum->GetName() == name)
            return true;
        if (errors && pageEnum->GetID() == id) {
            const std::wstring detail = pageEnum->GetName() + L"/" + name;
            errors->AddWarning(IncoherentEnumWarning, L'X', nullptr, detail.c_str());
        }
    }
    // With ids 3 and 7 held the new enumeration gets 8; in an empty list it gets 1, because
    // GetLastEnumID starts at 0.
    if (id == -1)
        id = GetLastEnumID() + 1;
    auto pageEnum = std::make_unique<CPageEnum>();
    pageEnum->SetID(id);
    pageEnum->SetName(name);
    // The enumeration copies the table as it is now; later changes reach it through AddLang and
    // DeleteLang.
    pageEnum->SetLangTable(&m_languages);
    m_enums.push_back(std::move(pageEnum));
    return true;
}

bool CPageEnums::RemoveEnum(const std::wstring& name)
{
    auto it = std::find_if(m_enums.begin(), m_enums.end(), [&](const auto& e) { return e->GetName() == name; });
    if (it == m_enums.end())
        return false;
    m_enums.erase(it);
    return true;
}

CPageEnum* CPageEnums::FindPagesEnum(const std::wstring& text) const
{
    // The exact name goes first, so an enumeration literally named "Enum#5" is found by name even
    // when another one has the id 5.
    for (const auto& pageEnum : m_enums)
        if (pageEnum->GetName() == text)
            return pageEnum.get();
    if (text.find(L"Enum#") == std::wstring::npos)
        return nullptr;
    // The leading digits after the first "#" (0 without any), kept within 32 bits.
    std::int64_t id = 0;
    // Clamping after each digit keeps the next multiplication within 64 bits, however long the
    // digit run is. "Enum#12ab" gives 12, and "A#3Enum#5" gives 3.
    for (std::size_t i = text.find(L'#') + 1; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        id = std::min<std::int64_t>(id * 10 + (text[i] - L'0'), INT32_MAX);
    for (const auto& pageEnum : m_enums)
        if (pageEnum->GetID() == id)
            return pageEnum.get();
    return nullptr;
}

void CPageEnums::GetEnumNames(std::vector<std::wstring>& names) const
{
    for (const auto& pageEnum : m_enums)
        names.push_back(pageEnum->GetName());
}

std::wstring CPageEnums::GetFirstFreeName() const
{
    // The candidates hold no "#", so they can match by exact name only. With k enumerations at
    // most k candidates are taken, so the loop ends within k + 1 steps.
    for (std::size_t n = 0;; ++n) {
        std::wstring name = L"Enum" + std::to_wstring(n);
        if (!FindPagesEnum(name))
            return name;
    }
}

std::int32_t CPageEnums::GetLastEnumID() const
{
    std::int32_t last = 0;
    for (const auto& pageEnum : m_enums)
        last = std::max(last, pageEnum->GetID());
    // The greatest id has no successor: the next enumeration shares it (and is reported when read).
    return last == INT32_MAX ? INT32_MAX - 1 : last;
}

bool CPageEnums::Shift(std::size_t index, bool up)
{
    // The range test comes first; once all three have passed, the neighbour chosen below exists.
    if (index >= m_enums.size() || (up && index == 0) || (!up && index + 1 == m_enums.size()))
        return false;
    std::swap(m_enums[index], m_enums[up ? index - 1 : index + 1]);
    return true;
}

// An insertion sort: everything before i is in order, and j walks back to the place of element i.
// An equal name does not stop the walk, so the later of two equals ends in front. A stop at an
// empty name keeps the order reached so far.
void CPageEnums::SortByName()
{
    // The shared sort, with its stop at an enumeration without a name.
    for (std::size_t i = 1; i < m_enums.size(); ++i) {
        const std::wstring& name = m_enums[i]->GetName();
        if (name.empty()) {
            ProgramError("EnumDef", 220);
            return;
        }
        std::size_t j = i;
        for (; j > 0; --j) {
            const std::wstring& other = m_enums[j - 1]->GetName();
            // Only the very first enumeration can be caught here, at i = 1; the others met the
            // test above before they were moved.
            if (other.empty()) {
                ProgramError("EnumDef", 233);
                return;
            }
            if (other < name)
                break;
        }
        // Puts element i at place j and moves those between back by one: B, D, C with i = 2 and j
        // = 1 becomes B, C, D.
        std::rotate(m_enums.begin() + std::ptrdiff_t(j), m_enums.begin() + std::ptrdiff_t(i),
                    m_enums.begin() + std::ptrdiff_t(i) + 1);
    }
}

bool CPageEnums::Copy(const CPageEnums* other)
{
    if (!other)
        return false;
    // Without this test Reset would empty the source before it is read.
    if (other == this)
        return true;
    Reset();
    m_languages = other->m_languages;
    for (const auto& source : other->m_enums) {
        auto pageEnum = std::make_unique<CPageEnum>();
        // CPageEnum::Copy takes the elements for the languages of its own table and does not copy
        // the table, so the table has to be set first.
        pageEnum->SetLangTable(&m_languages);
        pageEnum->Copy(source.get());
        m_enums.push_back(std::move(pageEnum));
    }
    return true;
}

void CPageEnums::Reset()
{
    m_enums.clear();
    m_languages.clear();
}

bool CPageEnums::ParseXML(pugi::xml_document&, pugi::xml_node languageElement, CPageErrors* errors, CPageProcManager*,
                          bool)
{
    if (!languageElement)
        return false;
    const std::int32_t language = qe::xml::RequireAttributeInt(languageElement, L"id");
    for (pugi::xml_node element : qe::xml::SelectNodes(languageElement, L"ENUMS/ENUM")) {
        // Called once per ENUM, so a language element without any adds no language; repeated calls
        // change nothing.
        AddLang(language);
        const std::int32_t id = qe::xml::RequireAttributeInt(element, L"id");
        std::wstring name = qe::xml::GetAttribute(element, L"name");
        if (name.empty())
            name = qe::xml::GetAttribute(element, L"descr");
        name = qe::hmi::TrimQuotes(name);
        // For a name already held, AddEnum keeps the enumeration and its id, and the values below
        // go into it. SetEnum matches by value, so value 1 read as "On" in one language and "Ein"
        // in another is one element with two texts.
        AddEnum(name, id, errors);
        CPageEnum* pageEnum = FindPagesEnum(name);
        for (pugi::xml_node value = element.first_child(); value && value.type() == pugi::node_element;
             value = value.next_sibling()) {
            const std::int32_t number = qe::xml::RequireAttributeInt(value, L"id");
            if (pageEnum)
                pageEnum->SetEnum(number, language, qe::xml::GetText(value));
        }
    }
    return true;
}

void CPageEnums::SerializeXML(pugi::xml_document&, pugi::xml_node languageElement, CPageProcManager*) const
{
    const std::int32_t language = qe::xml::GetAttributeInt(languageElement, L"id", -1);
    pugi::xml_node list = qe::xml::AppendElement(languageElement, L"ENUMS");
    for (const auto& pageEnum : m_enums) {
        pugi::xml_node element = qe::xml::AppendElement(list, L"ENUM");
        qe::xml::SetAttribute(element, L"id", pageEnum->GetID());
        qe::xml::SetAttribute(element, L"name", pageEnum->GetName());
        qe::xml::SetAttribute(element, L"descr", pageEnum->GetName());
        std::int32_t value = 0;
        std::wstring text;
        // GetElem fails for a language that is not in the enumeration's table, so such a language
        // gets ENUM elements without any VAL.
        for (std::size_t i = 0; i < pageEnum->GetElemsNum(); ++i)
            if (pageEnum->GetElem(i, language, value, text))
                qe::xml::SetAttribute(qe::xml::AppendElement(list.last_child(), L"VAL", text), L"id", value);
    }
}
