#pragma once
// CIconListBox: an owner-drawn list of texts with a small image each, the base of the completion popup. An
// item's data packs the image index (low 16 bits, text/model/IconListItems.h) and an application value (high 16
// bits); the selection highlight leaves the image area out. Items live in the box, or a derived class supplies
// them (ItemText, ItemData) over a model of its own and sets the count with SetItemCount.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/vlbox.h>

class CIconListBox : public wxVListBox {
public:
    CIconListBox(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0);

    // The images by index; none: rows have no image area.
    void SetImages(std::vector<wxBitmapBundle> images);
    bool HasImages() const { return !m_images.empty(); }
    // Tab stops every eight columns in the item texts (off: a tab shows as one blank).
    void SetUseTabStops(bool on)
    {
        m_useTabStops = on;
        Refresh();
    }

    int Append(const std::wstring& text, std::uint32_t data);
    void Clear();
    // The application value of an item (the high 16 bits of its data); 0 for an index out of range.
    std::uint16_t GetItemValue(int index) const;
    int GetItemImage(int index) const;

    virtual std::wstring ItemText(std::size_t n) const;
    virtual std::uint32_t ItemData(std::size_t n) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, std::size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, std::size_t n) const override;
    wxCoord OnMeasureItem(std::size_t n) const override;

private:
    struct Item {
        std::wstring text;
        std::uint32_t data;
    };
    std::vector<wxBitmapBundle> m_images;
    std::vector<Item> m_items;
    bool m_useTabStops = false;
};
