#pragma once
// A variable of the PLC model (kind 2) with its dimensions, location, address record and initial value.
#include <cstdint>
#include <memory>
#include <string>

#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"

// Up to three dimensions. For a STRING the first holds the string length + 1 and the others the
// array sizes; otherwise all three are array sizes. 0 means "no such dimension".
class CVarDims {
public:
    static constexpr int MaxDims = 3;
    CVarDims() = default;
    CVarDims(int d0, int d1 = 0, int d2 = 0) : m_dim{d0, d1, d2} {}

    int operator[](int i) const { return (i >= 0 && i < MaxDims) ? m_dim[i] : 0; }
    int Get(int i) const { return (*this)[i]; }
    void Set(int i, int value)
    {
        if (i >= 0 && i < MaxDims)
            m_dim[i] = value;
    }
    void Clear() { m_dim[0] = m_dim[1] = m_dim[2] = 0; }
    bool IsString() const { return m_string; }
    void SetString(bool isString) { m_string = isString; }
    // String length (without the terminator); 0 for other types.
    int GetStringLen() const { return m_string && m_dim[0] > 0 ? m_dim[0] - 1 : 0; }
    void SetStringLen(int length)
    {
        m_string = true;
        m_dim[0] = length + 1;
    }
    // Number of array dimensions (the string length does not count).
    int GetNumDims() const;
    // Number of array elements; 1 for a scalar.
    int GetNumElems() const;
    int GetArrayDim(int i) const { return Get(i + (m_string ? 1 : 0)); }
    bool operator==(const CVarDims& other) const
    {
        return m_string == other.m_string && m_dim[0] == other.m_dim[0] && m_dim[1] == other.m_dim[1] &&
               m_dim[2] == other.m_dim[2];
    }
    bool operator!=(const CVarDims& other) const { return !(*this == other); }

private:
    int m_dim[MaxDims] = {0, 0, 0};
    bool m_string = false;
};

// Location of a variable: kind (none, %I, %Q, %M), size (X, B, W, D, L, R), data block, index, extra word.
class CLocVar {
public:
    CLocVar() = default;
    CLocVar(int kind, int size, int dataBlock, int index, int extra = 0)
        : m_kind(kind), m_size(size), m_dataBlock(dataBlock), m_index(index), m_extra(extra)
    {}
    int GetKind() const { return m_kind; }
    int GetSize() const { return m_size; }
    int GetDataBlock() const { return m_dataBlock; }
    int GetIndex() const { return m_index; }
    int GetExtra() const { return m_extra; }
    void Set(int kind, int size, int dataBlock, int index, int extra = 0)
    {
        m_kind = kind;
        m_size = size;
        m_dataBlock = dataBlock;
        m_index = index;
        m_extra = extra;
    }
    void SetKind(int kind) { m_kind = kind; }
    void SetSize(int size) { m_size = size; }
    void SetDataBlock(int block) { m_dataBlock = block; }
    void SetIndex(int index) { m_index = index; }
    void SetExtra(int extra) { m_extra = extra; }
    void Clear() { *this = CLocVar(); }
    // The variable is located (%I, %Q or %M): it lies in a data block.
    bool IsDataBlock() const { return m_kind >= LOCVAR_INPUT && m_kind <= LOCVAR_MEMORY; }
    bool IsAutomatic() const { return m_kind == LOCVAR_NONE; }
    // "%MD9990.28", "%IX0.1"; empty for an automatic variable.
    std::wstring ToString() const;
    // Parses a location text; false (unchanged) when it is not one.
    bool FromString(const std::wstring& text);
    // Class letter of the data block ('I', 'Q', 'M'; ' ' when automatic) and its size letter.
    wchar_t DataBlockClass() const;
    wchar_t DataBlockType() const;
    static wchar_t SizeLetter(int size);
    // Size class of a type code: 0 bit, 1 byte, 2 word, 3 double word, 4 long word; -1 none.
    static int SizeFromType(int typeClass);
    bool operator==(const CLocVar&) const = default;

private:
    int m_kind = LOCVAR_NONE;
    int m_size = LOCSIZE_BIT;
    int m_dataBlock = 0;
    int m_index = 0;
    int m_extra = 0;
};

// Relocation of an address inside a data block that the target moves.
struct CPlcRelocation {
    int type = 0;
    int dataBlock = 0;
    std::uint32_t offset = 0;
    bool operator==(const CPlcRelocation&) const = default;
};

// Address record filled by the address generator.
class CPlcAddr {
public:
    int GetRegister() const { return m_register; }
    void SetRegister(int reg) { m_register = reg; }
    bool IsInRegister() const { return m_inRegister; }
    void SetInRegister(bool on) { m_inRegister = on; }
    bool IsBaseRelative() const { return m_baseRelative; }
    std::int32_t GetOffset() const { return m_offset; }
    void SetBaseRelative(bool on, std::int32_t offset = 0)
    {
        m_baseRelative = on;
        m_offset = offset;
    }
    bool IsAllocated() const { return m_allocated; }
    void SetAllocated(bool on) { m_allocated = on; }
    std::uint32_t GetAbsoluteAddress() const { return m_absolute; }
    void SetAbsoluteAddress(std::uint32_t address)
    {
        m_absolute = address;
        m_allocated = true;
    }
    bool IsBitAddress() const { return m_bitAddress; }
    void SetBitAddress(bool on) { m_bitAddress = on; }
    int GetBitIndex() const { return m_bitIndex; }
    void SetBitIndex(int bit) { m_bitIndex = bit; }
    bool HasRelocation() const { return m_hasReloc; }
    const CPlcRelocation& GetRelocation() const { return m_reloc; }
    void SetRelocation(const CPlcRelocation& reloc)
    {
        m_reloc = reloc;
        m_hasReloc = true;
    }
    void ClearRelocation() { m_hasReloc = false; }
    void Copy(const CPlcAddr& other) { *this = other; }
    void Reset() { *this = CPlcAddr(); }
    bool operator==(const CPlcAddr&) const = default;

private:
    std::uint32_t m_absolute = 0;
    std::int32_t m_offset = 0;
    CPlcRelocation m_reloc;
    std::int16_t m_register = -1;
    std::int16_t m_bitIndex = 0;
    bool m_inRegister = false;
    bool m_baseRelative = false;
    bool m_allocated = false;
    bool m_bitAddress = false;
    bool m_hasReloc = false;
};

class CPlcVar : public CPlcObject {
public:
    CPlcVar();
    explicit CPlcVar(const std::wstring& name);
    explicit CPlcVar(std::wstring&& name); // a name made for it, taken without a copy
    // A name given as bytes, each widened to one character (ASCII as a reader found it): made in place.
    explicit CPlcVar(std::string_view bytes);
    CPlcVar(const std::wstring& name, const std::wstring& typeText);
    CPlcVar(const CPlcVar& other);
    CPlcVar& operator=(const CPlcVar& other);

    CPlcObject* CreateCopy() const override { return new CPlcVar(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;
    std::wstring GetTooltipInfo() const override;

    // ---- type ----
    const CPlcType& GetType() const { return m_type; }
    CPlcType& GetType() { return m_type; }
    // Sets the type; a STRING gets its default length when it had none.
    void SetType(const CPlcType& type);
    int SetType(const std::wstring& typeText);
    int GetTypeClass() const { return m_type.GetTypeClass(); }
    const std::wstring& GetTypeName() const { return m_type.GetTypeNameText(); }
    // The structure or function block object the type names (resolved by the preprocessor).
    CPlcObject* GetBaseObject() const { return m_baseObject; }
    void SetBaseObject(CPlcObject* object) { m_baseObject = object; }
    bool IsReal() const { return m_type.IsReal(); }
    bool HasSign() const { return m_type.HasSign(); }

    // ---- declaration ----
    std::uint32_t GetClass() const { return m_class; }
    void SetClass(std::uint32_t varClass) { m_class = varClass; }
    int GetAttribute() const { return m_attribute; }
    void SetAttribute(int attribute) { m_attribute = attribute; }
    bool IsConstant() const { return m_attribute == ATTVAR_CONSTANT; }
    bool IsRetain() const { return m_attribute == ATTVAR_RETAIN || HasFlag(FlagRetain); }
    void SetRetain(bool on) { SetFlag(FlagRetain, on); }
    const std::wstring& GetGroupName() const { return m_groupName ? *m_groupName : EmptyText(); }
    // The variables of a group share one text of its name, kept for the process's life (a project's globals are
    // thousands, its groups a few), not a copy each.
    void SetGroupName(const std::wstring& name);
    bool IsExported() const { return HasFlag(FlagExported); }
    void SetExported(bool on) { SetFlag(FlagExported, on); }
    bool IsEmbedded() const { return HasFlag(FlagEmbedded); }
    void SetEmbedded(bool on) { SetFlag(FlagEmbedded, on); }
    // Edge qualifier of a BOOL declaration: 0 none, VAREDGE_RISING (R_EDGE), VAREDGE_FALLING (F_EDGE).
    enum : int { VAREDGE_NONE = 0, VAREDGE_RISING = 1, VAREDGE_FALLING = 2 };
    int GetEdge() const { return HasFlag(FlagREdge) ? VAREDGE_RISING : HasFlag(FlagFEdge) ? VAREDGE_FALLING : 0; }
    void SetEdge(int edge)
    {
        SetFlag(FlagREdge, edge == VAREDGE_RISING);
        SetFlag(FlagFEdge, edge == VAREDGE_FALLING);
    }
    // Retention mark of the section the variable was declared in, beside RETAIN (an attribute):
    // NON_RETAIN or PERSISTENT. The compiler core keeps it for the source; it does not change storage.
    enum : int { RETENTION_NONE = 0, RETENTION_NON_RETAIN = 1, RETENTION_PERSISTENT = 2 };
    int GetRetention() const
    {
        return HasFlag(FlagNonRetain) ? RETENTION_NON_RETAIN : HasFlag(FlagPersistent) ? RETENTION_PERSISTENT : 0;
    }
    void SetRetention(int mark)
    {
        SetFlag(FlagNonRetain, mark == RETENTION_NON_RETAIN);
        SetFlag(FlagPersistent, mark == RETENTION_PERSISTENT);
    }
    bool IsInput() const { return HasFlag(FlagInput); }
    void SetInput(bool on) { SetFlag(FlagInput, on); }
    bool IsMapped() const { return HasFlag(FlagMapped); }
    void SetMapped(bool on) { SetFlag(FlagMapped, on); }
    bool IsWritableStorage() const { return HasFlag(FlagWritableStorage); }
    void SetWritableStorage(bool on) { SetFlag(FlagWritableStorage, on); }
    bool IsFunctionAccess() const { return HasFlag(FlagFunctionAccess); }
    void SetFunctionAccess(bool on) { SetFlag(FlagFunctionAccess, on); }
    // A data block that the target names ("AT FontData"), in place of a %-location.
    const std::wstring& GetAtBlockName() const { return m_more ? m_more->atBlock : EmptyText(); }
    void SetAtBlockName(const std::wstring& name);
    // Line of the source text (from 1) that declares the variable; 0 when unknown. Not saved.
    int GetDeclLine() const { return m_declLine; }
    void SetDeclLine(int line) { m_declLine = line; }
    const std::wstring& GetExchangeDescriptor() const { return m_more ? m_more->exchange : EmptyText(); }
    void SetExchangeDescriptor(const std::wstring& text);
    bool IsDataBlock() const { return HasFlag(FlagDataBlock); }
    void SetDataBlock(bool on) { SetFlag(FlagDataBlock, on); }
    bool IsBitAccessIndex() const { return HasFlag(FlagBitAccess); }
    void SetBitAccessIndex(bool on) { SetFlag(FlagBitAccess, on); }
    // Access flags: bit value 2 = may be written.
    std::uint8_t GetAccessFlags() const { return m_access; }
    void SetAccessFlags(std::uint8_t flags) { m_access = flags; }
    // Reference of a variable to itself (result variables, members); copies point it at the copy.
    CPlcObject* GetSelfRef() const { return m_selfRef; }
    void SetSelfRef(CPlcObject* object) { m_selfRef = object; }
    // A constant whose value is zero.
    bool IsNullConst() const;
    // A constant whose values lie in memory, so that it has an address: a text, an array or a structure
    // (definition: the structure or block the variable's type names, null for others). Elementary numeric
    // constants are folded into the code instead.
    bool IsConstInMemory(const CPlcObject* definition) const;

    // ---- dimensions ----
    const CVarDims& GetDims() const { return m_dims; }
    CVarDims& GetDims() { return m_dims; }
    void SetDims(const CVarDims& dims) { m_dims = dims; }
    int GetNumElems() const { return m_dims.GetNumElems(); }
    bool IsArray() const { return m_dims.GetNumDims() > 0; }
    int GetStringLen() const { return m_dims.GetStringLen(); }
    // "" for a scalar; "n" or "a, b[, c]" for arrays (the form SetSize reads).
    std::wstring StrDimensions() const;
    // "1" scalar; "n" string length (STRING) or element count; "a, b[, c]" array sizes.
    bool SetSize(const std::wstring& text);
    // Subscript of element i of the array: "[2]", "[1,0]".
    std::wstring GetSubscriptString(int index) const;

    // ---- location and address ----
    const CLocVar& GetLocation() const { return m_loc; }
    CLocVar& GetLocation() { return m_loc; }
    void SetLocation(const CLocVar& loc) { m_loc = loc; }
    std::wstring StrAddress() const { return m_loc.ToString(); }
    bool LaysOnDataBlock() const { return m_loc.IsDataBlock(); }
    wchar_t BlockClass() const { return m_loc.DataBlockClass(); }
    wchar_t BlockType() const { return m_loc.DataBlockType(); }
    const CPlcAddr& GetAddr() const { return m_addr; }
    CPlcAddr& GetAddr() { return m_addr; }
    // IEC declaration "name [AT %..] : TYPE [:= init]" (noInit leaves the initial value out).
    std::wstring GetAddressString(bool noInit = true) const;
    // Declaration form of the type with dimensions: "INT", "STRING[20]", "ARRAY[0..9] OF INT".
    std::wstring GetDeclTypeString() const;

    // ---- initial value ----
    const CPlcInit& GetInit() const { return m_init; }
    CPlcInit& GetInit() { return m_init; }
    void SetInit(const CPlcInit& init) { m_init = init; }
    bool HasInitValues() const { return !m_init.IsEmpty(); }

private:
    enum : std::uint16_t {
        FlagRetain = 1,
        FlagExported = 2,
        FlagEmbedded = 4,
        FlagInput = 8,
        FlagMapped = 16,
        FlagWritableStorage = 32,
        FlagFunctionAccess = 64,
        FlagDataBlock = 128,
        FlagBitAccess = 256,
        FlagREdge = 512,
        FlagFEdge = 1024,
        FlagNonRetain = 2048,
        FlagPersistent = 4096,
    };
    bool HasFlag(std::uint16_t f) const { return (m_varFlags & f) != 0; }
    void SetFlag(std::uint16_t f, bool on) { m_varFlags = on ? (m_varFlags | f) : (m_varFlags & ~f); }

    CPlcType m_type;
    CVarDims m_dims;
    CLocVar m_loc;
    CPlcAddr m_addr;
    CPlcInit m_init;
    // Texts few variables carry live apart, so that the many variables of a project stay small.
    struct More {
        std::wstring exchange;
        std::wstring atBlock;
        std::wstring groupName; // once the shared names are too many
    };
    More& MakeMore();
    // m_groupName for a copy of other: pointing into the copy's own texts where other's pointed into its own.
    const std::wstring* GroupNameOfCopy(const CPlcVar& other) const;

    const std::wstring* m_groupName = nullptr; // a shared text, or m_more->groupName; null: none
    std::unique_ptr<More> m_more;
    CPlcObject* m_baseObject = nullptr;
    CPlcObject* m_selfRef = nullptr;
    std::uint32_t m_class = VARCLASS_LOCAL;
    std::int8_t m_attribute = ATTVAR_NONE;
    std::uint8_t m_access = 2;
    std::uint16_t m_varFlags = 0;
    std::int32_t m_declLine = 0;
};
