#pragma once
// CLD2View, the graphic view of an LD2 document as far as showing it goes: the networks are built from the
// document's model code when it is opened (hint 2) and after undo or redo (hint 3), a changed network is laid
// out again and its object selected (hint 97), every network on hint 98 and on the queued rebuild after a save
// while object comments are shown. Scrolling, selection, keys and the framework's commands are the graphic
// view's; the LD2 editing commands, drag and drop and live values are not part of this view yet.
#include "Dravonix/graph/gui/GraphView.h"

class CLD2Doc;
class CNetworkWnd;

class CLD2View : public CGraphView {
public:
    CLD2View();
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;

    // Every network laid out and built again from the model.
    void RebuildAll();
    // One network laid out again; the model object (may be null) selected.
    void RebuildNetwork(CNetworkWnd* network, class CPlcLD2Object* select);

private:
    CLD2Doc* GetLD2Doc() const;
    void ShowCode();
    wxDECLARE_DYNAMIC_CLASS(CLD2View);
};
