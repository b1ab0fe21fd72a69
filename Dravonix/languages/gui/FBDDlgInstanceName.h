#pragma once
// The FBD editor's instance name dialog as the variables view uses it (the base of the multiple-variables
// dialog) until the FBD editor lands (header only): the type name entered.
#include <string>

class CFBDDlgInstanceName {
public:
    virtual ~CFBDDlgInstanceName() = default;
    virtual void GetInstanceName(std::wstring& text) const { text = m_instanceName; }

protected:
    std::wstring m_instanceName;
};
