#pragma once
// The images and tooltips of commands, by command id: every toolbar button the frame makes (its own toolbars,
// a button added later by command id) takes its image from here, so a command looks the same wherever it is.
#include <map>
#include <mutex>
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

namespace qe::shell {
class CCommandImages {
public:
    static CCommandImages& Get();
    void Set(int command, const wxBitmap& image, const wxString& tooltip = {});
    // Images of a bitmap strip: square images as high as the strip, the colour 0xC0C0C0 transparent; the
    // commands in the order of the images (0 skips one).
    void SetStrip(const wxBitmap& strip, const std::vector<int>& commands);
    bool Has(int command) const;
    // The command's image, or a neutral one (a grey square) when none was registered.
    wxBitmap Image(int command) const;
    wxString ToolTip(int command) const;

private:
    struct Entry {
        wxBitmap image;
        wxString tooltip;
    };
    mutable std::mutex m_lock;
    std::map<int, Entry> m_entries;
};

// Splits a strip into square images with the mask colour 0xC0C0C0.
std::vector<wxBitmap> SplitBitmapStrip(const wxBitmap& strip);
} // namespace qe::shell
