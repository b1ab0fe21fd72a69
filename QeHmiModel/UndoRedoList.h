#pragma once
// Undo and redo of the page editor for one page or the frame set, by whole snapshots: each is the text of
// a small page resources document holding the page as its writer writes it (without its script). The page
// editor owns one list, resets it and takes a first snapshot when it opens a page, takes one after each
// change and calls Undo and Redo, which rebuild the tracked page in place (pointers to its controls become
// invalid). The tracked page is not owned and must outlive the list's use of it.
#include <string>
#include <vector>

class CPageCodeWnd;

class CUndoRedoList {
public:
    CUndoRedoList();
    ~CUndoRedoList();
    CUndoRedoList(const CUndoRedoList&) = delete;
    CUndoRedoList& operator=(const CUndoRedoList&) = delete;

    // Records the page's present state as the newest snapshot (the redo steps after the current one go) and
    // tracks the page. False for a null page.
    bool InsertPageSnapshot(CPageCodeWnd* page);
    // The same, but a state equal to the current snapshot adds nothing (an edit reported twice leaves one step).
    bool InsertChangedPageSnapshot(CPageCodeWnd* page);
    bool CanUndo() const { return !m_snapshots.empty() && m_current > 0; }
    bool CanRedo() const { return !m_snapshots.empty() && m_current < int(m_snapshots.size()) - 1; }
    // One step back (forward) and the page rebuilt from that snapshot; false when there is no such step or
    // the snapshot does not rebuild (the step is then not taken).
    bool Undo();
    bool Redo();
    // Copies the current snapshot into the tracked page; false without one, or when it does not read back
    // (the page is then unchanged). Snapshots are read under the writer's file version.
    bool RebuildPage();
    // No snapshots; the tracked page stays.
    void Reset();

    int GetCurrentIndex() const { return m_current; }
    int GetCount() const { return int(m_snapshots.size()); }
    const std::wstring& GetSnapshot(int index) const { return m_snapshots.at(std::size_t(index)); }

private:
    bool Step(int delta);
    static std::wstring SnapshotText(CPageCodeWnd* page);
    bool Append(CPageCodeWnd* page, std::wstring text);

    std::vector<std::wstring> m_snapshots;
    int m_current = -1;
    CPageCodeWnd* m_page = nullptr;
};
