#pragma once
// CQeGraphNControl: the strip chart (CGraphModel) in a window. The owner embeds it, creates it as a child
// window (id 100 over an empty rectangle) and sizes it. Painting goes through the platform's drawing
// context into a back buffer, from a snapshot taken under the store lock; a repaint timer (50 ms) repaints
// when samples arrived. The owner hears names dropped on the control, keys, scale changes and measure-bar
// moves through its CQeGraphNEventIntf; everything else is the control's own:
//   mouse   click on a trace or a list row selects its track; a measure bar drags (it snaps to samples);
//           the wheel zooms the time axis (away from the user: in)
//   keys    + and - zoom the time axis, Home shows all of it, Left and Right scroll it while stopped;
//           every key also reaches the owner's OnKeyDown as a virtual-key number
//   drop    text (a variable's drag carries its name as text) reaches OnNameDropped, blanks trimmed
//           (see DropName.h)
#include <functional>
#include <memory>

#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "QeDrawing/GraphModel.h"
#include "os/Clipboard.h"

class wxPrintout;
namespace qe {
class CBackBuffer;
}

class CQeGraphNControl : public wxWindow, public CGraphModel {
public:
    static constexpr int kRepaintMs = 50;

    CQeGraphNControl();
    ~CQeGraphNControl() override;

    // Creates the window as a child of `parent` over `rect`; false when the window cannot be made.
    bool Create(wxWindow* parent, const qe::CRect& rect, int id = 100);
    // Whether the window and its drawing context exist.
    bool GetControlOk() const;

    // Repaints now.
    void Update() override;

    // The name of a dropped object that carries no text (e.g. a variable dragged by reference), for the
    // owner that can resolve it; empty refuses the drop.
    using NameResolver = std::function<std::wstring(const qe::DataObject& data)>;
    void SetNameResolver(NameResolver resolver) { m_resolver = std::move(resolver); }

    // A one-page printout: the plot as shown, the time bar, the user strings and the track list.
    std::unique_ptr<wxPrintout> CreatePrintout(const wxString& title = "Oscilloscope") const;
    // Prints through the toolkit's print dialog; false when cancelled or failed.
    bool Print();

    // The snapshot of the last paint (for tests: where things were drawn).
    const qe::drawing::GraphSnapshot& LastPaint() const { return m_last; }
    // The back buffer's pixels (valid after a paint).
    const qe::PixelImage* Pixels() const;

protected:
    void Changed() override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    // Draws a fresh snapshot into the back buffer.
    void Render();
    void ScaleChangedByUser();
    wxDragResult OnDrop(const std::shared_ptr<const qe::DataObject>& data, wxDragResult suggested);

    std::unique_ptr<qe::CBackBuffer> m_buffer;
    wxTimer m_timer;
    unsigned long long m_paintedGeneration = ~0ull;
    qe::drawing::GraphSnapshot m_last;
    int m_dragBar = -1;
    NameResolver m_resolver;
};
