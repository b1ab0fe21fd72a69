// Random FBD networks (fan-out, negated pins, operators, a function, a standard function and a function
// block) lowered to IL must give what the same data flow written as Structured Text gives, cycle by cycle
// over every combination of the sample inputs.
#include <gtest/gtest.h>

#include <random>

#include "GraphLoweringSupport.h"

namespace {

using namespace graphtest;

// Acc keeps q from one call to the next, so a block call that is left out or made twice shows up
// in the results of later cycles. Halving q before adding keeps it bounded: with in held at 5, q
// goes 5, 7, 8, 9 and then stays at 9.
const wchar_t* const g_common = LR"(
FUNCTION Twice : INT
VAR_INPUT v : INT; END_VAR
{CODE:ST}
Twice := v * 2;
END_FUNCTION

FUNCTION_BLOCK Acc
VAR_INPUT in : INT; END_VAR
VAR_OUTPUT q : INT; END_VAR
{CODE:ST}
q := q / 2 + in;
END_FUNCTION_BLOCK
)";

// The test runs 500 / Batch batches, so Batch has to divide 500 or the rest of the networks is
// silently dropped.
constexpr int Batch = 50;

// One network: an INT result into g<k> and a BOOL result into h<k>, the ST twin into s<k> and t<k>.
class FbdGenerator {
public:
    // The network is borrowed and filled in place. All choices come from the seed, so the same
    // seed builds the same network and the same ST twin again.
    FbdGenerator(unsigned seed, CPlcFBDNetwork* n, int k) : m_rng(seed), m_n(n), m_k(k) {}
    // Gives 0 to n - 1, so n must be at least 1; Pick(3) == 0 is a chance of one in three.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // One value in both notations: the element and output pin it leaves from in the network, and
    // the ST expression that computes the same. The pin name is empty for variables and constants.
    struct Node {
        CPlcFBDElement* element;
        std::wstring pin, st;
        bool isBool;
    };

    void Build()
    {
        // The INT tree is built first, so the BOOL tree can draw on its nodes through the
        // comparisons. Both trees are complete before a sink is attached.
        Node i = Make(false, 3, false);
        Node b = Make(true, 3, false);
        // The comma runs the sinks left to right, which puts the INT text at m_st[0] and the BOOL
        // text at m_st[1], where St() reads them.
        Sink(i, L"g"), Sink(b, L"h");
    }
    std::wstring St() const
    {
        // The block calls come first because the expressions read outputs such as fb7_12.q, which
        // must already hold this cycle's value. Valid only after Build(), which fills both entries
        // of m_st.
        return m_calls + L"s" + Id() + L" := " + m_st[0] + L";\nt" + Id() + L" := " + m_st[1] + L";\n";
    }
    std::wstring Instances() const { return m_instances; }

private:
    std::wstring Id() const { return std::to_wstring(m_k); }
    // Draws on the same counter as the numbers taken in Make, so no identity occurs twice within a
    // network.
    std::wstring NewId(const wchar_t* kind) { return std::wstring(kind) + std::to_wstring(++m_next); }

    void Sink(const Node& v, const wchar_t* prefix)
    {
        auto* out = Box<CPlcFBDVariable>(m_n, NewId(L"V:"), prefix + Id(), 100, m_next);
        // Direction 2 makes the box a written variable, direction 1 a read one.
        out->SetDirection(2);
        Connect(m_n, v.element, v.pin, out, L"");
        m_st.push_back(v.st);
    }
    // An input of a new box: often a node made before (fan-out), else a new one.
    Node Operand(bool isBool, int depth, bool mayBeConstant)
    {
        std::vector<Node>& made = isBool ? m_bools : m_ints;
        // A node enters these lists only after its own inputs are wired, so reuse can't close a
        // loop. Its ST text is simply repeated at each use, which is sound because the functions
        // keep no state and each block call stands once in m_calls.
        if (!made.empty() && Pick(3) == 0)
            return made[std::size_t(Pick(int(made.size())))];
        return Make(isBool, depth, mayBeConstant);
    }
    void Input(CPlcFBDElement* box, const std::wstring& pin, const Node& from, std::wstring& st, bool negate)
    {
        Connect(m_n, from.element, from.pin, box, pin);
        // The negation sits on the pin and not on the source, so other readers of the same node
        // still get the plain value. The pin is looked up after Connect has wired it.
        if (negate)
            box->FindPin(FBDPinDirection::Input, pin)->SetNegated(true);
        st = negate ? L"(NOT " + from.st + L")" : from.st;
    }
    Node Keep(Node node)
    {
        (node.isBool ? m_bools : m_ints).push_back(node);
        return node;
    }
    Node Make(bool isBool, int depth, bool mayBeConstant)
    {
        // Taken before the operands are made, so it is unique to this node; it serves as position
        // and as part of the instance name.
        int x = ++m_next;
        // Depth 0 forces a leaf, which ends the recursion. Reused nodes bring their own inputs
        // along, so a chain in the network can still be longer than the depth passed in.
        if (depth == 0 || Pick(4) == 0) {
            if (!isBool && mayBeConstant && Pick(2) == 0) {
                // Values from -4 to 4.
                std::wstring value = std::to_wstring(Pick(9) - 4);
                auto* c = Box<CPlcFBDConst>(m_n, NewId(L"C:"), value, x, 0);
                // A negative value is put in parentheses so that it can follow an operator, as in
                // a - (-4). Constants don't go through Keep, so reuse can't bring one to an
                // operand that asked for none.
                return {c, L"", value[0] == L'-' ? L"(" + value + L")" : value, false};
            }
            std::wstring name = isBool ? (Pick(2) ? L"p" : L"q") : std::wstring(1, wchar_t(L'a' + Pick(3)));
            auto* v = Box<CPlcFBDVariable>(m_n, NewId(L"V:"), name, x, 0);
            v->SetDirection(1);
            return Keep({v, L"", name, isBool});
        }
        std::wstring st;
        if (isBool) {
            int kind = Pick(4);
            // Kinds 0 to 2 index the ops table below, so 3 has to be handled before it.
            if (kind == 3) { // a comparison of numbers
                auto* op = Box<CPlcFBDOperator>(m_n, NewId(L"O:"), Pick(2) ? L"GT" : L"LT", 50 + x, 0);
                std::wstring a, b;
                Input(op, L"0", Operand(false, depth - 1, false), a, false);
                Input(op, L"1", Operand(false, depth - 1, true), b, false);
                // An operator's inputs are numbered from 0 and its output takes the next number:
                // two inputs are 0 and 1, the output is 2.
                return Keep({op, L"2", L"(" + a + (op->GetText() == L"GT" ? L" > " : L" < ") + b + L")", true});
            }
            static const wchar_t* ops[] = {L"AND", L"OR", L"XOR"};
            int n = 2 + Pick(2);
            auto* op = Box<CPlcFBDOperator>(m_n, NewId(L"O:"), ops[kind], 50 + x, 0);
            st = L"(";
            for (int i = 0; i < n; ++i) {
                std::wstring part;
                Input(op, std::to_wstring(i), Operand(true, depth - 1, false), part, Pick(3) == 0);
                st += (i ? std::wstring(L" ") + ops[kind] + L" " : L"") + part;
            }
            st += L")";
            bool negated = Pick(4) == 0;
            // A negated output reaches every reader, so the NOT goes into the node's own text
            // here, unlike a negated input, which changes one use only.
            Pin(op, FBDPinDirection::Output, std::to_wstring(n))->SetNegated(negated);
            return Keep({op, std::to_wstring(n), negated ? L"(NOT " + st + L")" : st, true});
        }
        // Picks 3 and 4 both fall to the default, so arithmetic operators come up twice as often
        // as each other kind.
        switch (Pick(5)) {
        case 0: { // the user function, its input by name
            auto* f = Box<CPlcFBDFunction>(m_n, NewId(L"F:"), L"Twice", 50 + x, 0);
            std::wstring a;
            Input(f, L"v", Operand(false, depth - 1, false), a, false);
            // The result pin of a function carries the function's name.
            return Keep({f, L"Twice", L"Twice(" + a + L")", false});
        }
        case 1: { // a standard function
            auto* f = Box<CPlcFBDFunction>(m_n, NewId(L"F:"), L"MAX", 50 + x, 0);
            std::wstring a, b;
            Input(f, L"IN0", Operand(false, depth - 1, false), a, false);
            Input(f, L"IN1", Operand(false, depth - 1, true), b, false);
            return Keep({f, L"MAX", L"MAX(" + a + L", " + b + L")", false});
        }
        case 2: { // a block instance
            // For example fb7_12 in network 7: the network number keeps names apart across the
            // batch, x within the network.
            std::wstring inst = L"fb" + Id() + L"_" + std::to_wstring(x);
            auto* fb = Box<CPlcFBDFunctionBlock>(m_n, L"FB:" + inst, L"Acc", 50 + x, 0);
            fb->SetInstance(inst);
            std::wstring a;
            // The pin is an INT, so this negation works on a number; the twin applies NOT to the
            // same INT.
            Input(fb, L"in", Operand(false, depth - 1, false), a, Pick(5) == 0);
            // Appended after the operand is made, so calls of blocks feeding this one already
            // stand before it.
            m_calls += inst + L"(in := " + a + L");\n";
            m_instances += L" " + inst + L" : Acc;\n";
            return Keep({fb, L"q", inst + L".q", false});
        }
        default: {
            static const wchar_t* ops[] = {L"ADD", L"SUB", L"MUL"};
            static const wchar_t* st2[] = {L" + ", L" - ", L" * "};
            int kind = Pick(3);
            // SUB takes exactly two inputs, ADD and MUL two or three.
            int n = kind == 1 ? 2 : 2 + Pick(2);
            auto* op = Box<CPlcFBDOperator>(m_n, NewId(L"O:"), ops[kind], 50 + x, 0);
            st = L"(";
            for (int i = 0; i < n; ++i) {
                std::wstring part;
                // Only the second and later operands may be constants, so the first is always a
                // variable or a box.
                Input(op, std::to_wstring(i), Operand(false, depth - 1, i > 0), part, false);
                st += (i ? st2[kind] : L"") + part;
            }
            return Keep({op, std::to_wstring(n), st + L")", false});
        }
        }
    }

    std::mt19937 m_rng;
    CPlcFBDNetwork* m_n;
    int m_k;
    int m_next = 0;
    std::vector<Node> m_ints, m_bools;
    std::vector<std::wstring> m_st;
    std::wstring m_calls, m_instances;
};

void RunBatch(unsigned seed)
{
    CPlcFBDCode code;
    std::wstring st, instances;
    for (int k = 0; k < Batch; ++k) {
        auto* n = new CPlcFBDNetwork;
        code.AddNetwork(n);
        n->SetOrder(std::uint32_t(k + 1));
        // Seeds don't overlap between batches because k stays below 1000: seed 3 with k 7 gives
        // 3007.
        FbdGenerator gen(seed * 1000 + unsigned(k), n, k);
        gen.Build();
        st += gen.St();
        instances += gen.Instances();
    }
    // Both programs read the same inputs and neither writes them. The results go to separate
    // variables, and each program declares its own block instances, so neither can disturb the
    // other's state.
    std::wstring decl = L"VAR_GLOBAL\n a, b, c : INT; p, q : BOOL;\n";
    for (int k = 0; k < Batch; ++k)
        decl += L" g" + std::to_wstring(k) + L", s" + std::to_wstring(k) + L" : INT; h" + std::to_wstring(k) + L", t" +
                std::to_wstring(k) + L" : BOOL;\n";
    decl += L"END_VAR\n";
    std::wstring vars = instances.empty() ? L"" : L"VAR\n" + instances + L"END_VAR\n";
    // G starts with an empty ST statement so that the module compiles as a whole; its body is then
    // replaced by the graphic one.
    StModule m(g_common + decl + L"PROGRAM G\n" + vars + L"{CODE:ST}\n;\nEND_PROGRAM\nPROGRAM S\n" + vars +
               L"{CODE:ST}\n" + st + L"END_PROGRAM\n");
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    // The first argument switches between the two stored forms with the parity of the seed.
    ASSERT_TRUE(CompileGraphic(m, L"G", TYSRC_FBD, code.Serialize(seed % 2 == 0, false))) << m.Text();
    EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
    // Every network's code starts with its descriptor, each once, in order.
    std::vector<std::wstring> descriptors;
    for (CPlcObject* o : m.Pou(L"G")->GetInstrList()) {
        const std::wstring& pragma = static_cast<CPlcInstr*>(o)->GetPragma();
        // A network's descriptor ends in the dollar sign, as in 3$; a reference to an element, as
        // in 3$O:1, goes on after it and isn't counted.
        if (!pragma.empty() && pragma.back() == L'$')
            descriptors.push_back(pragma);
    }
    ASSERT_EQ(descriptors.size(), std::size_t(Batch));
    for (int k = 0; k < Batch; ++k)
        EXPECT_EQ(descriptors[std::size_t(k)], std::to_wstring(k + 1) + L"$");
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"G") && run.AddProgram(L"S"));
    const int samples[] = {-3, 0, 5};
    // combo is read as digits, base 3 for a, b, c and base 2 for p, q: 59 gives a = 5, b = 0, c =
    // -3, p = 0, q = 1. The blocks keep their state from one combination to the next, so both
    // programs must see the same sequence.
    for (int combo = 0; combo < 27 * 4; ++combo) {
        run.SetInt(L"a", samples[combo % 3]);
        run.SetInt(L"b", samples[combo / 3 % 3]);
        run.SetInt(L"c", samples[combo / 9 % 3]);
        run.SetInt(L"p", combo / 27 % 2);
        run.SetInt(L"q", combo / 54 % 2);
        ASSERT_TRUE(run.RunCycle()) << run.GetFault();
        for (int k = 0; k < Batch; ++k) {
            std::wstring id = std::to_wstring(k);
            if (run.GetInt(L"g" + id) != run.GetInt(L"s" + id) || run.GetInt(L"h" + id) != run.GetInt(L"t" + id))
                FAIL() << "network " << k + 1 << " combination " << combo << "\n"
                       << testing::PrintToString(st) << "\n"
                       << testing::PrintToString(StModule::Listing(*m.Pou(L"G")));
        }
    }
}

// 500 networks, read back from the text form and from the XML form alternately.
TEST(FbdDifferential, RandomNetworksMatchStructuredText)
{
    for (unsigned batch = 0; batch < 500 / Batch; ++batch) {
        SCOPED_TRACE(testing::Message() << "batch " << batch);
        RunBatch(batch + 1);
        // A failed ASSERT or FAIL leaves only RunBatch, so the loop has to stop by itself.
        if (HasFailure())
            return;
    }
}

} // namespace
