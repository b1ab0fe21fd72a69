#pragma once
// What the graphic views with live values share on each refresh message of the watch thread.
#include <unordered_set>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "os/gui/WindowMessageTarget.h"

// The view's blocks still in a network: the watch's owners are looked up here, so that an owner whose block went
// meanwhile is passed over.
class CLiveOwners {
public:
    explicit CLiveOwners(CGraphManager& engine)
    {
        for (CNetworkWnd* network : engine.GetNetworkList())
            for (CGraphBlock* block : *engine.GetBlockList(network))
                m_blocks.insert(block);
    }
    CGraphBlock* Find(void* owner) const
    {
        return m_blocks.count(owner) != 0 ? static_cast<CGraphBlock*>(owner) : nullptr;
    }

private:
    std::unordered_set<void*> m_blocks;
};

// One refresh: nothing while the watch manager still holds the view's flag, the flag reset afterwards.
template <typename Refresh>
void RefreshUnderWatchFlag(CMainFrame* frame, qe::WindowMessageTarget* target, Refresh refresh)
{
    CWatchManager* manager = frame ? frame->GetWatchManager() : nullptr;
    if (manager && target && manager->MsgFlagActive(target))
        return;
    refresh();
    if (manager && target)
        manager->ResetMsgFlag(target);
}
