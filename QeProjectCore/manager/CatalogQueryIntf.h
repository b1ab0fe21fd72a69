#pragma once
// The device catalogue as the IDE offers it to the project manager (SetCatalogQueryIntf): the libraries a
// device brings, required and optional, found by the device's id.
#include <string>
#include <vector>

class CCatalogQueryIntf {
public:
    virtual ~CCatalogQueryIntf() = default;
    // Appends the library paths of the device at the index; returns how many were appended.
    virtual int GetLibraries(int deviceIndex, std::vector<std::wstring>& libraries) = 0;
    virtual int GetOptionalLibraries(int deviceIndex, std::vector<std::wstring>& libraries) = 0;
    // The index of the device with the id, -1 when the catalogue has none.
    virtual int FindDevice(const std::wstring& deviceId) = 0;
};
