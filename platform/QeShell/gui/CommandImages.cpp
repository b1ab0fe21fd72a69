/*
 * Keeps a table from command id to bitmap and tooltip, shared through Get and guarded by m_lock.
 * Set replaces an entry whole; SetStrip cuts a strip into squares and passes them to Set one by
 * one, holding no lock itself because the mutex is not recursive.
 */
#include "QeShell/gui/CommandImages.h"

#include <wx/dcmemory.h>

namespace qe::shell {
CCommandImages& CCommandImages::Get()
{
    static CCommandImages images;
    return images;
}

void CCommandImages::Set(int command, const wxBitmap& image, const wxString& tooltip)
{
    std::lock_guard lock(m_lock);
    m_entries[command] = {image, tooltip};
}

void CCommandImages::SetStrip(const wxBitmap& strip, const std::vector<int>& commands)
{
    std::vector<wxBitmap> images = SplitBitmapStrip(strip);
    // Stops at the shorter of the two lists. Set gets no tooltip here, so one registered earlier
    // is cleared.
    for (std::size_t i = 0; i < commands.size() && i < images.size(); ++i)
        if (commands[i])
            Set(commands[i], images[i]);
}

bool CCommandImages::Has(int command) const
{
    std::lock_guard lock(m_lock);
    return m_entries.contains(command);
}

wxBitmap CCommandImages::Image(int command) const
{
    {
        std::lock_guard lock(m_lock);
        auto it = m_entries.find(command);
        // An entry with an invalid bitmap gets the grey square as well, although Has reports it.
        if (it != m_entries.end() && it->second.image.IsOk())
            return it->second.image;
    }
    wxBitmap blank(16, 16);
    wxMemoryDC dc(blank);
    dc.SetBackground(wxBrush(wxColour(160, 160, 160)));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return blank;
}

wxString CCommandImages::ToolTip(int command) const
{
    std::lock_guard lock(m_lock);
    auto it = m_entries.find(command);
    return it == m_entries.end() ? wxString() : it->second.tooltip;
}

std::vector<wxBitmap> SplitBitmapStrip(const wxBitmap& strip)
{
    std::vector<wxBitmap> images;
    if (!strip.IsOk() || strip.GetHeight() <= 0)
        return images;
    const int side = strip.GetHeight();
    // A strip of 50 by 16 gives images at 0, 16 and 32; the last 2 columns are dropped.
    for (int x = 0; x + side <= strip.GetWidth(); x += side) {
        wxBitmap image = strip.GetSubBitmap(wxRect(x, 0, side, side));
        image.SetMask(new wxMask(image, wxColour(0xC0, 0xC0, 0xC0)));
        images.push_back(image);
    }
    return images;
}
} // namespace qe::shell
