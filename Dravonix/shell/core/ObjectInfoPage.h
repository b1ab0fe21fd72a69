#pragma once
// The object information page of the properties pane: the selected symbol (or a library) described as a small
// XML document, transformed by the stylesheet "htmlObjInfo.xsl" of the styles folder into "htmlObjInfo.html"
// in the project manager's temporary folder, beside a copy of "htmlObjInfo.css" (the dark one with the dark
// look) and the object's pictures. Toolkit-free: the transform is libxslt's, the pictures are encoded here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CPlcImage;
class CPlcModule;
class CPlcObject;
class CPrjManager;

namespace objinfo {

inline constexpr const wchar_t* kPageFile = L"htmlObjInfo.html";
inline constexpr const wchar_t* kStyleSheet = L"htmlObjInfo.xsl";
inline constexpr const wchar_t* kCssFile = L"htmlObjInfo.css";
inline constexpr const wchar_t* kDarkCssFile = L"htmlObjInfo_dark.css";
// The stylesheet's names of the program's pictures, replaced by the folder of the installed ones.
inline constexpr const char* kPlaceholderBmp = "DRABRRESBMP";
inline constexpr const char* kPlaceholderPng = "DRABRRESPNG";

// The root element name of a kind's page ("functionBlock", "structs", ...); null for a kind without a page.
const char* RootElementOf(std::uint32_t kind);

// The picture format of a file name by its extension, without letter case: png, bmp, gif, else jpeg.
enum class ImageFormat { Png, Bmp, Gif, Jpeg };
ImageFormat FormatOfName(const std::wstring& name);
// Encodes the picture's pixels in the format and writes the file; false when it could not.
bool WriteImage(const CPlcImage& image, ImageFormat format, const std::wstring& path);
// The last path component of a picture's stored name ("../x.png" gives "x.png"); empty for none.
std::wstring SafeImageName(const std::wstring& name);

// The fixed page without a symbol (string 194 in it), as UTF-8 text without the mark.
std::string FixedPage();
// The placeholders replaced: each becomes the file URL of the pictures' folder.
std::string ReplacePlaceholders(std::string html, const std::wstring& picturesFolder);
// Runs the stylesheet file on the XML text; the serialised result in out. False with the reason in error.
bool Transform(const std::wstring& stylesheet, const std::string& xml, std::string& out, std::string& error);

// The page as an HTML window without style sheets (the properties pane's) can show it: the colours of the
// style sheet beside the page put on it as HTML attributes and font tags, so the dark look stays dark.
struct PageColours {
    std::string text, background, heading, subdued, tableHead; // "#rrggbb"; empty: not given
};
// The colours of the rules "body", ".Textual_big", "h3", ".Kind" and "table.Vars th" of the CSS text.
PageColours ColoursOfCss(const std::string& css);
// The body's colours as attributes, table heads with their background, headings and the kind line in their
// font colours; the text is otherwise unchanged.
std::string ColourPageForViewer(std::string html, const PageColours& colours);
// The page without its byte order mark and with its encoding named in an http-equiv meta tag (the HTML window
// shows the mark as text and reads the page as Latin-1 otherwise).
std::string ViewerEncoding(std::string html);
inline constexpr const wchar_t* kViewerPageFile = L"htmlObjInfo_view.html";
// Writes the viewer's copy of the page (kViewerPageFile beside it, coloured by the CSS copy in its folder);
// its path, or empty when the page cannot be read or the copy written.
std::wstring WriteViewerPage(const std::wstring& page);

struct PageResult {
    bool written = false;
    // Set when the stylesheet could not be loaded (string 196 with its name is shown).
    bool missingStylesheet = false;
    // The data document the stylesheet got (tests and the benchmark read it).
    std::string data;
};

class CObjectInfoPage {
public:
    // stylesFolder ends with a separator; picturesFolder is the folder of the installed pictures.
    CObjectInfoPage(std::wstring stylesFolder, std::wstring picturesFolder);

    // The dark look's style sheet is copied when set (read once per run: the copy is made once).
    void SetDark(bool dark) { m_dark = dark; }
    // The page of the object, of the library (object null) or the fixed page (both null), in the temporary
    // folder of the manager. An object of a kind without a page writes nothing (written false).
    PageResult Generate(CPrjManager& manager, CPlcObject* object, CPlcModule* library);
    // The data document of an object (the root element filled by the object model's writers), without
    // writing anything; false for a kind without a page.
    bool BuildData(CPrjManager* manager, CPlcObject* object, const std::wstring& iconFile, pugi::xml_document& doc);
    static void BuildLibraryData(const CPlcModule& library, pugi::xml_document& doc);
    bool CssCopied() const { return m_cssCopied; }

private:
    void CopyCss(const std::wstring& tempDir);

    std::wstring m_styles;
    std::wstring m_pictures;
    bool m_dark = false;
    bool m_cssCopied = false;
};

} // namespace objinfo
