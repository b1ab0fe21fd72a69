/*
 * Answers questions about a display target from the records of a text database. Open loads the
 * file, and PostLoad then groups the enumeration records by kind into m_enums, which GetEnum
 * serves. The other enumeration lookups scan the database records themselves. Single-value getters
 * read the first record of their table and fall back to a fixed value when there is none. The
 * object owns both the database and the map, so pointers handed out from them end with a Reset or
 * a new load.
 */
#include "QeScreenHub/TargetDef.h"

#include "QeBase/FileManager.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <new>

namespace {

// Has static storage, so getters returning a plain pointer can hand it out without a lifetime to
// care for.
const wchar_t kEmpty[] = L"";

// The table is passed as a pointer to member, so one null test in the caller covers both a missing
// database and a table without records.
template <class T> const T* FirstOf(const CDbTarg* db, CRecDef<T> CDbTarg::*table)
{
    return db ? (db->*table).First() : nullptr;
}

} // namespace

CTargetDef::CTargetDef()
{
    // Reset deletes what m_enums and m_db point to, so both must already be null when this body
    // runs.
    Reset();
}

CTargetDef::~CTargetDef()
{
    DeleteEnums(m_enums);
    delete m_db;
}

void CTargetDef::Reset()
{
    DeleteEnums(m_enums);
    delete m_db;
    // A failed allocation leaves m_db null instead of throwing; Open reports that as
    // openNoDatabase, and the getters test for it.
    m_db = new (std::nothrow) CDbTarg;
    m_open = false;
}

// Takes the pointer by reference to null it after the delete, so a second call does nothing. It
// serves the member as well as the half-built local map in PostLoad.
void CTargetDef::DeleteEnums(EnumMap*& map)
{
    if (!map)
        return;
    for (auto& [kind, e] : *map)
        delete e;
    delete map;
    map = nullptr;
}

int CTargetDef::Open(const std::wstring& path)
{
    if (m_open)
        Close();
    // A failed Open also leaves m_db null, so another attempt ends here until Reset has made a new
    // database.
    if (!m_db)
        return openNoDatabase;
    m_path = path;
    int loaded = 0;
    try {
        // A file beyond the limit, or with more lines of a keyword than a table keeps, is not read.
        std::error_code ec;
        // A missing file sets ec and so leaves loaded at 0, the same result as a file over the
        // limit.
        const auto size = std::filesystem::file_size(CFileManager::ToNativePath(path), ec);
        if (!ec && size <= CDbTarg::MaxFileBytes)
            loaded = m_db->Load(path);
        // A table that overflowed would hold just part of the target, so the whole load is
        // discarded.
        if (loaded && m_db->Overflowed())
            loaded = 0;
    } catch (CTextDbException* e) {
        // The exception is thrown as a pointer and the catcher has to free it. This path drops the
        // enumerations as well, while the ordinary failure below puts placeholders in their place.
        delete e;
        delete m_db;
        m_db = nullptr;
        DeleteEnums(m_enums);
        return openNotRead;
    }
    if (loaded) {
        // The records stay in use after this call: PostLoad and the getters read them from m_db.
        m_db->Close();
        // Set before PostLoad, so the object counts as open even when PostLoad answers
        // openOldFormat or openNoEnums. The caller has to look at the result, not just at the open
        // state.
        m_open = true;
        return PostLoad();
    }
    delete m_db;
    m_db = nullptr;
    // With m_db null this builds the placeholder enumerations. Its result is dropped because the
    // caller must learn that the file was not read.
    PostLoad();
    return openNotRead;
}

int CTargetDef::PostLoad()
{
    if (!m_db) {
        auto* map = new (std::nothrow) EnumMap;
        if (!map)
            return openNoEnums;
        // The placeholders reach callers through GetEnum alone. GetKeyName, GetActionID and the
        // like scan the database, which is absent here, and find nothing.
        for (int kind : {int(TDENUM_KEYS), int(TDENUM_ACTIONS)}) {
            auto* e = new CEnum;
            e->Add(0, L"NotDefined");
            (*map)[kind] = e;
        }
        // The old map is freed once the new one is complete, so a failed allocation above leaves
        // m_enums as it was.
        DeleteEnums(m_enums);
        m_enums = map;
        return openOk;
    }
    // A resource name record marks the old format. The return comes before m_enums is touched, so
    // an earlier map stays.
    if (m_db->m_resName.Count() > 0)
        return openOldFormat;
    if (m_db->m_enum.Count() == 0) {
        DeleteEnums(m_enums);
        return openOk;
    }
    auto* map = new (std::nothrow) EnumMap;
    if (!map)
        return openNoEnums;
    for (int i = 0; i < m_db->m_enum.Count(); ++i) {
        DBENUM rec;
        if (!GetEnumItem(i, rec)) {
            DeleteEnums(map);
            return openNoEnums;
        }
        // The index operator inserts a null pointer for a kind seen for the first time, and the
        // reference lets the new CEnum go straight into the map. Records with ids 1, 2, 1 thus
        // give two enumerations, the first with two entries.
        CEnum*& e = (*map)[rec.id];
        if (!e) {
            e = new CEnum;
            e->SetDefault(L"***");
        }
        e->Add(rec.val, rec.str);
    }
    DeleteEnums(m_enums);
    m_enums = map;
    return openOk;
}

// ---- single values

const wchar_t* CTargetDef::GetResourceName() const
{
    const auto* r = FirstOf(m_db, &CDbTarg::m_resName);
    // Points into the database record and is null without one, unlike the colour set and format
    // getters, which give an empty text.
    return r ? r->szResName : nullptr;
}

int CTargetDef::GetResourceVersion() const
{
    const auto* r = FirstOf(m_db, &CDbTarg::m_resName);
    return r ? r->nVer : 0;
}

qe::CSize CTargetDef::GetScreenDim() const
{
    const auto* r = FirstOf(m_db, &CDbTarg::m_screenSize);
    return r ? qe::CSize(r->nXDim, r->nYDim) : qe::CSize(126, 64);
}

// Generates a getter that is true when the table has a first record and its field is set; a
// missing record reads as false.
#define QE_FLAG(fn, table, field)                                                                                      \
    bool CTargetDef::fn() const                                                                                        \
    {                                                                                                                  \
        const auto* r = FirstOf(m_db, &CDbTarg::table);                                                                \
        return r && r->field;                                                                                          \
    }
// The expression argument has to call the record r, the local name inside the generated body, and
// is evaluated when r is not null. The last argument is the answer without a record.
#define QE_VALUE(fn, type, table, expr, absent)                                                                        \
    type CTargetDef::fn() const                                                                                        \
    {                                                                                                                  \
        const auto* r = FirstOf(m_db, &CDbTarg::table);                                                                \
        return r ? (expr) : (absent);                                                                                  \
    }

// Thresholds differ on purpose of the value: iBmpFullCode 1 gives HasFullBmpInCode alone and 2
// gives HasPlainBmpInCode too, while iRemoteDisplay 1 satisfies both remote display getters and 2
// just the first. Getters of type const wchar_t* point into the record and end with the database;
// those of type std::wstring return a copy.
QE_FLAG(IsSaveScrSupp, m_screenSave, fSaveScr)
QE_FLAG(IsTouchScrSupp, m_screenTouch, fTouchScr)
QE_FLAG(HasUnicode, m_unicode, fHasUnicode)
QE_FLAG(HasStringsInTarget, m_stringsOnTarget, fHasStringsOnTarget)
QE_FLAG(HasBmpsInTarget, m_bmpsOnTarget, fHasBmpsOnTarget)
QE_FLAG(HasFontsOnTarget, m_fontsOnTarget, fHasFontsOnTarget)
QE_FLAG(NoBoolFunctionBlockVars, m_noBoolFbVars, fNoBoolFbVars)
QE_FLAG(HasInitFunction, m_init, fInitHMI)
QE_VALUE(HasJoyPad, bool, m_joypad, r->iUseJoypad > 0, false)
QE_VALUE(GetDefaultTitleForeColor, int, m_titleForeColor, r->iDefaultTitleForeColor, 0)
QE_VALUE(GetDefaultTitleBackColor, int, m_titleBackColor, r->iDefaultTitleBackColor, 0)
QE_VALUE(GetDefaultTitleFontName, const wchar_t*, m_titleFontName, r->szDefaultTitleFontName, nullptr)
QE_VALUE(GetDefaultPageFontName, const wchar_t*, m_pageFontName, r->szDefaultPageFontName, nullptr)
QE_VALUE(GetDefaultRealFormat, const wchar_t*, m_realFormat, r->szDefaultRealFormat, nullptr)
QE_VALUE(HasFullBmpInCode, bool, m_bmpFull, r->iBmpFullCode > 0, false)
QE_VALUE(HasPlainBmpInCode, bool, m_bmpFull, r->iBmpFullCode > 1, false)
QE_VALUE(HasFontMap_Embedded, bool, m_fontMapEmbedded, r->iFontMap_Embedded == 1, false)
QE_VALUE(HasModbus_Words_Order, bool, m_modbusWordsOrder, r->iModbus_Words_Order == 1, false)
QE_VALUE(HasFontPlkInCode, bool, m_fontPlkCode, r->iFontPlkCode == 1, false)
QE_VALUE(HasRemoteDisplay, bool, m_remoteDisplay, r->iRemoteDisplay != 0, false)
QE_VALUE(HasRemoteDisplayOnly, bool, m_remoteDisplay, r->iRemoteDisplay == 1, false)
QE_VALUE(UseTransparency, bool, m_useTransparency, r->iUseTransparency > 0, false)
QE_VALUE(UseZorder, bool, m_useZorder, r->iUseZorder > 0, false)
QE_VALUE(UseBackgroundParams, bool, m_useBackgroundParams, r->iUseBackgroundParams > 0, false)
QE_VALUE(GetRefreshPeriod, int, m_refresh, r->msRefresh, 0)
QE_VALUE(GetRefrMonoTask, bool, m_refMonoTask, r->bMonoTask != 0, false)
QE_VALUE(UseWaiting, bool, m_useWaiting, r->bUseWaiting != 0, false)
QE_VALUE(GetColorset, const wchar_t*, m_colset, r->szColset, kEmpty)
QE_VALUE(GetBmpColorset, const wchar_t*, m_bmpColset, r->szBmpColset, kEmpty)
QE_VALUE(GetFontFormat, const wchar_t*, m_fntFormat, r->szFntFormat, kEmpty)
QE_VALUE(GetBmpFormat, const wchar_t*, m_bmpFormat, r->szBmpFormat, kEmpty)
QE_VALUE(GetCompilerVersion, int, m_compVers, r->vCompiler, 2)
QE_VALUE(GetBitmapsConstantDB, std::wstring, m_bitmapsConstantDb, r->datablock, std::wstring())
QE_VALUE(GetFontsConstantDB, std::wstring, m_fontsConstantDb, r->datablock, std::wstring())
QE_VALUE(GetStringsConstantDB, std::wstring, m_stringsConstantDb, r->datablock, std::wstring())
QE_VALUE(GetPPJXTemplate, std::wstring, m_ppjxTemplate, r->ppjxTemplate, std::wstring())

#undef QE_FLAG
#undef QE_VALUE

int CTargetDef::JoypadVersion() const
{
    // Keeps two cases apart that HasJoyPad merges into false: 0 without a database, -1 when the
    // database has no joypad record.
    if (!m_db)
        return 0;
    const auto* r = m_db->m_joypad.First();
    return r ? r->iUseJoypad : -1;
}

int CTargetDef::SetsCycle() const
{
    // Without a database the cycle is 0; a loaded target that does not state one gets 10.
    if (!m_db)
        return 0;
    const auto* r = m_db->m_setInfo.First();
    return r ? r->iSetCycle : 10;
}

bool CTargetDef::DontUseExtendedColors() const
{
    // A palette of one or two colours is a monochrome display; a target without colour records takes any RGB
    // colour (its pickers would otherwise offer nothing at all).
    const int colours = GetColorsNum();
    // Without a database the count is 0 as well, so m_db needs its own test. Two colours answer
    // true here, while 0 or 16 go on to the record, whose value must be exactly 1.
    if (!m_db || (colours > 0 && colours <= 2))
        return true;
    const auto* r = m_db->m_dontUseExtendedColors.First();
    return r && r->iDontUseExtendedColors == 1;
}

std::wstring CTargetDef::GetEditableCharset() const
{
    const auto* r = FirstOf(m_db, &CDbTarg::m_editableCharset);
    if (!r)
        return {};
    const std::wstring text = r->szEditable_Charset;
    std::wstring out;
    // Decodes backslash escapes: a doubled backslash stands for one, and a single one takes up to
    // four hex digits as a character code. The text A\0042 gives "AB", since hex 42 is B.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != L'\\') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == L'\\') {
            out += L'\\';
            i += 2;
            continue;
        }
        // At the end of the text substr returns fewer characters or none, without throwing. A
        // closing \41 is therefore read as hex 41, and a lone closing backslash gives an empty
        // group.
        const std::wstring hex = text.substr(i + 1, 4);
        // Steps over the backslash and the whole group even if it is invalid, so \00G1 disappears
        // completely and none of its characters reach the result.
        i += 1 + hex.size();
        const bool valid = !hex.empty() && hex.find_first_not_of(L"0123456789abcdefABCDEF") == std::wstring::npos;
        if (valid)
            out += static_cast<wchar_t>(std::wcstoul(hex.c_str(), nullptr, 16));
    }
    return out;
}

// ---- controls

int CTargetDef::GetCtrlVersion(const wchar_t* name) const
{
    int result = 0;
    if (!m_db || !name)
        return result;
    for (int i = 0; i < m_db->m_control.Count(); ++i) {
        const DBCONTROL* r = m_db->m_control.At(i);
        // Names match in any letter case and the highest version wins: records 1 and 3 give 3. The
        // separate test lets -1 in, which would otherwise lose against the starting 0. An unknown
        // control stays at 0.
        if (wcscasecmp(r->name, name) == 0 && (r->ver > result || r->ver == -1))
            result = r->ver;
    }
    return result;
}

int CTargetDef::GetCtrlMax(const wchar_t* name) const
{
    int result = 0;
    if (!m_db || !name)
        return result;
    // With Z order the limit comes from the table of totals, otherwise from m_controlMax. Neither
    // loop stops at a match, so the last record of a name counts.
    if (UseZorder()) {
        for (int i = 0; i < m_db->m_controlMaxTotal.Count(); ++i)
            if (const auto* r = m_db->m_controlMaxTotal.At(i); wcscasecmp(r->name, name) == 0)
                result = r->maxTotal;
    } else {
        for (int i = 0; i < m_db->m_controlMax.Count(); ++i)
            if (const auto* r = m_db->m_controlMax.At(i); wcscasecmp(r->name, name) == 0)
                result = r->maxpp;
    }
    return result;
}

bool CTargetDef::hasControlLimits() const
{
    if (!m_db)
        return false;
    // Must choose its table by the same rule as GetCtrlMax. It lets a caller tell a 0 for an
    // unlisted control from a target that sets no limits.
    return UseZorder() ? m_db->m_controlMaxTotal.Count() > 0 : m_db->m_controlMax.Count() > 0;
}

// ---- enumerations

int CTargetDef::GetEnumsNum() const
{
    return m_db ? m_db->m_enum.Count() : 0;
}

bool CTargetDef::GetEnumItem(int index, DBENUM& out) const
{
    // On failure out keeps its old content, so the caller has to test the result first.
    const DBENUM* r = m_db ? m_db->m_enum.At(index) : nullptr;
    if (!r)
        return false;
    out = *r;
    return true;
}

// The enumeration stays owned by m_enums; a caller must not delete it or keep it across a new
// load.
CEnum* CTargetDef::GetEnum(int kind) const
{
    if (!m_enums)
        return nullptr;
    auto it = m_enums->find(kind);
    return it == m_enums->end() ? nullptr : it->second;
}

const DBENUM* CTargetDef::FindEnum(int kind, int val) const
{
    // GetEnumsNum answers 0 without a database, so the body never runs with m_db null; the other
    // loops over the records rely on this too. The first match wins among duplicates.
    for (int i = 0; i < GetEnumsNum(); ++i)
        if (const DBENUM* r = m_db->m_enum.At(i); r->id == kind && r->val == val)
            return r;
    return nullptr;
}

const DBENUM* CTargetDef::FindEnumText(int kind, const wchar_t* text) const
{
    if (!text)
        return nullptr;
    // Compares with letter case, unlike the control names in GetCtrlVersion.
    for (int i = 0; i < GetEnumsNum(); ++i)
        if (const DBENUM* r = m_db->m_enum.At(i); r->id == kind && std::wcscmp(r->str, text) == 0)
            return r;
    return nullptr;
}

std::wstring CTargetDef::GetKeyName(int code)
{
    const DBENUM* r = FindEnum(TDENUM_KEYS, code);
    return r ? r->str : std::wstring();
}

std::wstring CTargetDef::GetActionName(int code)
{
    const DBENUM* r = FindEnum(TDENUM_ACTIONS, code);
    return r ? r->str : std::wstring();
}

int CTargetDef::GetActionID(const wchar_t* name)
{
    const DBENUM* r = FindEnumText(TDENUM_ACTIONS, name);
    return r ? r->val : -1;
}

int CTargetDef::GetAppearanceID(const wchar_t* name) const
{
    const DBENUM* r = FindEnumText(TDENUM_APPEARANCES, name);
    return r ? r->val : -1;
}

std::wstring CTargetDef::GetAppearanceName(int id) const
{
    const DBENUM* r = FindEnum(TDENUM_APPEARANCES, id);
    return r ? r->str : std::wstring();
}

bool CTargetDef::GetKey(int n, std::uint8_t& code, std::wstring& name) const
{
    name.clear();
    code = 255;
    int k = 0;
    for (int i = 0; i < GetEnumsNum(); ++i) {
        const DBENUM* r = m_db->m_enum.At(i);
        if (r->id != TDENUM_KEYS)
            continue;
        // Here n counts key records and not table positions: with the kinds key, colour, key, n =
        // 1 gives the third record. A negative n or one past the last key leaves code at 255.
        if (k++ == n) {
            // Keeps the low eight bits, so a value of 0x141 comes out as 0x41.
            code = static_cast<std::uint8_t>(r->val & 0xFF);
            name = r->str;
            return true;
        }
    }
    return false;
}

bool CTargetDef::GetEditKey(int n, std::uint8_t& code, std::wstring& name) const
{
    name.clear();
    code = 255;
    // Works in two steps: the edit key record with value n gives a text, and the key record with
    // the same text gives the code.
    const DBENUM* edit = FindEnum(TDENUM_EDITKEYS, n);
    if (!edit)
        return false;
    name = edit->str;
    const DBENUM* key = FindEnumText(TDENUM_KEYS, edit->str);
    // The name is already filled in at this point, so a false result can come with a name but with
    // code 255.
    if (!key)
        return false;
    code = static_cast<std::uint8_t>(key->val & 0xFF);
    return true;
}

int CTargetDef::ParseCNumber(const wchar_t* text)
{
    // As strtol(text, NULL, 0) with a long of 64 bits, kept as the low 32 bits.
    const long long v = std::wcstoll(text, nullptr, 0);
    // Goes through unsigned types so that codes above the int range keep their bits: "0xFFFFFFFF"
    // is read as 4294967295 and returned as -1. GetColorTranslationTable casts back to unsigned.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

int CTargetDef::GetColorCode(int paletteIndex)
{
    const DBENUM* r = FindEnum(TDENUM_COLORS, paletteIndex);
    // An index without a colour record gives -3, whereas -1 can be the value of a record's own
    // text.
    return r ? ParseCNumber(r->str) : -3;
}

int CTargetDef::GetColorsNum() const
{
    int n = 0;
    for (int i = 0; i < GetEnumsNum(); ++i)
        n += m_db->m_enum.At(i)->id == TDENUM_COLORS;
    return n;
}

bool CTargetDef::GetColorTranslationTable(std::map<std::uint32_t, std::uint32_t>& table) const
{
    for (int i = 0; i < GetEnumsNum(); ++i) {
        const DBENUM* color = m_db->m_enum.At(i);
        if (color->id != TDENUM_COLORS)
            continue;
        // Joins the two kinds by their value and maps code to code: colour 5 with "0x10" and
        // translation 5 with "0x20" give the entry 0x10 to 0x20. A colour without a translation is
        // left out. The table is not cleared first, so entries the caller already has remain
        // unless the same code is written again.
        if (const DBENUM* tr = FindEnum(TDENUM_COLORTRANSLATION, color->val))
            table[std::uint32_t(ParseCNumber(color->str))] = std::uint32_t(ParseCNumber(tr->str));
    }
    return true;
}

void CTargetDef::FillSupportedCommProtoIdList(std::vector<unsigned>& ids) const
{
    // Replaces the caller's list, so without a database it comes back empty.
    ids.clear();
    for (int i = 0; i < GetEnumsNum(); ++i)
        if (const DBENUM* r = m_db->m_enum.At(i); r->id == TDENUM_COMMPROTOCOLS)
            ids.push_back(unsigned(r->val));
}

// ---- custom formats

int CTargetDef::GetCustomFormatsCount() const
{
    return m_db ? m_db->m_customFormat.Count() : 0;
}

const DBCUSTOMFORMAT* CTargetDef::GetCustomFormat(int index) const
{
    return m_db ? m_db->m_customFormat.At(index) : nullptr;
}

std::unique_ptr<std::vector<std::wstring>> CTargetDef::GetCustomFormatsArray() const
{
    // No formats means a null pointer, not an empty list, so the caller has to test it. A missing
    // database counts as 0 formats and also ends here, before m_db is used below.
    if (GetCustomFormatsCount() == 0)
        return nullptr;
    auto names = std::make_unique<std::vector<std::wstring>>();
    for (int i = 0; i < GetCustomFormatsCount(); ++i)
        names->push_back(m_db->m_customFormat.At(i)->name);
    return names;
}
