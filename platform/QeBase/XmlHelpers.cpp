/*
 * Thin entry points load, save and recognise XML through CXmlDocument and the qe::xml functions,
 * and a preprocessor resolves conditional, define and include instructions inside a loaded tree.
 * LoadXMLFileWithPreProcess loads the file, then Run has Walk edit the tree in place in document
 * order. An include loads another document and sends it through Run on the same object before its
 * elements are copied in, so symbols, open files and budgets are shared by the whole expansion. A
 * failure at any depth ends it all and leaves the caller's document empty.
 */
#include "QeBase/XmlHelpers.h"

#include <cwctype>
#include <set>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/XmlNode.h"
#include "os/Utf8.h"
#include "QeLogging/AltTrace.h"

bool XmlSaveFormatted(const std::wstring& path, const pugi::xml_document& document, bool formatted)
{
    std::wstring error;
    return qe::xml::SaveDocument(document, path, formatted, XmlEncoding::Declared, error);
}

std::wstring XmlGetFormattedString(pugi::xml_node node, bool indent, bool omitDeclaration)
{
    return qe::xml::ToWide(qe::xml::FormatNode(node, indent, omitDeclaration).c_str());
}

// Tests the shape only and parses nothing: after trimming, the text must start with "<" and end
// with ">". So " <a/> " passes, and a lone "<" fails the length check.
bool IsXMLString(const std::wstring& text)
{
    size_t b = 0, e = text.size();
    while (b < e && (std::iswspace(text[b]) || text[b] == 0xFEFF))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    return e - b >= 2 && text[b] == L'<' && text[e - 1] == L'>';
}

std::unique_ptr<CXmlDocument> XmlCreateAndLoadFromFile(const std::wstring& path, std::wstring* error)
{
    auto doc = std::make_unique<CXmlDocument>();
    if (doc->LoadFile(path))
        return doc;
    if (error)
        *error = doc->LastError();
    return nullptr;
}

std::unique_ptr<CXmlDocument> XmlCreateAndLoadFromString(const std::wstring& text, std::wstring* error)
{
    auto doc = std::make_unique<CXmlDocument>();
    if (doc->LoadText(text))
        return doc;
    if (error)
        *error = doc->LastError();
    return nullptr;
}

namespace {

class CXmlPreprocessor {
public:
    explicit CXmlPreprocessor(const std::vector<std::wstring>& defines) : m_defines(defines.begin(), defines.end()) {}

    // Runs over one loaded file; the error names the file and the instruction.
    bool Run(pugi::xml_node root, const std::filesystem::path& file, std::wstring& error)
    {
        // The outermost file counts too, so 16 files may be open at once. The message is built
        // here because Fail would name the including file instead of this one.
        if (m_files.size() >= 16) {
            error = fmt::sprintf(L"\"%ls\": includes nested too deeply", qe::WideFromPath(file));
            return false;
        }
        m_files.push_back(file);
        const bool ok = Walk(root, error);
        m_files.pop_back();
        return ok;
    }

private:
    // One open <?ifdef?> or <?ifndef?>. outerActive is fixed when it opens, so inside a dropped
    // block neither branch becomes active; holds is already inverted for ifndef.
    struct Condition {
        bool outerActive;
        bool holds;
        bool inElse;
        bool Active() const { return outerActive && (inElse ? !holds : holds); }
    };

    // Trims white space, then strips one pair of matching quotes: "a b.xml" in quotes gives a
    // b.xml. The length check keeps a lone quote from being taken as both ends.
    static std::wstring Argument(pugi::xml_node pi)
    {
        std::wstring value = qe::xml::ToWide(pi.value());
        size_t b = 0, e = value.size();
        while (b < e && std::iswspace(value[b]))
            ++b;
        while (e > b && std::iswspace(value[e - 1]))
            --e;
        if (e - b >= 2 && (value[b] == L'"' || value[b] == L'\'') && value[e - 1] == value[b])
            ++b, --e;
        return value.substr(b, e - b);
    }

    // Needs a file on m_files, so call it only while Run is active.
    bool Fail(std::wstring& error, const std::wstring& text) const
    {
        error = fmt::sprintf(L"\"%ls\": %ls", qe::WideFromPath(m_files.back()), text);
        return false;
    }

    // Walks the tree with a stack of its own: a deep file must not exhaust the thread's stack (the build
    // task runs this).
    bool Walk(pugi::xml_node root, std::wstring& error)
    {
        // Conditions belong to one parent, so an <?endif?> must be a sibling of its <?ifdef?>.
        struct Level {
            pugi::xml_node parent;
            pugi::xml_node next;
            std::vector<Condition> conditions;
        };
        std::vector<Level> levels;
        levels.push_back({root, root.first_child(), {}});
        while (!levels.empty()) {
            Level& level = levels.back();
            pugi::xml_node parent = level.parent;
            const pugi::xml_node child = level.next;
            if (!child) {
                if (!level.conditions.empty())
                    return Fail(error, fmt::sprintf(L"<?endif?> missing in <%ls>", qe::xml::Name(parent)));
                levels.pop_back();
                continue;
            }
            // Taken before the child is handled, since the child may be removed. Included elements
            // go in before the instruction and so are not walked a second time.
            level.next = child.next_sibling();
            std::vector<Condition>& conditions = level.conditions;
            const bool active = conditions.empty() || conditions.back().Active();
            const std::string target = child.type() == pugi::node_pi ? child.name() : "";
            if (target == "ifdef" || target == "ifndef") {
                const bool defined = m_defines.count(Argument(child)) != 0;
                // Recorded even in an inactive block, so that the nested <?endif?> closes this
                // condition and not the outer one.
                conditions.push_back({active, target == "ifdef" ? defined : !defined, false});
            } else if (target == "else") {
                if (conditions.empty() || conditions.back().inElse)
                    return Fail(error, L"<?else?> without <?ifdef?>");
                conditions.back().inElse = true;
            } else if (target == "endif") {
                if (conditions.empty())
                    return Fail(error, L"<?endif?> without <?ifdef?>");
                conditions.pop_back();
            } else if (target == "define" || target == "undef" || target == "include") {
                if (active && !Directive(parent, child, target, error))
                    return false;
            } else {
                if (!active) {
                    // The whole subtree goes without being entered, so instructions inside it are
                    // neither run nor checked for balance.
                    parent.remove_child(child);
                } else if (child.type() == pugi::node_element) {
                    // The document itself takes one level, so 2000 nested elements pass and the
                    // next is refused. Each included file starts its own count.
                    if (levels.size() > kMaxDepth)
                        return Fail(error, L"elements nested too deeply");
                    levels.push_back({child, child.first_child(), {}}); // level is invalid from here
                }
                continue;
            }
            // Instructions handled above leave the tree only now, because an include uses its own
            // node as the insertion point.
            parent.remove_child(child);
        }
        return true;
    }

    static constexpr size_t kMaxDepth = 2000;

    bool Directive(pugi::xml_node parent, pugi::xml_node pi, const std::string& target, std::wstring& error)
    {
        const std::wstring argument = Argument(pi);
        if (argument.empty())
            return Fail(error, fmt::sprintf(L"<?%ls?> needs an argument", qe::xml::ToWide(target.c_str())));
        if (target == "define") {
            // Holds from here on in document order, across files: a symbol defined in an included
            // file is still set when the including file continues.
            m_defines.insert(argument);
            return true;
        }
        if (target == "undef") {
            m_defines.erase(argument);
            return true;
        }
        std::filesystem::path file = std::filesystem::path(CFileManager::ToNativePath(argument));
        // Relative to the folder of the including file, not the working directory: "c.xml" named
        // in "a/b.xml" means "a/c.xml".
        if (file.is_relative())
            file = m_files.back().parent_path() / file;
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
        // Only files still open are compared, so including one file twice in a row is allowed
        // while a cycle is not. Canonical paths make "x/../a.xml" and "a.xml" match.
        for (const auto& open : m_files)
            if (std::filesystem::weakly_canonical(open, ec) == canonical)
                return Fail(error, fmt::sprintf(L"\"%ls\" includes itself", argument));
        // Files that include others several times multiply: the loads and the nodes they bring are counted
        // for the whole document, and a document beyond either budget is refused.
        if (++m_loads > kMaxIncludeLoads)
            return Fail(error, fmt::sprintf(L"more than %d includes in one document", int(kMaxIncludeLoads)));
        CXmlDocument included;
        if (!included.LoadFile(qe::WideFromPath(file)))
            return Fail(error, fmt::sprintf(L"include: %ls", included.LastError()));
        // Expanded before copying, so the elements arrive with their own conditions and includes
        // already resolved.
        if (!Run(included, file, error))
            return false;
        for (pugi::xml_node top : included.children()) {
            if (top.type() != pugi::node_element)
                continue;
            // Nodes from a nested include count again at each level they are copied through: 10
            // nodes passing through two files add 20.
            m_nodes += CountNodes(top);
            if (m_nodes > kMaxIncludedNodes)
                return Fail(error, fmt::sprintf(L"includes bring more than %d nodes", int(kMaxIncludedNodes)));
            // A copy is needed because the included document dies with this call. Inserting before
            // the instruction keeps several top elements in order.
            parent.insert_copy_before(top, pi);
        }
        return true;
    }

    static size_t CountNodes(pugi::xml_node node)
    {
        struct Counter : pugi::xml_tree_walker {
            // Starts at 1 because traverse does not report the starting node: <a><b/>t</a> gives
            // 3.
            size_t count = 1;
            bool for_each(pugi::xml_node&) override
            {
                ++count;
                return true;
            }
        } counter;
        node.traverse(counter);
        return counter.count;
    }

    static constexpr size_t kMaxIncludeLoads = 1000;
    static constexpr size_t kMaxIncludedNodes = 1000000;
    size_t m_loads = 0;
    size_t m_nodes = 0;

    std::set<std::wstring> m_defines;
    // The chain of open files, outermost first; the last one is the base for relative includes and
    // the name in errors.
    std::vector<std::filesystem::path> m_files;
};

} // namespace

bool LoadXMLFileWithPreProcess(CXmlDocument& document, const std::wstring& path,
                               const std::vector<std::wstring>& defines)
{
    if (!document.LoadFile(path))
        return false;
    std::wstring error;
    CXmlPreprocessor preprocessor(defines);
    if (preprocessor.Run(document, std::filesystem::path(CFileManager::ToNativePath(path)), error))
        return true;
    // The walk may have stopped halfway through its edits, so the partly processed tree is
    // discarded.
    document.reset();
    document.SetLastError(error);
    AltTraceInN(0x100, L"XML: %ls", error.c_str());
    return false;
}
