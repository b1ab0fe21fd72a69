#pragma once
// Values on the wires of a network while it is lowered: a variable or constant (possibly negated), or
// an AND/OR tree of them that is written as an accumulator chain when a reader needs it ("LD a",
// "AND b", "OR(" ... ")"). Shared by the FBD/LD and the LD2 compilers.
#include <string>
#include <vector>

#include "QeTranslator/graph/lower/GraphEmitter.h"

namespace graphlower {

struct Value {
    enum class Kind { Operand, And, Or };
    Kind kind = Kind::Operand;
    std::wstring text; // Operand: the variable or constant
    bool negated = false;
    std::wstring type; // "" for a number that takes its reader's type
    std::vector<Value> parts;
    int depth = 0; // nesting of AND/OR groups

    static Value Operand(const std::wstring& text, const std::wstring& type)
    {
        Value v;
        v.text = text;
        v.type = type;
        return v;
    }
    bool IsBool() const { return kind != Kind::Operand || type == L"BOOL"; }
};

class CValueEmitter {
public:
    // Groups nest at most this deep; a deeper one is computed into a temporary first, so that writing a
    // chain never recurses without bound, whatever the network.
    static constexpr int MaxDepth = 32;

    explicit CValueEmitter(CBodyEmitter& out) : m_out(out) {}
    CBodyEmitter& Emitter() { return m_out; }

    Value Negate(const Value& v);
    Value And(const Value& a, const Value& b) { return Join(Value::Kind::And, a, b); }
    Value Or(const Value& a, const Value& b) { return Join(Value::Kind::Or, a, b); }
    // A plain variable or constant holding the value (computed into a temporary when it is none).
    Value Materialize(const Value& v);
    // The value as it is now, kept in a temporary (also a plain variable).
    Value Hold(const Value& v);
    // The value into the accumulator.
    void Load(const Value& v);
    // The accumulator combined with the value ("AND x", "ORN x", "AND(" ... ")").
    void Apply(const wchar_t* op, const Value& v);
    // A contact on a variable: kinds 0 open, 1 closed, 2 rising and 3 falling edge (hidden memory
    // "$$em<tag>", pulse "$$ep<tag>").
    Value Contact(const std::wstring& var, int kind, const std::wstring& tag);
    // A coil: kinds 0 ST, 1 STN, 2 and 3 edge coils (hidden memory "$$cm<tag>"), 4 R, 5 S. Answers the
    // power passed on (held in a temporary when passes).
    Value Coil(const Value& power, const std::wstring& var, int kind, const std::wstring& tag, bool passes);

private:
    Value Join(Value::Kind kind, const Value& a, const Value& b);
    Value Prepare(const Value& v, bool deferred);
    void Write(const Value& v);
    // The parts after the first combined with the accumulator; one prepared operand combined with it.
    void Combine(const wchar_t* op, const Value& v);
    void Put(const wchar_t* op, const Value& part);
    CBodyEmitter& m_out;
};

} // namespace graphlower
