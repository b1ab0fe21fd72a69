#pragma once
// A pin (`CGraphPin`, type 9): one connection point of a block, with its name, direction, grid point on the
// block's left or right edge, optional negation and at most one wire. Its identity text joins a wire end to
// it in the model. Pins belong to their block and detach their wire when deleted.
//
// The hot rectangle (where pointing finds the pin) is kept in block-window pixels, the system the block's
// hit window reports points in, for every kind of block: computed from the grid point and the block's
// window position, moved along when the block window moves, replaced by the box of the drawn name where a
// block draws pin names.
#include <string>

#include "Dravonix/graph/GraphObj.h"

class CConnection;
class CGraphBlock;

// Pin kinds and directions.
inline constexpr int PINKIND_PLAIN = 1;
inline constexpr int PINKIND_NEGATED = 2;
inline constexpr int PINDIR_INPUT = 1;
inline constexpr int PINDIR_OUTPUT = 2;

class CGraphPin : public CGraphObj {
public:
    static constexpr qe::COLORREF kSelectedPenColor = 0xFF5050;
    static constexpr qe::COLORREF kFreeEndColor = 0x008000;

    CGraphPin();
    // Detaches the wire first.
    ~CGraphPin() override;

    // --- the root's operations the pin answers ---
    void Draw(qe::CDC* dc, int flag) override;
    // Stores the grid point and recomputes the hot rectangle.
    void SetGridPos(int x, int y) override;
    std::wstring GetIdentity() override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;

    // --- the pin's own ---
    virtual bool IsConnected() const;
    // Grid rows the pin takes in a pin layout.
    virtual int GetRowSpan() const;
    // Whether Draw treats the pin as wired.
    virtual bool IsWired() const;
    virtual void DrawNegation(qe::CDC* dc);

    void SetName(std::wstring name) { m_text = std::move(name); }
    const std::wstring& GetName() const { return m_text; }
    // The name up to its first "$" (an in-out half's base name).
    std::wstring GetBaseName() const;
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }
    bool IsNameVisible() const { return m_nameVisible; }
    void SetNameVisible(bool visible) { m_nameVisible = visible; }
    bool IsInOut() const { return m_inOut; }
    void SetInOut(bool inOut) { m_inOut = inOut; }
    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    CGraphBlock* GetOwnerBlock() const { return m_ownerBlock; }
    void SetOwnerBlock(CGraphBlock* block) { m_ownerBlock = block; }

    CConnection* GetConnection() const { return m_wire; }
    // Stores the wire reference only; the wire code stores the pin as its end.
    void SetConnection(CConnection* wire) { m_wire = wire; }
    // The wire forgets this pin as its end and validates itself (a dangling wire is in error); the pin forgets
    // the wire. A pin without a wire stays unchanged.
    void DetachConnection();

    // Block-window pixels.
    const qe::CRect& GetHotRect() const { return m_hotRect; }
    void SetHotRect(const qe::CRect& rect) { m_hotRect = rect; }
    void OffsetHotRect(int dx, int dy) { m_hotRect.OffsetRect(dx, dy); }

private:
    void RecalcHotRect();

    int m_kind = PINKIND_PLAIN;
    int m_direction = 0;
    bool m_nameVisible = true;
    CConnection* m_wire = nullptr;
    CGraphBlock* m_ownerBlock = nullptr;
    bool m_inOut = false;
    qe::CRect m_hotRect;
    bool m_horizontal = true;
};
