#pragma once
// Occurrences in the elements of FBD and LD bodies; each replacement writes the body back.
#include "QeProjectCore/refactor/Occurrence.h"

class CPlcFBDCode;
class CPlcFBDElement;
class CPlcFBDPin;
class CPlcLD2Code;
class CPlcLD2Object;
class CPlcLD2Pin;
class CPlcSFCCondition;
class CPlcSFCParsingResult;

namespace prj {

// A range of an FBD element's text: a block's instance name, a call text, a variable or an expression.
class CPlcObjectOccurrenceVarInFBDExpression : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceVarInFBDExpression(const std::wstring& oldName, CPlcObject* parent, int first, int last,
                                           CPlcFBDElement* element, CPlcFBDCode* code);
    void Replace(const std::wstring& newName) override;
    int GetFirst() const override { return m_first; }

private:
    int m_first, m_last;
    CPlcFBDElement* m_element;
    CPlcFBDCode* m_code;
};

// A pin name (a block input or output, a call's result pin).
class CPlcObjectOccurrenceInFBDPin : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInFBDPin(const std::wstring& oldName, CPlcObject* parent, CPlcFBDPin* pin, CPlcFBDCode* code,
                                 bool silent);
    void Replace(const std::wstring& newName) override;
    bool IsSilent() const override { return m_silent; }

private:
    CPlcFBDPin* m_pin;
    CPlcFBDCode* m_code;
    bool m_silent;
};

// An LD element named exactly by the name: a box's type or function name, a contact's or coil's variable.
class CPlcObjectOccurrenceInFBD : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInFBD(const std::wstring& oldName, CPlcObject* parent, CPlcFBDElement* element,
                              CPlcFBDCode* code);
    void Replace(const std::wstring& newName) override;

private:
    CPlcFBDElement* m_element;
    CPlcFBDCode* m_code;
};

// The type name of an FBD or LD block instance.
class CPlcObjectOccurrenceTypeInFBDFunctionBlock : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceTypeInFBDFunctionBlock(const std::wstring& oldName, CPlcObject* parent, CPlcFBDElement* block,
                                               CPlcFBDCode* code);
    void Replace(const std::wstring& newName) override;
    bool IsSilent() const override { return true; }

private:
    CPlcFBDElement* m_block;
    CPlcFBDCode* m_code;
};

// A range of an LD2 element's text: a function box's name, a variable, contact, coil or expression.
class CPlcObjectOccurrenceVarInLD2Expression : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceVarInLD2Expression(const std::wstring& oldName, CPlcObject* parent, int first, int last,
                                           CPlcLD2Object* element, CPlcLD2Code* code);
    void Replace(const std::wstring& newName) override;
    int GetFirst() const override { return m_first; }

private:
    int m_first, m_last;
    CPlcLD2Object* m_element;
    CPlcLD2Code* m_code;
};

// An LD2 box named by the name: what changes is chosen by the kind.
class CPlcObjectOccurrenceInLD2Box : public CPlcObjectOccurrence {
public:
    enum class Field { Instance, Function, Type, MethodCall };
    CPlcObjectOccurrenceInLD2Box(const std::wstring& oldName, CPlcObject* parent, CPlcLD2Object* box, CPlcLD2Code* code,
                                 Field field);
    void Replace(const std::wstring& newName) override;
    bool IsSilent() const override { return m_field == Field::Type; }

private:
    CPlcLD2Object* m_box;
    CPlcLD2Code* m_code;
    Field m_field;
};

class CPlcObjectOccurrenceInLD2Pin : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInLD2Pin(const std::wstring& oldName, CPlcObject* parent, CPlcLD2Pin* pin, CPlcLD2Code* code);
    void Replace(const std::wstring& newName) override;

private:
    CPlcLD2Pin* m_pin;
    CPlcLD2Code* m_code;
};

// A range of an SFC transition condition (a variable or an expression).
class CPlcObjectOccurrenceVarInSFCExpression : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceVarInSFCExpression(const std::wstring& oldName, CPlcObject* parent, int first, int last,
                                           CPlcSFCCondition* condition, CPlcSFCParsingResult* result);
    void Replace(const std::wstring& newName) override;
    int GetFirst() const override { return m_first; }

private:
    int m_first, m_last;
    CPlcSFCCondition* m_condition;
    CPlcSFCParsingResult* m_result;
};

} // namespace prj
