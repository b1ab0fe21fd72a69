/*
 * Keeps the set of visible networks in step with the watch registrations and carries fresh watch
 * texts to the blocks that own them. Start sizes the set, Update registers or removes the networks
 * whose flag differs from the stored one, and Stop forgets the view and empties the set. The free
 * functions hold no state and answer from what they are passed.
 */
#include "Dravonix/graph/GraphLiveValues.h"

void CGraphLiveNetworks::Start(int networkCount)
{
    m_visible.assign(networkCount > 0 ? static_cast<std::size_t>(networkCount) : 0, false);
}

bool CGraphLiveNetworks::Update(const std::vector<bool>& visible, const WatchFn& watchNetwork)
{
    // A network added or removed since the start counts as invisible before.
    std::vector<bool> before = m_visible;
    before.resize(visible.size(), false);
    // The size test matters when the lists agree only after the resize: {1} against {1, 0}
    // compares equal, yet the stored set still has to grow.
    if (before == visible && m_visible.size() == visible.size())
        return false;
    m_watch.Pause();
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (before[i] != visible[i] && watchNetwork)
            watchNetwork(static_cast<int>(i), visible[i]);
    m_watch.Resume();
    m_visible = visible;
    return true;
}

void CGraphLiveNetworks::Stop()
{
    m_watch.Forget();
    m_visible.clear();
}

std::vector<void*> RefreshLiveValues(CGraphWatchIntf& watch, const std::function<std::wstring(void*)>& shown,
                                     const std::function<void(void*, const std::wstring&)>& show)
{
    std::vector<void*> changed;
    const int count = watch.GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (!watch.IsMine(i))
            continue;
        void* owner = watch.GetOwner(i);
        if (!owner)
            continue;
        std::wstring text = watch.GetVarText(i);
        if (shown(owner) == text)
            continue;
        show(owner, text);
        changed.push_back(owner);
    }
    return changed;
}

namespace graphlive {
bool AcceptsLiveSwitch(const CGraphLiveProject* project)
{
    return project && project->IsOpen() && !project->IsDownloading();
}

bool EffectiveLiveRequest(bool on, bool minimised, bool maximisedAndAnotherActive)
{
    return on && !minimised && !maximisedAndAnotherActive;
}

unsigned LiveRefusal(const CGraphLiveProject& project)
{
    if (!project.HasSymbols())
        return kStrNoSymbols;
    const bool connected = project.IsConnected();
    // A target that is not connected counts as code id 0, so symbols with id 5 are refused and
    // symbols with id 0 are not.
    const std::uint32_t target = connected ? project.TargetCodeId() : 0;
    if (target != project.SymbolsCodeId() && target == 0 && !connected)
        return kStrDisconnected;
    return 0;
}

bool DataTipsAllowed(const CGraphLiveProject* project)
{
    return project && project->TooltipsEnabled();
}
} // namespace graphlive
