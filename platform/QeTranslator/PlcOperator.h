#pragma once
// IL operators as objects (LD, ADD, RET, JMP ...) and labels (IL jump targets).
#include <string>

#include "QeTranslator/PlcObject.h"

class CPlcOperator : public CPlcObject {
public:
    CPlcOperator() : CPlcObject(PLCOBJ_OPERATOR) {}
    CPlcOperator(const std::wstring& name, int code, int inputs = 1, int resultType = TYVAR_UNDEF)
        : CPlcObject(PLCOBJ_OPERATOR, name), m_code(code), m_inputs(inputs), m_resultType(resultType)
    {}
    CPlcObject* CreateCopy() const override { return new CPlcOperator(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;

    int GetOperatorCode() const { return m_code; }
    void SetOperatorCode(int code) { m_code = code; }
    int GetInputCount() const { return m_inputs; }
    void SetInputCount(int count) { m_inputs = count; }
    // Type class of the result (0: same as the first input).
    int GetResultType() const { return m_resultType; }
    void SetResultType(int type) { m_resultType = type; }
    // The process-wide RET and JMP elements.
    static CPlcOperator* GetRetObj();
    static CPlcOperator* GetJmpObj();

private:
    int m_code = OPT_MOVE;
    int m_inputs = 1;
    int m_resultType = TYVAR_UNDEF;
};

class CPlcLabel : public CPlcObject {
public:
    explicit CPlcLabel(const std::wstring& name = {}) : CPlcObject(PLCOBJ_LABEL, name) {}
    CPlcObject* CreateCopy() const override { return new CPlcLabel(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    // Index of the instruction the label stands before (-1: not placed).
    int GetInstrIndex() const { return m_instr; }
    void SetInstrIndex(int index) { m_instr = index; }
    int GetLine() const { return m_line; }
    void SetLine(int line) { m_line = line; }
    // Code address of the instruction the label stands before, once the code generator placed it.
    unsigned long GetCodeAddress() const { return m_address; }
    void SetCodeAddress(unsigned long address)
    {
        m_address = address;
        m_allocated = true;
    }
    bool IsAllocated() const { return m_allocated; }
    void ResetAddress()
    {
        m_address = 0;
        m_allocated = false;
    }

private:
    int m_instr = -1;
    int m_line = 0;
    unsigned long m_address = 0;
    bool m_allocated = false;
};
