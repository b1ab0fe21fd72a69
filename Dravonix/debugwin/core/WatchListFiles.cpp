/*
 * Converts watch list entries to and from their two text forms, with no state kept between calls.
 * On the way out a row's location text is written as it stands or split into task and program; on
 * the way in ScopeOfLocation reduces it to the bare scope that a watch request needs. Both readers
 * refuse oversized text first, then pass what they parsed through Acceptable, so one bad entry is
 * dropped without losing its neighbours.
 */
#include "Dravonix/debugwin/core/WatchListFiles.h"

#include <cwctype>

#include "QeBase/TokString.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"

namespace watchfile {
namespace {
std::wstring Trim(const std::wstring& text)
{
    // Blank text has no first character to keep and must return here, since npos is no valid start
    // for substr.
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The length test comes first because the loop reads six characters without a further bound.
// "Global" and "GLOBAL" match, "globals" does not.
bool IsGlobal(const std::wstring& text)
{
    if (text.size() != 6)
        return false;
    for (size_t i = 0; i < 6; ++i)
        if (wchar_t(std::towlower(text[i])) != L"global"[i])
            return false;
    return true;
}

// The limits are inclusive: a name of 1024 characters passes, one of 1025 is dropped. Scope and
// format may be empty, the name may not.
bool Acceptable(const CNewWatchItem& item)
{
    return !item.name.empty() && item.name.size() <= kMaxName && item.scope.size() <= kMaxName &&
           item.format.size() <= kMaxName;
}
} // namespace

std::wstring ScopeOfLocation(const std::wstring& location)
{
    if (location.empty() || IsGlobal(location))
        return {};
    // The cut is at the first colon: "@FAST:MAIN" has it at 5 and gives "MAIN". Without a colon
    // just the "@" goes, so "@MAIN" also gives "MAIN".
    if (location[0] == L'@') {
        const size_t colon = location.find(L':');
        return colon == std::wstring::npos ? location.substr(1) : location.substr(colon + 1);
    }
    return location;
}

std::wstring WriteWls(const std::vector<WatchFileEntry>& entries)
{
    std::wstring text;
    // An empty location is spelled out as "global" so that the line keeps its third token. The
    // display format has no place in this form and is not written.
    for (const WatchFileEntry& entry : entries)
        text += L"WLI " + entry.name + L" " + (entry.location.empty() ? std::wstring(L"global") : entry.location) +
                L"\n";
    return text;
}

std::vector<CNewWatchItem> ReadWls(const std::wstring& text)
{
    std::vector<CNewWatchItem> items;
    if (text.size() > kMaxText)
        return items;
    size_t start = 0;
    // The last line sets start to size + 1, which ends the loop. Text ending in a line break makes
    // one more pass with an empty line, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        // Trimming also takes the "\r" that a CRLF file leaves before the line break.
        const std::wstring line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L';')
            continue;
        CTokString tokens(line, L" \t");
        if (tokens.GetTokenCount() < 2 || tokens.GetToken(0) != L"WLI")
            continue;
        CNewWatchItem item;
        item.name = tokens.GetToken(1);
        // A location holding a blank gives more tokens: such a line goes to the empty scope.
        if (tokens.GetTokenCount() == 3)
            item.scope = ScopeOfLocation(tokens.GetToken(2));
        if (Acceptable(item))
            items.push_back(std::move(item));
    }
    return items;
}

std::wstring BuildXml(const std::vector<WatchFileEntry>& entries)
{
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"WatchList");
    if (!root)
        return {};
    for (const WatchFileEntry& entry : entries) {
        pugi::xml_node element = qe::xml::AppendElement(root, L"WatchItem");
        qe::xml::SetAttribute(element, L"name", entry.name);
        if (entry.hasFormat)
            qe::xml::SetAttribute(element, L"format", entry.format);
        // Global entries carry a task and no program; ParseXml looks at the task first and leaves
        // their scope empty.
        if (entry.location.empty() || IsGlobal(entry.location)) {
            qe::xml::SetAttribute(element, L"task", L"global");
            continue;
        }
        const size_t colon = entry.location.find(L':');
        // "@FAST:MAIN" has its colon at 5: the task is the 4 characters from 1, "FAST", and the
        // program starts at 6, "MAIN".
        if (entry.location[0] == L'@' && colon != std::wstring::npos) {
            qe::xml::SetAttribute(element, L"task", entry.location.substr(1, colon - 1));
            qe::xml::SetAttribute(element, L"program", entry.location.substr(colon + 1));
        } else {
            // A POU or instance path: the program alone, so that reading gives the same scope back.
            qe::xml::SetAttribute(element, L"program", entry.location);
        }
    }
    const std::string bytes = document.SaveToBytes(false, XmlEncoding::Utf8);
    return qe::xml::ToWide(bytes.c_str());
}

bool ParseXml(const std::wstring& text, std::vector<CNewWatchItem>& items)
{
    // Cleared before the first test, so a failed call never leaves earlier requests in the
    // caller's list.
    items.clear();
    if (text.size() > kMaxText)
        return false;
    CXmlDocument document;
    if (!document.LoadText(text))
        return false;
    pugi::xml_node root = document.DocumentElement();
    if (!root || qe::xml::Name(root) != L"WatchList")
        return false;
    for (pugi::xml_node element = root.child("WatchItem"); element; element = element.next_sibling("WatchItem")) {
        CNewWatchItem item;
        item.name = Trim(qe::xml::AttributeText(element, "name"));
        const std::wstring task = qe::xml::AttributeText(element, "task");
        // A global task wins over whatever program the element names. A missing task does not
        // count as global, so elements with the program alone keep their scope.
        if (!IsGlobal(task))
            item.scope = ScopeOfLocation(Trim(qe::xml::AttributeText(element, "program")));
        item.format = qe::xml::AttributeText(element, "format");
        if (Acceptable(item))
            items.push_back(std::move(item));
    }
    // True means the document was readable, not that it held requests: a root without acceptable
    // items gives true and an empty list.
    return true;
}

bool IsXmlFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    const size_t dot = path.rfind(L'.');
    // The dot must come after the last slash, or the extension would be taken from a folder:
    // "lists.wlsx/file" is not an XML name.
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) && path.substr(dot) == L".wlsx";
}
} // namespace watchfile
