#pragma once
// The occurrences of a name that a rename changes, the bank that keeps and replaces them, and the
// exception through which the rename machinery reports every failure.
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PlcObject.h"

class CPlcVar;
class CPlcProgram;
class CPlcVarGroup;

namespace prj {

class CPlcCodeFactory;

class CPlcObjectOccurrenceFinderException : public std::exception {
public:
    explicit CPlcObjectOccurrenceFinderException(std::string message) : m_message(std::move(message)) {}
    explicit CPlcObjectOccurrenceFinderException(const std::wstring& message);
    CPlcObjectOccurrenceFinderException(const CPlcObjectOccurrenceFinderException&) = default;
    const std::string& GetErrorMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Raises the finder exception when the pointer is null.
template <class T> T* NotNull(T* pointer)
{
    if (!pointer)
        throw CPlcObjectOccurrenceFinderException("Null pointer detected");
    return pointer;
}

class CPlcObjectOccurrence {
public:
    // oldName is a reference to the caller's name (the visited object's own name), read when used.
    CPlcObjectOccurrence(const std::wstring& oldName, CPlcObject* parent);
    virtual ~CPlcObjectOccurrence() = default;
    virtual void Replace(const std::wstring& newName) = 0;
    virtual bool IsSilent() const { return false; }
    virtual bool IsTextual() const { return false; }
    // First index of a textual occurrence's range (0 for the others).
    virtual int GetFirst() const { return 0; }
    const std::wstring& GetName() const { return m_oldName; }
    CPlcObject* GetParent() const { return m_parent; }

private:
    const std::wstring& m_oldName;
    CPlcObject* m_parent;
};

// A range of a POU's IL or ST body text.
class CPlcObjectOccurrenceVarInTextualProgram : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceVarInTextualProgram(const std::wstring& oldName, CPlcObject* parent, int first, int last);
    void Replace(const std::wstring& newName) override;
    bool IsTextual() const override { return true; }
    int GetFirst() const override { return m_first; }
    int GetLast() const { return m_last; }

private:
    int m_first;
    int m_last;
};

// A range of the IEC declaration text of a variable group or a POU.
template <class Owner> class CPlcObjectOccurrenceVarInIecDeclaration : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceVarInIecDeclaration(const std::wstring& oldName, Owner* parent, int first, int last)
        : CPlcObjectOccurrence(oldName, parent), m_owner(parent), m_first(first), m_last(last)
    {}
    void Replace(const std::wstring& newName) override;
    int GetFirst() const override { return m_first; }
    int GetLast() const { return m_last; }

private:
    Owner* m_owner;
    int m_first;
    int m_last;
};
extern template class CPlcObjectOccurrenceVarInIecDeclaration<CPlcVarGroup>;
extern template class CPlcObjectOccurrenceVarInIecDeclaration<CPlcProgram>;

// The result variable of a function or method named after it.
class CPlcObjectOccurrenceInFunctionResult : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInFunctionResult(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// The EXTENDS name of a function block that derives from the renamed one.
class CPlcObjectOccurrenceFBInChild : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceFBInChild(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// The EXTENDS name of an interface that derives from the renamed one.
class CPlcObjectOccurrenceInterfaceInInterface : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInterfaceInInterface(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// The IMPLEMENTS names of a function block.
class CPlcObjectOccurrenceInterfaceInFunctionBlock : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInterfaceInFunctionBlock(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// A method (or prototype) definition: the object and its result variable are renamed.
class CPlcObjectOccurrenceMethodDefinition : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceMethodDefinition(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

class CPlcObjectOccurrenceMethodPrototypeDefinition : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceMethodPrototypeDefinition(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// The declared type of a variable.
class CPlcObjectOccurrenceTypeInVar : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceTypeInVar(const std::wstring& oldName, CPlcObject* parent);
    void Replace(const std::wstring& newName) override;
};

// An external declaration of a global variable inside a function block.
class CPlcObjectOccurrenceExternalVar : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceExternalVar(const std::wstring& oldName, CPlcObject* parent, CPlcVar* var);
    void Replace(const std::wstring& newName) override;
    bool IsSilent() const override { return true; }

private:
    CPlcVar* m_var;
};

// An input variable of another implementation of a method, or of a prototype.
class CPlcObjectOccurrenceInputVar : public CPlcObjectOccurrence {
public:
    CPlcObjectOccurrenceInputVar(const std::wstring& oldName, CPlcObject* parent, CPlcVar* var);
    void Replace(const std::wstring& newName) override;

private:
    CPlcVar* m_var;
};

class CPlcObjectOccurrenceBank {
public:
    using Handle = std::shared_ptr<CPlcObjectOccurrence>;
    CPlcObjectOccurrenceBank() = default;
    explicit CPlcObjectOccurrenceBank(const CPlcCodeFactory&) {}
    // Copies share the occurrence objects.
    CPlcObjectOccurrenceBank(const CPlcObjectOccurrenceBank& other) { *this = other; }
    CPlcObjectOccurrenceBank& operator=(const CPlcObjectOccurrenceBank& other);

    // Takes ownership. Textual occurrences go before the first stored textual one with a higher first
    // index, so that within one body text the later ranges are replaced first.
    void StoreOccurrence(CPlcObjectOccurrence* occurrence);
    const std::list<Handle>& GetOccurrences() const { return m_occurrences; }
    // Replaces in reverse storing order; an exception stops there (the ones done stay done).
    void ReplaceOccurrences(const std::wstring& newName);

private:
    std::list<Handle> m_occurrences;
    // The textual entries by first index, in list order (which the insertion keeps sorted).
    std::multimap<int, std::list<Handle>::iterator> m_textual;
};

} // namespace prj
