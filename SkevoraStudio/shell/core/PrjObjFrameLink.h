#pragma once
// The project tree's commands as the designer's main frame answers them: the open editors by their pseudo paths,
// the frame set's removal and the frame's own commands (run once the current message is handled).
#include "SkevoraStudio/shell/core/PrjObjCommands.h"

namespace skevora {

class CMainFrame;

class CPrjObjFrameLink : public IPrjDocuments {
public:
    explicit CPrjObjFrameLink(CMainFrame& frame) : m_frame(frame) {}
    IDesignerDocument* FindObjectDocument(const void* object, int kind) override;
    void CloseObjectDocument(const void* object, int kind) override;
    void CommitAllDocuments() override;
    // Refused while a page editor holds changes; else the page editors close and the margins go.
    bool RemoveFrameset() override;
    void PostFrameCommand(int command) override;

private:
    CMainFrame& m_frame;
};

} // namespace skevora
