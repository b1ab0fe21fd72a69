#pragma once
// The automation object of the IDE, "QePlc.QeCommand" (interface IQeCommand): other programs open, build,
// download and close projects, change settings, add variables, query symbols and reach the target through it.
// Members carry the fixed dispatch ids of the interface description AUTOMATION.md; each writes one trace line
// "OLE: CQeCommand::<member>" at level mask 4. The work is done by CAutomationMng.
//
// Objects made by the class factory share the application's back end (all clients of one IDE see one
// project); CreateNewInstance makes objects with a private project manager. CAutomationApp is what the
// objects need of the application: the started-by-COM flag, the shared back end, the external lock count and
// the few window actions, as hooks the program fills in.
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "os/Dispatch.h"

class CAutomationMng;
class CPlcObject;
class CQeCOMPlcVarList;
class CPlcObjList;

namespace qe::automation {
extern const Guid CLSID_QeCommand;
extern const Guid IID_IQeCommand;
inline constexpr const wchar_t* kProgId = L"QePlc.QeCommand";
} // namespace qe::automation

class CAutomationApp {
public:
    static CAutomationApp& Get();

    bool startedByCom = false;
    std::shared_ptr<CAutomationMng> shared;
    // Counted from the UI thread and from the broker's threads (a dead client's references go there).
    std::atomic<int> externalLocks{0};
    std::atomic<int> objects{0}; // automation objects of the class factory alive

    // Window actions of the program (empty in tests and headless runs).
    std::function<bool()> isMainWindowVisible;
    std::function<void()> closeMainWindow; // WM_CLOSE to the hidden main window
    std::function<bool()> createMainFrame; // OpenFullInstance
    std::function<void()> setUserControl;
    std::function<bool(long cmdShow)> showMainWindow;
    std::function<qe::RefPtr<qe::IDispatch>()> frameworkInterface; // GetQeCOMInterface
    // Runs a function on the user-interface thread (posted); null: runs it at once.
    std::function<void(std::function<void()>)> runOnUi;
    // The last automation object of the class factory went away.
    std::function<void()> onNoObjects;

    // The shared back end, created on first use.
    std::shared_ptr<CAutomationMng> Shared();
    void Reset();
};

class CQeCommand : public qe::DispatchImpl<CQeCommand> {
public:
    // A client's creation: the shared back end.
    CQeCommand();
    // CreateNewInstance: a back end of its own with a project manager of its own.
    explicit CQeCommand(std::shared_ptr<CAutomationMng> privateManager);
    ~CQeCommand() override;

    CAutomationMng& Mng() const { return *m_mng; }
    bool IsShared() const { return m_shared; }

    static const Member kMembers[];
    // The member table (dispid order), for tools that walk the interface.
    static std::span<const Member> Members();

#define QE_ROW(id, name, kinds) qe::HRESULT name(qe::DispatchCall& call);
#include "Dravonix/projectui/core/QeCommandMembers.inc"
#undef QE_ROW

protected:
    std::wstring SourceName() const override
    {
        return L"QeCommand";
    }
    void* QueryExtraInterface(const qe::Guid& iid) override;

private:
    qe::Variant NewVarList(std::unique_ptr<CPlcObjList> objects);
    qe::Variant NewVar(CPlcObject* object);
    qe::Variant TypeParts(unsigned long kind, const std::wstring& name);

    bool m_shared;
    bool m_locked = false;
    int m_commLocks = 0; // GetDeviceLink locks taken and not yet given back
    std::shared_ptr<CAutomationMng> m_mng;
};
