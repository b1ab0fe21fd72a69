#pragma once
// The key actions of the actions pane as the edit grid sees them: one row per action of the list shown (a page's
// "ActionList" in "Local actions", the project's actions in "Global actions"), columns "Key" and "Action" chosen
// from the target's names, "Link" free text while the action is 0 or 1. Every change marks the page document (when
// one is set) and the project modified. The plug-in's CActionView hosts the grid over this.
#include <functional>
#include <string>

#include "QeCellGrid/EditGridIntf.h"
#include "os/MessageTarget.h"

class CPageCodeAction;
class CPageCodeObjList;
class CTargetDef;

namespace skevora {

// The columns: width, maximum characters, type (0 choice, 1 free text), caption resource and text.
struct ActionColumn {
    int width;
    int maxChars;
    int type;
    int captionId;
    const wchar_t* caption;
};
inline constexpr ActionColumn kActionColumns[] = {
    {70, 6, 0, 5019, L"Key"},
    {120, 10, 0, 5020, L"Action"},
    {300, 20, 1, 5021, L"Link"},
};

class CActionViewData : public CEditGridDataIntf {
public:
    void SetTargetDef(CTargetDef* target) { m_target = target; }
    // The list shown (not owned; null shows nothing) and the page document to mark modified (null: none).
    void SetActionList(CPageCodeObjList* list) { m_list = list; }
    CPageCodeObjList* GetActionList() const { return m_list; }
    void SetDocumentModified(std::function<void()> mark) { m_markDocument = std::move(mark); }
    void SetMainWindow(qe::MessageTarget* main) { m_main = main; }

    // Appends the action (the list owns it then); false without a list (the caller keeps and deletes it).
    bool AddAction(CPageCodeAction* action);
    // Removes the action of the row; false without a list or for a row the list does not have.
    bool RemoveAction(int row);

    const CEnum* GetEnum(int row, int col) override;
    int GetElemI(int row, int col, int& value) override;
    // Answers 1 when the value is taken (equal values change nothing and send nothing).
    int SetElemI(int row, int col, int index, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int AllowEdit(int row, int col) override;
    int GetRecordNum() override;

private:
    CPageCodeAction* Action(int row) const;
    void Modified();

    CTargetDef* m_target = nullptr;
    CPageCodeObjList* m_list = nullptr;
    std::function<void()> m_markDocument;
    qe::MessageTarget* m_main = nullptr;
};

} // namespace skevora
