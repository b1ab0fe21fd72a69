/*
 * Lets page objects and page windows run in tests without a designer around them. One class
 * receives the events a page window raises and keeps them in vectors and counters; the other
 * answers the queries of a page object, mostly by looking a name up in a map the test filled
 * beforehand. A name that is not found gives null, an empty string, -1 or false. A test sets the
 * public fields first, runs the object and then reads the records, which nothing here resets
 * between steps.
 */
#pragma once
// A page document for page objects under test: the services of CPageObjIntf answered from public fields, the
// notifications counted. Its SetSelectionOrder renumbers the selectable objects listed in `selectables` as the
// designer's page document does. Fonts, bitmaps and image lists are the test's (not owned).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenWidgets/PageObjIntf.h"
#include "QeScreenWidgets/PageObjSelectable.h"

// What a page window tells its view, recorded; CanDeleteObj and OnObjClick answer as the test says.
class FakePageEvents : public skevora::CPageEventIntf {
public:
    struct Click {
        skevora::UINT flags;
        int x, y;
        skevora::CPageObj* object;
    };
    std::vector<Click> clicks;
    std::vector<skevora::CPageObj*> doubleClicks;
    std::vector<skevora::CPageObj*> propertyChanges;
    std::vector<skevora::UINT> keys;
    int modified = 0;
    int sizeChanges = 0;
    // Objects the view refuses to delete; the object it answers a click with (null: none).
    std::vector<skevora::CPageObj*> keep;
    skevora::CPageObj* clickAnswer = nullptr;
    bool acceptDrops = false;
    std::vector<std::pair<int, int>> drops;

    void OnObjDblClick(skevora::UINT, int, int, skevora::CPageObj* object) override { doubleClicks.push_back(object); }
    skevora::CPageObj* OnObjClick(skevora::UINT flags, int x, int y, skevora::CPageObj* object) override
    {
        clicks.push_back({flags, x, y, object});
        return clickAnswer;
    }
    void OnPropertiesChanged(skevora::CPageObj* object) override { propertyChanges.push_back(object); }
    bool CanDeleteObj(skevora::CPageObj* object) override
    {
        // Matched by address: an object listed in keep gives false, and with keep empty every
        // object may be deleted.
        return std::find(keep.begin(), keep.end(), object) == keep.end();
    }
    // Counts only the calls that pass true; a call with false leaves the count as it is.
    void SetModified(bool modified_) override { modified += modified_ ? 1 : 0; }
    bool CanDropData(const qe::DataObject&) override { return acceptDrops; }
    int DropData(const qe::DataObject&, int x, int y) override
    {
        // The drop is recorded and 1 answered whatever acceptDrops says; that flag steers
        // CanDropData alone.
        drops.emplace_back(x, y);
        return 1;
    }
    void OnKeyDown(skevora::UINT key, skevora::UINT, skevora::UINT) override { keys.push_back(key); }
    void OnPageSizeChanged() override { ++sizeChanges; }
};

class FakePageView : public skevora::CPageObjIntf {
public:
    CPageCodeWnd* page = nullptr;
    qe::CSize grid{1, 1};
    // The character cell GetNearGridPoint snaps to.
    qe::CSize cell{1, 1};
    qe::CSize screen{320, 240};
    bool touchScreen = false;
    bool joyPad = false;
    bool transparency = false;
    qe::COLORREF transparentColour = 0xFF00FF;
    qe::COLORREF gridColour = 0x000000;
    qe::COLORREF pageBackground = 0xFFFFFF;
    std::map<std::wstring, CPageObjFont*> fonts;
    std::map<std::wstring, CPageObjBitmap*> bitmaps;
    std::map<std::wstring, CPageImgList*> imageLists;
    std::map<std::wstring, int> appearances{{L"Flat", 0}, {L"3D", 1}, {L"Sunken", 2}};
    std::map<std::wstring, std::wstring> varTypes;
    std::map<std::wstring, std::wstring> resourceStrings;
    std::map<std::wstring, CPageEnum*> enums;
    // Set element references and device parameters as the page document resolves them.
    std::map<std::wstring, skevora::SetElemInfo> setElements;
    std::map<std::wstring, skevora::SetElemLimits> setLimits;
    std::map<std::wstring, std::wstring> setTexts;
    struct ParamLimits {
        std::wstring minimum, maximum, format;
    };
    std::map<std::wstring, ParamLimits> parameters;
    std::map<std::wstring, std::wstring> customFormats;
    CPageCodeActionIntf* actions = nullptr;
    skevora::CPropIntf* values = nullptr;
    int language = 0;
    // Answer of BrowseValue: the value offered, or none (cancelled).
    std::wstring browseAnswer;
    bool browseConfirms = false;

    // What the objects told the view.
    int updateViews = 0;
    int modifiedViews = 0;
    std::vector<skevora::CPageObj*> propertyUpdates;
    std::vector<skevora::CPageObjSelectable*> selectables;

    CPageObjFont* GetFont(const wchar_t* name) override { return Find(fonts, name); }
    CPageObjBitmap* GetBitmap(const wchar_t* name) override { return Find(bitmaps, name); }
    CPageImgList* GetImageList(const wchar_t* name) override { return Find(imageLists, name); }
    CPageCodeWnd* GetCurrentPage() override { return page; }
    skevora::CPropIntf* GetPropIntf() override { return values; }
    // These three accept everything, so a test cannot provoke a refused resize, a duplicate name
    // or a duplicate id through this view.
    bool ResizeChildWnd(const wchar_t*, int) override { return true; }
    bool IsNameUnique(const wchar_t*) override { return true; }
    bool IsIdUnique(int) override { return true; }
    bool IsTouchScrSupp() override { return touchScreen; }
    bool HasJoyPad() override { return joyPad; }
    bool UseTransparency() override { return transparency; }
    qe::CSize GetScreenDim() override { return screen; }
    qe::CSize GetGridDimension() override { return grid; }
    // The page window's rule: the nearest cell corner, half a cell rounding up.
    qe::CPoint GetNearGridPoint(qe::CPoint point) override
    {
        auto snap = [](int v, int c) {
            // A cell size of 0 would divide by zero below, so it counts as 1.
            c = c == 0 ? 1 : c;
            int q = v / c;
            // With a cell of 8, 11 leaves a remainder of 3 and snaps to 8, while 12 leaves 4 and
            // goes to 16. The c > 1 test is needed because a cell of 1 makes c / 2 zero, which the
            // remainder of 0 would meet, moving the point by one.
            if (c > 1 && v % c >= c / 2)
                ++q;
            return q * c;
        };
        return {snap(point.x, cell.cx), snap(point.y, cell.cy)};
    }
    void UpdateView(bool modified) override
    {
        ++updateViews;
        modifiedViews += modified ? 1 : 0;
    }
    void UpdateProperties(skevora::CPageObj* object) override { propertyUpdates.push_back(object); }
    qe::COLORREF IsTransparentColor(qe::COLORREF colour, bool* transparent) override
    {
        // The flag is optional and needs both the transparency switch and an equal colour; the
        // colour itself comes back unchanged. With transparency off, even 0xFF00FF reports false.
        if (transparent)
            *transparent = transparency && colour == transparentColour;
        return colour;
    }
    qe::COLORREF GetTransparentColor() override { return transparentColour; }
    qe::COLORREF GetGridColor() override { return gridColour; }
    CPageObjFont* GetTitleBarFont() override { return nullptr; }
    qe::COLORREF GetTitleBarColor() override { return 0; }
    qe::COLORREF GetTitleBarBackColor() override { return 0xFFFFFF; }
    qe::COLORREF GetPageBkgndColor() override { return pageBackground; }
    bool BrowseValue(skevora::CPageObj*, const std::wstring&, std::wstring& value) override
    {
        // On a cancel the caller's value keeps what it held.
        if (browseConfirms)
            value = browseAnswer;
        return browseConfirms;
    }
    std::wstring SearchResString(const wchar_t* id) override
    {
        // A null id is looked up as the empty string, since building a std::wstring from a null
        // pointer is undefined.
        auto it = resourceStrings.find(id ? id : L"");
        return it == resourceStrings.end() ? std::wstring() : it->second;
    }
    CPageEnum* FindPagesEnum(const wchar_t* name) override { return Find(enums, name); }
    bool IsExplicitNameOfParam(const std::wstring& text) override
    {
        // The colon may stand anywhere after the leading @: "@Dev:Speed" qualifies, "@Speed" and
        // "Dev:Speed" do not.
        return !text.empty() && text[0] == L'@' && text.find(L':') != std::wstring::npos;
    }
    CPageCodeActionIntf* GetActionIntf() override { return actions; }
    int GetAppearanceID(const wchar_t* name) override
    {
        auto it = appearances.find(name ? name : L"");
        // An unknown name needs -1, as 0 is a real id (Flat by default).
        return it == appearances.end() ? -1 : it->second;
    }
    std::wstring GetAppearanceName(int id) override
    {
        // The map is searched by value, so if two names share an id, the one that sorts first is
        // answered.
        for (const auto& [name, value] : appearances)
            if (value == id)
                return name;
        return {};
    }
    int GetCurrLanguage() override { return language; }
    std::wstring GetVarType(const std::wstring& name) override
    {
        auto it = varTypes.find(name);
        return it == varTypes.end() ? std::wstring() : it->second;
    }
    bool GetParamLimits(const std::wstring& name, std::wstring& minimum, std::wstring& maximum,
                        std::wstring& format) override
    {
        auto it = parameters.find(name);
        // On a miss the three outputs are left untouched, so a caller must test the result before
        // reading them.
        if (it == parameters.end())
            return false;
        minimum = it->second.minimum, maximum = it->second.maximum, format = it->second.format;
        return true;
    }
    // An object that asks for variable lists gets null from all four calls, so it has to cope with
    // having none.
    CPlcObjList* GetGlobVarsList() override { return nullptr; }
    CPlcObjList* GetTargetVarsList() override { return nullptr; }
    CPlcObjList* GetExpoVarsList() override { return nullptr; }
    CPlcObjList* GetPageLocalVars(CPageCodeObj*) override { return nullptr; }
    bool NotifyFramesetChanged() override { return true; }
    bool GetSetElemInfo(const std::wstring& name, skevora::SetElemInfo& info) override
    {
        auto it = setElements.find(name);
        if (it == setElements.end())
            return false;
        info = it->second;
        return true;
    }
    std::wstring GetSetElemText(const std::wstring& reference) override
    {
        auto it = setTexts.find(reference);
        return it == setTexts.end() ? std::wstring() : it->second;
    }
    bool GetSetElemLimits(const std::wstring& name, skevora::SetElemLimits& limits) override
    {
        auto it = setLimits.find(name);
        if (it == setLimits.end())
            return false;
        limits = it->second;
        return true;
    }
    std::wstring GetCustomFormat(const std::wstring& name) override
    {
        auto it = customFormats.find(name);
        return it == customFormats.end() ? std::wstring() : it->second;
    }
    // The designer's renumbering: this object takes the order; the others from the first at or above it take
    // n+1, n+2, ... until one already lies above the running value.
    void SetSelectionOrder(skevora::CPageObj* object, int order) override
    {
        // Null when the object is not a selectable one; then no entry is left out below, and the
        // others are still renumbered.
        auto* self = dynamic_cast<skevora::CPageObjSelectable*>(object);
        if (self)
            self->SetSelectionOrder(order);
        std::vector<skevora::CPageObjSelectable*> others;
        for (auto* s : selectables)
            if (s != self)
                others.push_back(s);
        // The loop below relies on ascending order for both its skip and its break. The sort is
        // stable, so objects with equal orders keep their sequence from selectables.
        std::stable_sort(others.begin(), others.end(),
                         [](auto* a, auto* b) { return a->GetSelectionOrder() < b->GetSelectionOrder(); });
        // Moving an object to 2 among others at 1, 2, 3 and 6: 1 is skipped, 2 becomes 3, 3
        // becomes 4, and 6 lies above the running 5, so the gap absorbs the shift and the loop
        // ends.
        int running = order + 1;
        for (auto* s : others) {
            if (s->GetSelectionOrder() < order)
                continue;
            if (s->GetSelectionOrder() > running)
                break;
            s->SetSelectionOrder(running++);
            s->UpdateCodeObjData();
        }
        // Counted even when no other object moved, and without touching updateViews, so
        // modifiedViews can be the larger of the two.
        ++modifiedViews;
    }

private:
    // Shared by the fonts, bitmaps, image lists and enums. A null name is looked up as the empty
    // string, and the pointer handed out still belongs to the test.
    template <class T> static T* Find(const std::map<std::wstring, T*>& map, const wchar_t* name)
    {
        auto it = map.find(name ? name : L"");
        return it == map.end() ? nullptr : it->second;
    }
};
