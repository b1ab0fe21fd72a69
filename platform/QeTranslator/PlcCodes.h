#pragma once
// Codes shared by every user of the PLC object model: object kinds, body languages, type classes,
// variable attributes and sections, location kinds and IL operator codes. Stored files and the code
// generator rely on these numeric values; never renumber them.
#include <cstdint>

// Object kinds are bit values so that searches can take masks of several kinds.
enum enuPLCObjType : std::uint32_t {
    PLCOBJ_UNDEF = 0,
    PLCOBJ_VAR = 0x2,
    PLCOBJ_CONSTREF = 0x4, // accepted beside constants by the watch resolver
    PLCOBJ_PROGRAM = 0x8,  // also SFC action/transition code objects
    PLCOBJ_RESERVED10 = 0x10,
    PLCOBJ_LABEL = 0x20,
    PLCOBJ_FUNCTIONBLOCK = 0x40,
    PLCOBJ_FUNCTION = 0x80,
    PLCOBJ_TASK = 0x100,
    PLCOBJ_OPERATOR = 0x200,
    PLCOBJ_BASETYPE = 0x400,
    PLCOBJ_MACRO = 0x800,
    PLCOBJ_ENUM = 0x1000,
    PLCOBJ_STRUCT = 0x2000,
    PLCOBJ_SUBRANGE = 0x4000,
    PLCOBJ_TYPEDEF = 0x8000,
    PLCOBJ_METHOD = 0x20000,
    PLCOBJ_INTERFACE = 0x40000,
    PLCOBJ_METHODPROTO = 0x80000,
    PLCOBJ_VARGROUP = 0x100000,
};

// Masks the callers use.
constexpr std::uint32_t PLCOBJ_MASK_NAMECLASH = 0xFFEFFEFF; // all but groups and tasks
constexpr std::uint32_t PLCOBJ_MASK_DATATYPES_FB = 0xF040;
constexpr std::uint32_t PLCOBJ_MASK_POUS = PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION | PLCOBJ_METHOD;
constexpr std::uint32_t PLCOBJ_MASK_DEFINITIONS =
    PLCOBJ_MACRO | PLCOBJ_ENUM | PLCOBJ_STRUCT | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE;

// Body language of a POU.
enum _TYSOURCE : int {
    TYSRC_IL = 0,
    TYSRC_FBD = 1,
    TYSRC_LD = 2,
    TYSRC_ST = 3,
    TYSRC_SFC = 4,
    TYSRC_LD2 = 5,
    TYSRC_EMBEDDED = 6, // body provided by the target firmware
    TYSRC_EXTERNAL = 7, // source outside (library), or SFC code whose language is not chosen yet
};

// Type class of a variable or type.
enum _TYVAR : int {
    TYVAR_UNDEF = 0,
    TYVAR_BOOL = 1,
    TYVAR_SINT = 2,
    TYVAR_USINT = 3,
    TYVAR_BYTE = 4,
    TYVAR_INT = 5,
    TYVAR_UINT = 6,
    TYVAR_WORD = 7,
    TYVAR_TIME = 8, // durations in milliseconds, 32-bit signed
    TYVAR_DINT = 9,
    TYVAR_UDINT = 10,
    TYVAR_DWORD = 11,
    TYVAR_LINT = 12,
    TYVAR_ULINT = 13,
    TYVAR_LWORD = 14,
    TYVAR_REAL = 15,
    TYVAR_LREAL = 16,
    TYVAR_STRING = 17,
    TYVAR_DERIVED = 18, // user type named by the type name
    TYVAR_UNDEFINED = 19,
    TYVAR_POINTER = 20,
    TYVAR_REFERENCE = 21,
};
constexpr int TYVAR_LAST_ELEMENTARY = TYVAR_STRING;

// Variable attribute.
enum ATTVAR : int {
    ATTVAR_NONE = 0,
    ATTVAR_RETAIN = 1,
    ATTVAR_CONSTANT = 2,
    ATTVAR_ANY = 3, // query filter only
};

// Variable class: a mask of declaration sections.
enum : std::uint32_t {
    VARCLASS_LOCAL = 0x1,
    VARCLASS_INPUT = 0x2,
    VARCLASS_OUTPUT = 0x4,
    VARCLASS_INOUT = 0x8,
    VARCLASS_PARAMS = 0xE,
    VARCLASS_EXTERNAL = 0x10,
    VARCLASS_GLOBAL = 0x20,
    VARCLASS_TEMP = 0x40,
    VARCLASS_CONSTANT = 0x80,
    VARCLASS_GENERATED = 0x100,
};

// Declaration sections as written in the source.
enum PlcSourceVarType : int {
    PLCSRC_VAR = 0,
    PLCSRC_VAR_GLOBAL = 1,
    PLCSRC_VAR_GLOBAL_CONSTANT = 2,
    PLCSRC_VAR_GLOBAL_RETAIN = 3,
    PLCSRC_VAR_INPUT = 4,
    PLCSRC_VAR_OUTPUT = 5,
    PLCSRC_VAR_IN_OUT = 6,
    PLCSRC_VAR_EXTERNAL = 7,
    PLCSRC_VAR_CONSTANT = 8,
};

// Location of a variable (%I, %Q, %M) and the size letter of an address.
enum : int { LOCVAR_NONE = 0, LOCVAR_INPUT = 1, LOCVAR_OUTPUT = 2, LOCVAR_MEMORY = 3 };
enum : int {
    LOCSIZE_BIT = 0,
    LOCSIZE_BYTE = 1,
    LOCSIZE_WORD = 2,
    LOCSIZE_DWORD = 3,
    LOCSIZE_LWORD = 4,
    LOCSIZE_REAL = 5
};

// IL operator codes.
enum PLC_OPT : int {
    OPT_MOVE = 0,
    OPT_LD = 1,
    OPT_ST = 2,
    OPT_S = 3,
    OPT_R = 4,
    OPT_AND = 5,
    OPT_OR = 6,
    OPT_XOR = 7,
    OPT_ADD = 8,
    OPT_SUB = 9,
    OPT_MUL = 10,
    OPT_DIV = 11,
    OPT_GT = 12,
    OPT_GE = 13,
    OPT_EQ = 14,
    OPT_NE = 15,
    OPT_LE = 16,
    OPT_LT = 17,
    OPT_JMP = 18,
    OPT_CAL = 19,
    OPT_RET = 20,
    OPT_CLOSE = 21, // ")" ending a deferred operation
    OPT_FUNCALL = 22,
    OPT_NOT = 23,
    OPT_MOD = 24,
    OPT_ADDR = 25,
    OPT_SIZEOF = 26,
    OPT_NOP = 27,
    OPT_FIRST_EMBEDDED = 1095, // embedded standard functions
};
