#pragma once
// The ARM plug-in's firmware header generator. The ARM address generator lays the data out for data fill,
// and with data fill on the header also keeps the two ARM rules a firmware's C compiler (AAPCS) would not
// follow on its own:
// - no member is aligned to more than 4 bytes (an LREAL after a DINT lies at offset 4, where C would put a
//   double at 8): structures and instance frames are written between "#pragma pack(push, 4)" and
//   "#pragma pack(pop)";
// - a structure takes a multiple of 4 bytes, of 8 with an LREAL or 64-bit integer member of its own (two
//   BYTEs take 4, where C would take 2): a trailing "fill_<offset>" member pads it to its PLC size, so that
//   arrays of it have the PLC's stride.
// With data fill off the structures and frames are the base generator's, member for member.
//
// The PLC code passes REAL and LREAL arguments and results of firmware functions in core registers, with
// or without VFP: the prototype of such a function asks a firmware built for the VFP calling convention
// (__ARM_PCS_VFP) for the base convention.
#include "QeProjectCore/build/FwHeaderGenerator.h"

class CARMFwHeaderGenerator : public CFwHeaderGenerator {
public:
    // Lays out with the address generator of the ProcessorCode's core (Thumb-2 for 7 and 17, else ARM32).
    explicit CARMFwHeaderGenerator(int processorCode = 0);
    ~CARMFwHeaderGenerator() override;

    bool GenerateStructHeader(const CPlcStruct* structure) override;
    bool GenerateFunctionHeader(const CPlcFunction* function) override;
    bool GenerateFBlockHeader(const CPlcFunctionBlock* block) override;
    // The base's padding; inside a structure also the trailing fill up to the structure's PLC size.
    int AddStructSpareData(CPlcObjList& members, int offset) override;

private:
    // Writes the entry between the packing pragmas when data fill is on; `pop` ends the packing.
    template <class Generate> bool Packed(Generate generate, const wchar_t* pop);
};
