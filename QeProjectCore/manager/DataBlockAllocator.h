#pragma once
// Free and taken places of one data block of the target. Global variables may be placed at explicit
// addresses inside the data blocks a target declares ("%MB60000.12": location class, data-block number,
// index in the block). The allocator is a short-lived object over the open project: it collects the main
// module's located globals, takes one block as the current one (the target variable that declares it), and
// answers which ranges of that block are free (the holes), which variable overlaps another one and where a
// variable would fit. The facade's address checks (PrjDataBlocks.cpp) and the IDE's variable editors use
// it; the build does not.
//
// Units: an index steps by the block's unit (bits of one element of the block: 8 for a byte block, 16 for
// a word block, the size of the element type for a block of structures). Holes keep their offset as an
// index and their size in bits. Sizes of variables are counted in bits; a variable whose size is not a
// multiple of the unit covers the unit it starts to fill.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeTranslator/PlcObjList.h"

class CAddressGen;
class CPlcObject;
class CPlcStruct;
class CPlcVar;
class CPrjManager;

// A free range of the current block: offset in units (an index), size in bits.
struct HOLEREC {
    std::int32_t offset = 0;
    std::int32_t size = 0;
};
static_assert(sizeof(HOLEREC) == 8, "a hole is two 32-bit words");

class CDataBlockAllocator {
public:
    CDataBlockAllocator();
    ~CDataBlockAllocator();
    CDataBlockAllocator(const CDataBlockAllocator&) = delete;
    CDataBlockAllocator& operator=(const CDataBlockAllocator&) = delete;

    // Takes the project of the manager: an address generator of the target's processor (the framework's
    // own rules when the plug-in gives none) and the main module's global variables that have a location,
    // in module order. False without an open project or main module. Bit addressing is switched off.
    bool Init(CPrjManager* manager);
    // Appends a variable to the located variables; false for null or a variable without a location.
    bool Add(CPlcVar* var);
    // No current block, no holes, unit 0.
    void Reset();
    // Makes the variable that declares a data block the current block and takes its unit: the element
    // type's bits for a block of a derived type, else the bits of the location's size class. False (and no
    // current block) without a manager or block, or when the unit is not positive (a derived type that is
    // unknown or has no size).
    bool SetDataBlock(CPlcVar* block);
    // Computes the holes of the current block; false without one or when its size is unknown.
    bool RecalcHoles();
    // The free units of the current block (the holes' bits divided by the unit); -1 without a block.
    int GetTotalFreeSpace() const;
    const std::vector<HOLEREC>& GetArrHoles() const { return m_holes; }
    // The unit of the current block in bits; 0 without one.
    int GetNumBits() const { return m_unit; }
    // The first index of the current block at which the variable fits (aligned by the processor's rule
    // for its size); -1 without a block, for a variable of unknown size, or when no hole holds it.
    int FindFreeSpace(CPlcVar* var) const;
    // The first located variable (list order) of the variable's data block whose range meets the
    // variable's own; never the variable itself nor one of the same name. Null without a current block,
    // for a variable outside the data blocks or of unknown size, and when none overlaps.
    CPlcVar* GetOverlappingDatablockVar(CPlcVar* var) const;
    // The target variable that declares data block number dataBlock of location class locClass (LOCVAR_*):
    // the first global variable of the project with the data-block mark and a description that is not one
    // of the located variables. Null when none.
    CPlcVar* GetIOTargetVar(int locClass, int dataBlock) const;

    bool IsBitAddressing() const { return m_bitAddressing; }
    CPlcVar* GetDataBlock() const { return m_dataBlock; }
    const CPlcObjList* GetLocatedVars() const { return m_located.get(); }

protected:
    // The bits the variable takes (times its array elements with withElements); -1 when its type is
    // unknown or cannot be laid out, or the size does not fit 31 bits.
    int CalcBitSize(const CPlcVar* var, bool withElements) const;
    // Gives every member of the structure whose type is a derived one its type object: a copy kept in
    // keep (which owns it), nested structures and blocks resolved and laid out first. The members point
    // into keep afterwards, so structure is normally a copy living no longer than keep. False when a type
    // is unknown, contains itself or cannot be laid out.
    bool ResolveStructDependencies(CPlcStruct* structure, CPlcObjList& keep) const;

private:
    // Nesting of derived types beyond which a type counts as unknown (types that contain themselves).
    static constexpr int kMaxTypeDepth = 32;

    long long BitSize(const CPlcVar* var, bool withElements, int depth) const;
    long long DerivedBitSize(const CPlcVar* var, int depth) const;
    // The copies of project types made for one measurement, one per type, owned by keep.
    struct TypeCopies {
        CPlcObjList keep;
        std::unordered_map<const CPlcObject*, CPlcObject*> made;
        CPlcObject* Take(const CPlcObject& type);
    };
    // Resolves the members of a structure or block copy, then lays it out; other types need nothing.
    bool LayOut(CPlcObject* type, TypeCopies& copies, int depth) const;
    // Resolves a list of members (of a structure or of a block instance).
    bool ResolveMembers(CPlcObjList& members, TypeCopies& copies, int depth) const;
    // The first project type (block, enumeration, structure, subrange, type definition) of the name.
    const CPlcObject* FindType(const std::wstring& name) const;
    // Units the variable covers from its index: its bits divided by the unit, rounded up; -1 when unknown.
    long long UnitsOf(const CPlcVar* var) const;
    // Same location class and data-block number as the current block.
    bool InCurrentBlock(const CPlcVar* var) const;

    std::unique_ptr<CPlcObjList> m_located;
    std::vector<HOLEREC> m_holes;
    bool m_bitAddressing = false;
    CPrjManager* m_manager = nullptr;
    int m_unit = 0;
    std::unique_ptr<CAddressGen> m_addressGen;
    CPlcVar* m_dataBlock = nullptr;
};
