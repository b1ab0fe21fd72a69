#pragma once
// The SFC transition (`CSFCGraphTransition`, type 104, "TR"), which is also the junction of an alternative or
// simultaneous branch, with its conditions (`CSFCTransitionCode`).
//
// Branch kinds (the model's numbers): 0 simple (two pins or fewer), 1 alternative divergence, 2 simultaneous
// divergence, 3 alternative convergence, 4 simultaneous convergence. Input pins lie on the top row, output
// pins three rows below, each in its own column; branch pins stand 10 columns apart. Pin numbers always equal
// the pins' indexes: every removal renumbers the pins (the wires name their pins by number in the model).
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/languages/sfc/SFCGraphBlock.h"

class CPrjManager;
class CSFCGraphTransition;

// Condition kinds.
inline constexpr int SFCCOND_TRUE = 1;
inline constexpr int SFCCOND_FALSE = 2;
inline constexpr int SFCCOND_VARIABLE = 3;
inline constexpr int SFCCOND_EXPRESSION = 4;
inline constexpr int SFCCOND_CODE = 5;

class CSFCTransitionCode {
public:
    CSFCTransitionCode(CSFCGraphTransition* owner, CGraphPin* pin) : m_owner(owner), m_pin(pin) {}

    void PrepareDebugNames(const std::wstring& pouName);
    const std::wstring& GetConditionText() const { return m_text; }

    CSFCGraphTransition* m_owner;
    CGraphPin* m_pin;
    qe::CRect m_rect;
    std::wstring m_text = L"TRUE";
    int m_kind = SFCCOND_TRUE;
    int m_originX = 0;
    int m_originY = 0;
    bool m_visible = true;
    bool m_current = false;
    std::uint32_t m_liveFlags = 0;
    int m_liveState = 0;
    std::wstring m_varName;
    std::wstring m_debugVarName;
};

// How a loaded condition text becomes a kind: "TRUE" 1, "FALSE" 2, the code flag 5; in a single-file XML
// project the expression flag 4 (reported through expressionLoaded), the variable flag 3, neither 1; in any
// other project 3.
int SfcConditionKind(const std::wstring& text, bool code, bool expression, bool variable, bool xmlProject,
                     bool* expressionLoaded);

class CSFCGraphTransition : public CSFCGraphBlock {
public:
    CSFCGraphTransition() { m_type = 104; }
    ~CSFCGraphTransition() override;

    // --- framework and block operations ---
    void Draw(qe::CDC* dc, int flag) override;
    bool ToSfcObject(CPlcGraphElement* element) override;
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    bool LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error = nullptr) override;
    void DrawForPrint(qe::CDC* dc, int bottomLimit) override;
    void RenderImage(qe::CDC* dc) override;
    void ComputeGeometry(int cw, int ch) override;
    void LayoutPins() override;
    void PrepareDebugNames(const std::wstring& pouName) override;
    void SetState(std::uint32_t state) override;
    void SetOrigin(int x, int y) override;
    void Select(int on) override;
    bool HasCode() const override;
    int GetBranchKind() const override;

    // --- the transition's own ---
    void SetBranchKind(int kind);
    bool CanEditBranches(int command) const;
    bool AddBranchPin(bool simultaneous, bool convergence);
    bool InsertAlternativeBranch(bool convergence);
    // 1 (true) when a branch went, 0 when not.
    int RemoveBranch();
    // Direction 1 right, 0 left; the branch below follows a wired pin when branchFollows (never for a
    // convergence); an alternative branch may not land on a column of the enclosing or a nested divergence.
    bool ShiftBranchPin(int direction, bool branchFollows);
    // Moves the transition and what follows it by rows, then puts the wires back on their pins; a move up
    // not shorter than the first segment of a wire above an input pin is refused (the wire would vanish).
    bool MoveVertically(int rows);
    void CycleCurrentCondition(int direction);
    // The condition whose box holds the point (block-window pixels; a screen point is converted through
    // the hit window first).
    CSFCTransitionCode* ConditionAt(qe::CPoint point, bool screen);
    CSFCTransitionCode* GetCurrentCondition() const;
    bool IsFirstConditionCurrent() const;
    void CollectCodeConditionNames(std::vector<std::wstring>& names) const;

    int GetConditionCount() const { return static_cast<int>(m_conditions.size()); }
    CSFCTransitionCode* GetCondition(int index) const;
    // The condition of a pin (the first), or null.
    CSFCTransitionCode* ConditionOfPin(const CGraphPin* pin) const;
    bool IsSimultaneous() const { return m_simultaneous; }
    bool IsConvergence() const { return m_convergence; }
    // Where loaded conditions decide their kind (single-file XML project) and whom a loaded expression
    // condition is reported to.
    void SetProjectKind(bool xmlProject, CPrjManager* manager)
    {
        m_xmlProject = xmlProject;
        m_manager = manager;
    }
    // The pin with the greatest column other than the transition's own, else the first pin.
    CGraphPin* GetRightmostPin() const;
    void SetPrintOrigin(int x, int y)
    {
        m_printX = x;
        m_printY = y;
    }

protected:
    qe::CPoint PixelOriginFor(int cw, int ch) const override;

private:
    void DeleteConditions();
    CSFCTransitionCode* AddCondition(CGraphPin* pin);
    void RemoveConditionOf(const CGraphPin* pin);
    void MoveCondition(CGraphPin* from, CGraphPin* to);
    // After a pin went: the branch kind reset when two pins or fewer remain.
    void ResetBranchKindAfterRemoval();
    // Numbers equal to indexes again (the wires' model ends follow the pins by number).
    void RenumberPins();
    bool DeletePin(CGraphPin* pin);
    bool ColumnHasPin(int column) const;
    void Paint(qe::CDC& dc, int left, int top, bool screen);

    std::vector<std::unique_ptr<CSFCTransitionCode>> m_conditions;
    bool m_simultaneous = false;
    bool m_convergence = false;
    int m_printX = 0;
    int m_printY = 0;
    bool m_xmlProject = false;
    CPrjManager* m_manager = nullptr;
};
