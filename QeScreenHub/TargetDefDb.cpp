/*
 * Describes the record layouts of a target definition to the text database. Each record structure
 * gets a small table giving the name, kind, length and offset of its fields, so a generic table
 * can fill the structure without knowing its type. InitRecords ties three things together for
 * every keyword: the CRecDef member that holds the records, its field table and its entry in
 * kKeywords. The keyword is picked by position, so the order of the registrations and the order of
 * the keyword list must stay the same. All tables report to the one overflow flag that InitRecords
 * clears before the first registration.
 */
#include "QeScreenHub/TargetDefDb.h"

#include <iterator>

namespace {

// Turns the member name into a wide string and takes its offset in T, so renaming a member also
// renames the field in the table. The length is 0 because only strings use it. The entry does not
// carry the member's width: fSaveScr, a bool, and nXDim, a 32-bit integer, both come out as
// MEMODB_INTEGER.
#define QE_INT(T, f)                                                                                                   \
    {                                                                                                                  \
        L## #f, MEMODB_INTEGER, 0, static_cast<int>(offsetof(T, f))                                                    \
    }
// The length is the array size in wide characters, not in bytes, and follows the structure's
// declaration by itself. For DBENUM's str it gives length 81 and offset 8, behind two 4-byte
// integers.
#define QE_STR(T, f)                                                                                                   \
    {                                                                                                                  \
        L## #f, MEMODB_STRING, static_cast<int>(std::size(T{}.f)), static_cast<int>(offsetof(T, f))                    \
    }

// The name has to stay the first entry: InitRecords calls SetFirstCount(1) on this table to make
// the version optional, and that count of 1 stands for the name alone.
const MEMODB_REC kResName[] = {QE_STR(DBRESNAME, szResName), QE_INT(DBRESNAME, nVer)};
const MEMODB_REC kScreenSize[] = {QE_INT(DBSCREENSIZE, nXDim), QE_INT(DBSCREENSIZE, nYDim)};
const MEMODB_REC kScreenSave[] = {QE_INT(DBSCREENSAVE, fSaveScr)};
const MEMODB_REC kScreenTouch[] = {QE_INT(DBSCREENTOUCH, fTouchScr)};
const MEMODB_REC kJoypad[] = {QE_INT(DBJOYPAD, iUseJoypad)};
const MEMODB_REC kTitleFore[] = {QE_INT(DBDEFAULTTITLEFORECOLOR, iDefaultTitleForeColor)};
const MEMODB_REC kTitleBack[] = {QE_INT(DBDEFAULTTITLEBACKCOLOR, iDefaultTitleBackColor)};
const MEMODB_REC kTitleFont[] = {QE_STR(DBDEFAULTTITLEFONTNAME, szDefaultTitleFontName)};
const MEMODB_REC kPageFont[] = {QE_STR(DBDEFAULTPAGEFONTNAME, szDefaultPageFontName)};
const MEMODB_REC kRealFormat[] = {QE_STR(DBDEFAULTREALFORMAT, szDefaultRealFormat)};
const MEMODB_REC kCharset[] = {QE_STR(DBEDITABLECHARSET, szEditable_Charset)};
const MEMODB_REC kSetInfo[] = {QE_INT(DBSETINFO, iSetCycle)};
const MEMODB_REC kUnicode[] = {QE_INT(DBUNICODE, fHasUnicode)};
const MEMODB_REC kStringsOnTarget[] = {QE_INT(DBSTRINGS_ON_TARGET, fHasStringsOnTarget)};
const MEMODB_REC kBmpsOnTarget[] = {QE_INT(DBBMPS_ON_TARGET, fHasBmpsOnTarget)};
const MEMODB_REC kFontsOnTarget[] = {QE_INT(DBFONTS_ON_TARGET, fHasFontsOnTarget)};
const MEMODB_REC kNoBoolFbVars[] = {QE_INT(DBNOBOOLFBVARS, fNoBoolFbVars)};
const MEMODB_REC kBmpFull[] = {QE_INT(DBBMPFULL, iBmpFullCode)};
const MEMODB_REC kFontMap[] = {QE_INT(DBFONTMAP_EMBEDDED, iFontMap_Embedded)};
const MEMODB_REC kModbus[] = {QE_INT(DBMODBUS_WORDS_ORDER, iModbus_Words_Order)};
const MEMODB_REC kFontPlk[] = {QE_INT(DBFONTPLKCODE, iFontPlkCode)};
const MEMODB_REC kRemote[] = {QE_INT(DBREMOTEDISPLAY, iRemoteDisplay)};
const MEMODB_REC kDontExt[] = {QE_INT(DBDONTUSEEXTENDEDCOLORS, iDontUseExtendedColors)};
const MEMODB_REC kTransp[] = {QE_INT(DBUSETRANSPARENCY, iUseTransparency)};
const MEMODB_REC kZorder[] = {QE_INT(DBUSEZORDER, iUseZorder)};
const MEMODB_REC kBackParams[] = {QE_INT(DBUSEBACKGROUNDPARAMS, iUseBackgroundParams)};
const MEMODB_REC kInit[] = {QE_INT(DBINIT, fInitHMI)};
const MEMODB_REC kRefresh[] = {QE_INT(DBREFRESH, msRefresh)};
// Belongs to the keyword REFRRETURN, which does not resemble the structure's name; only the shared
// position 28 in the keyword list and in the registrations links them.
const MEMODB_REC kMonoTask[] = {QE_INT(DBREFMONOTASK, bMonoTask)};
const MEMODB_REC kWaiting[] = {QE_INT(DBUSEWAITING, bUseWaiting)};
const MEMODB_REC kColset[] = {QE_STR(DBCOLSET, szColset)};
const MEMODB_REC kBmpColset[] = {QE_STR(DBBMPCOLSET, szBmpColset)};
const MEMODB_REC kFntFormat[] = {QE_STR(DBFNTFORMAT, szFntFormat)};
const MEMODB_REC kBmpFormat[] = {QE_STR(DBBMPFORMAT, szBmpFormat)};
const MEMODB_REC kCompVers[] = {QE_INT(DBCOMPVERS, vCompiler)};
const MEMODB_REC kControl[] = {QE_STR(DBCONTROL, name), QE_INT(DBCONTROL, ver)};
const MEMODB_REC kControlMax[] = {QE_STR(DBCONTROLMAX, name), QE_INT(DBCONTROLMAX, maxpp)};
const MEMODB_REC kControlMaxTotal[] = {QE_STR(DBCONTROLMAXTOTAL, name), QE_INT(DBCONTROLMAXTOTAL, maxTotal)};
// The id is the kind of the record, such as 103 for colours, val is the code within that kind and
// str its text. One keyword therefore serves all the enumerations, which are told apart only after
// reading.
const MEMODB_REC kEnum[] = {QE_INT(DBENUM, id), QE_INT(DBENUM, val), QE_STR(DBENUM, str)};
const MEMODB_REC kCustomFormat[] = {QE_INT(DBCUSTOMFORMAT, id), QE_STR(DBCUSTOMFORMAT, name),
                                    QE_STR(DBCUSTOMFORMAT, example)};
const MEMODB_REC kBitmapsDb[] = {QE_STR(DBBITMAPSCONSTANTDB, datablock)};
const MEMODB_REC kFontsDb[] = {QE_STR(DBFONTSCONSTANTDB, datablock)};
const MEMODB_REC kStringsDb[] = {QE_STR(DBSTRINGSCONSTANTDB, datablock)};
const MEMODB_REC kPpjx[] = {QE_STR(DBPPJXTEMPLATE, ppjxTemplate)};

#undef QE_INT
#undef QE_STR

// Position is the only link between a keyword and its table. A new keyword must be inserted here
// at the same place as its add call in InitRecords; one inserted in only one of the two would
// shift every later keyword onto the wrong record layout.
const wchar_t* const kKeywords[] = {L"RESOURCE",
                                    L"SCREEN",
                                    L"SAVESCREEN",
                                    L"TOUCHSCREEN",
                                    L"JOYPAD",
                                    L"DEFAULT_TITLE_FORECOLOR",
                                    L"DEFAULT_TITLE_BACKCOLOR",
                                    L"DEFAULT_TITLE_FONTNAME",
                                    L"DEFAULT_PAGE_FONTNAME",
                                    L"DEFAULT_REAL_FORMAT",
                                    L"EDITABLE_CHARSET",
                                    L"SETCYCLE",
                                    L"UNICODE",
                                    L"STRINGS_ON_TARGET",
                                    L"BMPS_ON_TARGET",
                                    L"FONTS_ON_TARGET",
                                    L"NOBOOLFBVARS",
                                    L"BMPFULL",
                                    L"FONTMAP_EMBEDDED",
                                    L"MODBUS_WORDS_ORDER",
                                    L"FONTPLK_CODE",
                                    L"REMOTE_DISPLAY",
                                    L"DONTUSEEXTENDEDCOLORS",
                                    L"USETRANSPARENCY",
                                    L"USEZORDER",
                                    L"USEBACKGROUNDPARAMS",
                                    L"INIT",
                                    L"REFRESH",
                                    L"REFRRETURN",
                                    L"USE_WAITING",
                                    L"COLORSET",
                                    L"BMPCOLORSET",
                                    L"FONT_FORMAT",
                                    L"BMP_FORMAT",
                                    L"COMPILER",
                                    L"CTRL",
                                    L"CTRLMAX",
                                    L"CTRLMAX_TOTAL",
                                    L"ENUM",
                                    L"CUSTOMFORMAT",
                                    L"BITMAPSCONSTANTDB",
                                    L"FONTSCONSTANTDB",
                                    L"STRINGSCONSTANTDB",
                                    L"PPJX_TEMPLATE"};

} // namespace

int CDbTarg::KeywordCount()
{
    return static_cast<int>(std::size(kKeywords));
}

const wchar_t* CDbTarg::Keyword(int index)
{
    // With 44 keywords the valid indexes are 0 to 43; -1 and 44 both give null, so a caller can
    // also step through the list until null.
    return index >= 0 && index < KeywordCount() ? kKeywords[index] : nullptr;
}

void CDbTarg::InitRecords()
{
    m_overflow = false;
    SetCommentPrefix(L";");
    SetSeparators(L"\t \"");
    // Index of the next keyword to hand out. The lambda captures it by reference, so it moves on
    // by one with each add call.
    int next = 0;
    // Generic because every CRecDef<T> is a type of its own. The field table is taken by reference
    // to keep its array type; as a pointer it would lose the element count that std::size needs.
    auto add = [&](auto& table, const auto& fields, const wchar_t* comment = nullptr) {
        table.SetFieldTable(fields, static_cast<int>(std::size(fields)));
        // Every table gets the address of the same flag, so Overflowed tells that some keyword had
        // too many lines but not which one.
        table.SetOverflowFlag(&m_overflow);
        AddRecordType(&table);
        table.SetKeyword(kKeywords[next++]);
        if (comment)
            table.SetHeaderComment(comment);
    };
    // Each line of a header text starts with the comment prefix set above, so the text counts as
    // comment when it stands in a definition file.
    add(m_resName, kResName, L";\n;\tTarget properties\n;\n");
    m_resName.SetFirstCount(1); // the version may be left out
    add(m_screenSize, kScreenSize);
    add(m_screenSave, kScreenSave);
    add(m_screenTouch, kScreenTouch);
    add(m_joypad, kJoypad);
    add(m_titleForeColor, kTitleFore);
    add(m_titleBackColor, kTitleBack);
    add(m_titleFontName, kTitleFont);
    add(m_pageFontName, kPageFont);
    add(m_realFormat, kRealFormat);
    add(m_editableCharset, kCharset);
    add(m_setInfo, kSetInfo);
    add(m_unicode, kUnicode);
    add(m_stringsOnTarget, kStringsOnTarget);
    add(m_bmpsOnTarget, kBmpsOnTarget);
    add(m_fontsOnTarget, kFontsOnTarget);
    add(m_noBoolFbVars, kNoBoolFbVars);
    add(m_bmpFull, kBmpFull);
    add(m_fontMapEmbedded, kFontMap);
    add(m_modbusWordsOrder, kModbus);
    add(m_fontPlkCode, kFontPlk);
    add(m_remoteDisplay, kRemote);
    add(m_dontUseExtendedColors, kDontExt);
    add(m_useTransparency, kTransp);
    add(m_useZorder, kZorder);
    add(m_useBackgroundParams, kBackParams);
    add(m_init, kInit);
    add(m_refresh, kRefresh);
    add(m_refMonoTask, kMonoTask);
    add(m_useWaiting, kWaiting);
    add(m_colset, kColset);
    add(m_bmpColset, kBmpColset);
    add(m_fntFormat, kFntFormat);
    add(m_bmpFormat, kBmpFormat);
    add(m_compVers, kCompVers);
    add(m_control, kControl, L";\n;\tVersions of controls\n;\n");
    add(m_controlMax, kControlMax, L";\n;\tMax number of controls per type per page\n;\n");
    add(m_controlMaxTotal, kControlMaxTotal, L";\n;\tMax number of controls\n;\n");
    add(m_enum, kEnum, L";\n;\tEnumeratives\n;\n");
    add(m_customFormat, kCustomFormat, L";\n;\tCustom formats\n;\n");
    add(m_bitmapsConstantDb, kBitmapsDb);
    add(m_fontsConstantDb, kFontsDb);
    add(m_stringsConstantDb, kStringsDb);
    // Takes index 43, the last keyword, which leaves next equal to KeywordCount(). A further add
    // without a new keyword would read past the end of kKeywords.
    add(m_ppjxTemplate, kPpjx);
}
