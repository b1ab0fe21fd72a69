#pragma once
// Keys: the virtual-key numbers of the system's key handling (ProcessKey, the graph control) against wx's
// key codes, and the key-state query CSystem::IsKeyPressed asks.
namespace qe {
// 0 when the key has no counterpart.
int WxKeyFromVirtualKey(int virtualKey);
int VirtualKeyFromWxKey(int wxKey);
// Makes CSystem::IsKeyPressed ask the toolkit (wxGetKeyState). Call on the UI thread after wx started.
void InstallKeyStateQuery();
} // namespace qe
