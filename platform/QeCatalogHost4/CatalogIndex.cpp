#include "QeCatalogHost4/CatalogIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "QeBase/XmlNode.h"
#include "os/Utf8.h"

namespace qe::catalog {
namespace {
// XML begins with '<' after an optional byte-order mark and blanks; UTF-16 text is left to the parser.
bool LooksLikeXml(const unsigned char* p, std::size_t size)
{
    if (size >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        return true;
    std::size_t i = size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    while (i < size && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n'))
        ++i;
    return i < size && p[i] == '<';
}

// Every "deviceinfo" below the template's root, in document order.
void MarkDevices(pugi::xml_node node, const char* relativePath)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "deviceinfo") {
            pugi::xml_attribute a = child.attribute("template");
            if (!a)
                a = child.append_attribute("template");
            a.set_value(relativePath);
        }
        MarkDevices(child, relativePath);
    }
}

// Reads a regular file of at most maxBytes; false with the reason otherwise.
bool ReadFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes, std::wstring& error)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = L"cannot be opened";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = L"is no regular file";
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        error = L"larger than " + std::to_wstring(maxBytes) + L" bytes";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done); // a file that shrank while read is taken as it was read
    return true;
}
} // namespace

FileKind AddTemplateFile(pugi::xml_node catalog, std::string_view relativePath, const void* bytes, std::size_t size,
                         std::wstring* error)
{
    if (!LooksLikeXml(static_cast<const unsigned char*>(bytes), size))
        return FileKind::NotXml;
    pugi::xml_node before = catalog.last_child();
    // Parsed straight into the index: no copy of the tree afterwards.
    pugi::xml_parse_result parsed = catalog.append_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto);
    std::vector<pugi::xml_node> added;
    for (pugi::xml_node n = before ? before.next_sibling() : catalog.first_child(); n; n = n.next_sibling())
        added.push_back(n);
    if (!parsed) {
        // What only a whole document may hold (a document type) fails inside the index: such a file is read
        // on its own and its root copied in. Its error, if it has one, is the file's.
        for (pugi::xml_node n : added)
            catalog.remove_child(n);
        added.clear();
        pugi::xml_document alone;
        parsed = alone.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto);
        if (parsed)
            for (pugi::xml_node n = alone.first_child(); n; n = n.next_sibling())
                if (n.type() == pugi::node_element)
                    added.push_back(catalog.append_copy(n));
    }
    pugi::xml_node root;
    std::size_t elements = 0;
    for (pugi::xml_node n : added) {
        if (n.type() == pugi::node_element) {
            root = n;
            ++elements;
        }
    }
    if (!parsed || elements != 1) {
        for (pugi::xml_node n : added)
            catalog.remove_child(n);
        if (error)
            *error = !parsed ? xml::ToWide(parsed.description()) + L" at byte " + std::to_wstring(parsed.offset)
                             : std::wstring(L"not exactly one root element");
        return FileKind::Malformed;
    }
    for (pugi::xml_node n : added)
        if (n != root)
            catalog.remove_child(n);
    std::string path(relativePath);
    std::string_view name = root.name();
    if (name == "devicetemplate") {
        MarkDevices(root, path.c_str());
        return FileKind::Template;
    }
    if (name == "devicecategory") {
        root.append_attribute("file").set_value(path.c_str());
        return FileKind::Category;
    }
    catalog.remove_child(root);
    return FileKind::Other;
}

Index IndexFolder(const std::filesystem::path& folder, const IndexLimits& limits)
{
    Index index;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return index;
    // Relative paths first, so the files can be taken in their sorted order.
    std::vector<std::string> files;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    std::filesystem::recursive_directory_iterator it(folder, options, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            // A link to a folder is not entered (the iterator does not follow it either), nor a folder too deep.
            if (entry.is_symlink(typeError) || it.depth() + 1 >= limits.maxDepth) {
                if (!entry.is_symlink(typeError))
                    index.errors.push_back(WideFromUtf8(entry.path().lexically_relative(folder).generic_string()) +
                                           L": folder deeper than " + std::to_wstring(limits.maxDepth) +
                                           L" levels, not read");
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!entry.is_regular_file(typeError))
            continue;
        if (files.size() == limits.maxFiles) {
            index.errors.push_back(L"more than " + std::to_wstring(limits.maxFiles) + L" files; the rest is not read");
            break;
        }
        files.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(files.begin(), files.end());

    index.document = std::make_shared<pugi::xml_document>();
    pugi::xml_node catalog = index.document->append_child("catalog");
    catalog.append_attribute("folder").set_value(folder.generic_string().c_str());
    std::string bytes;
    for (const auto& relative : files) {
        std::wstring error;
        if (!ReadFile(folder / relative, limits.maxFileBytes, bytes, error)) {
            index.errors.push_back(WideFromUtf8(relative) + L": " + error);
            continue;
        }
        switch (AddTemplateFile(catalog, relative, bytes.data(), bytes.size(), &error)) {
        case FileKind::Template:
            ++index.templates;
            break;
        case FileKind::Category:
            ++index.categories;
            break;
        case FileKind::Malformed:
            index.errors.push_back(WideFromUtf8(relative) + L": " + error);
            break;
        default:
            break;
        }
    }
    return index;
}
} // namespace qe::catalog
