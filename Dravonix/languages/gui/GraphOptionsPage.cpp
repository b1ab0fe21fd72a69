/*
 * Edits a graphic settings record through a graphopt::CGraphOptionsState made from it: the
 * controls' events change only that state, never the record. On OK, TransferDataFromWindow checks
 * the grid width, stores the state in the record and calls the notification, in that order, so a
 * refused width leaves the record as it was. Register adds a page factory whose notification saves
 * the record to the application's profile and then has the main frame broadcast it.
 */
#include "Dravonix/languages/gui/GraphOptionsPage.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "os/Profile.h"
#include "os/gui/DigitsValidator.h"

namespace {
constexpr const char* kSource = "FBDPPOpt";

// The number holds red in its lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128
// and blue 255. Bits above the 24th are ignored.
wxColour ToColour(std::uint32_t bgr)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of ToColour: red 255, green 128, blue 0 gives 0x0080FF. The alpha value is dropped.
std::uint32_t FromColour(const wxColour& colour)
{
    return std::uint32_t(colour.Red()) | (std::uint32_t(colour.Green()) << 8) | (std::uint32_t(colour.Blue()) << 16);
}

// The text through the loaded dictionary (unchanged without one).
wxString Translated(const wchar_t* text)
{
    // Starts as the source text, so that there is a result when no dictionary is loaded.
    std::wstring out = text;
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->Translate(text, out);
    return out;
}
} // namespace

CFBDPPOption::CFBDPPOption(wxWindow* parent, CGraphicSettings* settings, std::function<void(CGraphicSettings&)> notify)
    : wxPanel(parent, 192), m_settings(settings), m_notify(std::move(notify))
{
    SetName("graphicEditorPage");
    // Leaves before any control is made: m_state and the control pointers stay null, which is why
    // TransferDataFromWindow tests m_state before it reads m_grid.
    if (!m_settings) {
        ProgramError(kSource, __LINE__, L"options page without settings");
        return;
    }
    std::vector<std::wstring> faces;
    for (const wxString& face : wxFontEnumerator::GetFacenames())
        faces.push_back(face.ToStdWstring());
    m_state = std::make_unique<graphopt::CGraphOptionsState>(*m_settings, std::move(faces));

    // Filled from the state's list, not from the enumerator, because ChooseFace is given the row
    // number and the rows must match the state's own order.
    wxArrayString faceItems;
    for (const std::wstring& face : m_state->Faces())
        faceItems.Add(face);
    m_faces = new wxChoice(this, 602, wxDefaultPosition, wxDefaultSize, faceItems);
    m_faces->SetName("fontName");
    if (!faceItems.IsEmpty())
        m_faces->SetSelection(m_state->FaceSelection());
    wxArrayString sizeItems;
    for (int size : graphopt::FontSizes())
        sizeItems.Add(wxString::Format("%d", size));
    m_sizes = new wxChoice(this, 427, wxDefaultPosition, wxDefaultSize, sizeItems);
    m_sizes->SetName("fontSize");
    m_sizes->SetSelection(m_state->SizeSelection());
    // The control clones the validator, so a local one is enough. It looks at characters only; the
    // whole text is judged on OK.
    const qe::CDigitsValidator digits;
    m_grid = new wxTextCtrl(this, 804, wxString::Format("%d", m_state->GridWidth()), wxDefaultPosition,
                            wxSize(80, -1), 0, digits);
    m_grid->SetName("gridWidth");
    m_colors = new wxListBox(this, 440, wxDefaultPosition, wxSize(220, 200));
    m_colors->SetName("colorList");
    // The list box row is handed to SelectColor unchanged, so the entries are appended in table
    // order and the box must not sort them.
    for (std::size_t i = 0; i < graphopt::kColorEntries; ++i)
        m_colors->Append(Translated(graphopt::ColorEntryAt(i).text));
    m_picker = new wxColourPickerCtrl(this, 442, *wxBLACK);
    m_picker->SetName("colorPicker");
    m_picker->Disable();

    auto* grid = new wxFlexGridSizer(2, wxSize(10, 6));
    grid->Add(new wxStaticText(this, wxID_ANY, "Font name"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_faces, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Font size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_sizes, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Grid width:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_grid, 0);
    grid->AddGrowableCol(1);
    auto* colors = new wxBoxSizer(wxHORIZONTAL);
    colors->Add(m_colors, 1, wxEXPAND | wxRIGHT, 10);
    colors->Add(m_picker, 0, wxALIGN_TOP);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "Graphic object colors"), 0, wxLEFT | wxRIGHT, 10);
    top->Add(colors, 1, wxEXPAND | wxALL, 10);
    SetSizer(top);
    // Runs once all the controls exist, since the labels are created with their English texts.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));

    // The handlers capture the page, which is the parent of these controls and so outlives them.
    // The grid width has no handler; its text is read on OK.
    m_faces->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_state->ChooseFace(m_faces->GetSelection()); });
    m_sizes->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_state->ChooseSize(m_sizes->GetSelection()); });
    m_colors->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_state->SelectColor(m_colors->GetSelection());
        m_picker->Enable(m_state->IsPickerEnabled());
        // The test also guards the index: the selected colour is an int and is cast to an unsigned
        // one only while the picker is enabled.
        if (m_state->IsPickerEnabled())
            m_picker->SetColour(ToColour(m_state->ColorOf(std::size_t(m_state->SelectedColor()))));
    });
    m_picker->Bind(wxEVT_COLOURPICKER_CHANGED,
                   [this](wxColourPickerEvent& event) { m_state->PickColor(FromColour(event.GetColour())); });
}

CFBDPPOption::~CFBDPPOption() = default;

std::function<void(const wxString&)> CFBDPPOption::s_messageHook;

bool CFBDPPOption::TransferDataFromWindow()
{
    // True lets the sheet close: a page without settings has nothing to write and must not block
    // OK.
    if (!m_settings || !m_state) {
        ProgramError(kSource, __LINE__, L"options page without settings");
        return true;
    }
    if (!m_state->SetGridWidthText(m_grid->GetValue().ToStdWstring())) {
        const wxString text = Translated(L"The grid width must be a whole number of cells, 1 or more.");
        if (s_messageHook)
            s_messageHook(text);
        else
            wxMessageBox(text, Translated(L"Graphic Editor"), wxOK | wxICON_ERROR, this);
        // False keeps the sheet open; the other choices stay in m_state for the next try.
        m_grid->SetFocus();
        return false;
    }
    // The record must be written before the notification, which reads the new values from it.
    m_state->Store(*m_settings);
    if (m_notify)
        m_notify(*m_settings);
    return true;
}

void CFBDPPOption::Register()
{
    // A second factory would put a second page into the sheet, so later calls do nothing.
    static bool added = false;
    if (added)
        return;
    added = true;
    CPSOption::AddPageFactory([](wxBookCtrlBase* book) {
        auto record = std::make_shared<CGraphicSettings>();
        // Loaded anew each time the factory runs, so a page starts from the stored settings and
        // not from those of an earlier, cancelled one.
        record->Load(qe::Profile::Application());
        auto* page = new CFBDPPOption(book, record.get(), [](CGraphicSettings& settings) {
            // The broadcast carries the address of the page's own record as an integer, so it is
            // valid only as long as the page lives.
            settings.Save(qe::Profile::Application());
            // The frame hands the record to every open graphic editor.
            if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
                frame->BroadcastMessage(graphmsg::WM_APP_APPLYGRAPHOPTIONS, 0, reinterpret_cast<std::intptr_t>(&settings));
        });
        // The constructor keeps just a raw pointer. Without this share the record would die when
        // the factory returns and m_settings would dangle.
        page->m_owned = record;
        book->AddPage(page, "Graphic Editor");
    });
}
