#pragma once
// The page document as the track dialog uses it: the fake page view with its variable lists from the page manager
// and a value browser that answers a scripted text and records the property names it was asked for.
#include <string>
#include <vector>

#include "QeHmiTest/FakePageView.h"
#include "QeScreenHub/PageManager.h"

namespace skevora {

class TrackDocument : public FakePageView {
public:
    explicit TrackDocument(CPageManager& pm) : m_pm(pm) {}
    CPlcObjList* GetGlobVarsList() override { return m_pm.GetGlobVarsList(); }
    CPlcObjList* GetTargetVarsList() override { return m_pm.GetTargetVarsList(); }
    CPlcObjList* GetExpoVarsList() override { return m_pm.GetExpoVarsList(); }
    CPlcObjList* GetPageLocalVars(CPageCodeObj* page) override { return m_pm.GetPageLocalVars(page); }
    bool BrowseValue(CPageObj*, const std::wstring& name, std::wstring& value) override
    {
        browsed.push_back(name);
        if (answer.empty())
            return false;
        value = answer;
        return true;
    }
    std::wstring answer;
    std::vector<std::wstring> browsed;

private:
    CPageManager& m_pm;
};

} // namespace skevora
