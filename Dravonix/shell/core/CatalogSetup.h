#pragma once
// The catalogue's set-up at start (CDravonixApp::InitCatalog): where the catalogue folder is, then the
// reader's Init, the conversion of old target definitions and the load, each failure shown to the user.
#include <functional>
#include <string>

class CPrsDefFile;
namespace qe {
class RegistryHive;
}

// The folder named by the text (string 169; empty: "..\..\Catalog"): "%VAR%" texts are expanded from the
// environment; "REG:<key>" (case-sensitive prefix) is the default value of the key under HKEY_LOCAL_MACHINE
// (empty when the key or value is missing); any other text is appended to the installation folder.
std::wstring ResolveCatalogFolder(std::wstring text, const std::wstring& installFolder, qe::RegistryHive& registry);

struct CatalogSetupResult {
    std::wstring folder;
    bool initialised = false; // CPrsDefFile::Init succeeded
    int loadCode = -1;        // CPrsDefFile::Load's code, -1 when not loaded
};
// Runs the set-up; showError(text) shows each failure as an error box (string 136 + folder, 1891, 134 + the
// reader's error text, 1732).
CatalogSetupResult InitCatalog(CPrsDefFile& catalogue, const std::wstring& installFolder,
                               const std::wstring& programFolder, qe::RegistryHive& registry,
                               const std::function<void(const std::wstring&)>& showError);
