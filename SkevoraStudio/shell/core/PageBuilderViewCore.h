#pragma once
// The page editor view's rules without a toolkit: the page window's events turned into document changes (a click
// inserting or pasting objects, drops of variables, parameters and bitmaps, undo snapshots), the page commands
// (insert tools, align, same size, spacing, z-order, zoom, undo, redo, cut, copy, paste) with their enabling, the
// updates with hint, activation, and the background's colours and areas. The wxView of the plug-in
// (gui/PageBuilderView) owns the page window and forwards to this; tests drive it on a page window core.
//
// The view tells the main window which object is selected (WM_PAGEWND_SELECTPAGE), that the properties changed
// (WM_HMI_REFRESH_PROPERTIES) and that the project is modified (WM_HMI_SET_MODIFIED).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/PageCodeObj.h"
#include "QeScreenWidgets/PageObjIntf.h"
#include "os/MessageTarget.h"

class CPageCodeObjList;

namespace qe {
class Profile;
}

namespace skevora {

class CPageBuilderDoc;
class CPageWndCore;

// One row of the code object kinds and type bits of the page widgets, with the base name of new objects.
struct PageKindRow {
    PAGEObjType code;
    WORD typeBit;
    const wchar_t* baseName;
};
// The type bit of a code kind (0 for none) and back (PAGEOBJ_INFO for none); the base name ("" for none).
WORD TypeBitOfKind(int code);
int KindOfTypeBit(WORD typeBit);
const wchar_t* BaseNameOfTypeBit(WORD typeBit);

// Commands of the page toolbar.
enum PageCommand : int {
    ID_PAGE_GRID = 36005,
    ID_PAGE_ZOOM_IN = 36006,
    ID_PAGE_ZOOM_OUT = 36007,
    ID_INSERT_STATIC = 36001,
    ID_INSERT_EDIT = 36003,
    ID_INSERT_IMAGE = 36004,
    ID_INSERT_BUTTON = 36080,
    ID_INSERT_CUSTOM = 36081,
    ID_INSERT_LINE = 36082,
    ID_INSERT_RECT = 36083,
    ID_INSERT_ANIMATION = 36095,
    ID_INSERT_CHART = 36098,
    ID_INSERT_TREND = 36099,
    ID_INSERT_TEXTBOX = 36101,
    ID_INSERT_PROGRESS = 36105,
    ID_INSERT_CHECKBOX = 36133,
    ID_INSERT_COMBOBOX = 36134,
    ID_ALIGN_LEFT = 36086,
    ID_ALIGN_RIGHT = 36087,
    ID_ALIGN_TOP = 36088,
    ID_ALIGN_BOTTOM = 36108,
    ID_SAME_WIDTH = 36091,
    ID_SAME_HEIGHT = 36117,
    ID_SPACE_ACROSS = 36102,
    ID_SPACE_DOWN = 36103,
    ID_SEND_TO_BACK = 36115,
    ID_BRING_TO_FRONT = 36116,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
};
// The insert tool of a command: its type bit; 0 for other commands.
WORD InsertKindOfCommand(int command);

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

// The background: the screen area and the frame set's margins around the page window.
struct EraseAreas {
    COLORREF light = 0;         // the hatch's background and the screen area
    COLORREF dark = 0;          // the margins
    bool screenDiffers = false; // the screen rectangle is filled (it differs from the page window's)
    CRect screen;               // window pixels
    std::vector<CRect> margins; // top, bottom, left, right bands that are not empty
};
// The light and dark shades of the button face: 10 more and 20 less on each channel, held within 0 ... 255.
COLORREF LightShade(COLORREF face);
COLORREF DarkShade(COLORREF face);

// What the view asks of its window.
class CPageViewHost {
public:
    // Recompute the scroll sizes from the page window's size and repaint.
    virtual void UpdateScrollSizes() = 0;
    virtual void FocusView() = 0;
    // The cursor over the page: insert mode ended (arrow).
    virtual void ArrowCursor() {}

protected:
    ~CPageViewHost() = default;
};

class CPageBuilderViewCore : public CPageEventIntf {
public:
    CPageBuilderViewCore(CPageBuilderDoc& document, CPageWndCore& page, CPageViewHost& host, qe::Profile* profile);
    ~CPageBuilderViewCore() override;
    CPageBuilderViewCore(const CPageBuilderViewCore&) = delete;
    CPageBuilderViewCore& operator=(const CPageBuilderViewCore&) = delete;

    // The initial update: the page window filled from the working object, the zoom from the profile, the icon
    // message.
    bool InitialUpdate();

    // ---- CPageEventIntf
    void OnObjDblClick(UINT, int, int, CPageObj*) override {}
    CPageObj* OnObjClick(UINT flags, int x, int y, CPageObj* object) override;
    void OnPropertiesChanged(CPageObj* object) override;
    bool CanDeleteObj(CPageObj* object) override;
    void SetModified(bool modified) override;
    bool CanDropData(const qe::DataObject& data) override;
    int DropData(const qe::DataObject& data, int x, int y) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnPageSizeChanged() override;

    // ---- commands
    bool OnCommand(int command);
    CommandState GetCommandState(int command) const;

    // ---- the framework's calls
    void OnUpdate(int hint, CPageCodeObj* object);
    void OnActivateView(bool activate);
    void OnDestroy();
    // A click on the view outside the page.
    void OnBackgroundClick();
    // What the background shows, for the client rectangle and the button face colour.
    EraseAreas ComputeErase(COLORREF face) const;

    // ---- state
    WORD GetPendingKind() const { return m_pendingKind; }
    bool HasPasteList() const { return m_pasteList != nullptr; }
    CPageObj* GetAnnouncedObject() const { return m_announced; }
    bool IsUpdating() const { return m_updating; }
    CPageWndCore& PageWnd() { return m_page; }
    CPageBuilderDoc& Document() { return m_document; }
    // The page icon's resource id: 5496 frame set, 5494 message page, 5498 window mode 1, 5185 other page.
    int PageIconId() const;

    // ---- the commands' work (tests call them directly)
    void StartInsert(WORD kind);
    bool PasteMode();
    bool Align(WORD side);
    bool SameSize(bool width);
    bool Space(bool across);
    bool Reorder(bool toBack);
    bool Zoom(int delta);

private:
    void Announce(CPageObj* object, qe::WPARAM closing = 0);
    void SendToMain(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam);
    void EndEdit();
    CPageObj* InsertAt(UINT& flags, CPoint point);
    CPageObj* PasteAt(UINT& flags, CPoint point);
    void FillDefaults(CPageCodeObj& model, bool paste);
    std::vector<CPageObj*> Selected() const;
    void Reload(CPageCodeObj* object);

    CPageBuilderDoc& m_document;
    CPageWndCore& m_page;
    CPageViewHost& m_host;
    qe::Profile* m_profile;
    WORD m_pendingKind = 0;
    bool m_updating = false;
    bool m_closing = false;
    std::unique_ptr<CPageCodeObjList> m_pasteList;
    CPageObj* m_announced = nullptr;
};

} // namespace skevora
