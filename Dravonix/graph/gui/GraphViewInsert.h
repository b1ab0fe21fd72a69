#pragma once
// The graphic view's insert state: the pending PLC object an insert command or a drop will place, its
// variable-kind choice and the last answer of the variable-kind dialog. A literal constant made for the
// constant command is owned here and released exactly once: when it is placed (a block made or not), when
// another insert command starts, or with the view.
#include <memory>

class CPlcObject;
class CPlcVar;

class CGraphInsertState {
public:
    CGraphInsertState();
    ~CGraphInsertState();
    bool insertMode = false;
    int insertKind = 0;
    // -1 ask, 1 input, 0 output.
    int variableKind = -1;
    int lastVariableKind = 1;

    CPlcObject* GetPending() const { return m_pending; }
    // A project object (not owned).
    void SetPending(CPlcObject* object);
    // A temporary object made for the insertion (owned).
    void SetOwnedPending(std::unique_ptr<CPlcObject> object);
    // Pending object and choice cleared; an owned temporary is released.
    void ClearPending();
    bool OwnsPending() const { return m_owned != nullptr; }
    // The view's placeholder variable "?" (insert kind 7).
    CPlcVar* Placeholder() const { return m_placeholder.get(); }
    // How many owned temporaries were released (tests).
    int ReleasedCount() const { return m_released; }

private:
    CPlcObject* m_pending = nullptr;
    std::unique_ptr<CPlcObject> m_owned;
    std::unique_ptr<CPlcVar> m_placeholder;
    int m_released = 0;
};
