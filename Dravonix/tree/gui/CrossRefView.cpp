/*
 * Drives a pane that lists the references to a symbol, and an options page with the switches that
 * go with it. A user action goes to m_model first; ShowSymbols, ShowContexts and ShowRows then
 * copy the model's state into the two combos, the virtual list and the hint. The list stores no
 * rows itself, so a change of the model's rows has to be followed by ShowRows. The references come
 * from a source behind the model, either one made for the project manager or one given to
 * SetSource. The options page shares no state with the pane and keeps its flag and bits until they
 * are read.
 */
#include "Dravonix/tree/gui/CrossRefView.h"

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "Dravonix/tree/gui/TreeIcons.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "os/Profile.h"

namespace {
// The auto-find toggle's picture: a magnifier over a list, drawn in the text colour.
const char* kSvgAutoFind = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M1 3h7M1 6h5M1 9h4" stroke="#5a6b7d" stroke-width="1.5" fill="none"/>
<circle cx="10" cy="9" r="3.2" stroke="#2f6db5" stroke-width="1.6" fill="none"/>
<path d="M12.3 11.3l2.7 2.7" stroke="#2f6db5" stroke-width="2" stroke-linecap="round"/></svg>)";

// A kind without a case of its own falls to the icon for other user types, so a new kind still
// gets a picture.
tree::TreeIcon IconOfKind(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_PROGRAM: return tree::TreeIcon::TaskProgram;
    case PLCOBJ_FUNCTIONBLOCK: return tree::TreeIcon::LibraryFB;
    case PLCOBJ_FUNCTION: return tree::TreeIcon::LibraryFunction;
    case PLCOBJ_MACRO: return tree::TreeIcon::MacroOther;
    case PLCOBJ_ENUM: return tree::TreeIcon::Enumeration;
    case PLCOBJ_STRUCT: return tree::TreeIcon::Structure;
    case PLCOBJ_SUBRANGE: return tree::TreeIcon::Subrange;
    case PLCOBJ_TYPEDEF: return tree::TreeIcon::Typedef;
    default: return tree::TreeIcon::VarOtherUserType;
    }
}
} // namespace

// The references as a virtual list: the rows stay in the model and are drawn as they show.
class CCrossRefList : public wxListCtrl {
public:
    // wxLC_VIRTUAL makes wx ask for text and image through the two overrides below, which read the
    // view's model at that moment.
    CCrossRefList(wxWindow* parent, CCrossRefView& view)
        : wxListCtrl(parent, CCrossRefView::kListId, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_NONE),
          m_view(view)
    {
        SetName("crossReferenceList");
    }
    wxString OnGetItemText(long item, long column) const override
    {
        // A repaint can ask for a row the model has since dropped: with a count of 500 still set
        // and 3 rows left, item 10 gives an empty text instead of reading past the end.
        const auto& rows = m_view.Model().Rows();
        if (item < 0 || std::size_t(item) >= rows.size())
            return {};
        const CrossRefRow& row = rows[std::size_t(item)];
        // The numbers follow the order of the AppendColumn calls in the view's constructor: 0
        // location, 1 access, anything else the reference.
        return column == 0 ? wxString(row.location) : column == 1 ? wxString(row.access) : wxString(row.reference);
    }
    int OnGetItemImage(long item) const override
    {
        const auto& rows = m_view.Model().Rows();
        // -1 tells wx to draw no image; images is null until ApplyDarkTheme has run for the first
        // time.
        if (!images || item < 0 || std::size_t(item) >= rows.size())
            return -1;
        return images->IndexOf(int(IconOfKind(rows[std::size_t(item)].objectKind)), 0);
    }
    // Not owned: the view's m_images keeps the list alive, and ApplyDarkTheme changes both
    // together.
    CTreeImageList* images = nullptr;

private:
    CCrossRefView& m_view;
};

// Builds the controls before ApplyDarkTheme, which uses the list, the labels and the hint without
// checking them, and binds the command handlers last.
CCrossRefView::CCrossRefView(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                          wxTAB_TRAVERSAL, "crossReference")
{
    // A missing entry reads as 0, which is off; a value other than 0 is on.
    m_autoFind = qe::Profile::Application().GetInt(L"CrossReference", L"AutoFindSymbols", 0) != 0;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The auto-find toggle, then the two combos on rows of their own that take the pane's width: a pane
    // docked at the side is narrow, and one row of toolbar and two combos would be cut at its edge.
    auto* head = new wxFlexGridSizer(3, FromDIP(2), FromDIP(4));
    // Column 2 holds both combos, so they take up the width that the toolbar and the labels leave.
    head->AddGrowableCol(2);
    m_bar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_bar->SetName("crossReferenceBar");
    m_bar->AddCheckTool(kAutoFindCommand, "Auto find",
                        wxBitmapBundle::FromSVG(kSvgAutoFind, FromDIP(wxSize(16, 16))), wxNullBitmap,
                        "Find the symbol at the caret automatically");
    // Realize has to follow the adding of the tools; the stored state is put on the button after
    // that.
    m_bar->Realize();
    m_bar->ToggleTool(kAutoFindCommand, m_autoFind);
    head->Add(m_bar, 0, wxALIGN_CENTER_VERTICAL);
    m_labels[0] = new wxStaticText(this, wxID_ANY, tools::String(388));
    head->Add(m_labels[0], 0, wxALIGN_CENTER_VERTICAL);
    // A name may be typed (Enter looks it up) or chosen.
    m_symbols = new wxComboBox(this, kSymbolCombo, "", wxDefaultPosition, FromDIP(wxSize(80, -1)), 0, nullptr,
                               wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_symbols->SetName("crossReferenceSymbol");
    head->Add(m_symbols, 1, wxEXPAND | wxRIGHT, FromDIP(2));
    // Fills the toolbar's column in the second row. Without it the label would slip under the
    // toolbar and the combo into the label's column.
    head->AddSpacer(0);
    m_labels[1] = new wxStaticText(this, wxID_ANY, tools::String(390));
    head->Add(m_labels[1], 0, wxALIGN_CENTER_VERTICAL);
    m_contexts = new wxComboBox(this, kContextCombo, "", wxDefaultPosition, FromDIP(wxSize(80, -1)), 0, nullptr,
                                wxCB_DROPDOWN | wxCB_READONLY);
    m_contexts->SetName("crossReferenceContext");
    head->Add(m_contexts, 1, wxEXPAND | wxRIGHT | wxBOTTOM, FromDIP(2));
    sizer->Add(head, 0, wxEXPAND | wxLEFT, FromDIP(2));

    m_list = new CCrossRefList(this, *this);
    m_list->AppendColumn(tools::String(385), wxLIST_FORMAT_LEFT, FromDIP(160));
    m_list->AppendColumn(tools::String(386), wxLIST_FORMAT_LEFT, FromDIP(64));
    m_list->AppendColumn(tools::String(387), wxLIST_FORMAT_LEFT, FromDIP(96));
    sizer->Add(m_list, 1, wxEXPAND);
    // While there are no rows the pane says why and what to do.
    m_hint = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "crossReferenceHint");
    sizer->Add(m_hint, 0, wxEXPAND | wxALL, FromDIP(6));
    SetSizer(sizer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Skip lets the sizer handle the size event too. The rows and the hint are refreshed
        // through CallAfter, once that layout is done and the client width is the new one.
        e.Skip();
        CallAfter([this] { ShowRows(); });
    });
    // Also gives the list its first images, so it is needed even though light is the default.
    ApplyDarkTheme(false);

    // A click has already flipped the check tool by itself; ToggleAutoFind sets it again from
    // m_autoFind, which lets the menu command share the same method.
    m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ToggleAutoFind(); }, kAutoFindCommand);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleAutoFind(); }, kAutoFindMenu);
    m_symbols->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSymbolChosen(); });
    m_symbols->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { FindTyped(); });
    m_contexts->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnContextChosen(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { OpenRow(e.GetIndex()); });
}

CCrossRefView::~CCrossRefView() = default;

wxListCtrl* CCrossRefView::List() const
{
    return m_list;
}

void CCrossRefView::SetPrjManager(CPrjManager* manager)
{
    // Keep these steps together: assigning m_prjSource frees the earlier source, and the model
    // points to it until SetSource runs. A null manager leaves the model without a source.
    m_prj = manager;
    m_prjSource = manager ? std::make_unique<CPrjCrossRefSource>(*manager) : nullptr;
    m_model.SetSource(m_prjSource.get());
}

void CCrossRefView::SetSource(ICrossRefSource* source)
{
    // m_prj stays as it is, and HintText asks it first; the source decides there when no manager
    // is set.
    m_model.SetSource(source);
}

void CCrossRefView::ApplyDarkTheme(bool dark)
{
    m_dark = dark;
    // SetImageList takes no ownership, so m_images has to hold the new list for as long as the
    // control and its raw pointer use it.
    m_images = CTreeImageList::Shared(dark);
    m_list->images = m_images.get();
    m_list->SetImageList(m_images->List(), wxIMAGE_LIST_SMALL);
    // The hex values in the comment below have blue in the high byte, while wxColour takes red
    // first: 0x302D2D becomes 2D, 2D, 30.
    if (dark) {
        // The dark look's colours (0x302D2D paper, 0xC8C8C8 text, as the other dark panes).
        m_list->SetBackgroundColour(wxColour(0x2D, 0x2D, 0x30));
        m_list->SetForegroundColour(wxColour(0xC8, 0xC8, 0xC8));
        SetBackgroundColour(wxColour(0x2D, 0x2D, 0x30));
        for (wxStaticText* label : m_labels)
            label->SetForegroundColour(wxColour(0xC8, 0xC8, 0xC8));
        m_hint->SetForegroundColour(wxColour(0xC8, 0xC8, 0xC8));
    } else {
        // wxNullColour drops the colour set for the dark look and returns the window to its
        // default.
        SetBackgroundColour(wxNullColour);
        for (wxStaticText* label : m_labels)
            label->SetForegroundColour(wxNullColour);
        m_hint->SetForegroundColour(wxNullColour);
        m_list->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        m_list->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    }
    m_list->Refresh();
}

void CCrossRefView::ToggleAutoFind()
{
    m_autoFind = !m_autoFind;
    // Written at once, so the next pane to be constructed starts with this state.
    qe::Profile::Application().WriteInt(L"CrossReference", L"AutoFindSymbols", m_autoFind ? 1 : 0);
    m_bar->ToggleTool(kAutoFindCommand, m_autoFind);
}

// Rebuilds the combo in the model's order. Other methods select by SymbolIndex, which fits only
// while both hold the same names in the same order.
void CCrossRefView::ShowSymbols()
{
    m_symbols->Freeze();
    m_symbols->Clear();
    // Gathered first and appended in one call, which spares the control an update per name when
    // the list is long.
    wxArrayString names;
    names.reserve(m_model.Symbols().size());
    for (const std::wstring& name : m_model.Symbols())
        names.push_back(name);
    if (!names.empty())
        m_symbols->Append(names);
    // A negative index means no symbol is selected; the field then stays empty after Clear.
    if (m_model.SymbolIndex() >= 0)
        m_symbols->SetSelection(m_model.SymbolIndex());
    m_symbols->Thaw();
}

void CCrossRefView::ShowContexts()
{
    m_contexts->Clear();
    for (const std::wstring& context : m_model.Contexts())
        m_contexts->Append(context);
    if (m_model.ContextIndex() >= 0)
        m_contexts->SetSelection(m_model.ContextIndex());
}

wxString CCrossRefView::HintText() const
{
    // With a manager its open project counts; without one, having a source counts as open.
    const bool open = m_prj ? m_prj->IsOpen() : m_model.GetSource() != nullptr;
    return wxString(m_model.EmptyHint(open));
}

void CCrossRefView::ShowRows()
{
    m_list->SetItemCount(long(m_model.Rows().size()));
    // The count alone is not enough: two symbols with 12 references each give the same count but
    // different texts.
    m_list->Refresh();
    const wxString hint = HintText();
    if (m_hint->GetLabel() != hint) {
        m_hint->SetLabel(hint);
        // The 12 are the sizer's border of 6 on both sides. At 100% scaling a pane 300 wide wraps
        // at 288, and one 100 wide at 120 instead of 88.
        m_hint->Wrap(std::max(FromDIP(120), GetClientSize().x - FromDIP(12)));
    }
    // The hint and the list share the height, so a new layout is needed when the hint appears or
    // goes, and not on other calls.
    if (m_hint->IsShown() != !hint.empty()) {
        m_hint->Show(!hint.empty());
        Layout();
    }
}

void CCrossRefView::FindTyped()
{
    const wxString typed = m_symbols->GetValue();
    const bool found = m_model.FindTyped(typed.ToStdWstring());
    if (found)
        m_symbols->SetSelection(m_model.SymbolIndex());
    ShowContexts();
    // Puts back the name as typed when nothing matched; ChangeValue does so without sending a text
    // event.
    if (!found)
        m_symbols->ChangeValue(typed);
    ShowRows();
}

void CCrossRefView::FillSymbolList(bool clearOnly)
{
    m_model.FillSymbolList(clearOnly);
    ShowSymbols();
    ShowRows();
}

void CCrossRefView::ClearList()
{
    m_model.ClearList();
    ShowRows();
}

void CCrossRefView::ClearContexts()
{
    m_model.ClearContexts();
    // The combo is emptied directly; the rows stay on show.
    m_contexts->Clear();
}

void CCrossRefView::ShowReferences(const std::wstring& name, const std::wstring& context)
{
    // When the model refuses the request, the combos and the list stay as they were.
    if (!m_model.ShowReferences(name, context))
        return;
    m_symbols->SetSelection(m_model.SymbolIndex());
    ShowContexts();
    ShowRows();
}

void CCrossRefView::OnSymbolChosen()
{
    // Setting a combo's selection from code sends no event, so ShowContexts does not lead on to
    // OnContextChosen.
    m_model.SelectSymbol(m_symbols->GetSelection());
    ShowContexts();
    ShowRows();
}

void CCrossRefView::OnContextChosen()
{
    m_model.SelectContext(m_contexts->GetSelection());
    ShowRows();
}

bool CCrossRefView::OpenRow(long row)
{
    // A list event without an item carries -1, which must not be turned into a huge unsigned
    // index.
    if (row < 0)
        return false;
    const bool opened = m_model.OpenRow(std::size_t(row));
    m_list->EnsureVisible(row);
    return opened;
}

// ---- the options page

CPrjPPCrossRef::CPrjPPCrossRef(wxWindow* parent, bool generate, std::uint32_t options)
    : wxPanel(parent, 1380, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "crossReferenceOptions"),
      m_generate(generate), m_options(options)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_generateBox = new wxCheckBox(this, 700, "&Generate cross-reference");
    m_generateBox->SetValue(generate);
    top->Add(m_generateBox, 0, wxALL, FromDIP(8));
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Options");
    auto* grid = new wxGridSizer(2, FromDIP(4), FromDIP(16));
    for (const CrossRefOption& option : CrossRefOptions()) {
        auto* box = new wxCheckBox(group->GetStaticBox(), option.id, option.text);
        // A box is ticked when its bit is set: with options 5, the box of bit 4 is ticked and that
        // of bit 2 is not.
        box->SetValue((options & option.bit) != 0);
        grid->Add(box);
        m_boxes.emplace_back(box, option.bit);
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Update(); });
    }
    group->Add(grid, 0, wxALL, FromDIP(6));
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizer(top);
    m_generateBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Update(); });
    // Enabled here rather than through Update, which would mark a page as modified that nobody has
    // touched.
    for (auto& [box, bit] : m_boxes)
        box->Enable(generate);
}

// Reads all boxes again after a click on one of them. Disabled boxes keep their ticks and still
// count, so switching generation off and on again loses no option. m_modified stays set even when
// the old values are restored.
void CPrjPPCrossRef::Update()
{
    m_generate = m_generateBox->GetValue();
    for (auto& [box, bit] : m_boxes) {
        box->Enable(m_generate);
        m_options = SetCrossRefOption(m_options, bit, box->GetValue());
    }
    m_modified = true;
}
