/*
 * Lists the open editor windows in a report list and activates or closes the ones the user picks.
 * The rows come from a callback, and one fill writes them to both the row vector and the list
 * control, so a list index is also an index into the vector and the two must change together.
 * Activating and closing go from the selected index to the row's view and its frame. The view
 * pointers are a snapshot that closing windows can outdate, so the close loop asks the callback
 * again before it touches each view.
 */
#include "Dravonix/shell/gui/WindowsList.h"

#include <algorithm>

#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/core/WindowCommands.h"
#include "os/Profile.h"

namespace {
const wchar_t kSection[] = L"WindowsList";

wxString Text(unsigned id, const char* fallback)
{
    const std::wstring text = LoadTranslatedString(id);
    return text.empty() ? wxString(fallback) : wxString(text);
}

void BringToFront(wxView* view)
{
    wxWindow* frame = view ? view->GetFrame() : nullptr;
    if (!frame)
        return;
    // An AUI child is a page in the parent's notebook, so it has to be activated to come forward;
    // other frames are raised as windows.
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(frame)) {
        child->Show();
        child->Activate();
    } else {
        frame->Show();
        frame->Raise();
    }
}
} // namespace

CDlgWindowsManager::CDlgWindowsManager(wxWindow* parent, RowSource rows)
    : wxDialog(parent, wxID_ANY, "Windows List", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "windowsList"),
      m_source(std::move(rows))
{
    m_list = new wxListCtrl(this, 1951, wxDefaultPosition, wxSize(460, 260), wxLC_REPORT, wxDefaultValidator,
                            "windowsListItems");
    m_list->AppendColumn(Text(wincmd::kStrName, "Name"), wxLIST_FORMAT_LEFT, 300);
    m_list->AppendColumn(Text(wincmd::kStrType, "Type"), wxLIST_FORMAT_LEFT, 140);
    auto* close = new wxButton(this, wxID_ANY, "&Close Window(s)", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "closeWindows");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(close, 0, wxRIGHT, 12);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // The fitted size becomes the minimum, so this must run before the stored size is applied
    // below.
    SetMinSize(GetSize());
    qe::Profile& profile = qe::Profile::Application();
    const int width = static_cast<int>(profile.GetInt(kSection, L"Width", 0));
    const int height = static_cast<int>(profile.GetInt(kSection, L"Height", 0));
    // A missing entry reads as 0 and keeps the fitted size.
    if (width > 0 && height > 0) {
        wxSize size(width, height);
        // Raises each dimension separately: a stored 300x900 with a minimum of 500x350 gives
        // 500x900.
        size.IncTo(GetMinSize());
        SetSize(size);
    }
    CentreOnParent();

    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { ActivateRow(e.GetIndex()); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseSelected(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            ActivateFirstSelected();
            // Skipping lets the dialog's own OK handling run and end it.
            e.Skip();
        },
        wxID_OK);
    Fill();
    m_list->SetFocus();
}

CDlgWindowsManager::~CDlgWindowsManager()
{
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteInt(kSection, L"Width", GetSize().x);
    profile.WriteInt(kSection, L"Height", GetSize().y);
}

void CDlgWindowsManager::Fill()
{
    m_rows = m_source ? m_source() : std::vector<Row>();
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const long item = m_list->InsertItem(static_cast<long>(i), wxString(m_rows[i].name));
        m_list->SetItem(item, 1, wxString(m_rows[i].type));
        if (m_rows[i].selected) {
            m_list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_list->EnsureVisible(item);
        }
    }
}

void CDlgWindowsManager::ActivateRow(long index)
{
    if (index >= 0 && index < static_cast<long>(m_rows.size()))
        BringToFront(m_rows[static_cast<size_t>(index)].view);
}

void CDlgWindowsManager::ActivateFirstSelected()
{
    const long index = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // A row with an empty type is not activated, so OK then just ends the dialog.
    if (index >= 0 && !m_rows[static_cast<size_t>(index)].type.empty())
        ActivateRow(index);
}

void CDlgWindowsManager::CloseSelected()
{
    {
        // The inner block ends the busy cursor and the parent's update lock before the list is
        // filled again.
        wxBusyCursor busy;
        wxWindowUpdateLocker lock(GetParent());
        std::vector<wxView*> views;
        for (long index = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); index >= 0;
             index = m_list->GetNextItem(index, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            views.push_back(m_rows[static_cast<size_t>(index)].view);
        for (wxView* view : views) {
            // The view may have gone with an earlier one's document.
            const std::vector<Row> now = m_source ? m_source() : std::vector<Row>();
            // Compares the pointer only; a view no longer in the fresh rows is skipped without
            // being dereferenced.
            if (std::none_of(now.begin(), now.end(), [view](const Row& row) { return row.view == view; }))
                continue;
            wxDocument* doc = view->GetDocument();
            // Only a document's last view asks the document to close, and a refusal keeps the
            // window. With two views of one document selected, the first goes without a question
            // and the second, by then alone, asks.
            if (doc && doc->GetViewsVector().size() <= 1 && !doc->Close())
                continue;
            // Forced, so the frame cannot veto; any consent needed was obtained above.
            if (wxWindow* frame = view->GetFrame())
                frame->Close(true);
        }
    }
    // Refused windows stay listed, and the rows of closed ones, with their outdated pointers, are
    // dropped.
    Fill();
}
