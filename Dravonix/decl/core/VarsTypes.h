#pragma once
// The small shared vocabulary of the variables tables: the row record, section codes, column kinds, layouts,
// update hints and the string resources of Dravonix/decl. Toolkit-free.
#include <cstdint>
#include <string>

class CPlcVar;

// Section codes (the Class column).
enum VarSection : int {
    VARSEC_VAR = 0,
    VARSEC_INPUT = 1,
    VARSEC_OUTPUT = 2,
    VARSEC_INOUT = 3,
    VARSEC_EXTERNAL = 4,
    VARSEC_RESULT = 5,
};
inline bool SectionHasPins(int section)
{
    return section >= VARSEC_INPUT && section <= VARSEC_INOUT;
}

// One row of a variables table. The variable belongs to the model (or, for the result row, to the POU).
struct CPlcVarData {
    std::int32_t section = VARSEC_VAR;
    std::int32_t pin = 0; // meaningful for sections 1 to 3
    std::int32_t group = 0;
    std::uint8_t instance = 0; // the type is a known derived type (set by GetColType)
    CPlcVar* var = nullptr;
};

// Column kinds; a column number past the layout's end maps to ColNone.
enum class ColumnKind : int {
    Class = 0,
    Pin = 1,
    Name = 2,
    Type = 3,
    Group = 4,
    Address = 5,
    Init = 6,
    Array = 7,
    Attribute = 8,
    Description = 9,
    None = 255,
};

enum class Layout : int {
    List,    // the global list and a group: Name, Type, Address, Group, Array, Init value, Attribute, Description
    Program, // a program: Name, Type, Address, Array, Init value, Attribute, Description
    Section, // a block, function or method: Class, Pin, Name, Type, Array, Init value, Attribute, Description
};

// Update hints the variables data sends to the views.
enum VarsHint : int {
    HINT_RELOAD = 1,
    HINT_SELECT_VAR = 5,
    HINT_ROWS_CHANGED = 8,
    HINT_DUPLICATE_NAME = 10,
    HINT_ABOUT_TO_SAVE = 19,
    HINT_INVALID_NAME = 22,
    HINT_INVALID_TYPE = 23,
    HINT_INVALID_INIT = 29,
    HINT_ASK_MAPPED = 95,     // the hint object is an int receiving the answer; 7 is No
    HINT_ASK_NO_RESTART = 96, // the same
};
inline constexpr int kAnswerNo = 7;

// Strings of the variables tables and dialogs.
namespace declstr {
inline constexpr unsigned kNo = 268, kNoName = 338, kNoFreeSpace = 292, kFunctionResult = 1800, kMethodResult = 1940,
                          kColClass = 1594, kColPin = 1595, kColName = 1475, kColType = 1504, kColArray = 1591,
                          kColInit = 1592, kColAttribute = 1593, kColDescription = 1505, kColAddress = 1506,
                          kColGroup = 1681, kMappedToConstant = 1917, kRetainNoRestart = 1918, kPinsTitle = 590,
                          kMoveUp = 587, kMoveDown = 589, kPosTitle = 1340;
}
// The string resource, translated (the program's table).
std::wstring DeclString(unsigned id);
