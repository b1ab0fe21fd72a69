#pragma once
// Keeps the declaration text of a POU or variable group (the user's VAR ... END_VAR sections) and its
// variables in step. Update writes the text from the variables; Commit replaces the variables from the
// text; AddVar, DeleteVar and RenameVar edit the text in place, so that the user's layout and comments
// stay as they are.
#include <functional>
#include <string>

#include "QeTranslator/ParserException.h"

class CPlcObject;
class CPlcProgram;
class CPlcVar;
class CPlcVarGroup;

namespace plc {

class CIECTextVarManager {
public:
    // Answers whether a name may be declared (the IDE's validity check); empty: every identifier.
    using NameValidator = std::function<bool(const std::wstring& name)>;

    explicit CIECTextVarManager(NameValidator validator = {}) : m_validator(std::move(validator)) {}

    // The declaration text of a POU (its header line, then its sections) or a group (its VAR_GLOBAL
    // sections); empty for other objects.
    std::wstring Update(const CPlcObject* pouOrGroup) const;
    // Replaces the variables of the POU or group by those the text declares. A syntax error throws
    // parser::CParserException (message, line, column) and leaves the variables unchanged.
    void Commit(const std::wstring& text, CPlcObject* pouOrGroup) const;

    // The text with the variable's declaration added at the end of the section it belongs to (a new
    // section at the end when there is none).
    static std::wstring AddVar(const std::wstring& text, const CPlcVar& var);
    // The text without the declaration of the name (only the name when others share its declaration).
    static std::wstring DeleteVar(const std::wstring& text, const std::wstring& name);
    // The text with the declared name changed; uses in comments and elsewhere stay.
    static std::wstring RenameVar(const std::wstring& text, const std::wstring& newName, const std::wstring& oldName);

private:
    NameValidator m_validator;
};

} // namespace plc
