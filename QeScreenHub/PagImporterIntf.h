#pragma once
// LOCAL STAND-IN for QeScreenImport/PagImporter.h, which is being written on another branch: the two
// interfaces of a page import, with the same declarations. When both are on main, this header is replaced
// by an include of "QeScreenImport/PagImporter.h" and QeScreenHub links QeScreenImport.
#include <map>
#include <string>

class IPagImporter {
public:
    virtual void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) = 0;
    virtual void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) = 0;
    virtual void SetPlcVariables(const std::wstring& declarations) = 0;

protected:
    ~IPagImporter() = default;
};

class IErrorHandler {
public:
    virtual void AddError(int code, char classLetter, const wchar_t* detail) = 0;
    virtual void AddWarning(int code, char classLetter, const wchar_t* detail) = 0;

protected:
    ~IErrorHandler() = default;
};
