/*
 * Builds AND/OR trees of operands and prints them as IL accumulator lines on a CBodyEmitter. Join
 * combines values, writing lines itself only for a tree that got too deep. When a reader needs a
 * value, Load runs Prepare over the tree, which reorders operands or computes them ahead, and
 * Write, Combine and Put then print the chain recursively. Preparation has to come before the
 * chain's first LD, since computing a temporary overwrites the accumulator. Edge contacts and
 * coils write their lines at once, so for them the order of calls is the order of evaluation.
 */
#include "QeTranslator/graph/lower/GraphValue.h"

#include <algorithm>

namespace graphlower {

// A part of the same kind is spliced in, so AND(a, b) joined with c gives one flat AND of a, b and
// c at depth 1; a part of the other kind nests and adds a level. Two TRUE operands of a series
// leave no parts and give TRUE back.
Value CValueEmitter::Join(Value::Kind kind, const Value& a, const Value& b)
{
    Value v;
    v.kind = kind;
    v.type = L"BOOL";
    for (const Value* part : {&a, &b}) {
        // The power rail's TRUE is no operand of a series.
        if (kind == Value::Kind::And && part->kind == Value::Kind::Operand && !part->negated && part->text == L"TRUE")
            continue;
        if (part->kind == kind)
            v.parts.insert(v.parts.end(), part->parts.begin(), part->parts.end());
        else
            v.parts.push_back(*part);
    }
    if (v.parts.empty())
        return Value::Operand(L"TRUE", L"BOOL");
    if (v.parts.size() == 1)
        return v.parts[0];
    for (const Value& part : v.parts)
        v.depth = std::max(v.depth, part.depth + 1);
    return v.depth > MaxDepth ? Materialize(v) : v;
}

Value CValueEmitter::Negate(const Value& v)
{
    // A BOOL operand just flips its flag, so two negations cancel without code.
    if (v.kind == Value::Kind::Operand && v.IsBool()) {
        Value n = v;
        n.negated = !n.negated;
        return n;
    }
    if (v.kind != Value::Kind::Operand) {
        Value n = Materialize(v);
        n.negated = true;
        return n;
    }
    // A bit-wise NOT of a number.
    Load(v);
    m_out.Line(L"NOT");
    std::wstring t = m_out.Temp(v.type);
    m_out.Line(L"ST", t);
    return Value::Operand(t, v.type);
}

// A plain operand comes back as the variable itself, so a store to it before the value is read
// changes what is read; Hold takes a copy instead.
Value CValueEmitter::Materialize(const Value& v)
{
    if (v.kind == Value::Kind::Operand && !v.negated)
        return v;
    return Hold(v);
}

Value CValueEmitter::Hold(const Value& v)
{
    Load(v);
    std::wstring type = v.type.empty() ? L"BOOL" : v.type;
    std::wstring t = m_out.Temp(type);
    m_out.Line(L"ST", t);
    return Value::Operand(t, type);
}

// The IL deferral "OP(" takes its first operand on its own line: a nested group must start with a
// plain variable. AND and OR are commutative, so one is moved to the front; a group without one is
// computed ahead into a temporary.
Value CValueEmitter::Prepare(const Value& v, bool deferred)
{
    if (v.kind == Value::Kind::Operand)
        return v;
    Value r = v;
    if (deferred) {
        std::size_t plain = 0;
        while (plain < r.parts.size() && !(r.parts[plain].kind == Value::Kind::Operand && !r.parts[plain].negated))
            ++plain;
        if (plain == r.parts.size())
            return Materialize(r);
        // OR(NOT a, b) behind an AND becomes "AND( b", "ORN a", ")".
        std::swap(r.parts[0], r.parts[plain]);
    }
    for (std::size_t i = 0; i < r.parts.size(); ++i)
        r.parts[i] = Prepare(r.parts[i], i > 0);
    return r;
}

void CValueEmitter::Write(const Value& v)
{
    if (v.kind == Value::Kind::Operand) {
        m_out.Line(v.negated ? L"LDN" : L"LD", v.text);
        return;
    }
    Write(v.parts[0]);
    Combine(v.kind == Value::Kind::And ? L"AND" : L"OR", v);
}

void CValueEmitter::Combine(const wchar_t* op, const Value& v)
{
    for (std::size_t i = 1; i < v.parts.size(); ++i)
        Put(op, v.parts[i]);
}

void CValueEmitter::Put(const wchar_t* op, const Value& part)
{
    if (part.kind == Value::Kind::Operand) {
        m_out.Line(std::wstring(op) + (part.negated ? L"N" : L""), part.text);
        return;
    }
    m_out.Line(std::wstring(op) + L"(", part.parts[0].text);
    Combine(part.kind == Value::Kind::And ? L"AND" : L"OR", part);
    m_out.Line(L")");
}

void CValueEmitter::Load(const Value& v)
{
    Write(Prepare(v, false));
}

void CValueEmitter::Apply(const wchar_t* op, const Value& v)
{
    Put(op, Prepare(v, true));
}

Value CValueEmitter::Contact(const std::wstring& var, int kind, const std::wstring& tag)
{
    Value leaf = Value::Operand(var, L"BOOL");
    if (kind == 1)
        leaf.negated = true;
    if (kind != 2 && kind != 3)
        return leaf;
    std::wstring mem = m_out.Hidden(L"$$em" + tag, L"BOOL"), pulse = m_out.Hidden(L"$$ep" + tag, L"BOOL");
    if (kind == 2) {
        m_out.Line(L"LD", var);
        m_out.Line(L"ANDN", mem);
    } else {
        m_out.Line(L"LDN", var);
        m_out.Line(L"AND", mem);
    }
    // The pulse is stored before the memory takes the new value: when var goes from 0 to 1, mem is
    // still 0 and a rising pulse is TRUE; the next time mem is 1 and it is FALSE.
    m_out.Line(L"ST", pulse);
    m_out.Line(L"LD", var);
    m_out.Line(L"ST", mem);
    return Value::Operand(pulse, L"BOOL");
}

Value CValueEmitter::Coil(const Value& power, const std::wstring& var, int kind, const std::wstring& tag, bool passes)
{
    // Power read again after the store is the power before it.
    bool rail = power.kind == Value::Kind::Operand && !power.negated && power.text == L"TRUE";
    // The coil may store into a variable that the power reads, so the power is copied first; the
    // constant TRUE needs no copy.
    Value p = (passes || kind == 2 || kind == 3) && !rail ? Hold(power) : power;
    switch (kind) {
    case 2:
    case 3: {
        std::wstring mem = m_out.Hidden(L"$$cm" + tag, L"BOOL");
        if (kind == 2) {
            Load(p);
            m_out.Line(L"ANDN", mem);
        } else {
            m_out.Line(L"LD", mem);
            // p is a held temporary or TRUE here, so Apply writes a single ANDN line and mem is
            // still in the accumulator when it runs.
            Apply(L"ANDN", p);
        }
        m_out.Line(L"ST", var);
        Load(p);
        m_out.Line(L"ST", mem);
        break;
    }
    default: {
        static const wchar_t* const stores[] = {L"ST", L"STN", nullptr, nullptr, L"R", L"S"};
        Load(p);
        m_out.Line(kind >= 0 && kind < 6 ? stores[kind] : L"ST", var);
        break;
    }
    }
    return p;
}

} // namespace graphlower
