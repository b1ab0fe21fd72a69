#pragma once
// Helpers shared by the project store's tests: the customisation values put back to the built-in
// defaults around each test that changes them.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"
#include "QeBase/EncDecode.h"
#include "QeProjectCore/store/CustomOption.h"

// A wide text for test messages and command lines.
inline std::string Narrow(const std::wstring& text)
{
    return WideToUtf8String(text);
}

struct DefaultOptionsGuard {
    DefaultOptionsGuard() { CCustomOption::ResetToDefaults(); }
    ~DefaultOptionsGuard() { CCustomOption::ResetToDefaults(); }
};

// Init with the shipped values and one changed extension.
inline void InitOptions(const std::wstring& customExt, const std::wstring& libExt = L".pll")
{
    CCustomOption::Init(L".ppjs", L".ppjx", customExt, libExt, CEncDecode::BuiltInCustomerId(), L"", L".plcprj",
                        L".plclib");
}
