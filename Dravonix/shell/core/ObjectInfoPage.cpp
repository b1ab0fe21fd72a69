/*
 * Builds the HTML information page of a PLC object or library and a second copy adapted to a
 * simpler HTML viewer. Generate drives the first part: it puts the CSS, images and icon into the
 * project's temporary folder, has BuildData or BuildLibraryData describe the item as XML, runs
 * that through the XSLT stylesheet and writes the page. With neither object nor library it writes
 * a fixed page instead. WriteViewerPage comes afterwards, since it reads the finished page and the
 * CSS beside it, and turns the CSS colours into HTML attributes and font tags.
 */
#include "Dravonix/shell/core/ObjectInfoPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"

namespace fs = std::filesystem;

namespace objinfo {
namespace {
constexpr unsigned kStrNoSymbol = 194;
// As an array this has four elements, three bytes and the terminator, which is why ViewerEncoding
// subtracts one from its size.
constexpr const char kBom[] = "\xEF\xBB\xBF";

std::string Narrow(const std::wstring& text)
{
    return qe::xml::ToUtf8(text);
}

bool WriteUtf8File(const std::wstring& path, const std::string& text)
{
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << kBom << text;
    // Flushing before the test lets a write error that was still held in the buffer show up in the
    // result.
    return static_cast<bool>(out.flush());
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\'))
        return folder + name;
    return folder + L"/" + name;
}

// The object's id for file names: its SID without ':'.
std::wstring FileIdOf(const CPlcObject& object)
{
    // Windows file names cannot contain a colon, so the SID cannot be used as it is.
    std::wstring id = object.GetObjectSID();
    id.erase(std::remove(id.begin(), id.end(), L':'), id.end());
    return id;
}

// The stb writers deliver an image in several pieces, so each call appends to the vector given as
// context instead of replacing its content.
void StbWrite(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// GIF with a fixed 6x7x6 colour cube (252 colours), 8-bit codes written uncompressed: a clear code before
// every 250 pixels keeps the LZW table from growing past the 9-bit code width.
std::vector<std::uint8_t> EncodeGif(const std::vector<std::uint32_t>& argb, int width, int height)
{
    std::vector<std::uint8_t> out;
    // GIF stores its 16-bit numbers with the low byte first.
    auto put16 = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    const char header[] = "GIF89a";
    out.insert(out.end(), header, header + 6);
    put16(width);
    put16(height);
    out.push_back(0xF7); // global table of 256 entries
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 256; ++i) {
        // Entry i stands for red i / 42, green (i / 6) % 7 and blue i % 6, spread over 0 to 255.
        // Entry 210 is therefore 5, 0, 0, pure red. The four entries from 252 on are white and
        // only fill the table up to 256. The index formula below must stay the inverse of this
        // layout.
        const int r = i < 252 ? (i / 42) * 51 : 255, g = i < 252 ? ((i / 6) % 7) * 255 / 6 : 255,
                  b = i < 252 ? (i % 6) * 51 : 255;
        out.push_back(static_cast<std::uint8_t>(r));
        out.push_back(static_cast<std::uint8_t>(g));
        out.push_back(static_cast<std::uint8_t>(b));
    }
    // Starts the image descriptor: position 0, 0, the full size, and no colour table of its own.
    out.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    out.push_back(0);
    // With 8-bit pixels the codes 256 and 257 are clear and end, so the first code width is 9
    // bits, as the packing below assumes.
    out.push_back(8); // minimum code size
    // 9-bit codes packed little-endian into sub-blocks.
    std::vector<std::uint8_t> data;
    std::uint32_t bits = 0;
    int count = 0;
    // Adds one 9-bit code above the bits still waiting and moves out the full bytes. At most 7
    // bits wait between calls, so bits holds no more than 16 at a time.
    auto code = [&](int c) {
        bits |= static_cast<std::uint32_t>(c) << count;
        count += 9;
        while (count >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    const int clear = 256, end = 257;
    int run = 0;
    code(clear);
    for (std::uint32_t px : argb) {
        const int r = static_cast<int>((px >> 16) & 0xFF), g = static_cast<int>((px >> 8) & 0xFF),
                  b = static_cast<int>(px & 0xFF);
        // Rounds each channel to its nearest step, the 127 being half of 255. White gives 5 * 42 +
        // 6 * 6 + 5 = 251, the highest index, so a pixel can never collide with the clear or end
        // code. The alpha byte is ignored.
        const int index = ((r * 5 + 127) / 255) * 42 + ((g * 6 + 127) / 255) * 6 + (b * 5 + 127) / 255;
        code(index);
        // A decoder adds a table entry for nearly each code it reads. Starting at 258, 250 pixels
        // stay below 512, where it would switch to 10-bit codes and misread the rest.
        if (++run == 250) {
            code(clear);
            run = 0;
        }
    }
    code(end);
    // The last bits that do not fill a byte are written with zeros above them; without this the
    // end code could be cut off.
    if (count > 0)
        data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    // The length of a sub-block is a single byte, so the data is cut into pieces of at most 255
    // bytes.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // An empty sub-block ends the image data; the byte after it ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

void InitLibxml()
{
    static std::once_flag once;
    // The first caller does the setup and others arriving meanwhile wait for it, so Transform can
    // call this on each run.
    std::call_once(once, [] {
        xmlInitParser();
        // The stylesheet and the data are ours: no network, no external entities beyond files.
        xmlSubstituteEntitiesDefault(1);
        xmlLoadExtDtdDefaultValue = 0;
    });
}

void AddList(CPlcSource& source, void (CPlcSource::*writer)(const CPlcObjList&, pugi::xml_document&, pugi::xml_node),
             CPlcObject* object, pugi::xml_document& doc, pugi::xml_node root)
{
    // The writers for enums, structs, subranges and typedefs take a list, so the single object is
    // wrapped in one. The member pointer picks the writer, which spares four near-identical
    // functions.
    CPlcObjList one(true);
    one.AddTail(object);
    (source.*writer)(one, doc, root);
}
} // namespace

// Doubles as the test for whether a kind has a page: null, as for a variable group, makes
// BuildData and Generate stop. A kind added here also needs a case in BuildData.
const char* RootElementOf(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_VAR: return "vars";
    case PLCOBJ_PROGRAM: return "program";
    case PLCOBJ_FUNCTIONBLOCK: return "functionBlock";
    case PLCOBJ_FUNCTION: return "function";
    case PLCOBJ_OPERATOR: return "operator";
    case PLCOBJ_MACRO: return "macro";
    case PLCOBJ_ENUM: return "enums";
    case PLCOBJ_STRUCT: return "structs";
    case PLCOBJ_SUBRANGE: return "subranges";
    case PLCOBJ_TYPEDEF: return "typedefs";
    case PLCOBJ_METHOD: return "method";
    case PLCOBJ_INTERFACE: return "interface";
    case PLCOBJ_METHODPROTO: return "methodPrototype";
    default: return nullptr;
    }
}

ImageFormat FormatOfName(const std::wstring& name)
{
    const fs::path path(name);
    std::wstring ext = path.extension().wstring();
    // Letter case does not matter: "Motor.PNG" is a PNG. A name with another extension, or with
    // none, is written as JPEG.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (ext == L".png")
        return ImageFormat::Png;
    if (ext == L".bmp")
        return ImageFormat::Bmp;
    if (ext == L".gif")
        return ImageFormat::Gif;
    return ImageFormat::Jpeg;
}

std::wstring SafeImageName(const std::wstring& name)
{
    std::wstring base = name;
    // Both separators count on each platform, since a stored name may come from another one:
    // "a/b\c.png" gives "c.png". A name ending in a separator gives an empty string, which
    // Generate skips.
    const auto cut = base.find_last_of(L"/\\");
    if (cut != std::wstring::npos)
        base = base.substr(cut + 1);
    if (base == L"." || base == L"..")
        return {};
    return base;
}

bool WriteImage(const CPlcImage& image, ImageFormat format, const std::wstring& path)
{
    if (!image.IsLoaded())
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    const std::vector<std::uint32_t>& argb = image.GetPixels();
    std::vector<std::uint8_t> bytes;
    if (format == ImageFormat::Gif) {
        bytes = EncodeGif(argb, w, h);
    } else {
        // Only PNG gets the alpha channel; for BMP and JPEG it is dropped, not blended with a
        // background.
        const bool alpha = format == ImageFormat::Png;
        const int channels = alpha ? 4 : 3;
        std::vector<std::uint8_t> pixels;
        pixels.reserve(argb.size() * static_cast<std::size_t>(channels));
        for (std::uint32_t px : argb) {
            // The pixels are 32-bit ARGB numbers while stb expects bytes in the order red, green,
            // blue, alpha: 0xFF102030 becomes 10 20 30 FF.
            pixels.push_back(static_cast<std::uint8_t>(px >> 16));
            pixels.push_back(static_cast<std::uint8_t>(px >> 8));
            pixels.push_back(static_cast<std::uint8_t>(px));
            if (alpha)
                pixels.push_back(static_cast<std::uint8_t>(px >> 24));
        }
        int ok = 0;
        if (format == ImageFormat::Png)
            ok = stbi_write_png_to_func(StbWrite, &bytes, w, h, channels, pixels.data(), w * channels);
        else if (format == ImageFormat::Bmp)
            ok = stbi_write_bmp_to_func(StbWrite, &bytes, w, h, channels, pixels.data());
        else
            ok = stbi_write_jpg_to_func(StbWrite, &bytes, w, h, channels, pixels.data(), 90);
        if (!ok)
            return false;
    }
    // Opened only after the encoding has succeeded, so a failed encoding does not empty a file
    // that is already there.
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The attributes are written with spaces around "=", a form HasClass has to accept as well,
// because this page also goes through the viewer's colouring.
std::string FixedPage()
{
    return "<!DOCTYPE html><html lang = \"en\"><head><meta charset = \"utf-8\"><title>title</title><link rel = "
           "\"stylesheet\" href = \"htmlObjInfo.css\"></head><body><p><span class = \"Textual_big\"><t:t>No symbol "
           "selected</t:t></span><br/><br/>" +
           Narrow(LoadTranslatedString(kStrNoSymbol)) + "</p></body></html> ";
}

std::string ReplacePlaceholders(std::string html, const std::wstring& picturesFolder)
{
    std::string url = "file://" + Narrow(picturesFolder);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    for (const char* mark : {kPlaceholderBmp, kPlaceholderPng}) {
        const std::string key(mark);
        // The search goes on behind the inserted address, so a folder whose name contains the
        // placeholder cannot cause an endless loop.
        for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + url.size()))
            html.replace(at, key.size(), url);
    }
    return html;
}

// Runs the XML through the stylesheet. On failure error names the step that failed, and Generate
// compares it with "stylesheet", so that word must not change on one side alone. The unique_ptrs
// free the sheet and both documents on each way out.
bool Transform(const std::wstring& stylesheet, const std::string& xml, std::string& out, std::string& error)
{
    InitLibxml();
    const std::string path = Narrow(stylesheet);
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> sheet(
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(path.c_str())), xsltFreeStylesheet);
    if (!sheet) {
        error = "stylesheet";
        return false;
    }
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> input(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "data.xml", "UTF-8", XML_PARSE_NONET), xmlFreeDoc);
    if (!input) {
        error = "data";
        return false;
    }
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result(xsltApplyStylesheet(sheet.get(), input.get(), nullptr),
                                                        xmlFreeDoc);
    if (!result) {
        error = "transform";
        return false;
    }
    xmlChar* text = nullptr;
    int length = 0;
    // Writes the result by the output settings of the stylesheet, such as its method and encoding,
    // which a plain dump of the result tree would ignore.
    if (xsltSaveResultToString(&text, &length, result.get(), sheet.get()) != 0) {
        error = "output";
        return false;
    }
    // An empty result can come with a null text and length 0, hence the replacement by "".
    out.assign(text ? reinterpret_cast<const char*>(text) : "", static_cast<std::size_t>(length));
    // The buffer was allocated by the library and goes back through the library's own function.
    xmlFree(text);
    return true;
}

namespace {
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string text)
{
    // Taken as unsigned char because tolower is undefined for negative values, which the bytes of
    // UTF-8 letters can be. Changing byte by byte also keeps the length, and the tag functions
    // below rely on that.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A colour value the viewer takes: "#rgb" or "#rrggbb"; anything else (names, functions) is left out.
std::string HexColour(const std::string& value)
{
    const std::string v = Trim(value);
    // The sizes include the "#": 4 for "#rgb" and 7 for "#rrggbb".
    if ((v.size() != 4 && v.size() != 7) || v[0] != '#')
        return {};
    for (std::size_t i = 1; i < v.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(v[i])))
            return {};
    return v;
}

// Inserts text after each start tag (name, case-insensitive) that passes the test on the tag's text, and,
// when closing is given, before the first end tag of that name after it.
std::string AroundTags(std::string html, const std::string& name, const std::function<bool(const std::string&)>& test,
                       const std::string& open, const std::string& close)
{
    // Tags are searched in the lower-case copy while the text is taken from html. Both have the
    // same length, so a position found in one is valid in the other and the page keeps its letter
    // case.
    const std::string lower = Lower(html);
    std::string out;
    out.reserve(html.size() + 256);
    std::size_t from = 0;
    const std::string start = "<" + name, end = "</" + name;
    for (std::size_t at = lower.find(start); at != std::string::npos; at = lower.find(start, at + 1)) {
        const std::size_t after = at + start.size();
        // The name must end here: without this test "<p" would also match "<pre>".
        if (after >= lower.size() || !(lower[after] == '>' || std::isspace(static_cast<unsigned char>(lower[after]))))
            continue;
        const std::size_t tagEnd = lower.find('>', after);
        if (tagEnd == std::string::npos)
            break;
        // The test sees the tag in lower case, from "<" to ">".
        if (!test(lower.substr(at, tagEnd - at + 1)))
            continue;
        // Copies what has gathered since the last insertion, then adds the new text. With "<b>"
        // and "</b>", "<h3>Motor</h3>" becomes "<h3><b>Motor</b></h3>".
        out.append(html, from, tagEnd + 1 - from);
        out += open;
        from = tagEnd + 1;
        if (!close.empty()) {
            const std::size_t closing = lower.find(end, from);
            if (closing == std::string::npos)
                break;
            out.append(html, from, closing - from);
            out += close;
            from = closing;
        }
        // The loop adds one before it searches again, so the search resumes exactly at from and
        // does not look inside an element that was just handled.
        at = from > at ? from - 1 : at;
    }
    out.append(html, from, std::string::npos);
    return out;
}

// The tag's attributes given after its name.
std::string WithAttributes(std::string html, const std::string& name, const std::string& attributes)
{
    const std::string lower = Lower(html);
    std::string out;
    std::size_t from = 0;
    const std::string start = "<" + name;
    for (std::size_t at = lower.find(start); at != std::string::npos; at = lower.find(start, at + 1)) {
        const std::size_t after = at + start.size();
        if (after >= lower.size() || !(lower[after] == '>' || std::isspace(static_cast<unsigned char>(lower[after]))))
            continue;
        // The attributes go directly behind the name, before those already there: "<th class="x">"
        // becomes "<th bgcolor="#ccc" class="x">". The value brings its own leading space.
        out.append(html, from, after - from);
        out += attributes;
        from = after;
    }
    out.append(html, from, std::string::npos);
    return out;
}

bool HasClass(const std::string& tag, const std::string& cls)
{
    // class="x" or class = "x", as the stylesheet and the fixed page write it.
    for (std::size_t at = tag.find("class"); at != std::string::npos; at = tag.find("class", at + 5)) {
        std::size_t i = at + 5;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '='))
            ++i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const std::size_t endQuote = tag.find(tag[i], i + 1);
            // The tag arrives in lower case, so the class is lowered as well. The whole attribute
            // value must match: a tag with class="kind wide" does not count as having the class
            // Kind.
            if (endQuote != std::string::npos && tag.substr(i + 1, endQuote - i - 1) == Lower(cls))
                return true;
        }
    }
    return false;
}
} // namespace

// A small reader for the few rules the viewer copy needs, not a full CSS parser. It goes from
// brace to brace and compares the selector as a whole, so a rule for "h3, .kind" is not
// recognised. From "body { color: #222; background: #fff }" it takes the text colour "#222" and
// the background "#fff".
PageColours ColoursOfCss(const std::string& css)
{
    PageColours colours;
    std::string text = css;
    // Comments out.
    for (std::size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
        const std::size_t end = text.find("*/", at + 2);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('{', from);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos)
            break;
        const std::string selector = Lower(Trim(text.substr(from, open - from)));
        std::string colour, background;
        std::stringstream declarations(text.substr(open + 1, close - open - 1));
        // Splitting at ";" also yields a last declaration that has none after it.
        for (std::string item; std::getline(declarations, item, ';');) {
            const std::size_t colon = item.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string property = Lower(Trim(item.substr(0, colon)));
            // Empty for colours not written in hex, and the page then gets no attribute for them.
            // When a property occurs twice in a rule, the later one counts.
            const std::string value = HexColour(item.substr(colon + 1));
            if (property == "color")
                colour = value;
            else if (property == "background" || property == "background-color")
                background = value;
        }
        if (selector == "body") {
            colours.text = colour;
            colours.background = background;
        } else if (selector == ".textual_big" || (selector == "h3" && colours.heading.empty())) {
            // The colour of ".textual_big" wins over that of h3 whatever their order: h3 is used
            // only while no heading colour is known, and ".textual_big" replaces it later. A rule
            // without a usable colour changes nothing.
            if (!colour.empty())
                colours.heading = colour;
        } else if (selector == ".kind") {
            colours.subdued = colour;
        } else if (selector == "table.vars th") {
            colours.tableHead = background;
        }
        from = close + 1;
    }
    return colours;
}

// Repeats the CSS colours as attributes and font tags inside the page. An empty colour skips its
// step, so without a readable CSS the page comes back unchanged.
std::string ColourPageForViewer(std::string html, const PageColours& c)
{
    std::string body;
    if (!c.background.empty())
        body += " bgcolor=\"" + c.background + "\"";
    if (!c.text.empty())
        body += " text=\"" + c.text + "\"";
    // The heading colour is used for links as well.
    if (!c.heading.empty())
        body += " link=\"" + c.heading + "\"";
    if (!body.empty())
        html = WithAttributes(std::move(html), "body", body);
    if (!c.tableHead.empty())
        html = WithAttributes(std::move(html), "th", " bgcolor=\"" + c.tableHead + "\"");
    const auto any = [](const std::string&) { return true; };
    if (!c.heading.empty()) {
        html = AroundTags(std::move(html), "span", [](const std::string& tag) { return HasClass(tag, "Textual_big"); },
                          "<font color=\"" + c.heading + "\" size=\"+1\"><b>", "</b></font>");
        html = AroundTags(std::move(html), "h3", any, "<font color=\"" + c.heading + "\">", "</font>");
    }
    if (!c.subdued.empty())
        html = AroundTags(std::move(html), "p", [](const std::string& tag) { return HasClass(tag, "Kind"); },
                          "<font color=\"" + c.subdued + "\">", "</font>");
    return html;
}

std::string ViewerEncoding(std::string html)
{
    // The HTML window reads a byte order mark as three characters of text and takes no HTML5 "charset" tag:
    // the copy drops the mark and names its encoding the way the window reads it.
    if (html.starts_with(kBom))
        html.erase(0, std::size(kBom) - 1);
    static constexpr char kMeta[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    // With the tag already present nothing is inserted, so running a page through here twice does
    // not add a second one.
    if (html.find(kMeta) != std::string::npos)
        return html;
    const std::size_t head = html.find("<head");
    const std::size_t end = head == std::string::npos ? std::string::npos : html.find('>', head);
    // Placed directly behind the opening head tag, so it comes before a charset tag that follows
    // in the head. A page without a head gets it at the very front.
    if (end != std::string::npos)
        html.insert(end + 1, kMeta);
    else
        html.insert(0, kMeta);
    return html;
}

// Needs a page that Generate has already written. The copy lands in the same folder, so relative
// links to images keep working. The answer is the path of the copy, or empty when the page cannot
// be read or the copy cannot be written.
std::wstring WriteViewerPage(const std::wstring& page)
{
    const fs::path path(page);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::stringstream html;
    html << in.rdbuf();
    std::stringstream css;
    // A missing CSS is no failure: ColoursOfCss then gets empty text and the copy only has its
    // encoding adapted.
    if (std::ifstream sheet(path.parent_path() / fs::path(kCssFile), std::ios::binary); sheet)
        css << sheet.rdbuf();
    const fs::path viewer = path.parent_path() / fs::path(kViewerPageFile);
    std::ofstream out(viewer, std::ios::binary | std::ios::trunc);
    if (!out)
        return {};
    out << ViewerEncoding(ColourPageForViewer(html.str(), ColoursOfCss(css.str())));
    return out.flush() ? viewer.wstring() : std::wstring();
}

CObjectInfoPage::CObjectInfoPage(std::wstring stylesFolder, std::wstring picturesFolder)
    : m_styles(std::move(stylesFolder)), m_pictures(std::move(picturesFolder))
{
}

// The dark and the light sheet are copied to the same file name, so pages link to one name and
// need no change when the colours do. While m_cssCopied is set, neither m_dark nor tempDir is
// looked at.
void CObjectInfoPage::CopyCss(const std::wstring& tempDir)
{
    if (m_cssCopied)
        return;
    std::error_code ec;
    fs::copy_file(fs::path(Join(m_styles, m_dark ? kDarkCssFile : kCssFile)), fs::path(Join(tempDir, kCssFile)),
                  fs::copy_options::overwrite_existing, ec);
    // A failed copy is tried again with the next page.
    m_cssCopied = !ec;
}

// Fills doc with one root element named after the kind: the CPlcSource writers supply the content,
// and inheritance and prototypes are added here. False means that the object is null or its kind
// has no page.
bool CObjectInfoPage::BuildData(CPrjManager* manager, CPlcObject* object, const std::wstring& iconFile,
                                pugi::xml_document& doc)
{
    const char* rootName = object ? RootElementOf(object->GetObjType()) : nullptr;
    if (!rootName)
        return false;
    pugi::xml_node root = doc.append_child(rootName);
    qe::xml::SetAttribute(root, L"name", object->GetName());
    CPlcSource source;
    const bool oo = manager && manager->HasObjectOrientedSupport();
    std::unique_ptr<CPrjSymbols> symbols;
    // Stays null without a manager or without object-oriented support, so the tests on symbols
    // below stand for both conditions.
    if (manager && oo)
        symbols = std::make_unique<CPrjSymbols>(manager);
    switch (object->GetObjType()) {
    case PLCOBJ_VAR: source.XMLWriteVar(static_cast<CPlcVar*>(object), doc, root); break;
    case PLCOBJ_PROGRAM: source.XMLSaveProgramForDoc(static_cast<CPlcProgram*>(object), doc, root); break;
    case PLCOBJ_FUNCTIONBLOCK: {
        auto* block = static_cast<CPlcFunctionBlock*>(object);
        source.XMLSaveFunctionBlockForDoc(block, doc, root);
        // Set only when Generate has really written the icon file; an empty name leaves the
        // attribute out.
        if (!iconFile.empty())
            qe::xml::SetAttribute(root, L"icon", iconFile);
        if (symbols) {
            CPlcObjList bases(true), interfaces(true);
            symbols->FindOOInheritances(block, bases, &interfaces);
            for (CPlcObject* base : bases)
                qe::xml::SetAttribute(qe::xml::AppendElement(root, L"inherits"), L"name", base->GetName());
            for (CPlcObject* itf : interfaces)
                qe::xml::SetAttribute(qe::xml::AppendElement(root, L"implements"), L"name", itf->GetName());
            // The method's name is stored with the prototype, so that a stylesheet can match the
            // two. Methods without a prototype add nothing.
            for (CPlcObject* m : block->GetMethods())
                if (CPlcMethodPrototype* prototype = symbols->FindMethodPrototype(static_cast<CPlcMethod*>(m))) {
                    pugi::xml_node node = qe::xml::AppendElement(root, L"prototype");
                    qe::xml::SetAttribute(node, L"method", m->GetName());
                    source.XMLSaveMethodProtForDoc(prototype, doc, node);
                }
        }
        break;
    }
    case PLCOBJ_FUNCTION: source.XMLSaveFunctionForDoc(static_cast<CPlcFunction*>(object), doc, root); break;
    case PLCOBJ_OPERATOR: source.XMLSaveOperatorForDoc(static_cast<CPlcOperator*>(object), doc, root); break;
    case PLCOBJ_MACRO: source.XMLSaveMacro(static_cast<CPlcMacro*>(object), true, false, doc, root); break;
    case PLCOBJ_ENUM: AddList(source, &CPlcSource::XMLSaveEnums, object, doc, root); break;
    case PLCOBJ_STRUCT: AddList(source, &CPlcSource::XMLSaveStructs, object, doc, root); break;
    case PLCOBJ_SUBRANGE: AddList(source, &CPlcSource::XMLSaveSubranges, object, doc, root); break;
    case PLCOBJ_TYPEDEF: AddList(source, &CPlcSource::XMLSaveTypedefs, object, doc, root); break;
    case PLCOBJ_METHOD: {
        auto* method = static_cast<CPlcMethod*>(object);
        source.XMLSaveMethodForDoc(method, doc, root);
        // There is just one method here, so its prototype needs no attribute naming it, unlike
        // those of a function block.
        if (symbols)
            if (CPlcMethodPrototype* prototype = symbols->FindMethodPrototype(method))
                source.XMLSaveMethodProtForDoc(prototype, doc, qe::xml::AppendElement(root, L"prototype"));
        break;
    }
    case PLCOBJ_INTERFACE: {
        source.XMLSaveIntfForDoc(static_cast<CPlcInterface*>(object), doc, root);
        if (symbols) {
            CPlcObjList bases(true);
            // For an interface only the bases are of interest, so no list for implemented
            // interfaces is passed.
            symbols->FindOOInheritances(object, bases, nullptr);
            for (CPlcObject* base : bases)
                qe::xml::SetAttribute(qe::xml::AppendElement(root, L"inherits"), L"name", base->GetName());
        }
        break;
    }
    case PLCOBJ_METHODPROTO:
        source.XMLSaveMethodProtForDoc(static_cast<CPlcMethodPrototype*>(object), doc, root);
        break;
    default: return false;
    }
    // The writers may set the name again; the page's name stays the object's.
    qe::xml::SetAttribute(root, L"name", object->GetName());
    return true;
}

void CObjectInfoPage::BuildLibraryData(const CPlcModule& library, pugi::xml_document& doc)
{
    pugi::xml_node root = doc.append_child("lib");
    qe::xml::SetAttribute(root, L"name", library.GetName());
    qe::xml::SetAttribute(root, L"version", library.GetLibraryVersion());
    qe::xml::AppendElement(root, L"descr", library.GetDescription());
}

// Files the page refers to are written before the page itself. The result tells whether the page
// was written, keeps the XML for the caller, and marks a stylesheet that could not be used.
PageResult CObjectInfoPage::Generate(CPrjManager& manager, CPlcObject* object, CPlcModule* library)
{
    PageResult result;
    const std::wstring temp = manager.GetTempDir();
    const std::wstring page = Join(temp, kPageFile);
    CopyCss(temp);
    pugi::xml_document doc;
    if (object) {
        // Checked before images are written, so a kind without a page leaves only the CSS behind.
        // It also means that BuildData below cannot refuse the kind.
        if (!RootElementOf(object->GetObjType()))
            return result;
        // An image that cannot be written does not stop the page; its result is not looked at.
        if (CWorkspaceFileSystem::BlockImages* images = manager.GetBlockImages(object))
            for (const std::unique_ptr<CPlcImage>& image : *images) {
                // Only the base name: a stored name never leads out of the temporary folder.
                const std::wstring name = image ? SafeImageName(image->GetName()) : std::wstring();
                if (!name.empty())
                    WriteImage(*image, FormatOfName(name), Join(temp, name));
            }
        std::wstring iconFile;
        CWorkspaceFileSystem::BlockIconMap& icons = manager.GetBlockIconMap();
        const auto icon = icons.find(object->GetObjectSID());
        if (icon != icons.end() && icon->second) {
            iconFile = FileIdOf(*object) + L".png";
            // With the name cleared, BuildData leaves out the icon attribute and the page does not
            // point to a file that was not written.
            if (!WriteImage(*icon->second, ImageFormat::Png, Join(temp, iconFile)))
                iconFile.clear();
        }
        BuildData(&manager, object, iconFile, doc);
    } else if (library) {
        BuildLibraryData(*library, doc);
    } else {
        // Needs no stylesheet, so this page can appear even when the stylesheet is missing.
        result.written = WriteUtf8File(page, FixedPage());
        return result;
    }
    std::ostringstream data;
    // Saved without indentation, so no white space is added to the texts, and without a
    // declaration, since Transform names the encoding itself.
    doc.save(data, "", pugi::format_raw | pugi::format_no_declaration);
    result.data = data.str();
    std::string html, error;
    const std::wstring stylesheet = Join(m_styles, kStyleSheet);
    if (!fs::exists(fs::path(stylesheet)) || !Transform(stylesheet, result.data, html, error)) {
        // Also true when the file exists but cannot be parsed. Errors in the data, the
        // transformation or the output leave it false, and written stays false in each of these
        // cases.
        result.missingStylesheet = !fs::exists(fs::path(stylesheet)) || error == "stylesheet";
        return result;
    }
    result.written = WriteUtf8File(page, ReplacePlaceholders(std::move(html), m_pictures));
    return result;
}

} // namespace objinfo
