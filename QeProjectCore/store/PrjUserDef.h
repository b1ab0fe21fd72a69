#pragma once
// The user-defined data of a project: release, author, note, version and the project password.
#include <string>

class CPrjUserDef {
public:
    CPrjUserDef() = default;
    CPrjUserDef(const CPrjUserDef&) = default;
    CPrjUserDef& operator=(const CPrjUserDef&) = default;
    virtual ~CPrjUserDef() = default;

    std::wstring m_release;
    std::wstring m_author;
    std::wstring m_note;
    // Printed on the documentation's cover; not kept in the project file.
    std::wstring m_image;
    std::wstring m_title;
    std::wstring m_version;
    std::wstring m_date;
    // The project password in clear.
    std::wstring m_password;
    bool m_disablePassword = false;
};
