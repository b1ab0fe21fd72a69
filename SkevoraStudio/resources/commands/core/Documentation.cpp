/*
 * Produces a project's HTML documentation by running its XSLT stylesheet over the page source,
 * then writes a bitmap for each page beside it. GenerateDocumentation leads: it builds the paths
 * and parameters, calls RunDocumentationSheet, and only after that succeeds empties the image
 * folder and draws into it. A failing stylesheet therefore leaves the earlier images alone.
 * Library error messages are gathered during the transformation and appended to the reason handed
 * back to the caller.
 */
#include "SkevoraStudio/resources/commands/core/Documentation.h"

#include <cwchar>
#include <fstream>
#include <memory>
#include <system_error>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

namespace skevora {
namespace fs = std::filesystem;

namespace {

// libxml2 reports into a text of ours instead of stderr while a transformation runs.
void CollectError(void* context, const char* format, ...)
{
    // A single message is cut at 511 characters; successive calls append to the same text.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (context)
        *static_cast<std::string*>(context) += buffer;
}

// An XPath string literal of the text (xsltproc's --stringparam quoting).
std::string Quoted(const std::string& text)
{
    if (text.find('\'') == std::string::npos)
        return "'" + text + "'";
    if (text.find('"') == std::string::npos)
        return "\"" + text + "\"";
    // An XPath 1.0 literal has no escape character, so a text holding both kinds of quote is split
    // at its apostrophes. The text a'b"c becomes concat('a', "'", 'b"c').
    std::string joined = "concat(";
    std::string part;
    for (char c : text) {
        if (c == '\'') {
            joined += "'" + part + "', \"'\", ";
            part.clear();
        } else {
            part += c;
        }
    }
    return joined + "'" + part + "')";
}

// Turns backslashes in project paths into slashes, since only Windows treats a backslash as a
// separator in a filesystem path.
std::wstring Slashed(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

// Writes the lowest byte first whatever the machine's own byte order: 54 in four bytes becomes 36
// 00 00 00 in hex.
void PutLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

std::wstring Formatted(const std::tm& when, const wchar_t* format)
{
    wchar_t buffer[128] = {};
    std::wcsftime(buffer, std::size(buffer), format, &when);
    return buffer;
}

} // namespace

bool RunDocumentationSheet(const fs::path& source, const fs::path& sheetFile,
                           const std::vector<XslParameter>& parameters, const fs::path& output, std::wstring* error)
{
    // The static initialiser registers the EXSLT extension functions once per process, on the
    // first call.
    static const bool registered = [] {
        exsltRegisterAll();
        return true;
    }();
    (void)registered;
    std::string messages;
    xmlSetGenericErrorFunc(&messages, CollectError);
    xsltSetGenericErrorFunc(&messages, CollectError);
    // Puts the default handlers back on every return path. Being declared after messages, it is
    // destroyed first, so no handler is left pointing at a dead string.
    struct Restore {
        ~Restore()
        {
            xmlSetGenericErrorFunc(nullptr, nullptr);
            xsltSetGenericErrorFunc(nullptr, nullptr);
        }
    } restore;
    // Reads messages at the moment of failure, so whatever the libraries have reported up to then
    // follows the short reason.
    auto fail = [&](const char* what) {
        if (error)
            *error = qe::WideFromUtf8(std::string(what) + (messages.empty() ? "" : ": " + messages));
        return false;
    };

    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> input(xmlReadFile(source.string().c_str(), nullptr, XML_PARSE_NONET),
                                                       xmlFreeDoc);
    if (!input)
        return fail("the page source does not parse");
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> sheet(
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheetFile.string().c_str())), xsltFreeStylesheet);
    if (!sheet)
        return fail("the stylesheet does not parse");

    // The smart pointers are released in reverse order of declaration: the context goes first,
    // while the preferences, stylesheet and input it refers to still exist. Keep that order when
    // adding more.
    std::unique_ptr<xsltSecurityPrefs, void (*)(xsltSecurityPrefsPtr)> prefs(xsltNewSecurityPrefs(),
                                                                             xsltFreeSecurityPrefs);
    // These bans bind the transformation through its context. The result is saved afterwards by a
    // call that takes no context, so they don't stop the output file from being written.
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> context(
        xsltNewTransformContext(sheet.get(), input.get()), xsltFreeTransformContext);
    if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
        return fail("the transformation cannot be prepared");

    // All strings are stored before any c_str() is taken, because growing this vector could move
    // them and leave the pointers dangling. Values are quoted because libxslt evaluates each one
    // as an XPath expression.
    std::vector<std::string> texts;
    for (const auto& [name, value] : parameters) {
        texts.push_back(name);
        texts.push_back(Quoted(qe::Utf8FromWide(value)));
    }
    std::vector<const char*> list;
    for (const std::string& text : texts)
        list.push_back(text.c_str());
    // libxslt reads name and value pairs until it meets a null pointer.
    list.push_back(nullptr);

    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result(
        xsltApplyStylesheetUser(sheet.get(), input.get(), list.data(), nullptr, nullptr, context.get()), xmlFreeDoc);
    // A result document can exist even though the run was stopped or hit an error, so the
    // context's state has to be checked as well.
    if (!result || context->state != XSLT_STATE_OK)
        return fail("the transformation failed");

    // The temporary file lies in the output's own folder, so the rename stays within one file
    // system and replaces an older document only once the new one is completely saved.
    fs::path temporary = output;
    temporary += ".tmp";
    if (xsltSaveResultToFilename(temporary.string().c_str(), result.get(), sheet.get(), 0) < 0)
        return fail("the documentation cannot be written");
    std::error_code code;
    fs::rename(temporary, output, code);
    if (code) {
        fs::remove(temporary, code);
        return fail("the documentation cannot be written");
    }
    return true;
}

bool WriteBmp32(const fs::path& file, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
        return false;
    // Four bytes per pixel make each row a multiple of four, so the format's row padding is never
    // needed. A 2 by 3 image has 24 bytes of pixels and a file size of 78.
    const std::uint32_t imageSize = std::uint32_t(width) * std::uint32_t(height) * 4;
    std::string out;
    out.reserve(54 + imageSize);
    out += "BM";
    PutLE(out, 54 + imageSize, 4);
    PutLE(out, 0, 4);
    // Offset of the pixels: a 14-byte file header plus the 40-byte info header.
    PutLE(out, 54, 4);
    PutLE(out, 40, 4); // BITMAPINFOHEADER
    PutLE(out, std::uint32_t(width), 4);
    PutLE(out, std::uint32_t(height), 4); // positive: bottom-up
    // One colour plane, then 32 bits per pixel.
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, 0, 4); // BI_RGB
    PutLE(out, imageSize, 4);
    // Horizontal and vertical resolution in pixels per metre, about 72 dpi.
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            // COLORREF keeps red lowest while BMP stores blue first, so the bytes swap: 0x0000FF,
            // pure red, is written as 00 00 FF 00.
            const std::uint32_t colour = pixels[size_t(y) * size_t(width) + size_t(x)];
            out += char((colour >> 16) & 0xFF); // blue
            out += char((colour >> 8) & 0xFF);  // green
            out += char(colour & 0xFF);         // red
            out += char(0);
        }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(out.data(), std::streamsize(out.size()));
    return bool(stream);
}

bool PrepareEmptyFolder(const fs::path& folder)
{
    std::error_code code;
    if (fs::is_directory(folder, code)) {
        for (const auto& entry : fs::directory_iterator(folder, code))
            fs::remove_all(entry.path(), code);
        // Each remove_all overwrites code, so a failed removal is noticed here, by the folder not
        // being empty.
        return fs::is_empty(folder, code) && !code;
    }
    // A plain file of that name also ends up here; the creation then fails and the result is
    // false.
    return fs::create_directories(folder, code) && !code;
}

std::wstring GenerateDocumentation(CPageManager& manager, const std::tm& now, const PageRenderer& renderer,
                                   std::wstring* error)
{
    const fs::path folder = fs::path(qe::Utf8FromWide(Slashed(manager.GetPrjPath())));
    const fs::path source = folder / qe::Utf8FromWide(Slashed(manager.GetSourceFile()));
    const fs::path sheet = folder / "Documentation.xsl";
    const std::wstring base = manager.GetBaseName();
    const fs::path html = folder / qe::Utf8FromWide(base + L".html");
    // %x follows the C locale's date format, while the time has a fixed form.
    const std::vector<XslParameter> parameters = {
        {"prjTitle", base},
        {"prjDate", Formatted(now, L"%x")},
        {"prjTime", Formatted(now, L"%H:%M:%S")},
    };
    if (!RunDocumentationSheet(source, sheet, parameters, html, error))
        return {};
    const fs::path images = folder / "docImages";
    if (!PrepareEmptyFolder(images)) {
        if (error)
            *error = L"the folder docImages cannot be made";
        return {};
    }

    std::vector<std::uint32_t> pixels;
    auto draw = [&](const std::wstring& name, const std::wstring& file, int width, int height, std::uint32_t back) {
        if (width <= 0 || height <= 0)
            return;
        // Refilling the shared buffer gives it this page's exact size and wipes the previous
        // drawing, so a page the renderer leaves alone shows its plain background. The mask keeps
        // just the three colour bytes.
        pixels.assign(size_t(width) * size_t(height), back & 0xFFFFFF);
        if (renderer)
            renderer(name, width, height, pixels);
        WriteBmp32(images / qe::Utf8FromWide(file + L".bmp"), width, height, pixels);
    };
    const qe::CSize screen = manager.GetScreenDim();
    CPageCodeFrameset* frameset = manager.GetFrameset();
    if (frameset && frameset->HasMargins())
        draw(L"", L"Frameset", screen.cx, screen.cy, frameset->m_backColour);
    // The list holds page objects of several kinds; those that are not a CPageCodeWnd get no
    // image.
    for (CPageCodeObj* object : *manager.GetObjList())
        if (auto* page = dynamic_cast<CPageCodeWnd*>(object))
            draw(page->m_name, page->m_name, page->m_width, page->m_height, page->m_backColour);
    return qe::WideFromUtf8(html.string());
}

} // namespace skevora
