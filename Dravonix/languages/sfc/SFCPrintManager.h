#pragma once
// The printer of SFC bodies: the graphic printer with an SFC engine behind it, a fit-to-page scale for the chart's
// single network, and copies of the chart's action and transition code lists, which the project printer prints
// after the chart. A borrowed engine (the view's) is never deleted here.
#include <memory>

#include "Dravonix/languages/GraphPrint.h"
#include "QeTranslator/PlcObjList.h"

class CSFCManager;

class CSFCPrintManager : public CFBDPrintManager {
public:
    CSFCPrintManager() = default;
    ~CSFCPrintManager() override;
    // An SFC engine of the printer's own (the previous owned one deleted); false when none could be made.
    bool CreateManager(CGraphManagerViewIntf* view = nullptr, CGraphManagerDocIntf* doc = nullptr)
    {
        return CreateEngine(view, doc);
    }
    // The chart read into the engine with its action and transition code, whose lists are copied.
    bool LoadBody(const std::wstring& text, void* parent) override;
    // Replace the owned copies (null: none).
    void SetActions(const CPlcObjList* list);
    void SetTransitions(const CPlcObjList* list);
    const CPlcObjList* GetActions() const { return m_actions.get(); }
    const CPlcObjList* GetTransitions() const { return m_transitions.get(); }
    // The chart's fit: width beside the number column, height of the body; 1.0 for an empty chart or no room.
    double ComputeFitScale() override;

protected:
    void DrawBlock(qe::CDC& dc, CGraphBlock& block) override;
    std::unique_ptr<CGraphManager> NewEngine() override;

private:
    std::unique_ptr<CPlcObjList> m_actions, m_transitions;
};
