/*
 * Draws a list of rows with an optional image before the text, on top of wxVListBox, which asks
 * for row heights and has the visible rows painted. The drawing code reads rows through the
 * virtual ItemText and ItemData, not from m_items, so a derived class can supply its own. Append
 * and Clear keep the control's item count in step with the rows stored here.
 */
#include "text/gui/IconListBox.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "text/model/IconListItems.h"

CIconListBox::CIconListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxVListBox(parent, id, pos, size, style, "iconList")
{
}

void CIconListBox::SetImages(std::vector<wxBitmapBundle> images)
{
    m_images = std::move(images);
    // Whether there are images decides the layout of every row, so all are repainted.
    RefreshAll();
}

int CIconListBox::Append(const std::wstring& text, std::uint32_t data)
{
    m_items.push_back({text, data});
    SetItemCount(m_items.size());
    return int(m_items.size()) - 1;
}

void CIconListBox::Clear()
{
    m_items.clear();
    wxVListBox::Clear();
}

std::uint16_t CIconListBox::GetItemValue(int index) const
{
    // Checked against the control's count, not m_items, so that rows of a derived class pass too.
    // Data 0x00050002 holds value 5 and image 2.
    if (index < 0 || std::size_t(index) >= GetItemCount())
        return 0;
    return iconlist::ValueOf(ItemData(std::size_t(index)));
}

int CIconListBox::GetItemImage(int index) const
{
    if (index < 0 || std::size_t(index) >= GetItemCount())
        return iconlist::kNoImage;
    return iconlist::ImageOf(ItemData(std::size_t(index)));
}

std::wstring CIconListBox::ItemText(std::size_t n) const
{
    return n < m_items.size() ? m_items[n].text : std::wstring();
}

std::uint32_t CIconListBox::ItemData(std::size_t n) const
{
    return n < m_items.size() ? m_items[n].data : iconlist::PackItemData(iconlist::kNoImage, 0);
}

wxCoord CIconListBox::OnMeasureItem(std::size_t) const
{
    // All rows get the same height: a character height of 20 asks for 22, unless kItemHeight is
    // larger.
    return std::max(iconlist::kItemHeight, GetCharHeight() + 2);
}

void CIconListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, std::size_t n) const
{
    const iconlist::ItemLayout layout = iconlist::LayOut(rect.x, rect.width, HasImages());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // The whole row is filled first; the highlight then covers only its own part of it.
    dc.DrawRectangle(rect);
    if (IsSelected(n)) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(layout.highlight.left, rect.y, layout.highlight.width, rect.height);
    }
    if (HasFocus() && IsCurrent(n)) {
        wxRect focus(layout.highlight.left, rect.y, layout.highlight.width, rect.height);
        wxRendererNative::Get().DrawFocusRect(const_cast<CIconListBox*>(this), dc, focus);
    }
}

void CIconListBox::OnDrawItem(wxDC& dc, const wxRect& rect, std::size_t n) const
{
    const iconlist::ItemLayout layout = iconlist::LayOut(rect.x, rect.width, HasImages());
    const int image = iconlist::ImageOf(ItemData(n));
    // An index outside the image list draws no picture, and the text still starts at the same
    // place.
    if (image >= 0 && std::size_t(image) < m_images.size()) {
        const wxBitmap bitmap = m_images[std::size_t(image)].GetBitmapFor(this);
        dc.DrawBitmap(bitmap, layout.imageLeft, rect.y + (rect.height - bitmap.GetLogicalHeight()) / 2, true);
    }
    dc.SetFont(GetFont());
    wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    // Disabled wins over selected.
    if (!IsThisEnabled())
        colour = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    else if (IsSelected(n))
        colour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    dc.SetTextForeground(colour);
    const std::wstring shown = iconlist::ShownText(ItemText(n), m_useTabStops);
    // Measured after the font is set and on the text as shown, or the centring would be off.
    const wxSize extent = dc.GetTextExtent(shown);
    dc.DrawText(shown, layout.textLeft + 2, rect.y + (rect.height - extent.y) / 2);
}
