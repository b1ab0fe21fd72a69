/*
 * Turns what is entered in the find dialog into values the project find can take: an expression, a
 * word of flag bits, and object lists for the two restricted locations. CFindHistory holds the
 * recent texts and options between Load, which reads them from the profile, and Store, which
 * writes them back; Open and Store reorder the same list through ToFront. The other functions
 * carry no state from call to call and work from their arguments and, where one is passed, the
 * project manager.
 */
#include "Dravonix/tree/core/FindInPrjRules.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "os/Profile.h"
#include "QeProjectCore/find/FindManagerUtils.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"

namespace findprj {

namespace {
constexpr const wchar_t* kSection = L"Search";
} // namespace

std::wstring MakeSearchExpression(const std::wstring& text, bool regularExpression)
{
    // With the option off, "a.b[1]" comes out as "a\.b\[1\]".
    if (regularExpression)
        return text;
    // Every character the ECMAScript grammar gives a meaning outside a class, plus "-" (inside a class) and
    // "/" (harmless), so that a plain text matches itself and nothing else.
    static const std::wstring kMeta = L"\\^$.|?*+()[]{}-/";
    std::wstring out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text) {
        if (kMeta.find(c) != std::wstring::npos)
            out += L'\\';
        out += c;
    }
    return out;
}

std::vector<Location> Locations(const std::wstring& folderOrGroupName)
{
    // A combo position is not the location value: the fifth entry carries 6, the sixth shares 0
    // with the first, and the optional seventh shares 1 with the second. Callers have to tell such
    // pairs apart by position.
    std::vector<Location> out = {{tools::String(1654), 0}, {tools::String(1655), 1}, {tools::String(1656), 2},
                                 {tools::String(1727), 3}, {tools::String(1880), 6}, {tools::String(227), 0}};
    if (!folderOrGroupName.empty())
        out.push_back({tools::Format(225, folderOrGroupName), 1});
    return out;
}

std::uint32_t SearchFlagsOf(const Filters& f)
{
    std::uint32_t flags = 0;
    const std::pair<bool, prj::SearchFlags> bits[] = {
        {f.programs, prj::Programs},         {f.functionBlocks, prj::FunctionBlocks},
        {f.functions, prj::Functions},       {f.variables, prj::Variables},
        {f.inDescription, prj::FindInDescriptions}, {f.inTypes, prj::FindInTypes},
        {f.userTypes, prj::UserTypes},       {f.methods, prj::Methods},
        {f.macros, prj::Macros}};
    for (const auto& [on, bit] : bits)
        if (on)
            flags |= bit;
    return flags;
}

void CFindHistory::Load()
{
    // Missing entries are kept as empty texts, so the list holds exactly kRecentCount items after
    // this.
    m_recent.clear();
    for (int i = 0; i < kRecentCount; ++i)
        m_recent.push_back(m_profile.GetString(kSection, L"MRFind" + std::to_wstring(i), L""));
    m_options.matchCase = m_profile.GetInt(kSection, L"MatchCase", 0) != 0;
    m_options.wholeWord = m_profile.GetInt(kSection, L"WordOnly", 0) != 0;
    m_options.regex = m_profile.GetInt(kSection, L"Regex", 0) != 0;
    m_options.pouList = m_profile.GetString(kSection, L"PousList", L"");
}

void CFindHistory::ToFront(const std::wstring& text)
{
    // From a, b, c the text c gives c, a, b. The text must not refer to an element of m_recent,
    // since the erase would change it before the insert.
    const auto found = std::find(m_recent.begin(), m_recent.end(), text);
    if (found != m_recent.end())
        m_recent.erase(found);
    m_recent.insert(m_recent.begin(), text);
}

std::wstring CFindHistory::Open(const std::wstring& initialText)
{
    // Nothing is trimmed here, so the list can hold eleven texts in memory until Store cuts it.
    if (!initialText.empty()) {
        ToFront(initialText);
        return initialText;
    }
    return m_recent.empty() ? std::wstring() : m_recent.front();
}

std::vector<std::wstring> CFindHistory::ComboTexts() const
{
    std::vector<std::wstring> out;
    for (const std::wstring& text : m_recent)
        if (!text.empty())
            out.push_back(text);
    return out;
}

bool CFindHistory::Store(const std::wstring& text, const Options& options)
{
    if (text.empty())
        return false;
    if (m_recent.empty() || m_recent.front() != text)
        ToFront(text);
    // An empty text that fell behind a new one is no recent text: the ten slots hold the non-empty ones.
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), std::wstring()), m_recent.end());
    if (m_recent.size() > std::size_t(kRecentCount))
        m_recent.resize(kRecentCount);
    m_options = options;
    m_profile.Update([&](qe::IniFile& ini) {
        // Slots past the end of the list are written as empty texts, which overwrites what an
        // earlier, longer list left there.
        for (int i = 0; i < kRecentCount; ++i)
            ini.SetValue(kSection, L"MRFind" + std::to_wstring(i), i < int(m_recent.size()) ? m_recent[i] : L"");
        ini.SetValue(kSection, L"MatchCase", options.matchCase ? L"1" : L"0");
        ini.SetValue(kSection, L"WordOnly", options.wholeWord ? L"1" : L"0");
        ini.SetValue(kSection, L"Regex", options.regex ? L"1" : L"0");
        ini.SetValue(kSection, L"PousList", options.pouList);
        return true;
    });
    return true;
}

std::vector<std::wstring> SplitPouList(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wstring word;
    // The added space closes the last word. Only the space separates; a tab stays part of its
    // word.
    for (wchar_t c : text + L' ') {
        if (c == L' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::vector<CPlcObject*> PouListObjects(CPrjManager& manager, const std::wstring& pouListText)
{
    std::vector<CPlcObject*> out;
    // Clears the two excluded kinds and limits the mask to 32 bits where unsigned long is wider.
    constexpr unsigned long kMask = ~static_cast<unsigned long>(PLCOBJ_VARGROUP | PLCOBJ_TASK) & 0xFFFFFFFFul;
    // Each new object goes in front, so "A B A" answers B, A; the second A is dropped as already
    // present.
    for (const std::wstring& word : SplitPouList(pouListText))
        if (CPlcObject* object = manager.FindObj(word.c_str(), nullptr, nullptr, kMask, false))
            if (std::find(out.begin(), out.end(), object) == out.end())
                out.insert(out.begin(), object);
    return out;
}

std::vector<CPlcObject*> FolderObjects(CPrjManager& manager, int folderId, CPlcObject* variableGroup)
{
    std::vector<CPlcObject*> out;
    if (folderId >= 0) {
        // The list is deleted at the end of this branch while its object pointers are handed on,
        // so the result relies on the list not owning them.
        std::unique_ptr<CPlcObjList> list(manager.GetObjListFromGroupWksDOM(folderId));
        if (list)
            for (CPlcObject* object : *list)
                out.push_back(object);
    } else if (auto* group = dynamic_cast<CPlcVarGroup*>(variableGroup)) {
        // A null object or one of another class fails the cast above and leaves the result empty.
        for (CPlcObject* var : group->GetVarList())
            out.push_back(var);
    }
    return out;
}

void FillObjList(CPlcObjList& list, const std::vector<CPlcObject*>& objects)
{
    for (CPlcObject* object : objects)
        list.AddTail(object);
}

int ParseGotoLine(const std::wstring& text)
{
    long long value = 0;
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // "  12abc" gives 12 and "-5" gives 0. The limit is tested after every digit, so the value
        // cannot overflow however long the text is.
        value = value * 10 + (text[i] - L'0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

int CheckNewGroupName(CPrjManager* manager, const std::wstring& name)
{
    if (!CPlcObject::CheckName(name))
        return 1646;
    // Without a manager only the form of the name is checked.
    if (manager && manager->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_VARGROUP, false))
        return 1571;
    return 0;
}

} // namespace findprj
