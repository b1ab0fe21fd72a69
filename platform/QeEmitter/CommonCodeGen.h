#pragma once
// The framework layer a processor's generator derives from: the accumulator and the state that the
// instruction emitters share (second accumulator, type names, the default format variable).
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/CodeGenerator.h"

class CPlcOprRef;
class CPlcVar;

// How MOVE copies its source into its destination.
enum CGenMoveDataType : int {
    CGEN_MOVE_UNSUPPORTED = 0, // the operands do not fit (the generator reports it with the destination)
    CGEN_MOVE_VALUE = 1,       // one elementary value through the accumulator
    CGEN_MOVE_BLOCK = 2,       // the bytes of an array, structure, instance or string
};

class CCommonCodeGen : public CCodeGenerator {
public:
    CCommonCodeGen();
    CCommonCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image, CAllocRealInitValuePolicy* policy);
    ~CCommonCodeGen() override;

    // The accumulator: a variable the processor marks with its register; its type is the type of the
    // value it holds (0: none).
    CPlcVar* GetAccumulator() const { return m_accumulator.get(); }
    int GetAccumulatorType() const;
    void SetAccumulatorType(int typeClass);
    // Bytes of a STRING function result still waiting on the stack; temporary-string stack size.
    int GetPendingStringBytes() const { return m_pendingStringBytes; }
    void SetPendingStringBytes(int bytes) { m_pendingStringBytes = bytes; }
    int GetTempStringStackSize() const { return m_tempStringStack; }
    void SetTempStringStackSize(int bytes) { m_tempStringStack = bytes; }
    // The high word of 64-bit values (owned by the processor).
    CPlcVar* GetSecondAccumulator() const { return m_secondAccumulator; }
    void SetSecondAccumulator(CPlcVar* var) { m_secondAccumulator = var; }
    // The format "TO_STRING" uses without one of its own.
    CPlcVar* GetDefaultFormatVar() const { return m_defaultFormat.get(); }
    std::vector<std::wstring>& GetTypeNames() { return m_typeNames; }

    // The kind of copy MOVE makes from source to destination: a value for two single elementary values
    // (the accumulator converts between their types), a block for operands of one type and shape (arrays,
    // structures, instances, strings), unsupported otherwise. Sets the accumulator type to the source's
    // type for a value move. Throws CCodeGenerationException 43 'G' (with the operand's text) when an
    // operand is missing or names no variable.
    CGenMoveDataType CheckMovePreconditionsAndSetType(const CPlcOprRef* source, const CPlcOprRef* destination);

protected:
    std::unique_ptr<CPlcVar> m_accumulator;
    CPlcVar* m_secondAccumulator = nullptr;
    std::unique_ptr<CPlcVar> m_defaultFormat;
    std::vector<std::wstring> m_typeNames;
    int m_pendingStringBytes = 0;
    int m_tempStringStack = 0;
};
