/*
 * Connects the dictionary to wxWidgets. A static installer hands an adapter to CDictionaryMng; its
 * two calls turn the untyped pointer back into a wxObject and pass it to the window walk or the
 * menu walk. Both walks recurse and send each caption through Lookup, which decides whether a new
 * text is written. Source captions are not kept, so a second pass looks up what the first one
 * wrote.
 */
#include "QeLexicon/gui/TranslateWindows.h"

#include <wx/bookctrl.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

#include "QeLexicon/DictionaryMng.h"

namespace qe {
namespace {
// Sets out on success and leaves it alone otherwise, so callers write a caption back on true and
// need no copy of the old one.
bool Lookup(const CDictionaryMng& dictionary, const wxString& text, wxString& out)
{
    if (text.empty())
        return false;
    std::wstring translated;
    if (!dictionary.Translate(text.ToStdWstring(), translated))
        return false;
    out = wxString(translated);
    return true;
}

// The label is looked up with its "&" mnemonic, so "&Apply" and "Apply" are different dictionary
// keys.
void TranslateLabel(const CDictionaryMng& dictionary, wxWindow* window)
{
    wxString out;
    if (Lookup(dictionary, window->GetLabel(), out))
        window->SetLabel(out);
}

// User data: never translated, and nothing inside them either.
bool HoldsUserData(wxWindow* w)
{
    // By class info (wxDynamicCast casts the pointer down before it checks the class).
    return w->IsKindOf(wxCLASSINFO(wxTextCtrl)) || w->IsKindOf(wxCLASSINFO(wxComboBox)) ||
           w->IsKindOf(wxCLASSINFO(wxListBox)) || w->IsKindOf(wxCLASSINFO(wxTreeCtrl)) ||
           w->IsKindOf(wxCLASSINFO(wxChoice));
}

// Icon and small-icon views have no column headers, hence the check for report view. Rows are not
// touched.
void TranslateListHeaders(const CDictionaryMng& dictionary, wxListCtrl* list)
{
    if (!list->InReportView())
        return;
    for (int i = 0; i < list->GetColumnCount(); ++i) {
        wxListItem column;
        // With the mask limited to the text, GetColumn and SetColumn exchange the caption alone,
        // and width and alignment stay as they are.
        column.SetMask(wxLIST_MASK_TEXT);
        if (!list->GetColumn(i, column))
            continue;
        wxString out;
        if (Lookup(dictionary, column.GetText(), out)) {
            column.SetText(out);
            list->SetColumn(i, column);
        }
    }
}

// The order of the tests matters: user data controls are dropped first, then list controls and
// radio boxes are finished on the spot, and the remaining children are descended into. Panels have
// no caption translated here but still lead to the controls they hold.
void TranslateChildren(const CDictionaryMng& dictionary, wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (HoldsUserData(child))
            continue;
        if (auto* list = dynamic_cast<wxListCtrl*>(child)) {
            TranslateListHeaders(dictionary, list);
            continue;
        }
        if (auto* radio = dynamic_cast<wxRadioBox*>(child)) {
            TranslateLabel(dictionary, radio);
            for (unsigned i = 0; i < radio->GetCount(); ++i) {
                wxString out;
                if (Lookup(dictionary, radio->GetString(i), out))
                    radio->SetString(i, out);
            }
            continue;
        }
        // The tabs are handled here; the pages are children of the book and are reached by the
        // recursion below.
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
            TranslateTabCaptions(dictionary, book);
        else if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxAnyButton*>(child) ||
                 dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child) ||
                 dynamic_cast<wxStaticBox*>(child))
            TranslateLabel(dictionary, child);
        // A dialog or frame owned by this window is also among its children. It is left out with
        // all its contents and needs a call of its own.
        if (!dynamic_cast<wxTopLevelWindow*>(child))
            TranslateChildren(dictionary, child);
    }
}

void TranslateMenuItems(const CDictionaryMng& dictionary, wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const wxString label = item->GetItemLabel();
        // For "&Open...\tCtrl+O" the tab is at index 8: text becomes "&Open..." and accel
        // "\tCtrl+O", tab included, so joining the translation and accel gives a complete label
        // again.
        const int tab = label.Find('\t');
        const wxString text = tab == wxNOT_FOUND ? label : label.Left(tab);
        const wxString accel = tab == wxNOT_FOUND ? wxString() : label.Mid(tab);
        wxString out;
        if (Lookup(dictionary, text, out))
            item->SetItemLabel(out + accel);
        // The item that opens a submenu has had its own label translated above; this goes on to
        // the entries below it.
        if (wxMenu* sub = item->GetSubMenu())
            TranslateMenuItems(dictionary, sub);
    }
}

class Adapter : public CDictionaryMng::CTranslateAdapter {
public:
    void TranslateDlg(const CDictionaryMng& dictionary, void* window) override
    {
        // The void pointer must have been made from a wxObject*. One made directly from a derived
        // pointer may hold another address, and the dynamic_cast that follows would then read the
        // wrong place.
        TranslateWindow(dictionary, static_cast<wxObject*>(window));
    }
    void TranslateMenu(const CDictionaryMng& dictionary, void* menu) override
    {
        TranslateMenuObject(dictionary, static_cast<wxObject*>(menu));
    }
};

// The static is constructed before Installer's constructor ends and is therefore destroyed after
// g_installer, whose destructor has withdrawn the pointer by then.
Adapter& TheAdapter()
{
    static Adapter adapter;
    return adapter;
}

// Installed while the library is loaded.
struct Installer {
    Installer() { InstallTranslateAdapter(); }
    ~Installer() { CDictionaryMng::SetTranslateAdapter(nullptr); }
} g_installer;
} // namespace

void InstallTranslateAdapter()
{
    CDictionaryMng::SetTranslateAdapter(&TheAdapter());
}

// A null or non-window object is ignored. Of the window itself just a top-level title is
// translated; a panel or button passed here has its children translated, not its own label.
void TranslateWindow(const CDictionaryMng& dictionary, wxObject* object)
{
    auto* window = dynamic_cast<wxWindow*>(object);
    if (!window)
        return;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) {
        wxString out;
        if (Lookup(dictionary, top->GetTitle(), out))
            top->SetTitle(out);
    }
    TranslateChildren(dictionary, window);
}

// A menu bar has captions of its own above the menus, while a single wxMenu starts directly with
// its items. Other objects and null fall through both casts.
void TranslateMenuObject(const CDictionaryMng& dictionary, wxObject* object)
{
    if (auto* bar = dynamic_cast<wxMenuBar*>(object)) {
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            wxString out;
            if (Lookup(dictionary, bar->GetMenuLabel(i), out))
                bar->SetMenuLabel(i, out);
            TranslateMenuItems(dictionary, bar->GetMenu(i));
        }
    } else if (auto* menu = dynamic_cast<wxMenu*>(object)) {
        TranslateMenuItems(dictionary, menu);
    }
}

void TranslateTabCaptions(const CDictionaryMng& dictionary, wxBookCtrlBase* book)
{
    if (!book)
        return;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        wxString out;
        // The cut applies to the translation; a caption without one is not written and keeps its
        // length.
        if (Lookup(dictionary, book->GetPageText(i), out))
            book->SetPageText(i, out.Left(kMaxTabCaption));
    }
}
} // namespace qe
