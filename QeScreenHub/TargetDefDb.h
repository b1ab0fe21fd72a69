#pragma once
// The records of a target definition file (".def"): one record structure per keyword and the database
// CDbTarg that owns the 44 record tables (QeTextStore's CRecDef<T>). Reading and splitting the lines is the
// keyword text database's work (QeTextStore); this unit only declares the record layouts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QeTextStore/MemoDb.h"
#include "QeTextStore/RecDef.h"
#include "QeTextStore/RecDefIntf.h"
#include "QeTextStore/TextDb.h"

// Flag records hold one byte although their field is declared as an integer: the text database keeps the
// low eight bits of the number and stores 1 when they are not zero.
struct DBRESNAME {
    wchar_t szResName[32];
    std::int32_t nVer;
};
struct DBSCREENSIZE {
    std::int32_t nXDim;
    std::int32_t nYDim;
};
struct DBSCREENSAVE {
    bool fSaveScr;
};
struct DBSCREENTOUCH {
    bool fTouchScr;
};
struct DBJOYPAD {
    std::int32_t iUseJoypad;
};
struct DBDEFAULTTITLEFORECOLOR {
    std::int32_t iDefaultTitleForeColor;
};
struct DBDEFAULTTITLEBACKCOLOR {
    std::int32_t iDefaultTitleBackColor;
};
struct DBDEFAULTTITLEFONTNAME {
    wchar_t szDefaultTitleFontName[32];
};
struct DBDEFAULTPAGEFONTNAME {
    wchar_t szDefaultPageFontName[32];
};
struct DBDEFAULTREALFORMAT {
    wchar_t szDefaultRealFormat[32];
};
struct DBEDITABLECHARSET {
    wchar_t szEditable_Charset[1024];
};
struct DBSETINFO {
    std::int32_t iSetCycle;
};
struct DBUNICODE {
    bool fHasUnicode;
};
struct DBSTRINGS_ON_TARGET {
    bool fHasStringsOnTarget;
};
struct DBBMPS_ON_TARGET {
    bool fHasBmpsOnTarget;
};
struct DBFONTS_ON_TARGET {
    bool fHasFontsOnTarget;
};
struct DBNOBOOLFBVARS {
    bool fNoBoolFbVars;
};
struct DBBMPFULL {
    std::int32_t iBmpFullCode;
};
struct DBFONTMAP_EMBEDDED {
    std::int32_t iFontMap_Embedded;
};
struct DBMODBUS_WORDS_ORDER {
    std::int32_t iModbus_Words_Order;
};
struct DBFONTPLKCODE {
    std::int32_t iFontPlkCode;
};
struct DBREMOTEDISPLAY {
    std::int32_t iRemoteDisplay;
};
struct DBDONTUSEEXTENDEDCOLORS {
    std::int32_t iDontUseExtendedColors;
};
struct DBUSETRANSPARENCY {
    std::int32_t iUseTransparency;
};
struct DBUSEZORDER {
    std::int32_t iUseZorder;
};
struct DBUSEBACKGROUNDPARAMS {
    std::int32_t iUseBackgroundParams;
};
struct DBINIT {
    bool fInitHMI;
};
struct DBREFRESH {
    std::int32_t msRefresh;
};
struct DBREFMONOTASK {
    std::int32_t bMonoTask;
};
struct DBUSEWAITING {
    std::int32_t bUseWaiting;
};
struct DBCOLSET {
    wchar_t szColset[8];
};
struct DBBMPCOLSET {
    wchar_t szBmpColset[11];
};
struct DBFNTFORMAT {
    wchar_t szFntFormat[16];
};
struct DBBMPFORMAT {
    wchar_t szBmpFormat[16];
};
struct DBCOMPVERS {
    std::int32_t vCompiler;
};
struct DBCONTROL {
    wchar_t name[32];
    std::int32_t ver;
};
struct DBCONTROLMAX {
    wchar_t name[32];
    std::int32_t maxpp;
};
struct DBCONTROLMAXTOTAL {
    wchar_t name[32];
    std::int32_t maxTotal;
};
struct DBENUM {
    std::int32_t id;
    std::int32_t val;
    wchar_t str[81];
};
struct DBCUSTOMFORMAT {
    std::int32_t id;
    wchar_t name[81];
    wchar_t example[81];
};
struct DBBITMAPSCONSTANTDB {
    wchar_t datablock[32];
};
struct DBFONTSCONSTANTDB {
    wchar_t datablock[32];
};
struct DBSTRINGSCONSTANTDB {
    wchar_t datablock[32];
};
struct DBPPJXTEMPLATE {
    wchar_t ppjxTemplate[32];
};

// The record database of one reading of a target definition: one table per keyword.
class CDbTarg : public CTextDb {
public:
    // Largest file read; a definition is a few kilobytes.
    static constexpr std::uintmax_t MaxFileBytes = 1024 * 1024;

    CDbTarg() = default;
    // A keyword had more than CRecDef::MaxRecords lines.
    bool Overflowed() const { return m_overflow; }

    CRecDef<DBRESNAME> m_resName;
    CRecDef<DBSCREENSIZE> m_screenSize;
    CRecDef<DBSCREENSAVE> m_screenSave;
    CRecDef<DBSCREENTOUCH> m_screenTouch;
    CRecDef<DBJOYPAD> m_joypad;
    CRecDef<DBDEFAULTTITLEFORECOLOR> m_titleForeColor;
    CRecDef<DBDEFAULTTITLEBACKCOLOR> m_titleBackColor;
    CRecDef<DBDEFAULTTITLEFONTNAME> m_titleFontName;
    CRecDef<DBDEFAULTPAGEFONTNAME> m_pageFontName;
    CRecDef<DBDEFAULTREALFORMAT> m_realFormat;
    CRecDef<DBEDITABLECHARSET> m_editableCharset;
    CRecDef<DBSETINFO> m_setInfo;
    CRecDef<DBUNICODE> m_unicode;
    CRecDef<DBSTRINGS_ON_TARGET> m_stringsOnTarget;
    CRecDef<DBBMPS_ON_TARGET> m_bmpsOnTarget;
    CRecDef<DBFONTS_ON_TARGET> m_fontsOnTarget;
    CRecDef<DBNOBOOLFBVARS> m_noBoolFbVars;
    CRecDef<DBBMPFULL> m_bmpFull;
    CRecDef<DBFONTMAP_EMBEDDED> m_fontMapEmbedded;
    CRecDef<DBMODBUS_WORDS_ORDER> m_modbusWordsOrder;
    CRecDef<DBFONTPLKCODE> m_fontPlkCode;
    CRecDef<DBREMOTEDISPLAY> m_remoteDisplay;
    CRecDef<DBDONTUSEEXTENDEDCOLORS> m_dontUseExtendedColors;
    CRecDef<DBUSETRANSPARENCY> m_useTransparency;
    CRecDef<DBUSEZORDER> m_useZorder;
    CRecDef<DBUSEBACKGROUNDPARAMS> m_useBackgroundParams;
    CRecDef<DBINIT> m_init;
    CRecDef<DBREFRESH> m_refresh;
    CRecDef<DBREFMONOTASK> m_refMonoTask;
    CRecDef<DBUSEWAITING> m_useWaiting;
    CRecDef<DBCOLSET> m_colset;
    CRecDef<DBBMPCOLSET> m_bmpColset;
    CRecDef<DBFNTFORMAT> m_fntFormat;
    CRecDef<DBBMPFORMAT> m_bmpFormat;
    CRecDef<DBCOMPVERS> m_compVers;
    CRecDef<DBCONTROL> m_control;
    CRecDef<DBCONTROLMAX> m_controlMax;
    CRecDef<DBCONTROLMAXTOTAL> m_controlMaxTotal;
    CRecDef<DBENUM> m_enum;
    CRecDef<DBCUSTOMFORMAT> m_customFormat;
    CRecDef<DBBITMAPSCONSTANTDB> m_bitmapsConstantDb;
    CRecDef<DBFONTSCONSTANTDB> m_fontsConstantDb;
    CRecDef<DBSTRINGSCONSTANTDB> m_stringsConstantDb;
    CRecDef<DBPPJXTEMPLATE> m_ppjxTemplate;

    // The keywords in the order they are registered.
    static int KeywordCount();
    static const wchar_t* Keyword(int index);

protected:
    void InitRecords() override;

private:
    bool m_overflow = false;
};
