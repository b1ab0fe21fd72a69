/*
 * Parses the text source of a page project into a page model. The constant tables hold the
 * grammar, and the driver walks them, asks GetStateParser which handler serves a state, and
 * reports matched tokens, numbered elements and the end or failure of a state to it. Handlers
 * build an object or a collection aside where a failed section must leave no half-read result, and
 * hand it to the model at the end of their state. Attribute statements change a current set that
 * later pages and blocks copy as they start, so their place in the source matters. CPPageCode owns
 * the handlers, makes them anew for each parse, and keeps the first fault for ReportFault.
 */
#include "QeScreenSyntax/PPageCode.h"

#include <climits>
#include <cwchar>
#include <set>
#include <string_view>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeControl.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeSyntax/PrsElem.h"
#include "QeTranslator/PlcErrors.h"
#include "os/Utf8.h"

namespace {

// ---- the grammar of the project sections

// Attribute statements.
constexpr PRS_ELEM pageMsgCode[] = {PrsToken(L"MSG_ID"), PrsToken(L":", PRS_GUARD), PrsElement(58), PrsEnd()};
// Two values for one attribute: a number and a text, kept in separate members of the set because a
// page uses the number for its placement and the text for its modal setting.
constexpr PRS_ELEM pageWndMode[] = {PrsToken(L"WND_MODE"), PrsToken(L":", PRS_GUARD), PrsElement(99),
                                    PrsToken(L","), PrsElement(100), PrsEnd()};
// Background first, then foreground; CPPageCodeAttr::StateElem relies on this order through the
// numbers 25 and 26.
constexpr PRS_ELEM pageColor[] = {PrsToken(L"COLOR"), PrsToken(L":", PRS_GUARD), PrsElement(25), PrsToken(L","),
                                  PrsElement(26), PrsEnd()};
constexpr PRS_ELEM editSelect[] = {PrsToken(L"SELECTION"), PrsToken(L":", PRS_GUARD), PrsElement(51), PrsToken(L","),
                                   PrsElement(52), PrsEnd()};
constexpr PRS_ELEM editType[] = {PrsToken(L"DATATYPE"), PrsToken(L":", PRS_GUARD), PrsElement(57), PrsEnd()};
constexpr PRS_ELEM editBorder[] = {PrsToken(L"BORDER"), PrsToken(L":", PRS_GUARD), PrsElement(59), PrsToken(L","),
                                   PrsElement(60), PrsEnd()};
constexpr PRS_ELEM editStyle[] = {PrsToken(L"STYLE"), PrsToken(L":", PRS_GUARD), PrsElement(68), PrsEnd()};
constexpr PRS_ELEM pageFont[] = {PrsToken(L"FONT"), PrsToken(L":", PRS_GUARD), PrsElement(27), PrsEnd()};
// A new attribute statement has to be added here and in IsAttributeState as well, since the
// attribute handler takes no state that is missing from that list.
constexpr PRS_ELEM pageAttr[] = {PrsSub(L"pageMsgCode", pageMsgCode, PRS_ALT), PrsSub(L"pageWndMode", pageWndMode, PRS_ALT),
                                 PrsSub(L"pageColor", pageColor, PRS_ALT),     PrsSub(L"editSelect", editSelect, PRS_ALT),
                                 PrsSub(L"editType", editType, PRS_ALT),       PrsSub(L"editBorder", editBorder, PRS_ALT),
                                 PrsSub(L"editStyle", editStyle, PRS_ALT),     PrsSub(L"pageFont", pageFont, PRS_LAST),
                                 PrsEnd()};

// Actions and events.
constexpr PRS_ELEM pageAction[] = {PrsElement(41), PrsToken(L","), PrsElement(42), PrsToken(L","), PrsElement(43),
                                   PrsEnd()};
// The repetition can stop at END_ACTION only if that word is among the keywords given to the
// parser; otherwise it could be read as the first element of a further action.
constexpr PRS_ELEM pageActions[] = {PrsToken(L"ACTION"), PrsSub(L"pageAction", pageAction, PRS_REP),
                                    PrsToken(L"END_ACTION"), PrsEnd()};
constexpr PRS_ELEM pageEvent[] = {PrsElement(44), PrsToken(L":"), PrsElement(45), PrsEnd()};
constexpr PRS_ELEM pageEvents[] = {PrsToken(L"EVENT"), PrsSub(L"pageEvent", pageEvent, PRS_REP), PrsToken(L"END_EVENT"),
                                   PrsEnd()};

// Project information.
constexpr PRS_ELEM pagesActLang[] = {PrsToken(L"LANGUAGE"), PrsToken(L":", PRS_GUARD), PrsElement(82), PrsEnd()};
// The font and the two colours belong together: once TITLEBAR_FONT is there, TITLEBAR_COLOR with
// both numbers must follow.
constexpr PRS_ELEM pagesTitleBar[] = {PrsToken(L"TITLEBAR_FONT"), PrsToken(L":", PRS_GUARD), PrsElement(76),
                                      PrsToken(L"TITLEBAR_COLOR"), PrsToken(L":"), PrsElement(77), PrsToken(L","),
                                      PrsElement(78), PrsEnd()};
// The parts have a fixed order. A LANGUAGE statement after the title bar or after the events does
// not fit, although each of the three may be left out.
constexpr PRS_ELEM pagesInfo[] = {PrsToken(L"PAGES_INFO"),
                                  PrsToken(L"FIRSTPAGE"),
                                  PrsToken(L":", PRS_GUARD),
                                  PrsElement(46),
                                  PrsSub(L"pagesActLang", pagesActLang, PRS_OPT),
                                  PrsSub(L"pagesTitleBar", pagesTitleBar, PRS_OPT),
                                  PrsSub(L"pageEvents", pageEvents, PRS_OPT),
                                  PrsToken(L"PAGES_INFO_END"),
                                  PrsEnd()};

// Languages and the string table.
constexpr PRS_ELEM pageLangDef[] = {PrsToken(L"LANG"), PrsToken(L":", PRS_GUARD), PrsElement(79), PrsToken(L","),
                                    PrsElement(82), PrsEnd()};
// Here element 82 is a language's name, while in the project information it is a language's id.
// The meaning of a number depends on the handler that serves the state.
constexpr PRS_ELEM pagesLangs[] = {PrsToken(L"LANGUAGES"), PrsSub(L"pageLangDef", pageLangDef, PRS_REP),
                                   PrsToken(L"END_LANGUAGES"), PrsEnd()};
constexpr PRS_ELEM pageResStr[] = {PrsElement(80), PrsToken(L":", PRS_GUARD), PrsElement(81), PrsEnd()};
// The language id comes before the strings, so the handler knows the column when the first text
// arrives; it stays in force up to END_LANG.
constexpr PRS_ELEM pageResLang[] = {PrsToken(L"LANG"), PrsToken(L":", PRS_GUARD), PrsElement(79),
                                    PrsSub(L"pageResStr", pageResStr, PRS_REP), PrsToken(L"END_LANG"), PrsEnd()};
constexpr PRS_ELEM pageStrTab[] = {PrsToken(L"STRINGTABLE"), PrsSub(L"pageResLang", pageResLang, PRS_REP),
                                   PrsToken(L"END_STRINGTABLE"), PrsEnd()};

// Control blocks.
constexpr PRS_ELEM stringExt[] = {PrsToken(L","), PrsElement(175), PrsToken(L","), PrsElement(176), PrsToken(L","),
                                  PrsElement(177), PrsToken(L","), PrsElement(178), PrsToken(L","), PrsElement(179),
                                  PrsToken(L","), PrsElement(180), PrsToken(L","), PrsElement(181), PrsToken(L","),
                                  PrsElement(182), PrsToken(L","), PrsElement(183), PrsEnd()};
// The extension is a single optional table, so its nine values are given together or not at all. A
// text with some of them does not match.
constexpr PRS_ELEM staticString[] = {PrsToken(L"STRING"), PrsToken(L":", PRS_GUARD), PrsElement(8),  PrsToken(L","),
                                     PrsElement(10),      PrsToken(L","),            PrsElement(11), PrsToken(L","),
                                     PrsElement(12),      PrsToken(L","),            PrsElement(13), PrsToken(L","),
                                     PrsElement(14),      PrsToken(L","),            PrsElement(55),
                                     PrsSub(L"stringExt", stringExt, PRS_OPT), PrsSub(L"pageEvents", pageEvents, PRS_OPT),
                                     PrsEnd()};
constexpr PRS_ELEM imgExt[] = {PrsToken(L","), PrsElement(125), PrsToken(L","), PrsElement(126), PrsToken(L","),
                               PrsElement(127), PrsToken(L","), PrsElement(128), PrsEnd()};
constexpr PRS_ELEM staticImage[] = {PrsToken(L"IMAGE"), PrsToken(L":", PRS_GUARD), PrsElement(19), PrsToken(L","),
                                    PrsElement(20),     PrsToken(L","),            PrsElement(21), PrsToken(L","),
                                    PrsElement(22),     PrsToken(L","),            PrsElement(23), PrsToken(L","),
                                    PrsElement(24),     PrsToken(L","),            PrsElement(64), PrsToken(L","),
                                    PrsElement(65),     PrsToken(L","),            PrsElement(66),
                                    PrsSub(L"imgExt", imgExt, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM staticLine[] = {PrsToken(L"LINE"), PrsToken(L":", PRS_GUARD), PrsElement(8),  PrsToken(L","),
                                   PrsElement(15),    PrsToken(L","),            PrsElement(16), PrsToken(L","),
                                   PrsElement(17),    PrsToken(L","),            PrsElement(18), PrsEnd()};
// Shares its first three element numbers with the line, so a change to the meaning of 8, 15 or 16
// affects both kinds of object.
constexpr PRS_ELEM staticRect[] = {PrsToken(L"RECT"), PrsToken(L":", PRS_GUARD), PrsElement(8),  PrsToken(L","),
                                   PrsElement(15),    PrsToken(L","),            PrsElement(16), PrsToken(L","),
                                   PrsElement(71),    PrsToken(L","),            PrsElement(72), PrsToken(L","),
                                   PrsElement(70),    PrsEnd()};
constexpr PRS_ELEM staticElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"staticString", staticString, PRS_ALT),
                                       PrsSub(L"staticImage", staticImage, PRS_ALT), PrsSub(L"staticLine", staticLine, PRS_ALT),
                                       PrsSub(L"staticRect", staticRect, PRS_LAST), PrsEnd()};
constexpr PRS_ELEM pageStatic[] = {PrsToken(L"STATIC"), PrsSub(L"staticElements", staticElements, PRS_REP),
                                   PrsToken(L"END_STATIC"), PrsEnd()};

// "KEY" ":"^ <first> then "," <n> for each further element.
#define QE_ROW(n) PrsToken(L","), PrsElement(n)
constexpr PRS_ELEM pageEdit[] = {PrsToken(L"EDIT"), PrsToken(L":", PRS_GUARD), PrsElement(29), QE_ROW(31), QE_ROW(32),
                                 QE_ROW(33), QE_ROW(34), QE_ROW(35), QE_ROW(36), QE_ROW(56), QE_ROW(37), QE_ROW(38),
                                 QE_ROW(39), QE_ROW(40), QE_ROW(53), QE_ROW(54), PrsSub(L"pageEvents", pageEvents, PRS_OPT),
                                 PrsEnd()};
// The same as EDIT with elements 143 and 144 put in between 38 and 39. The values are told apart
// by place alone, so the second keyword is what lets the two forms exist side by side.
constexpr PRS_ELEM pageEdit01[] = {PrsToken(L"EDIT01"), PrsToken(L":", PRS_GUARD), PrsElement(29), QE_ROW(31), QE_ROW(32),
                                   QE_ROW(33), QE_ROW(34), QE_ROW(35), QE_ROW(36), QE_ROW(56), QE_ROW(37), QE_ROW(38),
                                   QE_ROW(143), QE_ROW(144), QE_ROW(39), QE_ROW(40), QE_ROW(53), QE_ROW(54),
                                   PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
// Shorter than EDIT: 129 and 130 stand where 36 and 56 are, and the last element, 54, is missing.
constexpr PRS_ELEM pageTextBox[] = {PrsToken(L"TEXTBOX"), PrsToken(L":", PRS_GUARD), PrsElement(29), QE_ROW(31), QE_ROW(32),
                                    QE_ROW(33), QE_ROW(34), QE_ROW(35), QE_ROW(129), QE_ROW(130), QE_ROW(37), QE_ROW(38),
                                    QE_ROW(39), QE_ROW(40), QE_ROW(53), PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM groupElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"pageEdit", pageEdit, PRS_ALT),
                                      PrsSub(L"pageEdit01", pageEdit01, PRS_ALT), PrsSub(L"pageTextBox", pageTextBox, PRS_LAST),
                                      PrsEnd()};
// Attribute statements may stand between the fields of a group, so a field takes the set as it is
// at its place in the source.
constexpr PRS_ELEM pageGroup[] = {PrsToken(L"GROUP"), PrsToken(L":", PRS_GUARD), PrsElement(28),
                                  PrsSub(L"groupElements", groupElements, PRS_REP), PrsToken(L"END_GROUP"), PrsEnd()};

constexpr PRS_ELEM buttonExt[] = {QE_ROW(174), PrsEnd()};
constexpr PRS_ELEM buttonItem[] = {PrsToken(L"BUTTON"), PrsToken(L":", PRS_GUARD), PrsElement(8), QE_ROW(11), QE_ROW(12),
                                   QE_ROW(13), QE_ROW(14), QE_ROW(55), QE_ROW(63), QE_ROW(61), QE_ROW(62), QE_ROW(67),
                                   PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsSub(L"pageActions", pageActions, PRS_OPT),
                                   PrsEnd()};
// Adds element 142 to the values of BUTTON, and then optionally 174. Events and actions may follow
// in both forms, but events have to come first.
constexpr PRS_ELEM buttonItem01[] = {PrsToken(L"BUTTON01"), PrsToken(L":", PRS_GUARD), PrsElement(8), QE_ROW(11), QE_ROW(12),
                                     QE_ROW(13), QE_ROW(14), QE_ROW(55), QE_ROW(63), QE_ROW(61), QE_ROW(62), QE_ROW(67),
                                     QE_ROW(142), PrsSub(L"buttonExt", buttonExt, PRS_OPT),
                                     PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsSub(L"pageActions", pageActions, PRS_OPT),
                                     PrsEnd()};
constexpr PRS_ELEM buttonElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"buttonItem", buttonItem, PRS_ALT),
                                       PrsSub(L"buttonItem01", buttonItem01, PRS_LAST), PrsEnd()};
constexpr PRS_ELEM pageButtons[] = {PrsToken(L"BUTTONS"), PrsSub(L"buttonElements", buttonElements, PRS_REP),
                                    PrsToken(L"END_BUTTONS"), PrsEnd()};

constexpr PRS_ELEM customItem[] = {PrsToken(L"CUSTOM_CTRL"), PrsToken(L":", PRS_GUARD), PrsElement(8), QE_ROW(11), QE_ROW(12),
                                   QE_ROW(13), QE_ROW(14), QE_ROW(69), QE_ROW(55), QE_ROW(40),
                                   PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM pageCustoms[] = {PrsToken(L"CUSTOM_CTRLS"), PrsSub(L"customItem", customItem, PRS_REP),
                                    PrsToken(L"END_CUSTOM_CTRLS"), PrsEnd()};
constexpr PRS_ELEM animItem[] = {PrsToken(L"ANIMATION"), PrsToken(L":", PRS_GUARD), PrsElement(87), QE_ROW(88), QE_ROW(89),
                                 QE_ROW(90), QE_ROW(91), QE_ROW(92), QE_ROW(93), QE_ROW(94),
                                 PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM animElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"animItem", animItem, PRS_LAST), PrsEnd()};
constexpr PRS_ELEM pageAnimations[] = {PrsToken(L"ANIMATIONS"), PrsSub(L"animElements", animElements, PRS_REP),
                                       PrsToken(L"END_ANIMATIONS"), PrsEnd()};
constexpr PRS_ELEM barItem[] = {PrsToken(L"PROGRESS"), PrsToken(L":", PRS_GUARD), PrsElement(131), QE_ROW(132), QE_ROW(133),
                                QE_ROW(134), QE_ROW(135), QE_ROW(136), QE_ROW(137), QE_ROW(138), QE_ROW(139), QE_ROW(140),
                                QE_ROW(141), PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM barElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"barItem", barItem, PRS_LAST), PrsEnd()};
constexpr PRS_ELEM pageBars[] = {PrsToken(L"PROGRESS_BARS"), PrsSub(L"barElements", barElements, PRS_REP),
                                 PrsToken(L"END_PROGRESS_BARS"), PrsEnd()};
// The element after TRACK stands before the colon; the values after it are required in full, with
// no shorter form.
constexpr PRS_ELEM chartTrack[] = {PrsToken(L"TRACK"), PrsElement(112), PrsToken(L":", PRS_GUARD), PrsElement(113),
                                   QE_ROW(114), QE_ROW(115), QE_ROW(116), QE_ROW(117), QE_ROW(161), QE_ROW(162),
                                   QE_ROW(163), QE_ROW(164), QE_ROW(165), QE_ROW(166), QE_ROW(167), QE_ROW(168),
                                   QE_ROW(169), QE_ROW(170), PrsEnd()};
// The order of the rows is the order in the source and does not follow the element numbers, for
// example 119 between 105 and 106. Sorting the rows would make existing sources unreadable.
constexpr PRS_ELEM chartItem[] = {
    PrsToken(L"CHART"), PrsToken(L":", PRS_GUARD), PrsElement(101), QE_ROW(102), QE_ROW(103), QE_ROW(104), QE_ROW(105),
    QE_ROW(119), QE_ROW(106), QE_ROW(118), QE_ROW(109), QE_ROW(110), QE_ROW(111), QE_ROW(107), QE_ROW(108), QE_ROW(145),
    QE_ROW(147), QE_ROW(146), QE_ROW(158), QE_ROW(148), QE_ROW(149), QE_ROW(150), QE_ROW(151), QE_ROW(152), QE_ROW(153),
    QE_ROW(154), QE_ROW(155), QE_ROW(156), QE_ROW(157), QE_ROW(159), QE_ROW(160), QE_ROW(171), QE_ROW(172), QE_ROW(173),
    PrsSub(L"chartTrack", chartTrack, PRS_REP), PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
// A trend has no XDATA (146) and reads SAMPLES (107) before the grid.
constexpr PRS_ELEM trendItem[] = {
    PrsToken(L"TREND"), PrsToken(L":", PRS_GUARD), PrsElement(101), QE_ROW(102), QE_ROW(103), QE_ROW(104), QE_ROW(105),
    QE_ROW(119), QE_ROW(106), QE_ROW(118), QE_ROW(107), QE_ROW(109), QE_ROW(110), QE_ROW(111), QE_ROW(108), QE_ROW(145),
    QE_ROW(147), QE_ROW(158), QE_ROW(148), QE_ROW(149), QE_ROW(150), QE_ROW(151), QE_ROW(152), QE_ROW(153), QE_ROW(154),
    QE_ROW(155), QE_ROW(156), QE_ROW(157), QE_ROW(159), QE_ROW(160), QE_ROW(171), QE_ROW(172), QE_ROW(173),
    PrsSub(L"chartTrack", chartTrack, PRS_REP), PrsSub(L"pageEvents", pageEvents, PRS_OPT), PrsEnd()};
constexpr PRS_ELEM chartElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"chartItem", chartItem, PRS_ALT),
                                      PrsSub(L"trendItem", trendItem, PRS_LAST), PrsEnd()};
constexpr PRS_ELEM pageCharts[] = {PrsToken(L"CHARTS"), PrsSub(L"chartElements", chartElements, PRS_REP),
                                   PrsToken(L"END_CHARTS"), PrsEnd()};
#undef QE_ROW

// The block kinds are told apart by their opening keyword, and CPPageCodeWnd::GetStateParser needs
// an entry for each one to hand it to its block handler.
constexpr PRS_ELEM pageObjElement[] = {PrsSub(L"pageStatic", pageStatic, PRS_ALT), PrsSub(L"pageGroup", pageGroup, PRS_ALT),
                                       PrsSub(L"pageButtons", pageButtons, PRS_ALT), PrsSub(L"pageCustoms", pageCustoms, PRS_ALT),
                                       PrsSub(L"pageAnimations", pageAnimations, PRS_ALT), PrsSub(L"pageCharts", pageCharts, PRS_ALT),
                                       PrsSub(L"pageBars", pageBars, PRS_LAST),
                                       PrsEnd()};

// Pages and the frame set.
constexpr PRS_ELEM pageWndElements[] = {PrsSub(L"pageAttr", pageAttr, PRS_ALT), PrsSub(L"pageObjElement", pageObjElement, PRS_ALT),
                                        PrsSub(L"pageActions", pageActions, PRS_ALT),
                                        PrsSub(L"pageEvents", pageEvents, PRS_LAST), PrsEnd()};
// The header's elements arrive before any of the page's contents. Whether the place and size in 2
// to 5 are used is decided by the attributes that were in force before the PAGE keyword.
constexpr PRS_ELEM pageWnd[] = {
    PrsToken(L"PAGE"), PrsToken(L":", PRS_GUARD), PrsElement(1),  PrsToken(L","), PrsElement(2),  PrsToken(L","),
    PrsElement(3),     PrsToken(L","),            PrsElement(4),  PrsToken(L","), PrsElement(5),  PrsToken(L","),
    PrsElement(6),     PrsToken(L","),            PrsElement(7),  PrsToken(L","), PrsElement(73), PrsToken(L","),
    PrsElement(74),    PrsToken(L","),            PrsElement(75), PrsSub(L"pageWndElements", pageWndElements, PRS_REP),
    PrsToken(L"END_PAGE"), PrsEnd()};
// Four margins take the place of name, size and position; the remaining header elements have the
// numbers they have in a page, so one handler reads both.
constexpr PRS_ELEM pageFrames[] = {
    PrsToken(L"FRAMESET"), PrsToken(L":", PRS_GUARD), PrsElement(95), PrsToken(L","), PrsElement(96), PrsToken(L","),
    PrsElement(97),        PrsToken(L","),            PrsElement(98), PrsToken(L","), PrsElement(6),  PrsToken(L","),
    PrsElement(7),         PrsToken(L","),            PrsElement(73), PrsToken(L","), PrsElement(74), PrsToken(L","),
    PrsElement(75),        PrsSub(L"pageWndElements", pageWndElements, PRS_REP), PrsToken(L"END_FRAMESET"), PrsEnd()};

// Enumerations.
constexpr PRS_ELEM pagesEnum[] = {PrsElement(49), PrsToken(L","), PrsElement(50), PrsEnd()};
constexpr PRS_ELEM pagesEnums[] = {PrsToken(L"ENUM"),  PrsToken(L":", PRS_GUARD),
                                   PrsElement(47),     PrsToken(L","),
                                   PrsElement(48),     PrsSub(L"pagesEnum", pagesEnum, PRS_REP),
                                   PrsToken(L"ENUM_END"), PrsEnd()};
// Enumerations are listed once per language, so the same name may turn up again in a later LANG
// block and then gets further texts.
constexpr PRS_ELEM pageEnumLangs[] = {PrsToken(L"LANG"), PrsToken(L":", PRS_GUARD), PrsElement(79),
                                      PrsSub(L"pagesEnums", pagesEnums, PRS_REP), PrsToken(L"END_LANG"), PrsEnd()};
constexpr PRS_ELEM pagesEnumsGr[] = {PrsToken(L"ENUMS"), PrsSub(L"pageEnumLangs", pageEnumLangs, PRS_REP),
                                     PrsToken(L"ENUMS_END"), PrsEnd()};

// Image lists.
constexpr PRS_ELEM pageImgRec[] = {PrsElement(84), PrsToken(L",", PRS_GUARD), PrsElement(85), PrsToken(L","),
                                   PrsElement(86), PrsEnd()};
// The name after the colon is read before the records. Each record gives the image first and then
// the two values that belong to it.
constexpr PRS_ELEM pageImgList[] = {PrsToken(L"IMAGE_LIST"), PrsToken(L":", PRS_GUARD), PrsElement(83),
                                    PrsSub(L"pageImgRec", pageImgRec, PRS_REP), PrsToken(L"END_IMAGE_LIST"), PrsEnd()};
// This table has no keyword of its own, and its repetition can match no list at all.
// CPPageImgList::EndState answers false in that case, so that an empty match does not count as a
// section.
constexpr PRS_ELEM pageImgLists[] = {PrsSub(L"pageImgList", pageImgList, PRS_REP), PrsEnd()};

// Sections may come in any order because the root repeats this choice. The order still has
// effects: attribute statements and languages are used by the sections that follow them.
constexpr PRS_ELEM pageMain[] = {PrsSub(L"pagesLangs", pagesLangs, PRS_ALT),     PrsSub(L"pagesInfo", pagesInfo, PRS_ALT),
                                 PrsSub(L"pageActions", pageActions, PRS_ALT),   PrsSub(L"pageAttr", pageAttr, PRS_ALT),
                                 PrsSub(L"pagesEnumsGr", pagesEnumsGr, PRS_ALT), PrsSub(L"pageStrTab", pageStrTab, PRS_ALT),
                                 PrsSub(L"pageImgLists", pageImgLists, PRS_ALT),
                                 PrsSub(L"pageFrames", pageFrames, PRS_ALT),     PrsSub(L"pageWnd", pageWnd, PRS_LAST),
                                 PrsEnd()};
constexpr PRS_ELEM pageRoot[] = {PrsSub(L"pageMain", pageMain, PRS_REP), PrsEnd()};


// Lists the attribute table and its eight statements. A name missing here would get no handler
// from CPPageCodeAttr::GetStateParser.
bool IsAttributeState(const wchar_t* name)
{
    for (const wchar_t* state : {L"pageAttr", L"pageMsgCode", L"pageWndMode", L"pageColor", L"editSelect", L"editType",
                                 L"editBorder", L"editStyle", L"pageFont"})
        if (qe::pag::IsState(name, state))
            return true;
    return false;
}

// One target description for the whole program, shared by all parsers and not owned. While it is
// null, colours stay the plain numbers of the source.
CTargetDefIntf* g_targetDef = nullptr;

} // namespace

// ---- value conversions

std::int32_t qe::pag::ToInt(const std::wstring& text)
{
    wchar_t* end = nullptr;
    // Reads the leading number and ignores what follows it: "12abc" gives 12, and "x" or an empty
    // text gives 0. Use it only where a wrong text may pass as 0.
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    // Values outside 32 bits are held at the limit instead of wrapping, so "3000000000" becomes
    // 2147483647.
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

std::int32_t qe::pag::ToColour(const std::wstring& text)
{
    const std::int32_t index = ToInt(text);
    // The answer may be negative when the target has no code for the index; CPPageCodeAttr::Colour
    // looks for that.
    return g_targetDef ? g_targetDef->GetColorCode(index) : index;
}

// Takes off every quote at both ends, not just one pair, and keeps quotes inside the text. A text
// of quotes alone gives an empty one.
std::wstring qe::pag::StripQuotes(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L'"');
    if (first == std::wstring::npos)
        return {};
    // For the five characters "Rot" with its quotes, the first other character is at 1 and the
    // last at 3, so three characters are taken from position 1.
    return text.substr(first, text.find_last_not_of(L'"') - first + 1);
}

// Like StripQuotes, but blanks, tabs and quotes are removed in whatever mixture they come, so
// blanks just inside the quotes go as well.
std::wstring qe::pag::StripBlanksAndQuotes(const std::wstring& text)
{
    const wchar_t* strip = L" \t\"";
    const size_t first = text.find_first_not_of(strip);
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

// ---- attribute statements

CStateParser* CPPageCodeAttr::GetStateParser(const wchar_t* name)
{
    // Answers null for a state that is no attribute statement, which keeps this handler from
    // receiving elements of other tables.
    return IsAttributeState(name) ? this : nullptr;
}

// Converts one colour and tells the running parse about an index the target does not know. Without
// a target nothing is noted, since a negative number is then simply what the source says.
std::int32_t CPPageCodeAttr::Colour(const std::wstring& text) const
{
    const std::int32_t colour = qe::pag::ToColour(text);
    // A target without a code for the index answers a negative one: the parse that drives this handler
    // collects them for one warning.
    if (colour < 0 && CPPageCode::GetTargetDefIntf() && GetCodeParser())
        if (auto* root = dynamic_cast<CPPageCode*>(GetCodeParser()->GetHandler()))
            root->NoteUnconvertedColour(qe::pag::ToInt(text), GetCodeParser()->GetCurrentRef());
    // The negative code is still returned and stored; the note leads to a warning and does not
    // stop the parse.
    return colour;
}

// Writes straight into the current set. A value stays in force until another statement replaces
// it, and objects read earlier are not affected because they took their values when they began.
bool CPPageCodeAttr::StateElem(const std::wstring& text, int element)
{
    using namespace qe::pag;
    AttributeSet& a = m_attributes;
    switch (element) {
    case 25: a.backColour = Colour(text); return true;
    case 26: a.foreColour = Colour(text); return true;
    case 51: a.selectColour1 = Colour(text); return true;
    case 52: a.selectColour2 = Colour(text); return true;
    case 60: a.borderColour = Colour(text); return true;
    case 58: a.messageId = static_cast<std::uint16_t>(ToInt(text)); return true;
    case 59: a.borderWidth = static_cast<std::int16_t>(ToInt(text)); return true;
    case 99: a.windowMode = static_cast<std::int16_t>(ToInt(text)); return true;
    case 27: a.fontName = text; return true;
    case 57: a.dataType = text; return true;
    case 68: a.style = text; return true;
    case 100: a.windowModeText = text; return true;
    default: return false;
    }
}

// ---- objects of a list, events and actions

template <class Object> void CPPageItemHandler<Object>::InitState(const wchar_t* name)
{
    // Starts an object at the beginning of its state unless one is already pending, so a repeated
    // call does not throw away what has been read.
    if (qe::pag::IsState(name, m_itemState) && !m_item)
        m_item = Create();
}

// Hands the finished object to the bound list. States other than the object's own answer true,
// since there is nothing to finish for them.
template <class Object> bool CPPageItemHandler<Object>::EndState(const wchar_t* name)
{
    if (!qe::pag::IsState(name, m_itemState) || !m_item)
        return true;
    // Bind must have been given a list before an object ends. Without one the object is deleted
    // and the state fails, so that it does not stay pending for the next start.
    if (!m_list) {
        ProgramError("PPageCode", __LINE__);
        m_item.reset();
        return false;
    }
    // The owner is set before the list takes the object over, because after the release this
    // handler no longer holds it.
    m_item->m_owner = m_owner;
    m_list->AddTail(m_item.release());
    return true;
}

// Drops the half-read object. The last round of a repetition ends this way too, when the closing
// keyword stands where a further object could begin.
template <class Object> void CPPageItemHandler<Object>::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, m_itemState))
        m_item.reset();
}

// The member functions are defined in this source file, so the two kinds in use are instantiated
// here; a further kind needs its own line.
template class CPPageItemHandler<CPageCodeEvent>;
template class CPPageItemHandler<CPageCodeAction>;

std::unique_ptr<CPageCodeEvent> CPPageCodeEvent::Create()
{
    return std::make_unique<CPageCodeEvent>();
}

// Stores the two texts as the tokens come, without stripping quotes. An element without a started
// event is refused.
bool CPPageCodeEvent::StateElem(const std::wstring& text, int element)
{
    if (!m_item)
        return false;
    if (element == 44)
        m_item->m_name = text;
    else if (element == 45)
        m_item->m_code = text;
    else
        return false;
    return true;
}

std::unique_ptr<CPageCodeAction> CPPageCodeAction::Create()
{
    // The model makes the action and the returned pointer is owned here from then on, until
    // EndState passes it to the list.
    return std::unique_ptr<CPageCodeAction>(m_model.CreateAction());
}

bool CPPageCodeAction::StateElem(const std::wstring& text, int element)
{
    CPageCodeAction* action = m_item.get();
    if (!action)
        return false;
    switch (element) {
    case 41: action->m_keyCode = qe::pag::ToInt(text); return true;
    case 42: action->m_actionId = qe::pag::ToInt(text); return true;
    case 43: action->m_text = qe::hmi::ctrl::UnquoteOldText(text); return true;
    default: return false;
    }
}

// ---- project information

CPPagesInfo::CPPagesInfo(CPageCode& model) : m_model(model), m_events(std::make_unique<CPageCodeObjList>(L"Events")) {}
CPPagesInfo::~CPPagesInfo() = default;

// Events of the project information go into a private list first, because the model keeps no list
// for them: SubStateDone picks out the one that counts.
CStateParser* CPPagesInfo::GetStateParser(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageEvents")) {
        // The list is emptied before it is bound, so events from an attempt that failed cannot be
        // taken for the first event of this one.
        m_events->Reset();
        m_eventHandler.Bind(m_events.get(), nullptr);
        return &m_eventHandler;
    }
    return this;
}

void CPPagesInfo::InitState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pagesInfo") && !m_info)
        m_info = std::make_unique<CPageCodeInfo>();
}

// Runs when the event block is over and takes the timer event while the information object is
// still pending. A block that failed leaves the timer as it was.
void CPPagesInfo::SubStateDone(const wchar_t* name, bool succeeded)
{
    if (!qe::pag::IsState(name, L"pageEvents") || !succeeded || !m_info)
        return;
    // Only a first event named "GlobalTimer" counts.
    std::unique_ptr<CPageCodeObj> first(m_events->RemoveHead());
    // The cast gives null if there is no object or if it is of another kind, so the name is read
    // from a real event.
    if (auto* event = dynamic_cast<CPageCodeEvent*>(first.get()); event && event->m_name == L"GlobalTimer")
        m_info->m_globalTimer = *event;
    m_events->Reset();
}

// The model's information is replaced as a whole and only when the section has been read to its
// end; values not given in the source arrive with the defaults of a new object.
bool CPPagesInfo::EndState(const wchar_t* name)
{
    if (!qe::pag::IsState(name, L"pagesInfo") || !m_info)
        return true;
    // With no language chosen, the first entry of the model's languages is taken. This needs the
    // LANGUAGES section to stand before PAGES_INFO or the model to have languages already;
    // otherwise the value stays -1.
    if (m_info->m_currentLanguage == -1 && !m_model.GetLanguages().empty())
        m_info->m_currentLanguage = m_model.GetLanguages().begin()->second;
    m_model.m_pagesInfo = *m_info;
    m_info.reset();
    return true;
}

// Discards the collected information, which leaves what the model held before the section
// untouched.
void CPPagesInfo::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pagesInfo"))
        m_info.reset();
}

bool CPPagesInfo::StateElem(const std::wstring& text, int element)
{
    if (!m_info)
        return false;
    switch (element) {
    case 46: m_info->m_firstPage = text; return true;
    case 82: m_info->m_currentLanguage = qe::pag::ToInt(text); return true;
    case 76: m_info->m_titleBarFont = text; return true;
    // The title bar colours are kept as the numbers of the source; they do not go through ToColour
    // as those of the attribute statements do.
    case 77: m_info->m_titleBarColour = static_cast<std::uint32_t>(qe::pag::ToInt(text)); return true;
    case 78: m_info->m_titleBarBackColour = static_cast<std::uint32_t>(qe::pag::ToInt(text)); return true;
    default: return false;
    }
}

// ---- languages

void CPPageLangTab::InitState(const wchar_t* name)
{
    // Collecting starts empty, so a second LANGUAGES section replaces the first one instead of
    // adding to it.
    if (qe::pag::IsState(name, L"pagesLangs"))
        m_languages.clear();
}

bool CPPageLangTab::EndState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageLangDef")) {
        // The pair is stored once both elements are there. A name given twice keeps the later id,
        // and the earlier id no longer counts as used.
        m_languages[m_name] = m_id;
        return true;
    }
    // A block without languages leaves those of the model as they are, so the replacement below
    // cannot leave the model without a language just because the block was empty.
    if (!qe::pag::IsState(name, L"pagesLangs") || m_languages.empty())
        return true;
    // The block's languages replace the model's. A language the model would refuse (an id outside 0..1023,
    // an id given twice, an empty name) fails the block before anything is replaced.
    std::set<std::int32_t> ids;
    // The insertion reports false for an id that is already in the set. With "LANG: 1, A" and
    // "LANG: 1, B" the second entry fails the block, and the model has not been touched yet.
    for (const auto& [language, id] : m_languages)
        if (language.empty() || id < 0 || id > CPageCode::MaxLanguageId || !ids.insert(id).second) {
            m_languages.clear();
            return false;
        }
    // The ids are copied first because removing a language changes the collection that the loop
    // walks through.
    std::vector<std::int32_t> old;
    for (const auto& [language, id] : m_model.GetLanguages())
        old.push_back(id);
    for (std::int32_t id : old)
        m_model.RemoveLanguage(id);
    bool ok = true;
    // The call stands before the test of the earlier result, so the remaining languages are still
    // added after one has been refused.
    for (const auto& [language, id] : m_languages)
        ok = m_model.AddLanguage(id, language) && ok;
    m_languages.clear();
    return ok;
}

void CPPageLangTab::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pagesLangs"))
        m_languages.clear();
}

bool CPPageLangTab::StateElem(const std::wstring& text, int element)
{
    if (element == 79)
        m_id = qe::pag::ToInt(text);
    else if (element == 82)
        m_name = qe::pag::StripBlanksAndQuotes(text);
    else
        return false;
    return true;
}

// ---- string table

void CPPageStrTab::TokenMatched(const wchar_t* text, bool matched)
{
    // The table is cleared as soon as the keyword is matched, so a later STRINGTABLE replaces an
    // earlier one. This is not undone if the rest of the section fails.
    if (matched && qe::pag::IsState(text, L"STRINGTABLE"))
        m_model.m_stringTable.Reset();
}

// Forgets the id or the language that belonged to the failed table, so that a later text cannot be
// stored under it.
void CPPageStrTab::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageResStr"))
        m_id.clear();
    else if (qe::pag::IsState(name, L"pageResLang"))
        m_language = -1;
}

bool CPPageStrTab::StateElem(const std::wstring& text, int element)
{
    switch (element) {
    case 79:
        m_language = qe::pag::ToInt(text);
        // The language's column is added before its strings are read, so even a LANG block without
        // strings leaves its language in the table.
        m_model.m_stringTable.AddLanguage(m_language);
        return true;
    case 80: m_id = text; return true;
    // The answer of the table is ignored: a string it refuses does not stop the parse and is not
    // reported. This differs from the language file's reader, which reports such a string.
    case 81: m_model.m_stringTable.SetResString(m_language, m_id, qe::pag::StripQuotes(text)); return true;
    default: return false;
    }
}

// ---- enumerations

CPPageEnums::CPPageEnums(CPageCode& model) : m_model(model) {}
CPPageEnums::~CPPageEnums() = default;

void CPPageEnums::TokenMatched(const wchar_t* text, bool matched)
{
    // The collector is made at the opening keyword. The elements below are refused while it is
    // missing, so they cannot reach the model's own enumerations.
    if (matched && qe::pag::IsState(text, L"ENUMS") && !m_collector)
        m_collector = std::make_unique<CPageEnums>();
}

// Passes the collected enumerations to the model in a single step once ENUMS_END has been read.
// The collector is released whether the copy works or not, so a later section starts with a new
// one.
bool CPPageEnums::EndState(const wchar_t* name)
{
    if (!qe::pag::IsState(name, L"pagesEnumsGr"))
        return true;
    const bool ok = m_collector && m_model.m_enums.Copy(m_collector.get());
    m_collector.reset();
    return ok;
}

// A section that breaks off loses its collector, and the model keeps the enumerations it had.
void CPPageEnums::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pagesEnumsGr"))
        m_collector.reset();
}

bool CPPageEnums::StateElem(const std::wstring& text, int element)
{
    // Also covers elements that arrive after the section has ended or failed.
    if (!m_collector)
        return false;
    switch (element) {
    case 79:
        m_language = qe::pag::ToInt(text);
        // Must come before the texts: they are stored under this language until the next LANG
        // block changes it.
        m_collector->AddLang(m_language);
        return true;
    case 47: m_enumId = qe::pag::ToInt(text); return true;
    case 48:
        m_enumName = qe::pag::StripQuotes(text);
        // The same name comes again in each further language block. What counts is that the
        // enumeration can be found afterwards, not whether this call added it.
        m_collector->AddEnum(m_enumName, m_enumId, nullptr);
        return m_collector->FindPagesEnum(m_enumName) != nullptr;
    // The value waits here for its text, which is the next element of the same record.
    case 49: m_value = qe::pag::ToInt(text); return true;
    case 50:
        // A value of an enumeration not found is skipped; a refused text is ignored.
        if (CPageEnum* found = m_collector->FindPagesEnum(m_enumName))
            found->SetEnum(m_value, m_language, qe::pag::StripBlanksAndQuotes(text));
        return true;
    default: return false;
    }
}

// ---- image lists

CPPageImgList::CPPageImgList(CPageCode& model) : m_model(model) {}
CPPageImgList::~CPPageImgList() = default;

// Prepares one of three nested levels: the collection for the section, the list under
// construction, and the record. What an earlier attempt left at that level is replaced here, which
// is why this handler needs no TabFailure.
void CPPageImgList::InitState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageImgLists")) {
        m_collected = std::make_unique<CPageImgListManager>();
    } else if (qe::pag::IsState(name, L"pageImgList")) {
        m_name.clear();
        m_list = std::make_unique<CPageImgList>();
    } else if (qe::pag::IsState(name, L"pageImgRec")) {
        // The three texts are cleared for each record, so none of them can carry over from the
        // record before.
        m_image.clear();
        m_init.clear();
        m_end.clear();
    }
}

bool CPPageImgList::EndState(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageImgRec")) {
        // The source gives the image first and then the start and end texts, while AddElem takes
        // the image last; the members keep the two orders apart.
        if (m_list)
            m_list->AddElem(m_init, m_end, m_image);
        return m_list != nullptr;
    }
    if (qe::pag::IsState(name, L"pageImgList")) {
        // An empty name or one collected already fails the list.
        CPageImgList* added = m_collected ? m_collected->AddList(m_name) : nullptr;
        // A null list from the collection means that the name was not accepted, and the records
        // read for it are not used.
        if (!added || !m_list)
            return false;
        // The list under construction has no name of its own, so the name is set again after its
        // contents have been copied over.
        added->Copy(m_list.get());
        added->SetName(m_name);
        return true;
    }
    if (qe::pag::IsState(name, L"pageImgLists")) {
        if (!m_collected) {
            ProgramError("PPageCode", 4466);
            return false;
        }
        // The lists are appended to those of the model and do not replace them. With no list
        // collected the answer is false, which tells the driver that this section was not there.
        const bool collected = m_collected->GetListNum() > 0;
        if (collected)
            m_model.m_imageLists.Append(m_collected.get());
        m_collected.reset();
        return collected;
    }
    return true;
}

bool CPPageImgList::StateElem(const std::wstring& text, int element)
{
    switch (element) {
    case 83: m_name = qe::pag::StripQuotes(text); return true;
    case 84: m_image = text; return true;
    case 85: m_init = text; return true;
    case 86: m_end = text; return true;
    default: return false;
    }
}

// ---- pages and the frame set

CPPageCodeWnd::CPPageCodeWnd(CPageCode& model)
    : m_model(model), m_actions(model),
      m_static(model, L"pageStatic",
               {{L"staticString", CPPageBlock::ItemKind::String},
                {L"staticImage", CPPageBlock::ItemKind::Image},
                {L"staticLine", CPPageBlock::ItemKind::Line},
                {L"staticRect", CPPageBlock::ItemKind::Rect}}),
      m_group(model, L"pageGroup",
              {{L"pageEdit", CPPageBlock::ItemKind::Edit},
               {L"pageEdit01", CPPageBlock::ItemKind::Edit},
               {L"pageTextBox", CPPageBlock::ItemKind::TextBox}}),
      m_buttons(model, L"pageButtons",
                {{L"buttonItem", CPPageBlock::ItemKind::Button}, {L"buttonItem01", CPPageBlock::ItemKind::Button}}),
      m_customs(model, L"pageCustoms", {{L"customItem", CPPageBlock::ItemKind::Custom}}),
      m_animations(model, L"pageAnimations", {{L"animItem", CPPageBlock::ItemKind::Animation}}),
      m_charts(model, L"pageCharts",
               {{L"chartItem", CPPageBlock::ItemKind::Chart}, {L"trendItem", CPPageBlock::ItemKind::Trend}}),
      m_bars(model, L"pageBars", {{L"barItem", CPPageBlock::ItemKind::Progress}})
{}
CPPageCodeWnd::~CPPageCodeWnd() = default;

// Chooses who reads a part of a page. Blocks, actions and events are bound to the page under
// construction each time, because the page is a new object for each PAGE or FRAMESET.
CStateParser* CPPageCodeWnd::GetStateParser(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageAttr"))
        return &m_pageAttr;
    // Static texts, groups, buttons and charts start from the page-level set; custom controls take none;
    // animations and progress bars keep their own set for the whole source.
    const struct {
        const wchar_t* state;
        CPPageBlock* block;
        // Tells whether a block begins with the page's current attributes. A block without this
        // keeps the set it has, including what its own attribute statements changed on an earlier
        // page.
        bool takesPageSet;
    } blocks[] = {{L"pageStatic", &m_static, true},     {L"pageGroup", &m_group, true},
                  {L"pageButtons", &m_buttons, true},   {L"pageCharts", &m_charts, true},
                  {L"pageCustoms", &m_customs, false},
                  {L"pageAnimations", &m_animations, false}, {L"pageBars", &m_bars, false}};
    for (const auto& b : blocks) {
        if (qe::pag::IsState(name, b.state)) {
            // This is a copy, so attribute statements inside the block do not change the page's
            // set and end with the block.
            if (b.takesPageSet)
                b.block->m_attributes = m_pageAttr.m_attributes;
            b.block->BindPage(m_page.get());
            return b.block;
        }
    }
    if (qe::pag::IsState(name, L"pageActions")) {
        // Without a page the list is null, and the item handler then reports a program error
        // instead of storing the action.
        m_actions.Bind(m_page ? &m_page->m_actionList : nullptr, m_page.get());
        return &m_actions;
    }
    if (qe::pag::IsState(name, L"pageEvents")) {
        // These events belong to the page itself; those of single controls are read by the block
        // that holds the control.
        m_events.Bind(m_page ? &m_page->m_events : nullptr, m_page.get());
        return &m_events;
    }
    return this;
}

// Fills a new page or frame set from the project-level attributes before its header is read. The
// order matters: StateElem looks at the message id and window mode set here to decide whether the
// header's place and size count.
void CPPageCodeWnd::Begin(std::unique_ptr<CPageCodeWnd> object)
{
    m_page = std::move(object);
    const AttributeSet& a = m_attributes;
    m_page->m_font = a.fontName;
    m_page->m_backColour = static_cast<std::uint32_t>(a.backColour);
    m_page->m_colour = static_cast<std::uint32_t>(a.foreColour);
    m_page->m_style = a.style;
    if (m_isFrameSet) {
        m_page->m_modal = L"No";
    } else {
        m_page->m_messageId = a.messageId;
        m_page->m_modal = a.windowModeText;
        m_page->m_windowMode = static_cast<std::uint16_t>(a.windowMode);
        // A message id wins over the window mode. A page with id 7 and mode 0 becomes a modal
        // child window and keeps the header's size, although mode 0 alone would give it the client
        // area.
        if (m_page->m_messageId != 0) {
            // A message page is a modal child window placed and sized by its header.
            m_page->m_windowMode = 1;
            m_page->m_modal = L"Yes";
        } else if (m_page->m_windowMode == 0) {
            // Mode 0 fills the client area of the model as it is at this moment; a later change of
            // that area does not reach the page.
            const qe::CRect client = m_model.GetClientArea();
            m_page->m_x = client.left;
            m_page->m_y = client.top;
            m_page->m_width = client.Width();
            m_page->m_height = client.Height();
        }
    }
    // The page-level set starts again from the project-level one, so attribute statements inside
    // one page do not reach the next.
    m_pageAttr.m_attributes = m_attributes;
}

void CPPageCodeWnd::InitState(const wchar_t* name)
{
    // An object still pending is kept, and a repeated start of the state does not lose it.
    if (m_page)
        return;
    if (qe::pag::IsState(name, L"pageWnd")) {
        m_isFrameSet = false;
        Begin(std::make_unique<CPageCodeWnd>());
    } else if (qe::pag::IsState(name, L"pageFrames")) {
        // The flag is set before Begin, which reads it to leave out message id and window mode,
        // and it later allows the margin elements.
        m_isFrameSet = true;
        Begin(std::make_unique<CPageCodeFrameset>());
    }
}

bool CPPageCodeWnd::EndState(const wchar_t* name)
{
    const bool page = qe::pag::IsState(name, L"pageWnd");
    if (!page && !qe::pag::IsState(name, L"pageFrames"))
        return true;
    // Puts the page-level attributes back before anything can return, so the next page starts
    // clean even after an error.
    m_pageAttr.m_attributes = m_attributes;
    if (!m_page) {
        ProgramError("PPageCode", page ? 3799 : 3814);
        return false;
    }
    if (page) {
        // From here on the page belongs to the model's list, and the member is null, which lets
        // the next PAGE create its own.
        m_model.m_pages.AddTail(m_page.release());
        return true;
    }
    // The cast holds because InitState creates a frame set object for this state.
    const auto* frames = static_cast<const CPageCodeFrameset*>(m_page.get());
    // A frame set takes effect when at least one margin is above 0. With 0, 0, 200, 0 it is copied
    // and switched on; with four zeros the section is read, and the model's frame set stays as it
    // was.
    if (frames->m_topMargin > 0 || frames->m_bottomMargin > 0 || frames->m_leftMargin > 0 || frames->m_rightMargin > 0) {
        m_model.m_frameset.CopyData(frames);
        m_model.SetFrameSetEnable(true);
    }
    // The contents were copied, so the temporary object is no longer needed; it must also be gone
    // before the next page can begin.
    m_page.reset();
    return true;
}

// Removes the unfinished object and its attribute changes. Objects already in the model's list are
// not affected.
void CPPageCodeWnd::TabFailure(const wchar_t* name)
{
    if (qe::pag::IsState(name, L"pageWnd") || qe::pag::IsState(name, L"pageFrames")) {
        m_page.reset();
        m_pageAttr.m_attributes = m_attributes;
    }
}

bool CPPageCodeWnd::StateElem(const std::wstring& text, int element)
{
    using qe::pag::ToInt;
    if (!m_page)
        return false;
    CPageCodeWnd& p = *m_page;
    // The header's place and size count only for message pages and child windows.
    const bool placed = p.m_messageId != 0 || p.m_windowMode == 1;
    // Null for an ordinary page, which is how the margin elements below refuse to be stored there.
    auto* frames = m_isFrameSet ? static_cast<CPageCodeFrameset*>(m_page.get()) : nullptr;
    switch (element) {
    case 1: p.m_name = text; return true;
    // The element counts as read even if its value is not used. A header with 300, 200 on a page
    // of window mode 0 is valid, and the page keeps the size of the client area.
    case 2: if (placed) p.m_width = ToInt(text); return true;
    case 3: if (placed) p.m_height = ToInt(text); return true;
    case 4: if (placed) p.m_x = ToInt(text); return true;
    case 5: if (placed) p.m_y = ToInt(text); return true;
    case 6: p.m_charGridWidth = ToInt(text); return true;
    case 7: p.m_charGridHeight = ToInt(text); return true;
    case 73: p.m_titleBar = text; return true;
    // A caption of a quoted asterisk stands for no caption and becomes an empty text; any other
    // caption loses its outer blanks and quotes.
    case 74: p.m_caption = qe::pag::StripBlanksAndQuotes(text == L"\"*\"" ? std::wstring() : text); return true;
    case 75: p.m_sysMenu = text; return true;
    case 95: if (!frames) return false; frames->m_topMargin = ToInt(text); return true;
    case 96: if (!frames) return false; frames->m_bottomMargin = ToInt(text); return true;
    case 97: if (!frames) return false; frames->m_leftMargin = ToInt(text); return true;
    case 98: if (!frames) return false; frames->m_rightMargin = ToInt(text); return true;
    default: return false;
    }
}

// ---- the parser

CPPageCode::CPPageCode()
{
    // Line ends are plain blanks in this language, so a statement may run over several lines and
    // is ended by the grammar alone.
    m_tokenizer.SetSeps(L"\n\r \t");
    m_tokenizer.AddTokSep(L",");
    m_tokenizer.AddTokSep(L":");
    m_tokenizer.SetCharSettings(L'"', L'\\', 0);
    std::vector<std::wstring> keywords;
    // The keyword list is shared with the model's classes and ends with a null entry; a null list
    // gives no keywords.
    for (const wchar_t* const* k = CPageCodeObj::GetKeywords(); k && *k; ++k)
        keywords.emplace_back(*k);
    m_parser.SetTokenizer(&m_tokenizer);
    m_parser.SetRootTable(pageRoot);
    m_parser.SetKeywords(keywords);
}

// With external set the caller keeps the model, otherwise this object takes it over and deletes
// it. In the second case the pointer must come from new and must not be owned elsewhere.
CPPageCode::CPPageCode(CPageCode* code, bool external) : CPPageCode()
{
    if (external)
        SetExtCode(code);
    else {
        m_ownCode.reset(code);
        m_code = code;
    }
}

CPPageCode::~CPPageCode() = default;

void CPPageCode::SetExtCode(CPageCode* code)
{
    // Deletes a model this object owned, so pointers to it end here. The new one stays the
    // caller's and has to outlive the parses.
    m_ownCode.reset();
    m_code = code;
    m_external = true;
}

// Applies to all parsers in the program, also to one that is already running. The target is not
// owned and has to stay alive while it is set.
void CPPageCode::SetTargetDefIntf(CTargetDefIntf* target)
{
    g_targetDef = target;
}

CTargetDefIntf* CPPageCode::GetTargetDefIntf()
{
    return g_targetDef;
}

bool CPPageCode::ParseFile(const std::wstring& path)
{
    std::string bytes;
    if (!CFileManager::ReadFileBytes(path, bytes)) {
        // Clears the fault of an earlier parse, since ReportFault would otherwise have an outdated
        // message at hand. The model is not touched when the file cannot be read.
        m_sink.Reset();
        m_unreadable = true;
        m_failed = true;
        m_unreadablePath = path;
        return false;
    }
    // The file is taken as bytes in code page 1252 and widened here; a source in another encoding
    // would give wrong letters but no error.
    return ParseCode(qe::Ansi1252ToWide(bytes));
}

// Turns the result of the last parse into one message: an unreadable file, nothing after a
// success, or the fault held by the sink. It changes nothing here, so it may be called again.
void CPPageCode::ReportFault(CPlcErrors& errors, const std::wstring& sourceName) const
{
    CSourceRef at;
    at.SetSourceName(sourceName);
    if (m_unreadable) {
        errors.AddError(PRS_ERR_OPEN_FILE, L'C', &at, m_unreadablePath.c_str());
        return;
    }
    if (!m_failed)
        return;
    if (!m_sink.IsError()) {
        // The driver always says why; should it not, the source still gets its message.
        errors.AddError(PRS_ERR_INVALID_TOKEN, L'C', &at, L"the source does not match the page source grammar");
        return;
    }
    // The framework counts lines from 0; error lists from 1 (0 meaning no line).
    at.SetLine(m_sink.GetPosition().GetLine() + 1);
    // The code and text are those of the sink, which may hold the parser's fault or the unclosed
    // quote found after the parse.
    errors.AddError(m_sink.GetCode(), L'C', &at, m_sink.GetMsgText().c_str());
}

void CPPageCode::NoteUnconvertedColour(std::int32_t index, const CSourceRef& at)
{
    // Counts all of them but keeps index and place of the first, which is enough for one warning
    // however many statements are concerned.
    if (m_unconverted.count++ == 0) {
        m_unconverted.firstIndex = index;
        m_unconverted.firstAt = at;
    }
}

// Makes new handlers that refer to the current model, so attributes and half-read objects from an
// earlier parse are gone and a model changed by SetExtCode is picked up. The model pointer must
// not be null here.
void CPPageCode::CreateHandlers()
{
    m_attr = std::make_unique<CPPageCodeAttr>();
    m_pages = std::make_unique<CPPageCodeWnd>(*m_code);
    m_actions = std::make_unique<CPPageCodeAction>(*m_code);
    // Actions outside a page go to the project's list and have no owner; actions inside a page are
    // read by the page handler's own action handler.
    m_actions->Bind(&m_code->m_actions, nullptr);
    m_info = std::make_unique<CPPagesInfo>(*m_code);
    m_enums = std::make_unique<CPPageEnums>(*m_code);
    m_strings = std::make_unique<CPPageStrTab>(*m_code);
    m_languages = std::make_unique<CPPageLangTab>(*m_code);
    m_imageLists = std::make_unique<CPPageImgList>(*m_code);
}

bool CPPageCode::ParseCode(const std::wstring& text)
{
    // A model is made only if there is none yet. A second parse on the same object therefore works
    // on the same model and adds its pages to those already there.
    if (!m_code) {
        m_ownCode = std::make_unique<CPageCode>();
        m_code = m_ownCode.get();
    }
    CreateHandlers();
    m_unreadable = false;
    // Notes about colours belong to one parse, so counting starts again here.
    m_unconverted = UnconvertedColours();
    m_sink.Reset();
    m_parser.SetHandler(this);
    m_parser.SetMsgParser(&m_sink);
    bool ok = m_parser.ParseLine(text);
    // Both are detached as soon as the driver returns; the checks below use the sink directly and
    // no longer need the parser.
    m_parser.SetMsgParser(nullptr);
    m_parser.SetHandler(nullptr);
    // A quoted text that its line's end cuts off would be taken as it stands and the rest of the line as
    // other tokens: the source is refused there, unless a fault on an earlier line stopped the parse first.
    for (const CParserToken& token : m_tokenizer.GetTokens()) {
        if (!token.unclosed)
            continue;
        if (!ok && m_sink.IsError() && m_sink.GetPosition().GetLine() < token.line)
            break;
        CSourceRef at;
        at.SetLine(token.line);
        at.SetRange(token.start, token.end);
        // The sink is cleared first so that the open quote replaces a fault from the same or a
        // later line, and it also turns a parse that succeeded into a failure.
        m_sink.Reset();
        m_sink.Error(PRS_ERR_INVALID_TOKEN, at, L"a quoted text is not closed before the end of its line", true);
        ok = false;
        break;
    }
    // Kept for ReportFault, which can be called long after the parse has returned.
    m_failed = !ok;
    return ok;
}

// Hands each section to its handler, while the root and the choice of sections stay here. A
// handler may pass nested states on to others, as the page handler does with its blocks.
CStateParser* CPPageCode::GetStateParser(const wchar_t* name)
{
    if (!name || !*name || qe::pag::IsState(name, L"pageMain"))
        return this;
    if (qe::pag::IsState(name, L"pageAttr"))
        return m_attr.get();
    if (qe::pag::IsState(name, L"pageWnd") || qe::pag::IsState(name, L"pageFrames")) {
        // The page handler gets the project-level attributes as they stand at this point. A COLOR
        // statement between two pages therefore changes the second page and not the first.
        m_pages->m_attributes = m_attr->m_attributes;
        return m_pages.get();
    }
    if (qe::pag::IsState(name, L"pageActions"))
        return m_actions.get();
    if (qe::pag::IsState(name, L"pagesInfo"))
        return m_info.get();
    if (qe::pag::IsState(name, L"pageStrTab"))
        return m_strings.get();
    if (qe::pag::IsState(name, L"pagesEnumsGr"))
        return m_enums.get();
    if (qe::pag::IsState(name, L"pagesLangs"))
        return m_languages.get();
    if (qe::pag::IsState(name, L"pageImgLists"))
        return m_imageLists.get();
    // A state not listed above has no handler at this level.
    return nullptr;
}
