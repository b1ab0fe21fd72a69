#pragma once
// The compiled form of a POU body: one CPlcInstr per IL line, with its operator code, modifiers and
// operands. Operands are single variables or constants (CPlcOprRef), with at most three subscripts
// (CPlcIndexRef) that are themselves single variables or constants. The code generators read these
// records and also build some themselves, so every field has a public setter.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/RecordPool.h"

class CPlcVar;
class CPlcProgram;
class CPlcLabel;

// One subscript of an operand: the index variable (or constant), its multiplication factors and the
// number of elements of the dimension it selects (for bound checks).
class CPlcIndexRef : public CPlcObject {
public:
    // Records come from the records' pool (RecordPool.h).
    static void* operator new(std::size_t size) { return plc::records::Allocate(size); }
    static void operator delete(void* place, std::size_t size) noexcept { plc::records::Free(place, size); }
    CPlcIndexRef() : CPlcObject(PLCOBJ_UNDEF) {}
    CPlcIndexRef(CPlcVar* var, const std::wstring& text, int dimCount, int mulFactor = 1, int absMulFactor = 0);
    CPlcObject* CreateCopy() const override { return new CPlcIndexRef(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;

    // The index variable or constant (not owned).
    CPlcVar* GetRefVar() const { return m_var; }
    void SetRefVar(CPlcVar* var) { m_var = var; }
    bool IsConstant() const;
    // Constant index value (0 when the index is no constant).
    long long GetConstValue() const;
    // The index as written ("i", "3", "$$idx").
    const std::wstring& GetText() const { return m_text; }
    void SetText(const std::wstring& text) { m_text = text; }
    // Elements of the selected dimension.
    int GetDimCount() const { return m_dimCount; }
    void SetDimCount(int count) { m_dimCount = count; }
    // Stride in elements (the element size is applied by the load's shift) ...
    int GetMulFactor() const { return m_mulFactor; }
    void SetMulFactor(int factor) { m_mulFactor = factor; }
    // ... and in bytes (0 while the element size is unknown; the address generator completes it).
    int GetAbsMulFactor() const { return m_absMulFactor; }
    void SetAbsMulFactor(int factor) { m_absMulFactor = factor; }
    // Which part of a qualified operand the subscript belongs to (0: the first name).
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }

private:
    CPlcVar* m_var = nullptr;
    std::wstring m_text;
    int m_dimCount = 0;
    int m_mulFactor = 1;
    int m_absMulFactor = 0;
    int m_level = 0;
};

// One operand: the object it names (a variable or constant; a label for jumps and returns; a function
// for calls), an optional pointer operand, subscripts and member path.
class CPlcOprRef : public CPlcObject {
public:
    // Records come from the records' pool (RecordPool.h).
    static void* operator new(std::size_t size) { return plc::records::Allocate(size); }
    static void operator delete(void* place, std::size_t size) noexcept { plc::records::Free(place, size); }
    static constexpr int MaxIndexes = 3;

    CPlcOprRef() : CPlcObject(PLCOBJ_UNDEF) {}
    explicit CPlcOprRef(CPlcObject* object, const std::wstring& text = {});
    CPlcOprRef(const CPlcOprRef& other);
    CPlcOprRef& operator=(const CPlcOprRef& other);
    ~CPlcOprRef() override;
    CPlcObject* CreateCopy() const override { return new CPlcOprRef(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;

    // The named object (not owned).
    CPlcObject* GetRefObj() const { return m_object; }
    void SetRefObj(CPlcObject* object) { m_object = object; }
    // The variable the operand accesses: the address generator's access variable when set, else the
    // last member of the path, else the named object when it is a variable; null otherwise.
    CPlcVar* GetVar() const;
    // The first variable of a qualified operand ("a" of "a.b.c"); null when the object is no variable.
    CPlcVar* GetBaseVar() const;
    CPlcLabel* GetLabel() const;
    bool IsVar() const { return GetVar() != nullptr; }
    bool IsConst() const;
    // Whether a write through the operand changes a constant: the constant itself or a member of a
    // constant structure.
    bool IsInConst() const;

    // Members after the first name ("b", "c" of "a.b.c"), as declared in their structure or block.
    const std::vector<CPlcVar*>& GetMemberPath() const { return m_path ? m_path->members : NoMembers(); }
    void AddMember(CPlcVar* member) { MakePath().members.push_back(member); }
    bool HasMembers() const { return m_path && !m_path->members.empty(); }
    // A variable standing for the whole qualified or dereferenced access, made by the address generator
    // (owned; replaces any earlier one).
    void SetAccessVar(CPlcVar* var);
    CPlcVar* GetAccessVar() const { return m_path ? m_path->access.get() : nullptr; }

    // Pointer operand: the pointer is loaded first and the variable is reached through it ("@p").
    CPlcOprRef* GetPointerOpr() const { return m_path ? m_path->pointer.get() : nullptr; }
    void SetPointerOpr(CPlcOprRef* pointer);

    // Subscripts, at most three (owned).
    std::size_t GetNumIndexes() const { return m_path ? m_path->indexes.size() : 0; }
    CPlcIndexRef* GetIndex(std::size_t i) const { return i < GetNumIndexes() ? m_path->indexes[i].get() : nullptr; }
    // Takes ownership; false (deleted) beyond the third.
    bool AddIndex(CPlcIndexRef* index);
    bool IsIndexed() const { return GetNumIndexes() != 0; }

    // Non-zero: the source position of the operand (the IL compiler gives its line + 1); stores then warn
    // about lossy conversions. Operands the compiler or a generator makes up keep 0.
    std::uint32_t GetSourcePos() const { return m_sourcePos; }
    void SetSourcePos(std::uint32_t pos) { m_sourcePos = pos; }
    // The operand as written (also its name).
    const std::wstring& GetText() const { return GetName(); }
    void SetText(const std::wstring& text) { AssignName(text); }

    // The name under which a variable path ("MAIN.x", "g.a[3]") is declared as one variable of its own
    // (inside debug patch programs): the path with every character that an identifier can't hold
    // replaced by '_'. Names that are identifiers already, "$$" names and located names ("%MD9990.3")
    // are returned unchanged, so the function may be applied twice.
    static std::wstring GetSingleElementVariableIdentifier(const std::wstring& path);

private:
    // What only qualified, indexed and pointer operands have, kept apart so that plain ones stay small.
    struct Path {
        static void* operator new(std::size_t size) { return plc::records::Allocate(size); }
        static void operator delete(void* place, std::size_t size) noexcept { plc::records::Free(place, size); }
        std::vector<CPlcVar*> members;
        std::unique_ptr<CPlcVar> access;
        std::unique_ptr<CPlcOprRef> pointer;
        std::vector<std::unique_ptr<CPlcIndexRef>> indexes;
    };
    Path& MakePath();
    static const std::vector<CPlcVar*>& NoMembers();

    CPlcObject* m_object = nullptr;
    std::unique_ptr<Path> m_path;
    std::uint32_t m_sourcePos = 0;
};

// One IL instruction.
class CPlcInstr : public CPlcObject {
public:
    // Records come from the records' pool (RecordPool.h).
    static void* operator new(std::size_t size) { return plc::records::Allocate(size); }
    static void operator delete(void* place, std::size_t size) noexcept { plc::records::Free(place, size); }
    CPlcInstr() : CPlcObject(PLCOBJ_UNDEF) {}
    // name: the operator as written ("LD", "JMPCN", a function name) or a generator's pseudo name.
    CPlcInstr(const std::wstring& name, int opCode, bool negate = false, bool conditional = false);
    CPlcInstr(const CPlcInstr& other);
    CPlcInstr& operator=(const CPlcInstr& other);
    ~CPlcInstr() override;
    CPlcObject* CreateCopy() const override { return new CPlcInstr(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;

    // Operator code (PLC_OPT).
    int GetOpCode() const { return m_opCode; }
    void SetOpCode(int code) { m_opCode = code; }
    // N modifier: the operand (or the condition) is negated.
    bool IsNegate() const { return m_negate; }
    void SetNegate(bool on) { m_negate = on; }
    // C modifier: jumps, returns and calls happen only when the accumulator is TRUE (FALSE with N).
    bool IsConditional() const { return m_conditional; }
    void SetConditional(bool on) { m_conditional = on; }
    // "(" deferral: the accumulator is pushed and the operation waits for the matching ")" (code 21).
    bool IsDeferred() const { return m_deferred; }
    void SetDeferred(bool on) { m_deferred = on; }

    // Operands (owned). Operand 0 is the instruction's operand; for a function call it names the
    // function and operands 1..n are the actuals after the accumulator.
    std::size_t GetNumOperands() const { return m_hasFirst ? 1 + (m_extra ? m_extra->more.size() : 0) : 0; }
    CPlcOprRef* GetOperand(std::size_t i) const
    {
        return i == 0 ? m_first.get() : i < GetNumOperands() ? m_extra->more[i - 1].get() : nullptr;
    }
    void AddOperand(CPlcOprRef* operand);
    // Replaces operand i (the old one is deleted); appends when i is the count.
    void SetOperand(std::size_t i, CPlcOprRef* operand);
    void RemoveOperands()
    {
        m_first.reset();
        if (m_extra)
            m_extra->more.clear();
        m_hasFirst = false;
    }

    // Code address, set by the code-generation framework.
    unsigned long GetCodeAddress() const { return m_codeAddress; }
    void SetCodeAddress(unsigned long address) { m_codeAddress = address; }
    // The source reference. Instructions of one statement may share one reference (a compiler hands the
    // same one to all of them); the setters below change the instruction's own copy only.
    const CSourceRef& GetSourceRef() const { return m_ref ? *m_ref : EmptyRef(); }
    void SetSourceRef(const CSourceRef& ref) { m_ref = ShareRef(ref); }
    void SetSourceRef(std::shared_ptr<const CSourceRef> ref) { m_ref = std::move(ref); }
    const std::shared_ptr<const CSourceRef>& GetSharedSourceRef() const { return m_ref; }
    // A copy of ref to hand to several instructions (from the records' pool).
    static std::shared_ptr<CSourceRef> ShareRef(const CSourceRef& ref);
    void SetSourceLine(int line) { OwnRef().SetLine(line); }
    void SetSourcePathName(const std::wstring& path) { OwnRef().SetPathName(path); }
    void SetSourceCodeRef(const std::wstring& ref, bool codeRefMode) { OwnRef().SetCodeRef(ref, codeRefMode); }
    void SetSourceObject(CPlcObject* object) { OwnRef().SetObject(object); }
    // Source line of the instruction, counted from 0 (as in its source reference).
    int GetLine() const { return GetSourceRef().GetLine(); }
    // The instruction as written (listing and messages).
    const std::wstring& GetText() const { return m_extra ? m_extra->text : NoText(); }
    void SetText(const std::wstring& text)
    {
        if (m_extra || !text.empty())
            MakeExtra().text = text;
    }
    // Flag set by the code generator from its dispatch table.
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }
    // The POU the instruction belongs to (not owned).
    CPlcProgram* GetPOU() const { return m_pou; }
    void SetPOU(CPlcProgram* pou) { m_pou = pou; }
    // Line reference or network descriptor of the first instruction of a statement; empty otherwise.
    const std::wstring& GetPragma() const { return m_extra ? m_extra->pragma : NoText(); }
    void SetPragma(const std::wstring& pragma)
    {
        if (m_extra || !pragma.empty())
            MakeExtra().pragma = pragma;
    }
    // The instruction needs no code (a RET that ends the body).
    bool IsNoCode() const { return m_noCode; }
    void SetNoCode(bool on) { m_noCode = on; }

    // "LD", "JMPCN", "ADD(", ")": the operator with its modifiers as IL writes it.
    std::wstring GetMnemonic() const;
    // Text of the IL line the record stands for: mnemonic and operands.
    std::wstring ToILText() const;
    // IL mnemonic of an operator code (empty for codes without one).
    static const wchar_t* GetOperatorName(int opCode);
    // After a POU was copied: points the copied instructions at the copy's own variables, labels and POU
    // instead of the original's, so the copy's compiled form outlives the original.
    static void RemapCompiledForm(const CPlcProgram& from, CPlcProgram& to);

private:
    static const CSourceRef& EmptyRef();
    // The reference to change: a shared one is copied first.
    CSourceRef& OwnRef();

    // What few records have (texts, operands after the first), kept apart so that the many stay small.
    struct Extra {
        static void* operator new(std::size_t size) { return plc::records::Allocate(size); }
        static void operator delete(void* place, std::size_t size) noexcept { plc::records::Free(place, size); }
        std::wstring text;
        std::wstring pragma;
        std::vector<std::unique_ptr<CPlcOprRef>> more;
    };
    Extra& MakeExtra();
    static const std::wstring& NoText();

    // Operand 0 apart: most instructions have exactly one.
    std::unique_ptr<CPlcOprRef> m_first;
    std::unique_ptr<Extra> m_extra;
    std::shared_ptr<const CSourceRef> m_ref;
    CPlcProgram* m_pou = nullptr;
    unsigned long m_codeAddress = 0;
    int m_opCode = OPT_NOP;
    int m_flag = 0;
    bool m_negate = false;
    bool m_conditional = false;
    bool m_deferred = false;
    bool m_noCode = false;
    bool m_hasFirst = false;
};
