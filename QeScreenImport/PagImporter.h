#pragma once
// The two interfaces of a page import: the receiver of what a ".pagimp" file holds (IPagImporter) and the
// sink of the reader's errors (IErrorHandler). The page manager implements both; CPagImpFile is itself a
// receiver. Neither has a virtual destructor: nobody deletes through them.
#include <map>
#include <string>

// What a page import file brings, in this order of calls: SetPlcVariables once, then the strings, then the
// enumerations, each group in file order.
class IPagImporter {
public:
    // overwrite: replace a string of the same id the project already has (else keep the project's).
    virtual void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) = 0;
    // values: value -> text; overwrite as above, for an enumeration of the same name.
    virtual void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) = 0;
    virtual void SetPlcVariables(const std::wstring& declarations) = 0;

protected:
    ~IPagImporter() = default;
};

// Errors with a number and a class letter ('M' for page import); the detail may be null.
class IErrorHandler {
public:
    virtual void AddError(int code, char classLetter, const wchar_t* detail) = 0;
    virtual void AddWarning(int code, char classLetter, const wchar_t* detail) = 0;

protected:
    ~IErrorHandler() = default;
};

// The numbers the page import reader reports, all of class 'M'.
enum PagImpError : int {
    PAGIMP_ERR_INVALID_FILE = 3328,        // not XML, no root, or no PlcVariables ("No PLC variable declaration section")
    PAGIMP_ERR_INVALID_VERSION = 3329,     // version absent, empty or not a number
    PAGIMP_ERR_UNSUPPORTED_VERSION = 3330, // detail "File version = %u (0 < version <= %u)"
};
