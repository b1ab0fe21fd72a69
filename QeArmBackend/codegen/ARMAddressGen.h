#pragma once
// The ARM rules of the variable layout: alignment, parameters and locals of functions in registers and
// stack frames, exchange variables of handle blocks, and (Thumb-2) BOOL variables in a bit area reached
// through the bit-band alias region.
#include "QeEmitter/AddressGen.h"

class CPlcFunction;
class CPlcVar;

class CARMAddressGen : public CAddressGen {
public:
    CARMAddressGen();
    ~CARMAddressGen() override;

    // Register numbers the code generator hands over (ARM core numbers).
    void SetParameterRegs(int first, int last)
    {
        m_firstParamReg = first;
        m_lastParamReg = last;
    }
    void SetVariableRegs(int first, int last)
    {
        m_firstVarReg = first;
        m_lastVarReg = last;
    }
    void SetResultReg(int first, int second)
    {
        m_firstResultReg = first;
        m_secondResultReg = second;
    }
    void SetFrameRegs(int stack, int frame)
    {
        m_stackRegister = stack;
        m_frameRegister = frame;
        SetStackRegister(stack);
        SetFrameRegister(frame);
    }
    void SetFBlockReg(int reg) { SetFunctionBlockRegister(reg); }
    void SetSkipDataAlignCheck(bool on) { m_skipAlignmentCheck = on; }
    int GetFirstVarReg() const { return m_firstVarReg; }
    int GetLastVarReg() const { return m_lastVarReg; }

    // Rounded up to a multiple of 8 (the stack stays 8-byte aligned).
    static int StackAlign(int size);

    bool FunctionAllocation(CPlcFunction* function) override;
    using CAddressGen::FunctionAllocation;
    bool HasBitArea() override;
    void ManageAlignment(unsigned long size, unsigned long& address) override;
    bool CheckAlignment(const CPlcVar* var, int& error) override;
    bool EndFunctionBlockAllocation(CPlcFunctionBlock* block) override;
    bool EndStructAllocation(CPlcStruct* structure) override;
    bool ManageHandleVar(CPlcVar* var, const CDataBlock& block) override;
    int GetBoolDataSize() override;

protected:
    // Places one parameter (upward from the frame register) or local (downward); false on an unknown type.
    bool AllocateFunctionVar(CPlcVar* var, int lastReg, bool upward);

    int m_firstResultReg = 0;
    int m_stackRegister = 0;
    int m_frameRegister = 0;
    int m_secondResultReg = 0;
    int m_lastVarReg = 0;
    int m_lastParamReg = 0;
    int m_nextReg = 0;
    int m_frameBaseReg = 0;
    long m_runningOffset = 0;
    int m_firstParamReg = 0;
    int m_firstVarReg = 0;
    bool m_registersAvailable = false;
    bool m_notFirmware = false;
};

class CARMThumb2AddressGen : public CARMAddressGen {
public:
    // The word of the bit-band alias region that reads and writes one bit of the SRAM bit area.
    static std::uint32_t BitBandAlias(std::uint32_t byteAddress, int bit)
    {
        return (std::uint32_t(bit) + byteAddress * 8u + 0x8800000u) << 2;
    }

    bool GetDataAddress(const CPlcVar* var, int elem, unsigned long& address, long& frameOffset, unsigned long& size,
                        int& bitNumber, bool& wholeValue, bool& onStack, unsigned long& bitMask) override;
    long GetDataSize(const CPlcVar* var) override;
    bool HasBitArea() override;
};
