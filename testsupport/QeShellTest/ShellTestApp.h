#pragma once
// A recording application for the tests of the framework and of its extensions: every slot and GUI call the host
// makes is logged, the program functions an extension calls are listed, and the test extension is loaded by name.
// A test executable that includes it compiles ShellTestApp.cpp beside it (target_sources).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QeShell/core/FrameworkAppCore.h"

namespace qe::shell::test {
inline constexpr const wchar_t* kTestExt = L"QeShellTestExt.dll";

class TestApp : public CQeFrameworkAppCore, public IShellGui {
public:
    TestApp();
    ~TestApp() override;

    std::wstring GetProgramFolder() const override;
    std::wstring GetCatalogFolder() const override;
    int OnTemplateLoadError(pugi::xml_node element, const std::wstring& templateId) override;
    HRESULT CreateAutomationObject(const std::wstring& progId, const Guid& iid, void** out) override;
    std::int32_t OnExtensionEvent(std::wstring_view event, const Variant& argument) override;

    void AddDocTemplate(const std::wstring& extension, wxDocTemplate*) override;
    void RegisterFrame(const std::wstring& extension, IRegisteredFrame*) override;
    void AddToolBar(const std::wstring& extension, wxWindow*, const std::wstring& title, int) override;
    void ShowExtensionBars(const std::wstring& extension, bool show) override;

    // Calls an export of the test extension.
    Variant Ext(const wchar_t* member, std::vector<Variant> args = {});

    mutable std::vector<std::wstring> log;
    // The templates AddDocTemplate handed over, in order.
    std::vector<wxDocTemplate*> docTemplates;
    int templateAnswer = 0;
    RefPtr<IDispatch> automation;
    std::int32_t appEventAnswer = 0;
};
} // namespace qe::shell::test
