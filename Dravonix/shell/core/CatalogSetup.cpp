/*
 * Resolves a configured text to the catalogue folder, then brings the catalogue up from it. An
 * empty folder is the sign that resolving failed. The steps run in a fixed order: Init on the
 * folder, conversion of old target definitions, Load. A missing folder or a failed Init ends the
 * run, while a failed conversion is only reported and loading still follows.
 */
#include "Dravonix/shell/core/CatalogSetup.h"

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "os/Environment.h"
#include "os/Registry.h"

namespace {
constexpr std::size_t kMaxPathChars = 260;
constexpr const wchar_t* kDefaultCatalogFolder = L"..\\..\\Catalog";
} // namespace

std::wstring ResolveCatalogFolder(std::wstring text, const std::wstring& installFolder, qe::RegistryHive& registry)
{
    if (text.empty())
        text = kDefaultCatalogFolder;
    // Tested before the REG: prefix, so a text with both is expanded and never looked up in the
    // registry.
    if (text.find(L'%') != std::wstring::npos) {
        std::wstring expanded = qe::ExpandEnvironmentStrings(text);
        // A result of 259 characters passes, one of 260 comes back empty.
        return expanded.size() < kMaxPathChars ? expanded : std::wstring();
    }
    if (text.rfind(L"REG:", 0) == 0) {
        std::optional<std::wstring> value = registry.GetString(qe::RegRoot::LocalMachine, text.substr(4));
        if (!value || value->size() >= kMaxPathChars)
            return {};
        return *value;
    }
    // With "/opt/app" and the default text this gives "/opt/app/../../Catalog": the separators are
    // unified, the dots stay.
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\')
        folder += L'/';
    folder += text;
    for (wchar_t& c : folder)
        if (c == L'\\')
            c = L'/';
    return folder;
}

CatalogSetupResult InitCatalog(CPrsDefFile& catalogue, const std::wstring& installFolder,
                               const std::wstring& programFolder, qe::RegistryHive& registry,
                               const std::function<void(const std::wstring&)>& showError)
{
    CatalogSetupResult result;
    const std::wstring text = LoadTranslatedString(shellstr::kCatalogFolder);
    result.folder =
        ResolveCatalogFolder(text.empty() ? std::wstring(kDefaultCatalogFolder) : text, installFolder, registry);
    auto show = [&](const std::wstring& message) {
        if (showError)
            showError(message);
    };
    if (result.folder.empty()) {
        // An empty folder is no catalogue: the reader would take the current directory.
        show(LoadTranslatedString(shellstr::kErrorLoadingCatalog) + text);
        return result;
    }
    if (!catalogue.Init(result.folder)) {
        show(LoadTranslatedString(shellstr::kCatalogNotInstalled));
        return result;
    }
    result.initialised = true;
    std::wstring targets = programFolder;
    if (!targets.empty() && targets.back() != L'/')
        targets += L'/';
    targets += L"Targets";
    if (!catalogue.ConvertOldTargetDefs(programFolder, targets))
        show(LoadTranslatedString(shellstr::kErrorConvertingDefs) + L"\n" + catalogue.GetErrorText());
    // initialised stays true even when loading fails, so loadCode has to be checked as well.
    result.loadCode = catalogue.Load();
    if (result.loadCode == CPrsDefFile::LoadFailed)
        show(LoadTranslatedString(shellstr::kErrorLoadingCatalog) + result.folder);
    else if (result.loadCode == CPrsDefFile::QueryFailed)
        show(LoadTranslatedString(shellstr::kErrorQueryingCatalog));
    return result;
}
