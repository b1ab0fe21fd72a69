// Random series-parallel ladder networks lowered to IL must give, over every input combination, what
// the same logic written as Structured Text gives (both run by the test interpreter).
#include <gtest/gtest.h>

#include <random>

#include "GraphLoweringSupport.h"

namespace {

using namespace graphtest;

// A series-parallel expression over inputs i0..i5: leaves (possibly negated), series, parallel.
struct Sp {
    // A leaf uses input and negated and leaves parts empty; the other two kinds use only parts,
    // which the generator fills with two or three entries.
    int kind = 0; // 0 leaf, 1 series, 2 parallel
    int input = 0;
    bool negated = false;
    std::vector<Sp> parts;
};

class SpGenerator {
public:
    explicit SpGenerator(unsigned seed) : m_rng(seed) {}
    // The engine's sequence is fixed by its seed, but the distribution may differ between standard
    // libraries, so a seed is sure to name the same networks only with the same library.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // Depth 0 forces a leaf and ends the recursion; above it one draw in three gives a leaf too.
    // With depth 4 and at most three parts per node, a tree has at most 3^4 = 81 leaves.
    Sp Make(int depth, int inputs)
    {
        Sp s;
        if (depth == 0 || Pick(3) == 0) {
            s.input = Pick(inputs);
            s.negated = Pick(3) == 0;
            return s;
        }
        s.kind = 1 + Pick(2);
        int n = 2 + Pick(2);
        for (int i = 0; i < n; ++i)
            s.parts.push_back(Make(depth - 1, inputs));
        return s;
    }

private:
    std::mt19937 m_rng;
};

// Each group gets its own parentheses, so the result does not lean on the precedence of AND over
// OR. A series of i0 and a parallel of negated i1 and i2 gives (i0 AND (NOT i1 OR i2)).
std::wstring StText(const Sp& s)
{
    if (s.kind == 0)
        return (s.negated ? L"NOT i" : L"i") + std::to_wstring(s.input);
    std::wstring out = L"(";
    for (std::size_t i = 0; i < s.parts.size(); ++i)
        out += (i ? (s.kind == 1 ? L" AND " : L" OR ") : L"") + StText(s.parts[i]);
    return out + L")";
}

// LD: contacts wired from the sources; answers the output pins whose wired OR is the value.
struct LdBuilder {
    CPlcFBDNetwork* n;
    int next = 0;
    using Ends = std::vector<std::pair<CPlcFBDElement*, std::wstring>>;
    // Series hands the ends of one part to the next as its sources; parallel gives each part the
    // same sources and collects their ends. For i0 in series with i1 and i2 in parallel, CN:1
    // hangs on the rail, CN:2 and CN:3 both on CN:1, and the two returned ends are both wired to
    // the coil.
    Ends Build(const Sp& s, const Ends& from, int x)
    {
        if (s.kind == 0) {
            ++next;
            auto* c = Box<CPlcLDContact>(n, L"CN:" + std::to_wstring(next), L"i" + std::to_wstring(s.input), x, next);
            c->SetKind(s.negated ? 1 : 0);
            for (auto& [e, pin] : from)
                Connect(n, e, pin, c, L"in");
            return {{c, L"out"}};
        }
        if (s.kind == 1) {
            Ends ends = from;
            for (const Sp& p : s.parts)
                ends = Build(p, ends, x++);
            return ends;
        }
        Ends all;
        for (const Sp& p : s.parts) {
            Ends e = Build(p, from, x);
            all.insert(all.end(), e.begin(), e.end());
        }
        return all;
    }
};

// LD2: the same tree as series and parallel groups of contacts.
CPlcLD2Object* Ld2Tree(const Sp& s)
{
    if (s.kind == 0)
        return new CPlcLD2Contact(L"i" + std::to_wstring(s.input), s.negated ? 1 : 0);
    // The cast gives both arms of the conditional a common type; the two group classes do not
    // convert to each other.
    CPlcLD2Group* g = s.kind == 1 ? static_cast<CPlcLD2Group*>(new CPlcLD2And) : new CPlcLD2Or;
    for (const Sp& p : s.parts)
        g->AddOperand(Ld2Tree(p));
    return g;
}

constexpr int Batch = 100;

// The g and s variables are globals, so the interpreter can compare them after a cycle. G holds
// only an empty statement here, and RunBatch() hands its real body to CompileGraphic().
std::wstring Declarations()
{
    std::wstring text = L"VAR_GLOBAL\n i0, i1, i2, i3, i4, i5 : BOOL;\n";
    for (int k = 0; k < Batch; ++k)
        text += L" g" + std::to_wstring(k) + L", s" + std::to_wstring(k) + L" : BOOL;\n";
    return text + L"END_VAR\nPROGRAM G\n{CODE:ST}\n;\nEND_PROGRAM\n";
}

void RunBatch(int language, unsigned seed)
{
    SpGenerator gen(seed);
    std::vector<Sp> nets;
    std::wstring st;
    for (int k = 0; k < Batch; ++k) {
        nets.push_back(gen.Make(4, 6));
        st += L"s" + std::to_wstring(k) + L" := " + StText(nets.back()) + L";\n";
    }
    StModule m(Declarations() + L"PROGRAM S\n{CODE:ST}\n" + st + L"END_PROGRAM\n");
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    std::wstring body;
    if (language == TYSRC_LD) {
        CPlcFBDCode code;
        for (int k = 0; k < Batch; ++k) {
            auto* n = new CPlcLDNetwork;
            code.AddNetwork(n);
            n->SetOrder(std::uint32_t(k + 1));
            auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
            // A new builder for each network restarts the contact numbers at CN:1.
            LdBuilder b{n};
            auto ends = b.Build(nets[k], {{rail, L"out"}}, 2);
            auto* coil = Box<CPlcLDCoil>(n, L"CL:1", L"g" + std::to_wstring(k), 40, 0);
            for (auto& [e, pin] : ends)
                Connect(n, e, pin, coil, L"in");
        }
        body = code.Serialize(false, true);
    } else {
        CPlcLD2Code code;
        for (int k = 0; k < Batch; ++k) {
            auto* n = new CPlcLD2Network;
            code.AddNetwork(n);
            n->SetOrder(std::uint32_t(k + 1));
            auto* a = new CPlcLD2Assignment;
            a->SetInput(Ld2Tree(nets[k]));
            a->AddOutput(new CPlcLD2Coil(L"g" + std::to_wstring(k)));
            n->AddAssignment(a);
        }
        body = code.XMLSerialize();
    }
    ASSERT_TRUE(CompileGraphic(m, L"G", language, body)) << m.Text();
    EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
    int networks = 0;
    for (CPlcObject* o : m.Pou(L"G")->GetInstrList()) {
        const std::wstring& pragma = static_cast<CPlcInstr*>(o)->GetPragma();
        if (!pragma.empty()) {
            EXPECT_EQ(pragma, std::to_wstring(++networks) + L"$");
        }
    }
    EXPECT_EQ(networks, Batch) << "each network's code starts with its descriptor";
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"G") && run.AddProgram(L"S"));
    // Bit i of the counter is input i, so 0 to 63 covers the 2^6 combinations; 5, for example,
    // sets i0 and i2.
    for (int bits = 0; bits < 64; ++bits) {
        for (int i = 0; i < 6; ++i)
            run.SetInt(L"i" + std::to_wstring(i), (bits >> i) & 1);
        ASSERT_TRUE(run.RunCycle()) << run.GetFault();
        for (int k = 0; k < Batch; ++k)
            if (run.GetInt(L"g" + std::to_wstring(k)) != run.GetInt(L"s" + std::to_wstring(k))) {
                FAIL() << "network " << k << " inputs " << bits << ": " << testing::PrintToString(StText(nets[k]))
                       << "\n"
                       << testing::PrintToString(StModule::Listing(*m.Pou(L"G")));
            }
    }
}

// 2 000 networks of up to six inputs, as LD and as LD2.
TEST(LadderDifferential, SeriesParallelNetworksMatchStructuredText)
{
    for (int language : {TYSRC_LD, TYSRC_LD2})
        for (unsigned batch = 0; batch < 2000 / Batch; ++batch) {
            SCOPED_TRACE(testing::Message() << "language " << language << " batch " << batch);
            // Both languages get seeds 1000 to 1019, so LD and LD2 lower the same trees.
            RunBatch(language, 1000 + batch);
            // A fatal assertion leaves only RunBatch(), so the loop has to ask for failures itself
            // to stop.
            if (HasFatalFailure() || HasFailure())
                return;
        }
}

} // namespace
