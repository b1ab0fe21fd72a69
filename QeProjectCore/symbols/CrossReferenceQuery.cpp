/*
 * Loads the cross-reference XML into memory and answers name, context and reference queries by
 * running XPath over the loaded tree. Load or Reload has to succeed once before the queries give
 * anything; until then they leave the caller's containers as they are. The contexts delivered by
 * GetAllContextFromName, the global one included, are the values GetAllReferencesFromName expects.
 * Both depend on the layout of "sid" and "pos": a kind, a module, then the object path, parted by
 * colons.
 */
#include "QeProjectCore/symbols/CrossReferenceQuery.h"

#include <cwchar>
#include <filesystem>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcObject.h"
#include "os/Utf8.h"

namespace x = qe::xml;

namespace {
constexpr const char* kSource = "CrossReferenceQuery";

// An XPath string literal of any text: names come from the user and may hold either quote.
std::wstring Literal(const std::wstring& text)
{
    if (text.find(L'\'') == std::wstring::npos)
        return L"'" + text + L"'";
    if (text.find(L'"') == std::wstring::npos)
        return L"\"" + text + L"\"";
    // XPath 1.0 has no escape for quotes, so a text holding both kinds is split at each single
    // quote and joined by concat. The text it's "x" becomes concat('it',"'",'s "x"'). At least one
    // single quote is present here, so concat gets three or more arguments.
    std::wstring out = L"concat(";
    std::size_t start = 0;
    for (std::size_t quote = text.find(L'\''); ; quote = text.find(L'\'', start)) {
        const std::wstring piece = text.substr(start, quote == std::wstring::npos ? std::wstring::npos : quote - start);
        out += L"'" + piece + L"'";
        if (quote == std::wstring::npos)
            break;
        out += L",\"'\",";
        start = quote + 1;
    }
    return out + L")";
}

// A hexadecimal attribute; false when missing, empty or no number.
bool HexAttribute(pugi::xml_node element, const char* name, std::uint32_t& value)
{
    const std::wstring text = x::AttributeText(element, name);
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    const unsigned long long number = std::wcstoull(text.c_str(), &end, 16);
    // No digit was consumed, so the caller's value stays untouched. Digits followed by other
    // characters still count as a number, and only the low 32 bits are kept.
    if (end == text.c_str())
        return false;
    value = std::uint32_t(number);
    return true;
}

// The text after the first ':' and the ':' after it ("PRG::MAIN#3" gives "MAIN#3").
std::wstring AfterKindAndModule(const std::wstring& sid)
{
    std::size_t first = sid.find(L':');
    if (first == std::wstring::npos)
        return {};
    // The two colons need not be adjacent: a module name may stand between them and is dropped
    // with the kind. With fewer than two colons the result is empty.
    std::size_t second = sid.find(L':', first + 1);
    return second == std::wstring::npos ? std::wstring() : sid.substr(second + 1);
}
} // namespace

std::wstring CCrossReferenceQuery::FileName() const
{
    return m_manager ? m_manager->GetWorkspace().GetBaseName() + L".crf" : std::wstring();
}

std::unique_ptr<CXmlDocument> CCrossReferenceQuery::Read() const
{
    // The overload with an error code reports a missing file without throwing. The size is tested
    // before parsing so that an oversized file never gets into memory; exactly kMaxFileBytes is
    // still accepted.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(qe::PathFromWide(FileName()), error);
    if (error || size > kMaxFileBytes)
        return nullptr;
    auto document = std::make_unique<CXmlDocument>();
    if (!document->LoadFile(FileName()) || !document->DocumentElement())
        return nullptr;
    return document;
}

bool CCrossReferenceQuery::Load()
{
    if (!m_manager) {
        ProgramError(kSource, __LINE__);
        return false;
    }
    // The new file is parsed into a local document first, so a failed read returns before any
    // member has changed.
    std::unique_ptr<CXmlDocument> document = Read();
    if (!document)
        return false;
    pugi::xml_node root = document->DocumentElement();
    HexAttribute(root, "sourceID", m_sourceId);
    HexAttribute(root, "optionsMask", m_optionsMask);
    // The root is a handle into the tree the document owns. Moving the pointer leaves that tree
    // where it is, but it frees the earlier one, so m_root has to be set along with it.
    m_document = std::move(document);
    m_root = root;
    return true;
}

bool CCrossReferenceQuery::Reload()
{
    if (!IsValid())
        return Load();
    // The probe is a complete second read whose document is thrown away; a changed file is
    // therefore parsed twice. If the probe fails, Load fails too in the normal case and the
    // current document stays.
    if (std::unique_ptr<CXmlDocument> probe = Read()) {
        std::uint32_t source = 0, options = 0;
        pugi::xml_node root = probe->DocumentElement();
        if (HexAttribute(root, "sourceID", source) && HexAttribute(root, "optionsMask", options) &&
            source == m_sourceId && options == m_optionsMask)
            return false;
    }
    return Load();
}

void CCrossReferenceQuery::GetAllSymbolsName(std::map<std::wstring, bool>& names) const
{
    if (!IsValid())
        return;
    for (pugi::xml_node element : x::SelectNodes(m_root, L"//*[@name]")) {
        // Direct children of "unknownObjs" are left out. The name is a plain C string, so the
        // string_view makes this a comparison of text and not of pointers.
        if (std::string_view(element.parent().name()) == "unknownObjs")
            continue;
        // The map holds a name once, however many elements declare it.
        names.emplace(x::AttributeText(element, "name"), true);
    }
}

void CCrossReferenceQuery::GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts,
                                                 bool onlyWithReferences) const
{
    if (!IsValid())
        return;
    // The name must match exactly, and the sid must also hold it behind a ':' or a '.', that is,
    // as an object of its own or as a member of one.
    const std::wstring xpath = L"//*[@name=" + Literal(name) + L" and (contains(@sid," + Literal(L":" + name) +
                               L") or contains(@sid," + Literal(L"." + name) + L"))]";
    for (pugi::xml_node element : x::SelectNodes(m_root, xpath)) {
        if (onlyWithReferences && !element.child("ref"))
            continue;
        const std::wstring rest = AfterKindAndModule(x::AttributeText(element, "sid"));
        // For the name "Count", the sid "PRG::MAIN.Count" leaves "MAIN.Count" and gives the
        // context "MAIN". "PRG::Count" leaves "Count", which has no dot, and gives the global
        // context.
        const std::size_t dot = rest.find(L'.');
        contexts.emplace(dot == std::wstring::npos ? std::wstring(kGlobalContext) : rest.substr(0, dot), true);
    }
}

void CCrossReferenceQuery::GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                                    const std::wstring& context) const
{
    if (!IsValid())
        return;
    // This mirrors how contexts are derived: "Count" in "MAIN" is searched as "MAIN.Count", in the
    // global context as ":Count".
    const std::wstring sidPart = context == kGlobalContext ? L":" + name : context + L"." + name;
    const std::wstring xpath = L"//*[@name=" + Literal(name) + L" and contains(@sid," + Literal(sidPart) + L")]";
    for (pugi::xml_node element : x::SelectNodes(m_root, xpath)) {
        if (std::string_view(element.name()) == "unknownObjs")
            continue;
        for (pugi::xml_node ref : element.children("ref")) {
            REF_TO_VIEW view;
            view.operation = x::AttributeText(ref, "op");
            // A reference without a position is still listed, with its operation and the defaults
            // of REF_TO_VIEW for the rest.
            if (!ref.attribute("pos")) {
                references.push_back(view);
                continue;
            }
            const std::wstring pos = x::AttributeText(ref, "pos");
            const std::size_t caret = pos.rfind(L'^');
            const std::size_t hash = pos.rfind(L'#');
            const std::size_t dot = pos.rfind(L'.');
            std::size_t cut = std::wstring::npos;
            // The order of the tests matters, because a dot may also occur in positions with '^'
            // or '#'. "PRG::MAIN^12$3" gives net 12, the text between '^' and '$';
            // "PRG::Axis.Run#7" gives row 7 with the holder "Axis.Run". Only a position with
            // neither sign is read as a member reference.
            if (caret != std::wstring::npos) {
                const std::size_t dollar = pos.rfind(L'$');
                const std::wstring net = pos.substr(
                    caret + 1, dollar != std::wstring::npos && dollar > caret ? dollar - caret - 1 : std::wstring::npos);
                view.locationText = L"Net: " + net;
                view.number = std::int32_t(std::wcstol(net.c_str(), nullptr, 10));
                cut = caret;
            } else if (hash != std::wstring::npos) {
                const std::wstring row = pos.substr(hash + 1);
                view.locationText = L"Row: " + row;
                view.number = std::int32_t(std::wcstol(row.c_str(), nullptr, 10));
                cut = hash;
            } else if (dot != std::wstring::npos) {
                view.number = -1;
                cut = dot;
            } else {
                references.push_back(view);
                continue;
            }
            view.position = pos;
            if (pos.find(L':') != std::wstring::npos)
                view.objectType = CPlcObject::GetObjTypeFromSID(pos);
            // A member reference lies in a function block's declaration. (A '.' inside a net's code reference
            // or a method's name says nothing of the holder's kind.)
            if (caret == std::wstring::npos && hash == std::wstring::npos)
                view.objectType = 0x40;
            const std::wstring rest = AfterKindAndModule(pos);
            // The offset in cut counts from the start of pos, so the same separator is searched
            // again in the shortened text. "PRG::MAIN^12$3" leaves "MAIN^12$3", cut at the '^' to
            // "MAIN".
            const std::size_t restCut = rest.rfind(pos[cut]);
            view.objectName = restCut == std::wstring::npos ? rest : rest.substr(0, restCut);
            references.push_back(view);
        }
    }
}
