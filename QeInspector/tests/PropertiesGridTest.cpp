// The property grid's behaviour without a window: a fake page object, a fake host with a palette, a recording
// view and the recording drawing context.
#include <cwchar>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "FakePropObject.h"
#include "QeInspector/PropertiesGrid.h"
#include "os/RecordingDC.h"

using namespace skevora;
using namespace skevora::test;

namespace {

struct FakePicker : CPropPicker {
    explicit FakePicker(int id, PickerSettings s) : controlId(id), settings(std::move(s)) {}
    void Move(const qe::CRect& r) override { rect = r; }
    std::uint32_t GetColour() const override { return colour; }
    void SetColour(std::uint32_t c) override { colour = c; }
    int controlId;
    PickerSettings settings;
    qe::CRect rect;
    std::uint32_t colour = 0;
};

// The window as the grid sees it: what it was asked to show, in order.
class FakeView : public CPropGridView {
public:
    qe::CSize client{300, 96}; // four rows of 24 pixels
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> notifications;
    std::vector<std::wstring> help;
    std::vector<FakePicker*> pickers;
    std::vector<std::pair<int, int>> inverted; // x, bottom
    qe::CRect editRect, listRect, browseRect;
    std::wstring editText, listText, browseText;
    std::vector<std::wstring> listShown;
    int listSelection = -1;
    bool listEditable = false, browseEditable = false;
    bool sizing = false;
    bool failEditors = false;

    qe::CSize ClientSize() const override { return client; }
    void Invalidate(const qe::CRect*) override {}
    void SetScrollBar(int minimum, int maximum, int page, int position) override
    {
        scroll = {minimum, maximum, page, position};
    }
    void FocusGrid() override { ++focused; }
    int focused = 0;
    void CaptureMouse(bool capture) override { calls.push_back(capture ? "capture" : "release"); }
    void SetSizingCursor(bool s) override { sizing = s; }
    void InvertColumnLine(int x, int bottom) override { inverted.emplace_back(x, bottom); }
    int ScreenHeight() const override { return 1024; }
    void Notify(int code, int item) override { notifications.emplace_back(code, item); }
    bool ShowHelp(const std::wstring& keyword) override
    {
        help.push_back(keyword);
        return true;
    }
    void HideEditors() override { calls.push_back("hide"); }
    bool ShowEdit(const qe::CRect& rect, const std::wstring& text) override
    {
        calls.push_back("edit");
        editRect = rect;
        editText = text;
        return !failEditors;
    }
    bool ShowList(bool editable, const qe::CRect& rect, const std::vector<std::wstring>& shown, int selection,
                  const std::wstring& text) override
    {
        calls.push_back(editable ? "editable list" : "fixed list");
        listEditable = editable;
        listRect = rect;
        listShown = shown;
        listSelection = selection;
        listText = text;
        return true;
    }
    void SelectListEntry(bool, int entry) override { listSelection = entry; }
    int ListSelection(bool) const override { return listSelection; }
    bool ShowBrowseEdit(const qe::CRect& rect, const std::wstring& text, bool editable) override
    {
        calls.push_back("browse edit");
        browseRect = rect;
        browseText = text;
        browseEditable = editable;
        return !failEditors;
    }
    std::unique_ptr<CPropPicker> CreatePicker(int controlId, const qe::CRect& rect,
                                              const PickerSettings& settings) override
    {
        auto picker = std::make_unique<FakePicker>(controlId, settings);
        picker->rect = rect;
        pickers.push_back(picker.get());
        return picker;
    }
    // Whether an editor was shown since the last look (and forgets).
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        for (const std::string& c : calls)
            if (c != "hide" && c != "capture" && c != "release")
                shown.push_back(c);
        calls.clear();
        return shown;
    }
    struct {
        int minimum = -1, maximum = -1, page = -1, position = -1;
    } scroll;
};

// A grid made as its window makes it, measured with the recording context: "A" in a 15-pixel face is 18 high,
// so rows are 24 pixels.
class Grid : public testing::Test {
protected:
    Grid()
    {
        qe::LOGFONT font;
        font.lfHeight = -15;
        std::wcsncpy(font.lfFaceName, L"MS Shell Dlg", 31);
        grid.Create(PropGridColours(), font, dc);
    }
    // n edit properties "P0".. in group 1, values "v0"..
    void AddEdits(int n, int group = 1)
    {
        for (int i = 0; i < n; ++i)
            object.Add({L"P" + std::to_wstring(i), kPropEdit, L"v" + std::to_wstring(i), group});
    }
    qe::CPoint RowPoint(int row, int x = 200) const { return {x, row * grid.RowHeight() + 5}; }
    void Click(int row, int x = 200) { grid.OnLButtonDown(RowPoint(row, x)); }

    FakeView view;
    FakePropObject object;
    FakeHost host;
    qe::CRecordingDC dc;
    CPropertiesGrid grid{view};
};

} // namespace

TEST_F(Grid, ListsTheGroupInOrderAndScrollsAsTheScrollBarAllows)
{
    AddEdits(10);
    object.Add({L"Other", kPropEdit, L"x", 2});
    grid.SetGroupID(1);
    ASSERT_TRUE(grid.SetObject(&object));
    ASSERT_EQ(grid.GetItemCount(), 10);
    EXPECT_EQ(grid.RowHeight(), 24);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(grid.Item(i)->name, L"P" + std::to_wstring(i));
        EXPECT_EQ(grid.Item(i)->displayName, L"The P" + std::to_wstring(i));
        EXPECT_EQ(grid.Item(i)->index, i);
    }
    EXPECT_EQ(grid.Item(3)->nameArea, qe::CRect(0, 72, 120, 96));
    EXPECT_EQ(grid.Item(3)->valueArea, qe::CRect(120, 72, 300, 96));
    EXPECT_EQ(view.scroll.maximum, 9);
    EXPECT_EQ(view.scroll.page, 4);

    // Line down stops at 8: 9, the maximum, is never reached.
    for (int i = 0; i < 12; ++i)
        grid.OnVScroll(CPropertiesGrid::Scroll::LineDown);
    EXPECT_EQ(grid.TopIndex(), 8);
    EXPECT_EQ(view.scroll.position, 8);
    // Page down from 6 would pass the maximum: nothing; from 4 it goes to 8; page up never below 0.
    grid.OnVScroll(CPropertiesGrid::Scroll::ThumbPosition, 6);
    grid.OnVScroll(CPropertiesGrid::Scroll::PageDown);
    EXPECT_EQ(grid.TopIndex(), 6);
    grid.OnVScroll(CPropertiesGrid::Scroll::ThumbTrack, 4);
    grid.OnVScroll(CPropertiesGrid::Scroll::PageDown);
    EXPECT_EQ(grid.TopIndex(), 8);
    grid.OnVScroll(CPropertiesGrid::Scroll::PageUp);
    grid.OnVScroll(CPropertiesGrid::Scroll::PageUp);
    EXPECT_EQ(grid.TopIndex(), 0);
    // The wheel: 120 forward with three lines a notch is three lines up.
    grid.OnVScroll(CPropertiesGrid::Scroll::ThumbPosition, 5);
    grid.OnMouseWheel(120, 3);
    EXPECT_EQ(grid.TopIndex(), 2);
    grid.OnMouseWheel(-240, 1);
    EXPECT_EQ(grid.TopIndex(), 4);

    // Items above the top are neither painted (their values not read) nor hit.
    EXPECT_EQ(grid.GetItemFromPt(RowPoint(0)), 4);
    EXPECT_TRUE(grid.Item(3)->nameArea.IsRectEmpty());
    object.valueReads.clear();
    grid.Paint(dc);
    EXPECT_EQ(object.valueReads.count(L"P3"), 0u);
    EXPECT_EQ(object.valueReads[L"P4"], 1);

    // Unbound, and a group the object does not have: empty, and still true.
    EXPECT_TRUE(grid.SetObject(nullptr));
    EXPECT_EQ(grid.GetItemCount(), 0);
    grid.SetGroupID(3);
    EXPECT_TRUE(grid.SetObject(&object));
    EXPECT_EQ(grid.GetItemCount(), 0);
    grid.SetGroupID(0);
    grid.SetObject(&object);
    EXPECT_EQ(grid.GetItemCount(), 11);
}

TEST_F(Grid, PaintsNamesAndValuesFromTheObjectEachTime)
{
    object.Add({L"Name", kPropEdit, L"Motor1"});
    object.Add({L"Kind", kPropFixedList, L"Push", 1, false, false});
    object.Add({L"Fore", kPropColour, L"255"});
    grid.SetGroupID(1);
    grid.SetObject(&object);
    grid.SetCurSel(1);
    object.Find(L"Name")->value = L"Motor2"; // changed behind the grid's back
    dc.Clear();
    grid.Paint(dc);
    const auto& records = dc.Records();
    auto has = [&](const std::string& text) {
        for (const std::string& r : records)
            if (r.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_EQ(records.front(), "fill 0,0,300,96 #FFFFFF");
    EXPECT_TRUE(has("\"Motor2\"")) << "the value is read again at each paint";
    EXPECT_EQ(grid.Item(0)->value, L"Motor2");
    // The selected item that may not be changed: its name on the inactive caption colour, grey value.
    EXPECT_TRUE(has("fill 0,24,120,48 #BFCDDB"));
    EXPECT_TRUE(has("\"The Kind\""));
    EXPECT_TRUE(has("\"Push\""));
    EXPECT_FALSE(has("\"255\"")) << "a colour item's picker covers its value";
    // A line at the bottom of each row, one at the name column's border down to the last row.
    EXPECT_TRUE(has("line 0,23 300,23 pen=1 #F0F0F0"));
    EXPECT_TRUE(has("line 0,71 300,71 pen=1 #F0F0F0"));
    EXPECT_TRUE(has("line 119,0 119,72 pen=1 #F0F0F0"));

    // Without an object only the background.
    grid.SetObject(nullptr);
    dc.Clear();
    grid.Paint(dc);
    EXPECT_EQ(dc.Records(), std::vector<std::string>{"fill 0,0,300,96 #FFFFFF"});
}

TEST_F(Grid, TheColumnBorderIsDraggedWithAnInvertedLine)
{
    AddEdits(3);
    grid.SetGroupID(1);
    grid.SetObject(&object);
    // The zone: x 119 and 120, y below 3 x (18 + 2).
    grid.OnMouseMove({118, 10});
    EXPECT_FALSE(view.sizing);
    grid.OnMouseMove({120, 59});
    EXPECT_TRUE(view.sizing);
    grid.OnMouseMove({120, 60});
    EXPECT_FALSE(view.sizing);
    grid.OnMouseMove({119, 5});
    ASSERT_TRUE(view.sizing);
    view.calls.clear();
    grid.OnLButtonDown({119, 5});
    EXPECT_TRUE(grid.IsDraggingColumn());
    grid.OnMouseMove({60, 30});
    grid.OnMouseMove({2, 30});
    grid.OnLButtonUp({2, 30});
    EXPECT_FALSE(grid.IsDraggingColumn());
    EXPECT_EQ(grid.NameColumnWidth(), 5);
    EXPECT_EQ(grid.Item(0)->valueArea.left, 5);
    // Drawn, moved (taken away and drawn again) twice, taken away: each x an even number of times.
    EXPECT_EQ(view.inverted, (std::vector<std::pair<int, int>>{
                                 {119, 72}, {119, 72}, {60, 72}, {60, 72}, {2, 72}, {2, 72}}));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"hide", "capture", "release"}));
    // Past the right edge the border stays where it can be taken again.
    grid.OnMouseMove({5, 5});
    grid.OnLButtonDown({5, 5});
    grid.OnLButtonUp({900, 5});
    EXPECT_EQ(grid.NameColumnWidth(), 295);
}

TEST_F(Grid, EditorsOpenByTypeAndEnterOnAColourOnlySetsTheFlag)
{
    object.Add({L"Name", kPropEdit, L"Motor1"});
    object.Add({L"Font", kPropEditableList, L"Arial", 1, false, true, true, L"0,Arial|1,Courier|"});
    object.Add({L"Align", kPropFixedList, L"Right", 1, false, true, true, L"0,Left|1,Right|2,Center|"});
    object.Add({L"Var", kPropBrowse, L"counter", 1, true, true, false});
    object.Add({L"Fore", kPropColour, L"255"});
    object.Add({L"Locked", kPropEdit, L"x", 1, false, false});
    grid.SetGroupID(1);
    grid.SetObject(&object);

    Click(0);
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"edit"});
    EXPECT_EQ(view.editRect, qe::CRect(122, 3, 298, 23)) << "the value area, 2 lower, less 2 and 1 on each side";
    EXPECT_EQ(view.editText, L"Motor1");
    EXPECT_TRUE(grid.IsEditing());

    Click(1);
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"editable list"});
    EXPECT_EQ(view.listShown, (std::vector<std::wstring>{L"Arial", L"Courier"}));
    EXPECT_EQ(view.listText, L"Arial");
    EXPECT_EQ(view.listRect, qe::CRect(120, 23, 300, 48 + 18 * 2 + 140));

    Click(2);
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"fixed list"});
    EXPECT_EQ(view.listSelection, 1) << "the entry whose text is the value";

    // The browse edit: writable on a click, as the object says on a double click.
    Click(3);
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"browse edit"});
    EXPECT_TRUE(view.browseEditable);
    EXPECT_EQ(view.browseRect, qe::CRect(122, 73, 298, 95));
    grid.OnLButtonDblClk(RowPoint(3));
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"browse edit"});
    EXPECT_FALSE(view.browseEditable);

    // A property that may not be changed now gets no editor.
    Click(5);
    EXPECT_TRUE(view.Shown().empty());
    EXPECT_FALSE(grid.IsEditing());

    // Enter on the colour item: the editing flag only; Enter elsewhere then does nothing until Escape.
    grid.SetCurSel(4);
    EXPECT_TRUE(grid.OnKey(CPropertiesGrid::Key::Enter));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_TRUE(view.Shown().empty());
    grid.OnKey(CPropertiesGrid::Key::Up);
    EXPECT_EQ(grid.GetCurSel(), 3);
    grid.OnKey(CPropertiesGrid::Key::Enter);
    EXPECT_TRUE(view.Shown().empty());
    grid.OnKey(CPropertiesGrid::Key::Escape);
    EXPECT_FALSE(grid.IsEditing());
    grid.OnKey(CPropertiesGrid::Key::Enter);
    EXPECT_EQ(view.Shown(), std::vector<std::string>{"browse edit"});

    // Up and Down stay within the items; an edit that cannot be made leaves the flag clear.
    for (int i = 0; i < 8; ++i)
        grid.OnKey(CPropertiesGrid::Key::Down);
    EXPECT_EQ(grid.GetCurSel(), 5);
    view.failEditors = true;
    Click(0);
    EXPECT_FALSE(grid.IsEditing());
}

TEST_F(Grid, CommitsReportOnlyWhatTheObjectTookButAListChoiceAlways)
{
    object.Add({L"Name", kPropEdit, L"Motor1"});
    object.Add({L"Var", kPropBrowse, L"counter"});
    object.Add({L"Align", kPropFixedList, L"Left", 1, false, true, true, L"0,|1,Right|"});
    object.Add({L"Font", kPropEditableList, L"Arial", 1, false, true, true, L"0,Arial|1,Courier|"});
    object.accept = [](const std::wstring&, const std::wstring& value) { return value != L"bad name"; };
    bool accessibleInside = true;
    object.onSet = [&] { accessibleInside = grid.IsAccessible(); };
    grid.SetGroupID(1);
    grid.SetObject(&object);

    // The edit: taken, read back, reported; refused, not reported (the next paint shows the old value).
    Click(0);
    grid.OnEditMsg(kEditorCommit, L"Motor7");
    EXPECT_EQ(object.Find(L"Name")->value, L"Motor7");
    EXPECT_FALSE(accessibleInside);
    EXPECT_TRUE(grid.IsAccessible());
    EXPECT_EQ(view.notifications, (std::vector<std::pair<int, int>>{{kNotifyValueCommitted, 0}}));
    Click(0);
    grid.OnEditMsg(kEditorCommit, L"bad name");
    EXPECT_EQ(object.Find(L"Name")->value, L"Motor7");
    EXPECT_EQ(view.notifications.size(), 1u);
    // A message for another type is ignored.
    grid.OnEditMixMsg(kEditorCommit, nullptr);
    EXPECT_EQ(object.sets.size(), 2u);

    // The browse edit: the same rule; a browse the object cancels changes nothing and commits nothing.
    Click(1);
    std::wstring text = L"count";
    EXPECT_EQ(grid.OnEditMixMsg(kEditorBrowse, &text), 0);
    EXPECT_EQ(text, L"count");
    object.browseAnswer = L"speed";
    EXPECT_EQ(grid.OnEditMixMsg(kEditorBrowse, &text), 1);
    EXPECT_EQ(text, L"speed");
    EXPECT_EQ(object.sets.size(), 2u);
    grid.OnEditMixMsg(kEditorCommit, &text);
    EXPECT_EQ(object.Find(L"Var")->value, L"speed");
    EXPECT_EQ(view.notifications.back(), std::make_pair(int(kNotifyValueCommitted), 1));
    Click(1);
    std::wstring bad = L"bad name";
    grid.OnEditMixMsg(kEditorCommit, &bad);
    EXPECT_EQ(view.notifications.size(), 2u);

    // The fixed list: a choice is reported even when refused; Backspace commits an empty first entry.
    object.accept = [](const std::wstring&, const std::wstring& value) { return value != L"Right"; };
    Click(2);
    view.listSelection = 1;
    grid.OnComboMsg(kListSelected);
    EXPECT_EQ(object.sets.back(), std::make_pair(std::wstring(L"Align"), std::wstring(L"Right")));
    EXPECT_EQ(object.Find(L"Align")->value, L"Left");
    EXPECT_EQ(view.notifications.size(), 3u);
    grid.OnComboMsg(kListBackspace);
    EXPECT_EQ(view.listSelection, 0);
    EXPECT_EQ(object.Find(L"Align")->value, L"");
    EXPECT_EQ(view.notifications.size(), 4u);
    view.listSelection = -1;
    grid.OnComboMsg(kListSelected);
    EXPECT_EQ(view.notifications.size(), 4u) << "no entry selected: nothing";

    // The editable list: a text typed that is none of the entries is the value on Enter.
    Click(3);
    const std::wstring typed = L"DejaVu Sans";
    grid.OnComboMsg(kEditorCommit, &typed);
    EXPECT_EQ(object.Find(L"Font")->value, L"DejaVu Sans");
    EXPECT_EQ(view.notifications.size(), 5u);
    Click(3);
    const std::wstring entry = L"Courier";
    grid.OnComboMsg(kEditorCommit, &entry);
    EXPECT_EQ(object.Find(L"Font")->value, L"DejaVu Sans") << "an entry is taken by its selection, not again";
}

TEST_F(Grid, EveryColourItemsPickerReachesTheObject)
{
    host.palette = {0x0000FF, 0x00FF00, 0x7F000000 | 0x123456, 0xFF0000};
    for (int i = 0; i < 61; ++i)
        object.Add({L"C" + std::to_wstring(i), i == 1 ? kPropColourTransparent : kPropColour,
                    i == 2 ? std::to_wstring(0x01000000 | 0x00FF00) : L"255"});
    grid.SetPropGridIntf(&host);
    grid.SetGroupID(1);
    grid.SetObject(&object);
    ASSERT_EQ(view.pickers.size(), 61u);
    FakePicker* p60 = view.pickers[60];
    EXPECT_EQ(p60->controlId, 60);
    EXPECT_EQ(p60->rect.top, 60 * 24) << "below the window";
    EXPECT_EQ(view.pickers[0]->rect, qe::CRect(120, 0, 195, 24));
    EXPECT_EQ(view.pickers[0]->settings.colour, 255u);
    EXPECT_EQ(view.pickers[2]->settings.colour, kNoColour) << "a high byte 0x01 shows no colour";
    EXPECT_EQ(view.pickers[0]->settings.buttons.size(), 3u);

    // A colour chosen on item 60 is stored and reported.
    p60->colour = 0x00FF00;
    grid.OnPickerColour(p60, false);
    EXPECT_EQ(object.Find(L"C60")->value, L"65280");
    EXPECT_EQ(grid.Item(60)->number, 0x00FF00u);
    EXPECT_EQ(view.notifications.back().first, kNotifyColourChanged);
    EXPECT_EQ(grid.GetCurSel(), 60);
    // The transparent cell writes the host's transparent colour, as a signed number.
    grid.OnPickerColour(view.pickers[1], true);
    EXPECT_EQ(object.Find(L"C1")->value, std::to_wstring(std::int32_t(0x7F123456)));
    // Without a transparent colour in the palette nothing is written for it.
    host.palette = {0x0000FF};
    const std::size_t sets = object.sets.size();
    grid.OnPickerColour(view.pickers[1], true);
    EXPECT_EQ(object.sets.size(), sets);
}

TEST_F(Grid, PickersGetTheHostsColourRules)
{
    host.palette = {0x0000FF, 0x7FFFFFFF};
    object.Add({L"Fore", kPropColour, L"255"});
    object.Add({L"Back", kPropColourTransparent, L"255"});
    const struct {
        const char* why;
        bool host, extended, transparency;
        std::vector<std::uint32_t> palette;
        unsigned backStyle; // of the type 128 item
    } cases[] = {
        {"transparency with a transparent colour", true, true, true, {0x0000FF, 0x7FFFFFFF}, 0x8705},
        {"no extended colours", true, false, true, {0x0000FF, 0x7FFFFFFF}, 0x8701},
        {"a target without transparency", true, true, false, {0x0000FF, 0x7FFFFFFF}, 0x8714},
        {"no transparent colour in the palette", true, true, true, {0x0000FF}, 0x8714},
        {"no host", false, true, true, {}, 0x8710},
    };
    for (const auto& c : cases) {
        host.extended = c.extended;
        host.transparency = c.transparency;
        host.palette = c.palette;
        view.pickers.clear();
        grid.SetPropGridIntf(c.host ? &host : nullptr);
        grid.SetGroupID(1);
        grid.SetObject(&object);
        ASSERT_EQ(view.pickers.size(), 2u) << c.why;
        EXPECT_EQ(view.pickers[0]->settings.style & 0x11, 0x10u) << c.why << ": type 8 has no first cell";
        EXPECT_EQ(view.pickers[1]->settings.style, c.backStyle) << c.why;
        EXPECT_EQ(view.pickers[1]->settings.buttons.empty(), !c.host) << c.why;
    }
}

TEST_F(Grid, TextDropsOnlyOnPropertiesThatTakeIt)
{
    object.Add({L"Name", kPropEdit, L"Motor1"});
    object.Add({L"Var", kPropBrowse, L"counter", 1, true});
    grid.SetGroupID(1);
    grid.SetObject(&object);
    EXPECT_FALSE(grid.ShowDropIndicator(RowPoint(0)));
    EXPECT_EQ(grid.GetCurSel(), 0) << "the item under the pointer is shown";
    EXPECT_FALSE(grid.DoDrop(L"speed", RowPoint(0)));
    EXPECT_TRUE(object.sets.empty());
    EXPECT_TRUE(grid.ShowDropIndicator(RowPoint(1)));
    grid.HideDropIndicator();
    EXPECT_EQ(grid.GetCurSel(), -1);
    EXPECT_TRUE(grid.DoDrop(L"speed", RowPoint(1)));
    EXPECT_EQ(object.Find(L"Var")->value, L"speed");
    EXPECT_EQ(grid.GetCurSel(), 1);
    EXPECT_FALSE(grid.DoDrop(L"speed", RowPoint(3))) << "no item there";
    EXPECT_TRUE(view.notifications.empty()) << "a drop is not reported";
}

TEST_F(Grid, HelpAndTheContextMenuGoToTheWindow)
{
    EXPECT_FALSE(grid.OnHelp());
    object.Add({L"Name", kPropEdit, L"Motor1"});
    grid.SetGroupID(1);
    grid.SetObject(&object);
    EXPECT_TRUE(grid.OnHelp());
    EXPECT_EQ(view.help, std::vector<std::wstring>{L"PropertiesWndEdit"});
    grid.SetCurSel(0);
    grid.OnContextMenu();
    EXPECT_EQ(view.notifications.back(), std::make_pair(int(kNotifyContextMenu), 0));
}

TEST_F(Grid, TheItemFunctionsCheckTheirPositions)
{
    wchar_t name[] = L"Speed";
    wchar_t shown[] = L"The speed";
    wchar_t value[] = L"12";
    PV_ITEM records[2];
    records[0].mask = PVIF_TEXT | PVIF_VALUE | PVIF_NUMBER;
    records[0].type = kPropEdit;
    records[0].name = name;
    records[0].displayName = shown;
    records[0].valueText = value;
    records[0].number = 12;
    records[1] = records[0];
    records[1].index = 1;
    records[1].dropTarget = 1;
    EXPECT_EQ(grid.InsertItems(0, nullptr), 1);
    EXPECT_EQ(grid.InsertItems(2, records), 1);
    EXPECT_EQ(grid.InsertItem(nullptr, 1), 0);
    ASSERT_EQ(grid.GetItemCount(), 2);
    EXPECT_TRUE(grid.Item(1)->dropTarget);

    wchar_t buffer[4];
    PV_ITEM read;
    read.mask = PVIF_TYPE | PVIF_TEXT | PVIF_NUMBER | PVIF_DATA;
    read.index = 1;
    read.name = buffer;
    read.bufferLength = 4;
    ASSERT_EQ(grid.GetItem(&read), 1);
    EXPECT_EQ(std::wstring(buffer), L"Spe") << "cut to the buffer, terminator included";
    EXPECT_EQ(read.number, 12u);
    read.index = 2;
    EXPECT_EQ(grid.GetItem(&read), 0);
    EXPECT_EQ(grid.GetItem(nullptr), 0);

    PV_ITEM change;
    change.mask = PVIF_DATA | PVIF_NUMBER;
    change.index = 0;
    change.itemData = 77;
    change.number = 5;
    EXPECT_EQ(grid.SetItem(&change), 1);
    EXPECT_EQ(grid.Item(0)->itemData, 77u);
    change.index = -1;
    EXPECT_EQ(grid.SetItem(&change), 0);

    EXPECT_EQ(grid.SetCurSel(1), 1);
    EXPECT_EQ(grid.SetCurSel(5), 0);
    EXPECT_EQ(grid.GetCurSel(), 1);
    EXPECT_EQ(grid.DeleteItem(7), 0);
    EXPECT_EQ(grid.DeleteItem(0), 1);
    EXPECT_EQ(grid.GetItemCount(), 1);
    EXPECT_EQ(grid.GetCurSel(), 0) << "the selection follows its item";
    EXPECT_EQ(grid.GetItemFromPt({-5, -5}), -1);
    EXPECT_EQ(grid.DeleteAllItems(true), 1);
    EXPECT_EQ(grid.GetCurSel(), -1);
}

TEST_F(Grid, ARefillTakesTheKeyboardOnlyFromItsOwnEditor)
{
    AddEdits(3);
    grid.SetGroupID(1);
    ASSERT_TRUE(grid.SetObject(&object));
    // A refill while the focus is elsewhere (no editor open) leaves it there.
    view.focused = 0;
    grid.DeleteAllItems(true);
    EXPECT_EQ(view.focused, 0);
    // With an editor open, the editor goes and the grid keeps the keyboard.
    ASSERT_TRUE(grid.SetObject(&object));
    Click(1);
    ASSERT_TRUE(grid.IsEditing());
    view.focused = 0;
    grid.DeleteAllItems(true);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(view.focused, 1);
}

TEST_F(Grid, AnObjectDestroyedWhileBoundIsLetGoNeverCalled)
{
    // A page control deleted while the grid shows it (Delete, Cut, an undone insert, its page closed): every way
    // the user reaches the grid afterwards finds it empty, and a bound copy keeps a life of its own.
    auto doomed = std::make_unique<FakePropObject>();
    for (int i = 0; i < 3; ++i)
        doomed->Add({L"P" + std::to_wstring(i), kPropEdit, L"v" + std::to_wstring(i), 1, true});
    const std::vector<std::pair<const char*, std::function<void()>>> reaches = {
        {"paint", [&] { grid.Paint(dc); }},
        {"click", [&] { Click(1); }},
        {"double click", [&] { grid.OnLButtonDblClk(RowPoint(1)); }},
        {"keys", [&] { grid.OnKey(CPropertiesGrid::Key::Down); }},
        {"help", [&] { EXPECT_FALSE(grid.OnHelp()); }},
        {"drop", [&] { EXPECT_FALSE(grid.DoDrop(L"Counter", RowPoint(0))); }},
        {"commit", [&] { grid.OnEditMsg(1, L"x"); }},
        {"refresh", [&] { grid.UpdateItems(); }},
    };
    for (const auto& [name, reach] : reaches) {
        SCOPED_TRACE(name);
        auto object = std::make_unique<FakePropObject>(*doomed);
        grid.SetGroupID(1);
        ASSERT_TRUE(grid.SetObject(object.get()));
        ASSERT_EQ(grid.GetItemCount(), 3);
        Click(0);
        object.reset();
        EXPECT_EQ(grid.GetObject(), nullptr);
        reach();
        EXPECT_EQ(grid.GetItemCount(), 0);
        EXPECT_EQ(grid.GetCurSel(), -1);
    }
    // The copy the loop made each time had its own token: the original is still bound when given.
    ASSERT_TRUE(grid.SetObject(doomed.get()));
    FakePropObject copy(*doomed);
    copy = *doomed;
    EXPECT_EQ(grid.GetObject(), doomed.get());
    grid.Paint(dc);
    EXPECT_EQ(grid.GetItemCount(), 3);
}
