#pragma once
// Small stand-ins the graph tests share: a view that hands out a recording device and counts its calls, an
// engine of a fixed editor kind over a private profile, a grid pane that records what hit windows hand back,
// a plain diagram object and a block kind with a fixed body.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace graphtest {

// A recording device whose memory contexts hand their records to it when they go (drawing into bitmaps:
// the grid bitmap, the blocks' cached images).
class SharedRecordingDC : public qe::CRecordingDC {
public:
    explicit SharedRecordingDC(std::vector<std::string>* sink = nullptr) : m_sink(sink) {}
    ~SharedRecordingDC() override
    {
        if (m_sink)
            m_sink->insert(m_sink->end(), Records().begin(), Records().end());
    }
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override
    {
        return std::make_unique<SharedRecordingDC>(&memoryRecords);
    }
    mutable std::vector<std::string> memoryRecords;

private:
    std::vector<std::string>* m_sink;
};

// The view: the recording device as its context; block events written down.
class FakeView : public CGraphManagerViewIntf {
public:
    SharedRecordingDC dc;
    int arranged = 0;
    int dcHandedOut = 0;
    std::vector<std::string> events;
    int cursorAnswer = 0;
    CGraphPin* cursorPin = nullptr;

    std::vector<CGraphObj*> removed;

    void RebuildLayout() override { ++arranged; }
    void OnObjectRemoved(CGraphObj* object) override { removed.push_back(object); }
    qe::CDC* GetViewDC() override
    {
        ++dcHandedOut;
        return &dc;
    }
    void ReleaseViewDC(qe::CDC*) override { --dcHandedOut; }
    void OnObjectLButtonUp(CGraphBlock*, qe::CPoint p) override { Log("up", p); }
    void OnObjectLButtonDown(CGraphBlock*, qe::CPoint p) override { Log("down", p); }
    void EditObject(CGraphBlock*, qe::CPoint p) override { Log("dblclk", p); }
    void OnObjectContextMenu(CGraphBlock*, qe::CPoint p) override { Log("menu", p); }
    int SetObjectCursor(CGraphBlock*, CGraphPin* pin) override
    {
        cursorPin = pin;
        return cursorAnswer;
    }

private:
    void Log(const char* what, qe::CPoint p)
    {
        events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
};

class TestBlock;
inline CGraphBlock* NewModelBlock(int type);

// An FBD engine over a profile of its own (empty unless a test writes it); it makes model blocks.
class TestEngine : public CGraphManager {
public:
    explicit TestEngine(qe::Profile* profile, const wchar_t* format = L"ClpFBDObj", const wchar_t* second = L"",
                        enuGraphEditorKind kind = GRAPHEDITOR_FBD)
        : CGraphManager(format, second, profile), m_kind(kind)
    {}
    enuGraphEditorKind GetEditorKind() const override { return m_kind; }
    CGraphBlock* NewBlock(int type) override { return NewModelBlock(type); }

private:
    enuGraphEditorKind m_kind;
};

struct EngineFixture {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    FakeView view;
    TestEngine engine{&profile};
    EngineFixture() { engine.SetViewCallback(&view); }
};

// The grid pane: its client area starts at (1000, 500) on the screen.
class FakePane : public CGraphPaneIntf {
public:
    static constexpr qe::CPoint kOrigin{1000, 500};
    std::vector<std::string> events;

    qe::CPoint ClientToScreen(qe::CPoint p) const override { return {p.x + kOrigin.x, p.y + kOrigin.y}; }
    qe::CPoint ScreenToClient(qe::CPoint p) const override { return {p.x - kOrigin.x, p.y - kOrigin.y}; }
    void SendLButtonDown(unsigned flags, qe::CPoint p) override { Log("pane down", flags, p); }
    void SendLButtonUp(unsigned flags, qe::CPoint p) override { Log("pane up", flags, p); }
    void Invalidate(bool erase) override { events.push_back(erase ? "invalidate erase" : "invalidate"); }

private:
    void Log(const char* what, unsigned flags, qe::CPoint p)
    {
        events.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(p.x) + "," +
                         std::to_string(p.y));
    }
};

// A diagram object of a given type with no rule of its own.
class PlainObj : public CGraphObj {
public:
    explicit PlainObj(int type = 0) { m_type = type; }
    bool ToPlcObject(CPlcGraphElement*) override { return false; }
    bool ToSfcObject(CPlcGraphElement*) override { return false; }
};

// A block kind of the given type whose body spans its extent columns and `rows` rows from its grid row, the
// window two cells wider (one each side, where the pin stubs stand) and one cell higher; it draws its pins
// and, for the edit tests, counts commits and cancels.
class TestBlock : public CGraphEnabBlock {
public:
    int rows = 3;
    bool ownPlacement = true; // false: the base's window position formula
    bool commitAnswer = true;
    std::vector<std::string> edits;

    explicit TestBlock(int type, int columns = 4) : rows(3)
    {
        m_type = type;
        m_extentCols = columns;
    }
    CGraphPin* Pin(const std::wstring& name, int direction)
    {
        auto* pin = new CGraphPin;
        pin->SetName(name);
        pin->SetDirection(direction);
        return AddPin(pin);
    }
    // Owner, grid position, geometry, pins laid out, hit window in the pane (when given) at its position.
    void Place(CGraphViewIntf* owner, int x, int y, CGraphPaneIntf* pane = nullptr)
    {
        SetOwner(owner);
        for (CGraphPin* pin : AllPins())
            pin->SetOwner(owner);
        m_x = x;
        m_y = y;
        m_extentRow = y;
        Relayout(nullptr);
        LayoutPins();
        if (pane)
            CreateHitWindow(pane);
    }
    void ComputeGeometry(int cw, int ch) override
    {
        // Window origin: one cell left of the grid column, one cell above the row (see BodyOrigin).
        m_windowRect = qe::CRect(0, 0, (m_extentCols + 2) * cw, (rows + 1) * ch);
        m_bodyRect = qe::CRect(cw, ch / 2, (m_extentCols + 1) * cw, ch / 2 + rows * ch);
    }
    void Relayout(CNetworkWnd* network) override
    {
        CGraphBlock::Relayout(network);
        // The kinds place their windows by their own formula: one cell left and up of the grid point.
        if (m_owner && ownPlacement) {
            const qe::CSize cell = m_owner->GetGridCellSize();
            SetPixelPos((m_x - 1) * cell.cx, (m_y - 1) * cell.cy);
        }
    }
    bool CommitEdit() override
    {
        edits.push_back("commit");
        return commitAnswer;
    }
    void CancelEdit() override { edits.push_back("cancel"); }
    void EditInPlace(bool begin) override { edits.push_back(begin ? "edit on" : "edit off"); }
    using CGraphBlock::SetPixelPos;
};

// The engine's blocks are the real kinds.
inline CGraphBlock* NewModelBlock(int type)
{
    return NewGraphBlock(type);
}

} // namespace graphtest
