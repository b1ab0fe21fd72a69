/*
 * Feeds a grid fixed answers and keeps no state: a client area of 300 by 400, a screen height of
 * 1024, and success from the help, edit, list and browse requests although no control appears.
 * Requests without a result do nothing, so no call here changes a later answer.
 */
#pragma once
// A property grid's window that answers every request and shows nothing: for tests and benchmarks that bind the
// designer's property grids without windows.
#include <memory>
#include <string>
#include <vector>

#include "QeInspector/PropertiesGrid.h"

namespace hmitest {

class QuietPropGridView : public skevora::CPropGridView {
public:
    qe::CSize ClientSize() const override { return {300, 400}; }
    void Invalidate(const qe::CRect*) override {}
    void SetScrollBar(int, int, int, int) override {}
    void FocusGrid() override {}
    void CaptureMouse(bool) override {}
    void SetSizingCursor(bool) override {}
    void InvertColumnLine(int, int) override {}
    int ScreenHeight() const override { return 1024; }
    void Notify(int, int) override {}
    bool ShowHelp(const std::wstring&) override { return true; }
    void HideEditors() override {}
    bool ShowEdit(const qe::CRect&, const std::wstring&) override { return true; }
    bool ShowList(bool, const qe::CRect&, const std::vector<std::wstring>&, int, const std::wstring&) override
    {
        return true;
    }
    void SelectListEntry(bool, int) override {}
    // Stays -1 even after SelectListEntry(true, 2), which stores nothing.
    int ListSelection(bool) const override { return -1; }
    bool ShowBrowseEdit(const qe::CRect&, const std::wstring&, bool) override { return true; }
    std::unique_ptr<skevora::CPropPicker> CreatePicker(int, const qe::CRect&, const skevora::PickerSettings&) override
    {
        // A picker would belong to the caller; this empty pointer tells it that none was made.
        return nullptr;
    }
};

} // namespace hmitest
