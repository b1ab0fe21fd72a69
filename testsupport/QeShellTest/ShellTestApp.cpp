/*
 * Gathers calls from the host and from extensions in one log, so a test can check their order. The
 * exported functions are free functions and reach the application through g_app, which the
 * constructor sets and the destructor clears. Folder queries are logged and passed to the base
 * class, while template errors, events and automation requests are answered from fields a test can
 * set beforehand.
 */
#include "QeShellTest/ShellTestApp.h"

namespace qe::shell::test {
namespace {
// Not owned; a second TestApp would take it over, and the end of either sets it to null.
TestApp* g_app = nullptr;

Variant GetUseLastPort()
{
    if (g_app)
        g_app->log.push_back(L"extfunct.GetUseLastPort");
    // True even without an application; only the log entry depends on one.
    return Variant::FromBool(true);
}
QE_PROGRAM_EXPORT(GetUseLastPort, 0);

Variant AddExternalPrjSaveFunc(Variant save, Variant needsSave)
{
    if (!g_app)
        return Variant::FromBool(false);
    g_app->log.push_back(L"extfunct.AddExternalPrjSaveFunc");
    return Variant::FromBool(g_app->GetExtensionMng().AddExternalPrjSaveFunc(save, needsSave));
}
QE_PROGRAM_EXPORT(AddExternalPrjSaveFunc, 2);
} // namespace

TestApp::TestApp()
{
    g_app = this;
    SetShellGui(this);
    SetCatalogFolder(L"/catalog/");
    GetExtensionMng().RegisterHostFunction(L"TestExtTerminated", [this](std::span<const Variant>, Variant&) {
        log.push_back(L"Terminate");
        return true;
    });
}

TestApp::~TestApp()
{
    // Runs while log still exists, since TestExtTerminated writes to it through the captured this.
    GetExtensionMng().TerminateAll();
    g_app = nullptr;
}

std::wstring TestApp::GetProgramFolder() const
{
    log.push_back(L"GetProgramFolder");
    return CQeFrameworkAppCore::GetProgramFolder();
}

std::wstring TestApp::GetCatalogFolder() const
{
    log.push_back(L"GetCatalogFolder");
    return CQeFrameworkAppCore::GetCatalogFolder();
}

int TestApp::OnTemplateLoadError(pugi::xml_node, const std::wstring& templateId)
{
    log.push_back(L"OnTemplateLoadError:" + templateId);
    return templateAnswer;
}

HRESULT TestApp::CreateAutomationObject(const std::wstring& progId, const Guid& iid, void** out)
{
    log.push_back(L"CreateAutomationObject:" + progId);
    // Another name, or no automation object set, gives E_FAIL and leaves out untouched.
    if (progId != L"QePlc.QeCommand" || !automation)
        return E_FAIL;
    return automation->QueryInterface(iid, out);
}

std::int32_t TestApp::OnExtensionEvent(std::wstring_view event, const Variant&)
{
    log.push_back(L"app:" + std::wstring(event));
    return appEventAnswer;
}

void TestApp::AddDocTemplate(const std::wstring&, wxDocTemplate* docTemplate)
{
    log.push_back(L"AddDocTemplate");
    docTemplates.push_back(docTemplate);
}

void TestApp::RegisterFrame(const std::wstring&, IRegisteredFrame*)
{
    log.push_back(L"RegisterFrame");
}

void TestApp::AddToolBar(const std::wstring&, wxWindow*, const std::wstring& title, int)
{
    log.push_back(L"AddToolBar:" + title);
}

void TestApp::ShowExtensionBars(const std::wstring&, bool show)
{
    log.push_back(show ? L"ShowExtensionBars:1" : L"ShowExtensionBars:0");
}

Variant TestApp::Ext(const wchar_t* member, std::vector<Variant> args)
{
    Variant result;
    // EXPECT_TRUE does not end the test, so a failed call still returns result.
    EXPECT_TRUE(GetExtensionMng().CallExtension(kTestExt, member, args, result)) << member;
    return result;
}
} // namespace qe::shell::test
