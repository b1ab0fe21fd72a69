#pragma once
// The old target definition file (".def"): a keyword text database of three record types, PARVER (parameter
// version), TARGVER (a target: its description, target file and up to 22 further files) and LANG (a
// language). The catalogue readers convert its TARGVER records into device templates: the IDE's those of PLC
// targets, the HMI designer's those of display targets (OwnerOf).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QeTextStore/MemoDb.h"
#include "QeTextStore/RecDef.h"
#include "QeTextStore/TextDb.h"

struct DBDEFVER {
    wchar_t descr[30];
    std::int32_t id;
};
struct DBDEFTARG {
    wchar_t descr[30];
    wchar_t tar[260];
    wchar_t file[22][260];
};
struct DBDEFLANG {
    wchar_t descr[30];
    wchar_t dll[260];
    wchar_t err[260];
};

class CDbDefPrj : public CTextDb {
public:
    CRecDef<DBDEFVER> m_version;
    CRecDef<DBDEFTARG> m_targets;
    CRecDef<DBDEFLANG> m_languages;

protected:
    void InitRecords() override;
};

// Which program converts an old ".def" file. Both find theirs among the "*.def" files of the program folder and
// rename what they convert, so the file's content decides: a target naming a display definition (".def"), a font
// (".plf") or a bitmap (".plb") makes the file the HMI designer's, any other file (one without targets too) is the
// IDE's. Each converts and renames only its own: no file is converted by both.
enum class DefFileOwner { Ide, HmiDesigner };
DefFileOwner OwnerOf(CDbDefPrj& database);
