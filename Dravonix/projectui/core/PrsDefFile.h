#pragma once
// The IDE's reader of the device catalogue: it creates the catalogue server (ProgID of string 122,
// "QeCatalogHost4.CatalogInterface"), loads the catalogue folder, queries the device list once
// ("//deviceinfo[targetdef]") and answers per-device questions; the project manager and the dialogs ask it
// through CCatalogQueryIntf. One instance lives in the application.
//
// Per-device paths: a text beginning with "/" follows the definition element ("/files/file" is
// targetdef/files/file); "with folder" makes a file name absolute with the folder of the device's template.
// Without a loaded list every query answers "", 0, false or 2147483647.
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "Dravonix/projectui/core/DbDefPrj.h"
#include "QeProjectCore/manager/CatalogQueryIntf.h"
#include <pugixml.hpp>

#include "QeBase/XmlNodeList.h"
#include "os/Dispatch.h"

struct CNewProjectData;
struct DBDEFTARG;

// The old ".def" files of the folder that belong to `owner` (OwnerOf), read, sorted by path. A file that cannot be
// read is one line in the log ("<path> - Unable to open file", "<path> - Invalid file format") and is left as it is.
std::vector<std::pair<std::wstring, std::unique_ptr<CDbDefPrj>>> LoadOwnDefFiles(const std::wstring& folder,
                                                                                 DefFileOwner owner,
                                                                                 std::wstring& errorLog);
// The catalogue category the conversion writes into: its folder, the folder's "Targets" and the category file of
// that name and text (written only when missing). False with one line in the log when one of them cannot be made.
bool MakeConversionCategory(const std::wstring& categoryFolder, const std::wstring& categoryFileName,
                            const std::wstring& categoryText, std::wstring& errorLog);
// Renames the file to its name + ".BAK"; false when that fails.
bool RenameToBak(const std::wstring& path);
// A file field of a record names a file directly in its source folder: not empty, no folder part (either
// separator), no drive, neither "." nor "..". Anything else would copy from outside that folder.
bool IsPlainFileName(const std::wstring& field);

class CPrsDefFile : public CCatalogQueryIntf {
public:
    enum LoadResult : int { LoadOk = 0, LoadFailed = 1, QueryFailed = 2 };

    CPrsDefFile();
    ~CPrsDefFile() override;
    CPrsDefFile(const CPrsDefFile&) = delete;
    CPrsDefFile& operator=(const CPrsDefFile&) = delete;

    // Keeps the absolute folder and creates the server; false when the ProgID is unknown or creation fails.
    bool Init(const std::wstring& folder);
    // 0 loaded, 1 the server could not load the folder, 2 the device query failed.
    int Load();
    bool ResetCache();
    // The server's node list for the XPath, null on failure.
    qe::RefPtr<qe::IDispatch> Query(const std::wstring& xpath);
    // Fills the record from the device (id compared with case); false when no device has the id.
    bool FillNewProjectData(const std::wstring& deviceId, CNewProjectData& record);
    // Converts the old ".def" target definitions of defFolder that are the IDE's (OwnerOf: the HMI designer's are
    // left to it): each TARGVER record becomes a device template in the catalogue's category "ConvertedTargetDefs"
    // (its files copied from sourceFolder into its "Targets" folder and renamed ".BAK", libraries excepted); each
    // such ".def" is renamed ".BAK". A file that cannot be read is reported and left. Never stops at a bad file
    // or record; false when any problem was written to the error text (one line each).
    bool ConvertOldTargetDefs(const std::wstring& defFolder, const std::wstring& sourceFolder);
    const std::wstring& GetErrorText() const { return m_errorText; }
    const std::wstring& GetFolder() const { return m_folder; }
    // The server, handed to the framework's extension "catalog".
    qe::IDispatch* GetServer() const { return m_server.Get(); }
    void Release();

    // ---- CCatalogQueryIntf, in slot order
    int GetFiles(int device, std::vector<std::wstring>& files) override;
    int GetLibraries(int device, std::vector<std::wstring>& libraries) override;
    int GetOptionalLibraries(int device, std::vector<std::wstring>& libraries) override;
    int GetDeviceCount() const override;
    std::wstring GetDeviceID(int device) const override;
    std::wstring GetCaption(int device) const override;
    std::wstring GetTargetFile(int device) const override;
    std::wstring GetTargetXMLFile(int device) const override;
    std::wstring GetImageFile(int device) const override;
    std::wstring GetTemplateProject(int device) const override;
    std::wstring GetResourcesFile(int device) const override;
    bool IsDefaultInNewPrj(int device) const override;
    std::wstring GetTemplatePath(int device, bool withFolder) const override;
    bool CanChangeTarget(int newDevice, int currentDevice) const override;
    int FindDevice(const std::wstring& deviceId) override;
    bool IsVisible(int device) const override;
    int GetOrderInNewPrj(int device) const override;
    std::wstring GetSimTarget(int device) const override;
    int GetCompatibleTargets(int device, std::vector<std::wstring>& targets) const override;
    std::wstring GetAlternativeTargetID(int device) const override;


private:
    bool ConvertTarget(const DBDEFTARG& record, const std::wstring& sourceFolder, const std::wstring& categoryFolder,
                       const std::wstring& targetsFolder, std::set<std::wstring>& convertedSources);
    std::wstring GetTemplateValue(int device, const std::wstring& xpath, bool withFolder) const;
    int GetTemplateValues(int device, const std::wstring& xpath, std::vector<std::wstring>& values,
                          bool withFolder) const;
    std::wstring GetAttribute(int device, const std::wstring& name) const;
    pugi::xml_node Device(int device) const;
    std::wstring TemplateFolder(int device) const;
    std::wstring ElementPath(const std::wstring& xpath) const;

    qe::RefPtr<qe::IDispatch> m_server;
    qe::RefPtr<qe::xml::IXmlNodeList> m_devices;
    std::wstring m_errorText;
    std::wstring m_folder;
    std::wstring m_defElement; // string 167: "targetdef"
};
