#include "Dravonix/languages/gui/LD2View.h"

#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/shell/gui/DocumentBases.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLD2View, CGraphView);

CLD2View::CLD2View() = default;

bool CLD2View::OnCreate(wxDocument* doc, long flags)
{
    if (!CGraphView::OnCreate(doc, flags))
        return false;
    Bind(EVT_LD2_REBUILD, [this](wxCommandEvent&) { RebuildAll(); });
    return true;
}

CLD2Doc* CLD2View::GetLD2Doc() const
{
    return dynamic_cast<CLD2Doc*>(GetDocument());
}

void CLD2View::ShowCode()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = doc ? doc->GetLD2Engine() : nullptr;
    if (!engine || !GetCanvas())
        return;
    engine->ShowCode(engine->GetCode(), GetCanvas());
    for (CNetworkWnd* network : engine->GetNetworkList())
        FitNetworkToContents(network, engine);
    RebuildLayout();
}

void CLD2View::RebuildAll()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = doc ? doc->GetLD2Engine() : nullptr;
    if (!engine)
        return;
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        engine->LayoutNetwork(network);
        FitNetworkToContents(network, engine);
    }
    RebuildLayout();
}

void CLD2View::RebuildNetwork(CNetworkWnd* network, CPlcLD2Object* select)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = doc ? doc->GetLD2Engine() : nullptr;
    if (!engine || !network)
        return;
    engine->LayoutNetwork(network);
    FitNetworkToContents(network, engine);
    if (CGraphBlock* block = engine->FindBlockOfModel(network, select))
        engine->AddToSelection(block);
    RebuildLayout();
}

void CLD2View::OnUpdate(wxView* sender, wxObject* hint)
{
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    if (docHint) {
        switch (docHint->hint) {
        case graphhint::kBodyParsed:
            ShowCode();
            return;
        case graphhint::kUndoApplied:
            // The document's new code comes with the hint; the engine points at it once the document swapped.
            if (CLD2Doc* doc = GetLD2Doc()) {
                CLD2Manager* engine = doc->GetLD2Engine();
                engine->ShowCode(static_cast<CPlcLD2Code*>(docHint->data), GetCanvas());
                for (CNetworkWnd* network : engine->GetNetworkList())
                    FitNetworkToContents(network, engine);
                RebuildLayout();
            }
            return;
        case graphhint::kLd2NetworkChanged:
            if (auto* change = static_cast<LD2ChangeHint*>(docHint->data))
                RebuildNetwork(change->window, change->select);
            return;
        case graphhint::kLd2Relayout:
            RebuildAll();
            return;
        default:
            break;
        }
    }
    CGraphView::OnUpdate(sender, hint);
}
