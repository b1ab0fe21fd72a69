#pragma once
// The SFC document as the dialogs see it, over an engine of the tests: the engine's code lists, steps found in
// its first network, the POU's name and local variables of the test, and what the document does with a new
// code object (no language chosen: discarded).
#include <functional>
#include <string>
#include <vector>

#include "Dravonix/languages/sfc/SFCDocIntf.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace sfctest {

class DocDouble : public CSFCDocIntf {
public:
    explicit DocDouble(CSFCManager& engine) : m_engine(engine) {}

    std::wstring pouName = L"Conveyor";
    std::vector<std::wstring> localVariables{L"Level", L"Ready"};
    CPrjManager* manager = nullptr;
    CPlcObject* pou = nullptr;
    int checkCalls = 0;

    CPlcObjList* GetActions() override { return &m_engine.GetActions(); }
    CPlcObjList* GetTransitions() override { return &m_engine.GetTransitions(); }
    int CheckCodeName(const std::wstring& name, bool refusePouName) override
    {
        ++checkCalls;
        if (!CPlcObject::CheckName(name))
            return 2;
        if (refusePouName && name == pouName)
            return 1;
        if (m_engine.GetActions().FindEl(name) || m_engine.GetTransitions().FindEl(name))
            return 1;
        for (const std::wstring& variable : localVariables)
            if (variable == name)
                return 1;
        return 0;
    }
    CSFCGraphBlock* FindElement(const std::wstring& name) override
    {
        return m_engine.FindStepByName(m_engine.GetNetworkAt(0), name);
    }
    CGraphBlockList* GetBlockList(CNetworkWnd* network) override
    {
        return network ? m_engine.GetBlockList(network) : nullptr;
    }
    CPlcObject* GetPou() override { return pou; }
    std::wstring GetPouName() override { return pouName; }
    CPlcObjList* MakeLocalVarList() override { return new CPlcObjList(true); }
    CPrjManager* GetPrjManager() override { return manager; }

    // A new action as the document makes it: a code object without language, the code type dialog, the
    // object kept (in the action list) only when the dialog chose a language.
    CPlcProgram* NewAction(const std::function<void(CPlcProgram*)>& dialog)
    {
        CPlcProgram* code = CPlcSFCCode::NewCodeObject(nullptr, L"", false, 7);
        dialog(code);
        if (code->GetLanguage() == 7) {
            delete code;
            return nullptr;
        }
        m_engine.GetActions().AddTail(code);
        return code;
    }

private:
    CSFCManager& m_engine;
};

} // namespace sfctest
