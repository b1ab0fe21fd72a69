#include "IlInterpreter.h"

#include <cmath>
#include <cstring>

#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"

namespace {
std::wstring Upper(std::wstring text)
{
    CPlcObject::ToUpperAscii(text);
    return text;
}

bool IsRealClass(int cls)
{
    return cls == TYVAR_REAL || cls == TYVAR_LREAL;
}

int Bytes(int cls)
{
    if (cls == TYVAR_BOOL)
        return 1;
    if ((cls > TYVAR_BOOL && cls <= TYVAR_LREAL) || cls == TYVAR_POINTER || cls == TYVAR_REFERENCE)
        return CPlcType::NumBits(cls) / 8;
    return 0;
}

int Rank(int cls)
{
    if (cls == TYVAR_LREAL)
        return 100;
    if (cls == TYVAR_REAL)
        return 90;
    if (cls == TYVAR_POINTER || cls == TYVAR_REFERENCE)
        return 32;
    return Bytes(cls) * 8;
}

// The value cut to its type: wraparound for integers, float rounding for REAL.
CIlInterpreter::Value Normal(CIlInterpreter::Value v)
{
    int cls = v.cls;
    if (IsRealClass(cls)) {
        if (cls == TYVAR_REAL)
            v.r = static_cast<float>(v.r);
        v.i = static_cast<long long>(v.r);
        return v;
    }
    switch (cls) {
    case TYVAR_BOOL:
        v.i = v.i != 0;
        break;
    case TYVAR_SINT:
        v.i = static_cast<std::int8_t>(v.i);
        break;
    case TYVAR_USINT:
    case TYVAR_BYTE:
        v.i = static_cast<std::uint8_t>(v.i);
        break;
    case TYVAR_INT:
        v.i = static_cast<std::int16_t>(v.i);
        break;
    case TYVAR_UINT:
    case TYVAR_WORD:
        v.i = static_cast<std::uint16_t>(v.i);
        break;
    case TYVAR_DINT:
    case TYVAR_TIME:
        v.i = static_cast<std::int32_t>(v.i);
        break;
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_POINTER:
    case TYVAR_REFERENCE:
        v.i = static_cast<std::uint32_t>(v.i);
        break;
    default:
        break;
    }
    v.r = static_cast<double>(v.i);
    return v;
}

CIlInterpreter::Value Convert(CIlInterpreter::Value v, int cls)
{
    if (IsRealClass(cls) && !IsRealClass(v.cls))
        v.r = static_cast<double>(v.i);
    else if (!IsRealClass(cls) && IsRealClass(v.cls))
        v.i = static_cast<long long>(std::llround(v.r));
    v.cls = cls;
    return Normal(v);
}

bool Truth(const CIlInterpreter::Value& v)
{
    return IsRealClass(v.cls) ? v.r != 0 : v.i != 0;
}
} // namespace

CIlInterpreter::CIlInterpreter(CPlcModule& module, std::size_t memoryBytes)
    : m_module(module), m_memory(memoryBytes), m_constTop(static_cast<std::uint32_t>(memoryBytes))
{
    for (CPlcObject* object : module.GetGlobalVars()) {
        if (object->GetObjType() != PLCOBJ_VAR)
            continue;
        auto* var = static_cast<CPlcVar*>(object);
        std::uint32_t address = Allocate(SizeOf(*var));
        m_globals[var] = address;
        InitVar(*var, address);
    }
}

bool CIlInterpreter::AddProgram(const std::wstring& name)
{
    for (CPlcObject* object : m_module.GetPrograms())
        if (CPlcObject::CompareStrings(object->GetName(), name)) {
            auto* pou = static_cast<CPlcProgram*>(object);
            std::uint32_t base = Allocate(LayoutOf(pou).size);
            InitData(pou, base);
            m_programs.push_back({pou, base});
            return m_fault.empty();
        }
    return false;
}

bool CIlInterpreter::RunCycle()
{
    for (const Frame& program : m_programs)
        if (!Execute(program.pou, program.base, 0))
            return false;
    return true;
}

bool CIlInterpreter::Run(int cycles)
{
    for (int i = 0; i < cycles; ++i)
        if (!RunCycle())
            return false;
    return true;
}

bool CIlInterpreter::Fault(const std::string& text)
{
    if (m_fault.empty())
        m_fault = text;
    return false;
}

// ---- memory layout ----

CPlcObject* CIlInterpreter::TypeObject(const CPlcVar& var)
{
    if (var.GetTypeClass() != TYVAR_DERIVED)
        return nullptr;
    if (var.GetBaseObject() != nullptr)
        return var.GetBaseObject();
    if (CPlcObject* o = m_module.GetFunctionBlocks().FindElNoCase(var.GetTypeName()))
        return o;
    return m_module.GetStructs().FindElNoCase(var.GetTypeName());
}

std::uint32_t CIlInterpreter::SizeOf(const CPlcVar& var, bool element)
{
    std::uint32_t size = 0;
    if ((var.GetClass() & VARCLASS_INOUT) && !element)
        return 4; // the slot holding the address of the caller's variable
    if (var.GetTypeClass() == TYVAR_STRING)
        size = static_cast<std::uint32_t>(var.GetStringLen() + 1);
    else if (CPlcObject* type = TypeObject(var))
        size = LayoutOf(type).size;
    else
        size = static_cast<std::uint32_t>(Bytes(var.GetTypeClass()));
    if (size == 0)
        size = 4; // enumerations and unknown types
    return element ? size : size * static_cast<std::uint32_t>(var.GetNumElems());
}

const CIlInterpreter::Layout& CIlInterpreter::LayoutOf(const CPlcObject* type)
{
    auto it = m_layouts.find(type);
    if (it != m_layouts.end())
        return it->second;
    Layout layout;
    auto add = [&](CPlcObject* object) {
        if (object == nullptr || object->GetObjType() != PLCOBJ_VAR)
            return;
        auto* var = static_cast<CPlcVar*>(object);
        layout.offsets[var] = layout.size;
        layout.names[Upper(var->GetName())] = var;
        layout.size += SizeOf(*var);
    };
    if (type->GetObjType() == PLCOBJ_STRUCT) {
        for (CPlcObject* member : static_cast<const CPlcStruct*>(type)->GetMembers())
            add(member);
    } else if (type->IsPOU()) {
        auto* pou = const_cast<CPlcProgram*>(static_cast<const CPlcProgram*>(type));
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind) {
            if (kind == PLCVARLIST_EXTERNAL)
                continue; // externals are the globals themselves
            for (CPlcObject* var : pou->GetVarList(static_cast<PlcVarListKind>(kind)))
                add(var);
        }
        add(pou->GetResultVar());
    }
    layout.size = std::max<std::uint32_t>(layout.size, 1);
    return m_layouts[type] = std::move(layout);
}

std::uint32_t CIlInterpreter::Allocate(std::uint32_t size)
{
    std::uint32_t address = m_used;
    if (static_cast<std::size_t>(m_used) + size > m_constTop) {
        Fault("memory exhausted");
        return 0;
    }
    m_used += size;
    std::memset(m_memory.data() + address, 0, size);
    return address;
}

void CIlInterpreter::InitData(const CPlcObject* type, std::uint32_t base)
{
    const Layout& layout = LayoutOf(type);
    for (const auto& [var, offset] : layout.offsets)
        InitVar(*var, base + offset);
}

void CIlInterpreter::InitVar(const CPlcVar& var, std::uint32_t address)
{
    if (address == 0 || (var.GetClass() & VARCLASS_INOUT))
        return; // an in-out's slot is set by each call
    if (CPlcObject* type = TypeObject(var)) {
        std::uint32_t size = SizeOf(var, true);
        for (int i = 0; i < var.GetNumElems(); ++i)
            InitData(type, address + static_cast<std::uint32_t>(i) * size);
        return;
    }
    const CPlcInit& init = var.GetInit();
    std::uint32_t size = SizeOf(var, true);
    for (std::size_t i = 0; i < init.GetCount() && i < static_cast<std::size_t>(var.GetNumElems()); ++i) {
        if (!init[i].IsNumeric())
            continue;
        Place place{address + static_cast<std::uint32_t>(i) * size, var.GetTypeClass(), var.GetStringLen(), true};
        Value v;
        v.cls = IsRealClass(var.GetTypeClass()) ? var.GetTypeClass() : TYVAR_LINT;
        v.r = init[i].Value;
        v.i = static_cast<long long>(std::llround(init[i].Value));
        Write(place, Convert(v, var.GetTypeClass()));
    }
}

// ---- operands ----

CIlInterpreter::Place CIlInterpreter::Locate(const CPlcOprRef& opr, const Frame& frame)
{
    Place place;
    CPlcVar* base = opr.GetBaseVar();
    if (base == nullptr) {
        Fault("operand is no variable");
        return place;
    }
    std::uint32_t address = 0;
    bool throughPointer = opr.GetPointerOpr() != nullptr;
    if (throughPointer) {
        // The pointer's value is the place of the first variable (an in-out's slot, "@p").
        Value pointer;
        if (!Operand(*opr.GetPointerOpr(), frame, pointer))
            return place;
        address = static_cast<std::uint32_t>(pointer.i);
        if (address < 16 || address >= m_memory.size()) {
            ++m_boundsFaults;
            Fault("pointer out of memory");
            return place;
        }
        if (!opr.HasMembers() && !opr.IsIndexed()) {
            CPlcVar* target = opr.GetVar();
            place.cls = target->GetTypeClass();
            place.strLen = target->GetStringLen();
            std::uint32_t size = place.cls == TYVAR_STRING ? std::uint32_t(place.strLen + 1) : Bytes(place.cls);
            std::size_t end = static_cast<std::size_t>(address) + std::max<std::uint32_t>(size, 1);
            if ((end > m_used && address < m_constTop) || end > m_memory.size()) {
                ++m_boundsFaults;
                Fault("pointer out of memory");
                return place;
            }
            place.address = address;
            place.ok = true;
            return place;
        }
    }
    // The variable's place: the POU's data (the block's for a method), else a global.
    const Layout& own = LayoutOf(frame.pou);
    auto it = own.offsets.find(base);
    if (throughPointer) {
        // placed above
    } else if (it != own.offsets.end()) {
        address = frame.base + it->second;
    } else if (auto g = m_globals.find(base); g != m_globals.end()) {
        address = g->second;
    } else {
        // An external of the POU names a global.
        auto byName = m_globals.end();
        if (base->GetClass() & VARCLASS_EXTERNAL)
            for (auto g = m_globals.begin(); g != m_globals.end(); ++g)
                if (CPlcObject::CompareStrings(g->first->GetName(), base->GetName()))
                    byName = g;
        if (byName != m_globals.end()) {
            address = byName->second;
        } else {
            // A constant of the module: laid out on first use.
            auto c = m_constants.find(base);
            if (c == m_constants.end()) {
                // Constants live at the top of the memory, apart from the frames of function calls.
                std::uint32_t size = SizeOf(*base);
                if (m_constTop < m_used + size) {
                    Fault("memory exhausted");
                    return place;
                }
                m_constTop -= size;
                std::uint32_t at = m_constTop;
                if (base->GetTypeClass() == TYVAR_STRING && base->GetInit().GetCount() > 0) {
                    const std::wstring& text = base->GetInit()[0].String;
                    for (std::size_t k = 0; k < text.size() && k < static_cast<std::size_t>(base->GetStringLen()); ++k)
                        m_memory[at + k] = static_cast<std::uint8_t>(text[k]);
                } else {
                    InitVar(*base, at);
                }
                c = m_constants.emplace(base, at).first;
            }
            address = c->second;
        }
    }
    // Members and subscripts, level by level.
    const CPlcVar* current = base;
    std::vector<const CPlcVar*> levels{base};
    for (CPlcVar* member : opr.GetMemberPath())
        levels.push_back(member);
    for (std::size_t level = 0; level < levels.size(); ++level) {
        current = levels[level];
        if (level > 0) {
            CPlcObject* owner = TypeObject(*levels[level - 1]);
            if (owner == nullptr) {
                Fault("member of no structure or block");
                return place;
            }
            const Layout& layout = LayoutOf(owner);
            auto m = layout.offsets.find(current);
            if (m == layout.offsets.end()) {
                auto byName = layout.names.find(Upper(current->GetName()));
                if (byName == layout.names.end()) {
                    Fault("unknown member");
                    return place;
                }
                m = layout.offsets.find(byName->second);
            }
            address += m->second;
        }
        std::uint32_t element = SizeOf(*current, true);
        for (std::size_t k = 0; k < opr.GetNumIndexes(); ++k) {
            const CPlcIndexRef* index = opr.GetIndex(k);
            if (index->GetLevel() != static_cast<int>(level))
                continue;
            Value v;
            CPlcOprRef indexOpr(index->GetRefVar(), index->GetText());
            if (!Operand(indexOpr, frame, v))
                return place;
            if (v.i < 0 || v.i >= index->GetDimCount()) {
                ++m_boundsFaults;
                Fault("subscript out of range");
                return place;
            }
            address += static_cast<std::uint32_t>(v.i * index->GetMulFactor()) * element;
        }
    }
    if (opr.GetAccessVar() != nullptr)
        current = opr.GetAccessVar(); // the access decides the width (an in-out's slot is a pointer)
    if (throughPointer) {
        std::size_t end = static_cast<std::size_t>(address) + std::max<std::uint32_t>(SizeOf(*current, true), 1);
        if (address < 16 || (end > m_used && address < m_constTop) || end > m_memory.size()) {
            ++m_boundsFaults;
            Fault("access through a pointer out of memory");
            return place;
        }
    }
    place.address = address;
    place.cls = current->GetTypeClass();
    if (place.cls == TYVAR_DERIVED && TypeObject(*current) == nullptr)
        place.cls = TYVAR_DINT; // enumerations
    place.strLen = current->GetStringLen();
    place.ok = address != 0;
    return place;
}

bool CIlInterpreter::Read(const Place& place, Value& out)
{
    int bytes = Bytes(place.cls);
    out = Value{};
    out.cls = place.cls == TYVAR_DERIVED ? TYVAR_DINT : place.cls;
    if (bytes == 0) {
        out.i = place.address; // strings and structures: their address stands for them
        return true;
    }
    if (place.address < 16 || static_cast<std::size_t>(place.address) + bytes > m_memory.size()) {
        ++m_boundsFaults;
        return Fault("read out of memory");
    }
    const std::uint8_t* p = m_memory.data() + place.address;
    if (place.cls == TYVAR_REAL) {
        float f;
        std::memcpy(&f, p, 4);
        out.r = f;
        out.i = static_cast<long long>(f);
        return true;
    }
    if (place.cls == TYVAR_LREAL) {
        std::memcpy(&out.r, p, 8);
        out.i = static_cast<long long>(out.r);
        return true;
    }
    std::uint64_t raw = 0;
    std::memcpy(&raw, p, static_cast<std::size_t>(bytes));
    out.i = static_cast<long long>(raw);
    out = Normal(out);
    return true;
}

bool CIlInterpreter::Write(const Place& place, const Value& value)
{
    int bytes = Bytes(place.cls);
    if (bytes == 0) {
        if (place.cls == TYVAR_STRING) {
            // A string value is the address of its text.
            auto from = static_cast<std::uint32_t>(value.i);
            std::uint32_t room = static_cast<std::uint32_t>(place.strLen + 1);
            if (from < 16 || from >= m_memory.size() || place.address + room > m_memory.size()) {
                ++m_boundsFaults;
                return Fault("string out of memory");
            }
            std::uint32_t k = 0;
            for (; k + 1 < room && from + k < m_memory.size() && m_memory[from + k] != 0; ++k)
                m_memory[place.address + k] = m_memory[from + k];
            m_memory[place.address + k] = 0;
            return true;
        }
        return Fault("store of a whole structure");
    }
    if (place.address < 16 || static_cast<std::size_t>(place.address) + bytes > m_memory.size()) {
        ++m_boundsFaults;
        return Fault("write out of memory");
    }
    Value v = Convert(value, place.cls);
    std::uint8_t* p = m_memory.data() + place.address;
    if (place.cls == TYVAR_REAL) {
        float f = static_cast<float>(v.r);
        std::memcpy(p, &f, 4);
    } else if (place.cls == TYVAR_LREAL) {
        std::memcpy(p, &v.r, 8);
    } else {
        auto raw = static_cast<std::uint64_t>(v.i);
        std::memcpy(p, &raw, static_cast<std::size_t>(bytes));
    }
    return true;
}

bool CIlInterpreter::Operand(const CPlcOprRef& opr, const Frame& frame, Value& out)
{
    Place place = Locate(opr, frame);
    if (!place.ok)
        return Fault("operand " + std::string(opr.GetText().begin(), opr.GetText().end()) + " has no place");
    return Read(place, out);
}

bool CIlInterpreter::Store(const CPlcOprRef& opr, const Frame& frame, const Value& value)
{
    Place place = Locate(opr, frame);
    if (!place.ok)
        return Fault("store target has no place");
    return Write(place, value);
}

// ---- execution ----

bool CIlInterpreter::Binary(int code, bool negate, const Value& a, const Value& input, Value& out)
{
    Value b = input;
    if (negate)
        b.i = b.cls == TYVAR_BOOL ? !b.i : ~b.i;
    int cls = Rank(b.cls) > Rank(a.cls) ? b.cls : a.cls;
    bool real = IsRealClass(cls);
    double x = IsRealClass(a.cls) ? a.r : static_cast<double>(a.i);
    double y = IsRealClass(b.cls) ? b.r : static_cast<double>(b.i);
    out = Value{};
    out.cls = cls;
    switch (code) {
    case OPT_AND:
        out.i = a.i & b.i;
        break;
    case OPT_OR:
        out.i = a.i | b.i;
        break;
    case OPT_XOR:
        out.i = a.i ^ b.i;
        break;
    case OPT_ADD:
        real ? void(out.r = x + y) : void(out.i = a.i + b.i);
        break;
    case OPT_SUB:
        real ? void(out.r = x - y) : void(out.i = a.i - b.i);
        break;
    case OPT_MUL:
        real ? void(out.r = x * y) : void(out.i = a.i * b.i);
        break;
    case OPT_DIV:
        if (real) {
            out.r = x / y;
        } else {
            if (b.i == 0)
                return Fault("division by zero");
            out.i = a.i / b.i;
        }
        break;
    case OPT_GT:
    case OPT_GE:
    case OPT_EQ:
    case OPT_NE:
    case OPT_LE:
    case OPT_LT: {
        bool r = false;
        bool anyReal = IsRealClass(a.cls) || IsRealClass(b.cls);
        auto cmp = [&](auto p, auto q) {
            switch (code) {
            case OPT_GT:
                return p > q;
            case OPT_GE:
                return p >= q;
            case OPT_EQ:
                return p == q;
            case OPT_NE:
                return p != q;
            case OPT_LE:
                return p <= q;
            default:
                return p < q;
            }
        };
        r = anyReal ? cmp(x, y) : cmp(a.i, b.i);
        out.cls = TYVAR_BOOL;
        out.i = r;
        return true;
    }
    default:
        return Fault("unknown operator " + std::to_string(code));
    }
    out = Normal(out);
    return true;
}

bool CIlInterpreter::Standard(const std::wstring& name, const std::vector<Value>& args, Value& out)
{
    const Value& a = args[0];
    out = a;
    auto real = [](const Value& v) { return IsRealClass(v.cls) ? v.r : static_cast<double>(v.i); };
    if (name == L"NOT") {
        out.i = a.cls == TYVAR_BOOL ? !a.i : ~a.i;
    } else if (name == L"MOD") {
        if (args.size() < 2 || args[1].i == 0)
            return Fault("MOD by zero");
        out.cls = Rank(args[1].cls) > Rank(a.cls) ? args[1].cls : a.cls;
        out.i = a.i % args[1].i;
    } else if (name == L"POW") {
        out.r = std::pow(real(a), real(args.at(1)));
        out.i = static_cast<long long>(out.r);
    } else if (name == L"ABS") {
        out.i = a.i < 0 ? -a.i : a.i;
        out.r = std::fabs(a.r);
    } else if (name == L"MAX" || name == L"MIN") {
        for (const Value& v : args) {
            bool better = name == L"MAX" ? real(v) > real(out) : real(v) < real(out);
            if (better)
                out = v;
        }
    } else if (name == L"SQRT") {
        out.r = std::sqrt(real(a));
    } else if (name == L"SHL") {
        out.i = a.i << args.at(1).i;
    } else if (name == L"SHR") {
        out.i = static_cast<long long>(static_cast<unsigned long long>(a.i) >> args.at(1).i);
    } else if (name == L"TO_POINTER") {
        out.cls = TYVAR_POINTER;
    } else if (name.rfind(L"TO_", 0) == 0) {
        int cls = CPlcType::GetTypeFromName(name.substr(3));
        if (cls == TYVAR_UNDEF)
            return Fault("unknown conversion");
        out = Convert(a, cls);
        return true;
    } else {
        return Fault("standard function not interpreted");
    }
    out = Normal(out);
    return true;
}

bool CIlInterpreter::Execute(CPlcProgram* pou, std::uint32_t base, int depth)
{
    if (depth > MaxDepth)
        return Fault("call depth");
    Frame frame{pou, base};
    CPlcObjList& list = pou->GetInstrList();
    std::size_t count = list.GetCount();
    if (count == 0 && !pou->GetSourceText().empty())
        return Fault("POU without compiled form");
    Value acc;
    struct Deferred {
        Value acc;
        const CPlcInstr* instr;
    };
    std::vector<Deferred> stack;
    std::size_t pc = 0;
    while (pc < count) {
        if (++m_steps > m_stepLimit)
            return Fault("step limit");
        const auto* instr = static_cast<const CPlcInstr*>(list[pc]);
        ++pc;
        int code = instr->GetOpCode();
        const CPlcOprRef* opr = instr->GetOperand(0);
        if (instr->IsDeferred()) {
            stack.push_back({acc, instr});
            if (opr == nullptr || !Operand(*opr, frame, acc))
                return Fault("deferred operation without operand");
            continue;
        }
        auto condition = [&] {
            if (!instr->IsConditional())
                return true;
            return instr->IsNegate() ? !Truth(acc) : Truth(acc);
        };
        switch (code) {
        case OPT_LD: {
            if (!Operand(*opr, frame, acc))
                return false;
            if (instr->IsNegate())
                acc.i = acc.cls == TYVAR_BOOL ? !acc.i : ~acc.i, acc = Normal(acc);
            break;
        }
        case OPT_ST: {
            Value v = acc;
            if (instr->IsNegate())
                v.i = v.cls == TYVAR_BOOL ? !v.i : ~v.i;
            if (!Store(*opr, frame, v))
                return false;
            break;
        }
        case OPT_S:
        case OPT_R:
            if (Truth(acc)) {
                Value v;
                v.cls = TYVAR_BOOL;
                v.i = code == OPT_S;
                if (!Store(*opr, frame, v))
                    return false;
            }
            break;
        case OPT_CLOSE: {
            if (stack.empty())
                return Fault("')' without '('");
            Deferred d = stack.back();
            stack.pop_back();
            Value result;
            if (!Binary(d.instr->GetOpCode(), d.instr->IsNegate(), d.acc, acc, result))
                return false;
            acc = result;
            break;
        }
        case OPT_JMP:
        case OPT_RET:
            if (condition()) {
                const CPlcLabel* label = opr != nullptr ? opr->GetLabel() : nullptr;
                if (label == nullptr || label->GetInstrIndex() < 0)
                    return Fault("jump without label");
                if (code == OPT_RET)
                    return true;
                pc = static_cast<std::size_t>(label->GetInstrIndex());
            }
            break;
        case OPT_CAL: {
            if (!condition())
                break;
            Place place = Locate(*opr, frame);
            CPlcObject* type = place.ok ? TypeObject(*opr->GetVar()) : nullptr;
            if (type == nullptr || type->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
                return Fault("CAL of no block instance");
            if (!Execute(static_cast<CPlcProgram*>(type), place.address, depth + 1))
                return false;
            break;
        }
        case OPT_ADDR: {
            Place place = Locate(*opr, frame);
            if (!place.ok)
                return false;
            acc = Value{};
            acc.cls = TYVAR_UDINT;
            acc.i = place.address;
            break;
        }
        case OPT_MOVE: {
            Value v;
            if (!Operand(*opr, frame, v) || !Store(*instr->GetOperand(1), frame, v))
                return false;
            break;
        }
        case OPT_FUNCALL: {
            CPlcObject* object = opr != nullptr ? opr->GetRefObj() : nullptr;
            if (object == nullptr || object->GetObjType() != PLCOBJ_FUNCTION)
                return Fault("call of no function");
            auto* fn = static_cast<CPlcFunction*>(object);
            std::vector<Value> args{acc};
            for (std::size_t k = 1; k < instr->GetNumOperands(); ++k) {
                Value v;
                if (!Operand(*instr->GetOperand(k), frame, v))
                    return false;
                args.push_back(v);
            }
            if (fn->IsSystemFunction()) {
                if (!Standard(fn->GetName(), args, acc))
                    return false;
                break;
            }
            // A frame of the function's own: parameters, locals and the result.
            std::uint32_t mark = m_used;
            std::uint32_t at = Allocate(LayoutOf(fn).size);
            if (at == 0)
                return false;
            InitData(fn, at);
            Frame callee{fn, at};
            CPlcObjList& params = fn->GetParameters();
            if (args.size() != params.GetCount())
                return Fault("wrong number of actuals");
            for (std::size_t k = 0; k < args.size(); ++k) {
                CPlcOprRef ref(params[k]);
                if (!Store(ref, callee, args[k]))
                    return false;
            }
            if (!Execute(fn, at, depth + 1))
                return false;
            CPlcOprRef result(fn->GetResultVar());
            if (!Operand(result, callee, acc))
                return false;
            if (acc.cls != TYVAR_STRING)
                m_used = mark;
            break;
        }
        case OPT_NOP:
            break;
        case OPT_AND:
        case OPT_OR:
        case OPT_XOR:
        case OPT_ADD:
        case OPT_SUB:
        case OPT_MUL:
        case OPT_DIV:
        case OPT_GT:
        case OPT_GE:
        case OPT_EQ:
        case OPT_NE:
        case OPT_LE:
        case OPT_LT: {
            Value b, result;
            if (!Operand(*opr, frame, b) || !Binary(code, instr->IsNegate(), acc, b, result))
                return false;
            acc = result;
            break;
        }
        default:
            return Fault("operator not interpreted: " + std::to_string(code));
        }
    }
    if (!stack.empty())
        return Fault("open '(' at the end");
    return true;
}

// ---- paths ----

CIlInterpreter::Place CIlInterpreter::PathPlace(const std::wstring& path)
{
    Place place;
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find(L'.', start);
        parts.push_back(path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    auto split = [](std::wstring& part) {
        int index = -1;
        std::size_t open = part.find(L'[');
        if (open != std::wstring::npos) {
            index = std::stoi(part.substr(open + 1));
            part = part.substr(0, open);
        }
        return index;
    };
    std::uint32_t address = 0;
    const CPlcVar* var = nullptr;
    std::size_t i = 0;
    int index = split(parts[0]);
    for (const Frame& program : m_programs)
        if (CPlcObject::CompareStrings(program.pou->GetName(), parts[0]) && parts.size() > 1) {
            const Layout& layout = LayoutOf(program.pou);
            std::wstring name = parts[1];
            index = split(name);
            auto it = layout.names.find(Upper(name));
            if (it == layout.names.end())
                return place;
            var = it->second;
            address = program.base + layout.offsets.at(var);
            i = 2;
        }
    if (var == nullptr) {
        for (const auto& [g, at] : m_globals)
            if (CPlcObject::CompareStrings(g->GetName(), parts[0])) {
                var = g;
                address = at;
            }
        i = 1;
    }
    if (var == nullptr)
        return place;
    if (index >= 0)
        address += static_cast<std::uint32_t>(index) * SizeOf(*var, true);
    for (; i < parts.size(); ++i) {
        CPlcObject* type = TypeObject(*var);
        if (type == nullptr)
            return place;
        const Layout& layout = LayoutOf(type);
        std::wstring name = parts[i];
        index = split(name);
        auto it = layout.names.find(Upper(name));
        if (it == layout.names.end())
            return place;
        var = it->second;
        address += layout.offsets.at(var);
        if (index >= 0)
            address += static_cast<std::uint32_t>(index) * SizeOf(*var, true);
    }
    place.address = address;
    place.cls = var->GetTypeClass();
    if (place.cls == TYVAR_DERIVED && TypeObject(*var) == nullptr)
        place.cls = TYVAR_DINT; // enumerations
    place.strLen = var->GetStringLen();
    place.ok = true;
    return place;
}

long long CIlInterpreter::GetInt(const std::wstring& path)
{
    Place place = PathPlace(path);
    Value v;
    if (!place.ok || !Read(place, v)) {
        Fault("no variable " + std::string(path.begin(), path.end()));
        return -999999;
    }
    return IsRealClass(v.cls) ? static_cast<long long>(v.r) : v.i;
}

double CIlInterpreter::GetReal(const std::wstring& path)
{
    Place place = PathPlace(path);
    Value v;
    if (!place.ok || !Read(place, v)) {
        Fault("no variable " + std::string(path.begin(), path.end()));
        return -999999;
    }
    return IsRealClass(v.cls) ? v.r : static_cast<double>(v.i);
}

void CIlInterpreter::SetInt(const std::wstring& path, long long value)
{
    Place place = PathPlace(path);
    Value v;
    v.cls = TYVAR_LINT;
    v.i = value;
    v.r = static_cast<double>(value);
    if (!place.ok || !Write(place, v))
        Fault("no variable " + std::string(path.begin(), path.end()));
}
