#include "QeAssist/HelpMng.h"

#include <fstream>

#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "os/NoCase.h"
#include "os/Shell.h"
#include "os/Utf8.h"

namespace {
bool IsAnchor(const std::wstring& anchor)
{
    if (anchor.empty() || anchor.size() > kHelpMaxAnchorChars)
        return false;
    for (wchar_t c : anchor) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
                  c == L'_' || c == L':' || c == L'-';
        if (!ok)
            return false;
    }
    return true;
}

// A file:// address of an absolute path: every byte outside the unreserved set and '/' percent-encoded.
std::wstring FileAddress(const std::filesystem::path& file)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : std::filesystem::absolute(file).lexically_normal().string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return qe::WideFromUtf8(out);
}

// A page of the manual's folder: a relative path of plain names (letters, digits, '.', '_', '-') separated by
// '/', ending in ".html" or ".htm", with no part that leaves the folder.
bool IsManualPage(const std::wstring& file)
{
    if (file.empty() || file.size() > kHelpMaxAnchorChars || file.front() == L'/' || file.back() == L'/')
        return false;
    for (wchar_t c : file) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
                  c == L'_' || c == L'-' || c == L'/';
        if (!ok)
            return false;
    }
    if (file.find(L"//") != std::wstring::npos || file.find(L"..") != std::wstring::npos)
        return false;
    return file.ends_with(L".html") || file.ends_with(L".htm");
}

bool IsHtml(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".html" || extension == ".htm";
}

bool IsRegularFile(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}
} // namespace

CHelpMng::CHelpMng(std::wstring docsFolder, std::wstring document, std::wstring language, std::wstring title)
    : m_docsFolder(std::move(docsFolder)), m_document(std::move(document)), m_language(std::move(language)),
      m_title(std::move(title))
{
    // The language names a folder: nothing that would leave the documentation folder.
    if (m_language.find_first_of(L"/\\") != std::wstring::npos || m_language == L"." || m_language == L"..")
        m_language.clear();
}

bool CHelpMng::LoadHelpItems(const std::wstring& xmlFile)
{
    std::filesystem::path file = qe::PathFromWide(xmlFile);
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kHelpMaxFileBytes) {
        AltTraceInN(1, L"HelpMng: help items %ls %ls", xmlFile, ec ? L"cannot be read" : L"too large");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in && !in.eof())
        return false;
    return LoadHelpItemsText(bytes, xmlFile);
}

bool CHelpMng::LoadHelpItemsText(const std::string& bytes, const std::wstring& sourceName)
{
    if (bytes.size() > kHelpMaxFileBytes)
        return false;
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    pugi::xml_node root = document.document_element();
    if (!parsed || std::string_view(root.name()) != "helpitems") {
        AltTraceInN(1, L"HelpMng: %ls is no help item file (%ls)", sourceName,
                    parsed ? std::wstring(L"root element") : qe::xml::ToWide(parsed.description()));
        return false;
    }
    for (pugi::xml_node node : root.children("item")) {
        if (m_items.size() >= kHelpMaxItems) {
            AltTraceInN(1, L"HelpMng: %ls holds more than %d items", sourceName, static_cast<int>(kHelpMaxItems));
            break;
        }
        Item item;
        item.topic = qe::xml::GetAttribute(node, L"topic");
        item.language = qe::xml::GetAttribute(node, L"lang");
        item.anchor = qe::xml::GetAttribute(node, L"anchor");
        item.file = qe::xml::GetAttribute(node, L"file");
        bool hasPage = qe::xml::HasAttribute(node, L"page");
        bool ok = !item.topic.empty() && item.topic.size() <= kHelpMaxKeyChars && item.language.size() <= 32;
        if (!item.file.empty())
            ok = ok && !hasPage && IsManualPage(item.file) && (item.anchor.empty() || IsAnchor(item.anchor));
        else if (hasPage == !item.anchor.empty())
            ok = false; // exactly one of page and anchor
        else if (hasPage)
            ok = ok && qe::xml::ParseInt32(qe::xml::GetAttribute(node, L"page"), item.page) && item.page >= 1 &&
                 item.page <= kHelpMaxPage;
        else
            ok = ok && IsAnchor(item.anchor);
        if (!ok) {
            AltTraceInN(1, L"HelpMng: %ls: item at byte %d skipped", sourceName, static_cast<int>(node.offset_debug()));
            continue;
        }
        m_items.push_back(std::move(item));
    }
    return true;
}

const CHelpMng::Item* CHelpMng::Find(const std::wstring& topic, bool languageManual) const
{
    const Item* common = nullptr;
    for (const auto& item : m_items) {
        if (!qe::EqualsNoCase(item.topic, topic))
            continue;
        if (item.language.empty()) {
            if (!common)
                common = &item;
        } else if (languageManual && qe::EqualsNoCase(item.language, m_language)) {
            return &item;
        }
    }
    return common;
}

bool CHelpMng::HasTopic(const std::wstring& topic) const
{
    return !topic.empty() && Find(topic, true) != nullptr;
}

std::wstring CHelpMng::HelpAddress(const std::wstring& topic) const
{
    std::filesystem::path folder = qe::PathFromWide(m_docsFolder);
    std::filesystem::path document = qe::PathFromWide(m_document);
    bool languageManual = !m_language.empty() && IsRegularFile(folder / qe::PathFromWide(m_language) / document);
    std::filesystem::path manual =
        languageManual ? folder / qe::PathFromWide(m_language) / document : folder / document;
    if (!languageManual && !IsRegularFile(manual))
        return L"";
    const Item* item = topic.empty() ? nullptr : Find(topic, languageManual);
    if (item && !item->file.empty()) {
        // A page of an HTML manual, when the manual has it; else the manual's start.
        const std::filesystem::path page = manual.parent_path() / qe::PathFromWide(item->file);
        if (!IsRegularFile(page))
            return FileAddress(manual);
        return FileAddress(page) + (item->anchor.empty() ? std::wstring() : L"#" + item->anchor);
    }
    std::wstring address = FileAddress(manual);
    if (!item)
        return address;
    if (IsHtml(manual))
        // An HTML manual has no page numbers; an anchor is one of its start page.
        return item->page ? address : address + L"#" + item->anchor;
    return address + (item->page ? L"#page=" + std::to_wstring(item->page) : L"#nameddest=" + item->anchor);
}

bool CHelpMng::OpenHelp(const std::wstring& topic)
{
    std::wstring address = HelpAddress(topic);
    if (address.empty()) {
        AltTraceInN(1, L"HelpMng: help document %ls not found in %ls", m_document, m_docsFolder);
        return false;
    }
    AltTraceInN(2, L"HelpMng: topic '%ls' -> %ls", topic, address);
    return qe::ShellExecute(L"open", address);
}

bool RunHelpCommand(CHelpMng* help, std::uint32_t command, std::uintptr_t data)
{
    if (!help)
        return false;
    switch (command) {
    case kHelpCommandTopic:
        return help->OpenHelp(std::to_wstring(data));
    case kHelpCommandStartPage:
        return help->OpenHelp(L"");
    case kHelpCommandKeyword: {
        const auto* keyword = reinterpret_cast<const wchar_t*>(data);
        return help->OpenHelp(keyword ? keyword : L"");
    }
    default:
        return false;
    }
}
