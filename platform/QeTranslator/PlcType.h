#pragma once
// The type of a variable or of a type definition: a type class (_TYVAR), a subtype and a type name.
// Elementary types are known here; whether a derived type name exists is asked of the open project
// through a process-wide resolver that the project manager installs.
#include <functional>
#include <string>
#include <string_view>

#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcObjectVisitor.h"

class CPlcType : public CPlcObject {
public:
    // Answers whether the open project knows a data type (or function block) of this name.
    using TypeNameResolver = std::function<bool(const std::wstring& name)>;
    // Installs the resolver (empty: none); returns the previous one.
    static TypeNameResolver SetTypeNameResolver(TypeNameResolver resolver);

    // Prefix characters of pointer and reference type names ("@INT", "&MYSTRUCT").
    static constexpr wchar_t PointerPrefix = L'@';
    static constexpr wchar_t ReferencePrefix = L'&';
    static constexpr int StringDefaultLen = 32;

    CPlcType();
    // The type of a variable, made with it (no type yet, as CPlcType()).
    explicit CPlcType(PartOf whole) noexcept : CPlcObject(PLCOBJ_BASETYPE, whole) {}
    explicit CPlcType(const std::wstring& typeText);
    CPlcType(int typeClass, int subType = 0);
    CPlcType(const CPlcType&) = default;
    // As the default one, done where it is called: each variable read gets its type so.
    [[gnu::always_inline]] CPlcType& operator=(const CPlcType& other)
    {
        CPlcObject::operator=(other);
        m_class = other.m_class;
        m_subType = other.m_subType;
        return *this;
    }
    // Same type class, subtype and type name.
    bool operator==(const CPlcType& other) const;
    bool operator!=(const CPlcType& other) const { return !(*this == other); }

    // IEC name of an elementary code; empty for codes without a name (18 and above).
    static std::wstring GetTypeName(int code);
    // Code of an elementary type name (case-insensitive); 0 when the name is no elementary type.
    static int GetTypeFromName(std::wstring_view name);

    // Sets the type from a text ("INT", "MyStruct", "POINTER TO INT", "REF_TO T", "@T");
    // returns the type class, 18 when the name is no elementary type.
    int SetType(const std::wstring& typeText);
    void SetType(int typeClass, int subType);
    int GetTypeClass() const { return m_class; }
    int GetSubType() const { return m_subType; }
    void SetSubType(int subType) { m_subType = subType; }
    // The type name as written ("INT", "MyStruct", "@INT").
    const std::wstring& GetTypeNameText() const { return GetName(); }
    // The declaration form ("INT", "MyStruct", "POINTER TO INT", "REF_TO T").
    std::wstring GetTypeString() const;

    int NumBits() const;
    static int NumBits(int typeClass);
    static int DefaultLen() { return StringDefaultLen; }
    bool IsInteger() const { return IsInteger(m_class); }
    static bool IsInteger(int typeClass);
    bool IsReal() const { return m_class == TYVAR_REAL || m_class == TYVAR_LREAL; }
    bool HasSign() const { return HasSign(m_class); }
    static bool HasSign(int typeClass);
    bool IsPointer() const { return m_class == TYVAR_POINTER || m_class == TYVAR_REFERENCE; }
    bool IsString() const { return m_class == TYVAR_STRING; }
    bool IsDerived() const { return m_class == TYVAR_DERIVED; }
    bool IsElementary() const { return m_class >= TYVAR_BOOL && m_class <= TYVAR_LAST_ELEMENTARY; }
    // The name of a derived type (or a pointer's full name); renames change it.
    const std::wstring& GetBaseTypeName() const { return GetName(); }
    void SetBaseTypeName(const std::wstring& name) { AssignName(name); }
    // The pointed type's name of a pointer or reference; empty otherwise.
    std::wstring GetPointedTypeName() const;
    // The type text names an existing type: elementary, or known to the open project.
    bool CheckName() const;

    CPlcObject* CreateCopy() const override { return new CPlcType(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

private:
    int m_class = TYVAR_UNDEF;
    int m_subType = 0;
};

namespace plc {
// Gives the declaration text of any type object (elementary, structure, enumeration, subrange, alias).
class CPlcTypeVisitor : public CPlcObjectVisitor {
public:
    void Visit(CPlcType* type) override;
    void Visit(CPlcStruct* type) override;
    void Visit(CPlcEnum* type) override;
    void Visit(CPlcSubrange* type) override;
    void Visit(CPlcTypeDef* type) override;
    void Visit(CPlcFunctionBlock* block) override;
    void Visit(CPlcInterface* itf) override;
    const std::wstring& GetTypeAsCString() const { return m_text; }

private:
    std::wstring m_text;
};
} // namespace plc
