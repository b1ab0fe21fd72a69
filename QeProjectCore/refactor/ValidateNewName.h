#pragma once
// Checks, before a rename changes anything, that the new name clashes with nothing in its scope.
#include <exception>
#include <string>

#include "QeTranslator/PlcObjectVisitor.h"

class CPrjManager;
class CPlcModule;
class CPlcObject;
class CPlcObjList;

namespace prj {

class CPlcObjectValidateNewNameException : public std::exception {
public:
    explicit CPlcObjectValidateNewNameException(std::string message) : m_message(std::move(message)) {}
    const std::string& GetErrorMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class CPlcObjectValidateNewName : public plc::CPlcObjectVisitor {
public:
    CPlcObjectValidateNewName(CPrjManager& manager, std::wstring newName);

    void Visit(CPlcVarGroup*) override;
    void Visit(CPlcVar* var) override;
    void Visit(CPlcEnum*) override { ValidateTypeName(); }
    void Visit(CPlcType*) override;
    void Visit(CPlcTask*) override;
    void Visit(CPlcSubrange*) override { ValidateTypeName(); }
    void Visit(CPlcStruct*) override { ValidateTypeName(); }
    void Visit(CPlcFunctionBlock*) override { ValidateProgramName(); }
    void Visit(CPlcMethodPrototype* prototype) override;
    void Visit(CPlcMethod* method) override;
    void Visit(CPlcFunction*) override { ValidateProgramName(); }
    void Visit(CPlcProgram* program) override;
    void Visit(CPlcOprRef*) override;
    void Visit(CPlcOperator*) override;
    void Visit(CPlcMacro*) override { ValidateTypeName(); }
    void Visit(CPlcLabel*) override;
    void Visit(CPlcInterface*) override { ValidateTypeName(); }
    void Visit(CPlcInstr*) override;
    void Visit(CPlcIndexRef*) override;
    void Visit(CPlcTypeDef*) override { ValidateTypeName(); }

    // Raises the exception with the message when an object of the list has the new name (the project's
    // identifier comparison, so "MOTOR" clashes with "Motor" where case does not count).
    void ValidateList(const CPlcObjList& list, const std::string& message) const;

private:
    void ValidateTypeName();
    void ValidateProgramName();
    std::string Quoted(const char* text) const;

    CPrjManager& m_manager;
    std::wstring m_newName;
};

} // namespace prj
