#pragma once
// Visitor over the PLC model: each object's Accept calls the overload of its own class. The order of
// the overloads is fixed (derived visitors in other libraries rely on it). The POU subclasses fall back
// to Visit(CPlcProgram*) unless a visitor overrides them, so one handler can treat every POU alike.
class CPlcVarGroup;
class CPlcVar;
class CPlcEnum;
class CPlcType;
class CPlcTask;
class CPlcSubrange;
class CPlcStruct;
class CPlcFunctionBlock;
class CPlcMethodPrototype;
class CPlcMethod;
class CPlcFunction;
class CPlcProgram;
class CPlcOprRef;
class CPlcOperator;
class CPlcMacro;
class CPlcLabel;
class CPlcInterface;
class CPlcInstr;
class CPlcIndexRef;
class CPlcTypeDef;

namespace plc {

class CPlcObjectVisitor {
public:
    virtual ~CPlcObjectVisitor() = default;
    virtual void Visit(CPlcVarGroup*) {}
    virtual void Visit(CPlcVar*) {}
    virtual void Visit(CPlcEnum*) {}
    virtual void Visit(CPlcType*) {}
    virtual void Visit(CPlcTask*) {}
    virtual void Visit(CPlcSubrange*) {}
    virtual void Visit(CPlcStruct*) {}
    virtual void Visit(CPlcFunctionBlock* block);
    virtual void Visit(CPlcMethodPrototype*) {}
    virtual void Visit(CPlcMethod* method);
    virtual void Visit(CPlcFunction* function);
    virtual void Visit(CPlcProgram*) {}
    virtual void Visit(CPlcOprRef*) {}
    virtual void Visit(CPlcOperator*) {}
    virtual void Visit(CPlcMacro*) {}
    virtual void Visit(CPlcLabel*) {}
    virtual void Visit(CPlcInterface*) {}
    virtual void Visit(CPlcInstr*) {}
    virtual void Visit(CPlcIndexRef*) {}
    virtual void Visit(CPlcTypeDef*) {}
};

} // namespace plc
