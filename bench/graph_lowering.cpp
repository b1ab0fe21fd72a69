// Graphic bodies lowered to IL against the text languages: a POU of 5 000 networks per language, each the
// same statement "y<k> := (a AND b) OR (c AND NOT d)" (LD a rung with a parallel branch, LD2 one
// assignment, FBD AND/OR operators with a negated pin; SFC a chart of 5 000 steps in a ring, each left
// through a transition whose condition is that expression), and the same statements as ST and as IL.
// Each row reports networks (statements, steps) per second of reading the body and lowering it to IL:
//   BM_Lower/FBD, BM_Lower/LD, BM_Lower/LD2, BM_Lower/SFC - the graphic compilers (body text read included);
//   BM_Lower/ST - the Structured Text compiler (parsing included);
//   BM_Lower/IL - the IL compiler;
//   BM_Read/FBD, BM_Read/LD, BM_Read/LD2, BM_Read/SFC - the body readers alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"
#include "QeTranslator/graph/lower/SfcLowering.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTranslator/st/StCompiler.h"

namespace {

constexpr int Networks = 5000;

// The order is part of the contract: the values index the language table in Project and the name
// tables of both benchmarks, and they are the benchmark arguments, from Fbd = 0 to Sfc = 5. A new
// or moved entry needs all of these changed with it.
enum Language { Fbd, Ld, Ld2, St, Il, Sfc };

// Names the variable that network k writes. Body and the declarations in Project both use it, so
// the names in the bodies match declared variables.
std::wstring Y(int k)
{
    return L"y" + std::to_wstring(k);
}

// Makes an element of type T, places it in the network and returns it for wiring. Identities need
// to differ only within one network; Body uses the same ones, such as O:1, in each.
template <class T> T* Add(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& text, int x, int y)
{
    auto* e = new T;
    e->SetIdentity(id);
    e->SetText(text);
    e->SetPosition(x, y);
    n->AddNetworkObject(e);
    return e;
}

void Connect(CPlcFBDNetwork* n, CPlcFBDElement* from, const std::wstring& fromPin, CPlcFBDElement* to,
             const std::wstring& toPin)
{
    n->Connect(from, fromPin, to, toPin);
}

CPlcFBDElement* Var(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& name, bool written, int x, int y)
{
    auto* v = Add<CPlcFBDVariable>(n, id, name, x, y);
    v->SetDirection(written ? 2 : 1);
    return v;
}

std::wstring Body(Language language)
{
    std::wstring text;
    // In the IL form, LD a and AND b leave a AND b as the current result. The OR( opens a nested
    // result with c, ANDN d completes c AND NOT d, the closing bracket joins both parts, and ST
    // stores the value.
    if (language == St || language == Il) {
        for (int k = 0; k < Networks; ++k)
            text += language == St ? Y(k) + L" := (a AND b) OR (c AND NOT d);\n"
                                   : L"\tLD\ta\n\tAND\tb\n\tOR(\tc\n\tANDN\td\n\t)\n\tST\t" + Y(k) + L"\n";
        return text;
    }
    if (language == Sfc) {
        CPlcSFCParseResult chart;
        auto* n = new CPlcSFCNetwork;
        n->SetNumber(1);
        chart.GetSFCCode()->AddNetwork(n);
        std::uint32_t wires = 0;
        // Joins two chart objects with the next wire number. The identities are copied here, so
        // both objects must have been named before they are linked.
        auto link = [&](CPlcSFCObject* from, const wchar_t* fromPin, CPlcSFCObject* to, const wchar_t* toPin) {
            auto* w = new CPlcSFCConnection;
            w->SetNumber(++wires);
            w->GetSource() = {from->GetIdentity(), 2, fromPin};
            w->GetDestination() = {to->GetIdentity(), 1, toPin};
            n->AddNetworkObject(w);
        };
        // All steps are made before the first transition, because transition k is wired forward to
        // step k + 1.
        std::vector<CPlcSFCAction*> steps;
        for (int k = 0; k < Networks; ++k) {
            auto* s = new CPlcSFCAction;
            s->SetObjectName(L"S" + std::to_wstring(k));
            s->SetInitial(k == 0);
            // The row wraps to stay below 32000: step 3999 is at 31992 and step 4000 is at 0
            // again. Each transition sits four rows below its step. Steps past the wrap share
            // places with earlier ones, and the wires, not the positions, define the ring.
            s->SetPosition(2, (8 * k) % 32000);
            s->AddPin(true, L"I0");
            s->AddPin(false, L"O0");
            n->AddNetworkObject(s);
            steps.push_back(s);
        }
        for (int k = 0; k < Networks; ++k) {
            auto* t = new CPlcSFCTransition;
            t->SetObjectName(std::to_wstring(k + 1));
            t->SetPosition(2, (8 * k + 4) % 32000);
            // The expression is the transition's condition here, so the y variables are declared
            // for this language but not written.
            t->AddPin(true, L"I0")->AddCondition(L"(a AND b) OR (c AND NOT d)")->expression = true;
            t->AddPin(false, L"O1");
            n->AddNetworkObject(t);
            link(steps[std::size_t(k)], L"O0", t, L"I0");
            // The last transition has no following step, so a jump that refers to the first step
            // closes the ring.
            if (k + 1 < Networks) {
                link(t, L"O1", steps[std::size_t(k + 1)], L"I0");
            } else {
                auto* j = new CPlcSFCJump;
                j->SetObjectName(L"1");
                j->SetReferencedObject(steps.front());
                j->AddPin(true, L"I0");
                n->AddNetworkObject(j);
                link(t, L"O1", j, L"I0");
            }
        }
        return CPlcSFCCode::SerializeSFC(chart, false);
    }
    if (language == Ld2) {
        CPlcLD2Code code;
        for (int k = 0; k < Networks; ++k) {
            auto* n = new CPlcLD2Network;
            n->SetOrder(std::uint32_t(k + 1));
            code.AddNetwork(n);
            // The statement is built as a tree: an OR over two ANDs, the first of contacts a and
            // b, the second of c and a contact d made with 1 for the negation. The tree becomes
            // the input of an assignment whose output is the coil.
            auto* par = new CPlcLD2Or;
            auto* s1 = new CPlcLD2And;
            s1->AddOperand(new CPlcLD2Contact(L"a"));
            s1->AddOperand(new CPlcLD2Contact(L"b"));
            auto* s2 = new CPlcLD2And;
            s2->AddOperand(new CPlcLD2Contact(L"c"));
            s2->AddOperand(new CPlcLD2Contact(L"d", 1));
            par->AddOperand(s1);
            par->AddOperand(s2);
            auto* a = new CPlcLD2Assignment;
            a->SetInput(par);
            a->AddOutput(new CPlcLD2Coil(Y(k)));
            n->AddAssignment(a);
        }
        return code.XMLSerialize();
    }
    CPlcFBDCode code;
    for (int k = 0; k < Networks; ++k) {
        bool ladder = language == Ld;
        // The ladder network is handled through the FBD network type, so both languages share the
        // helpers, the numbering from 1 and the code object.
        CPlcFBDNetwork* n = ladder ? new CPlcLDNetwork : new CPlcFBDNetwork;
        n->SetOrder(std::uint32_t(k + 1));
        code.AddNetwork(n);
        if (ladder) {
            auto* rail = Add<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
            const wchar_t* names[] = {L"a", L"b", L"c", L"d"};
            CPlcFBDElement* c[4];
            for (int i = 0; i < 4; ++i) {
                // Contacts a and b get columns 2 and 5 of row 0, c and d the same columns of row
                // 1. Only d, at i = 3, gets kind 1, the negated contact.
                c[i] = Add<CPlcLDContact>(n, L"CN:" + std::to_wstring(i + 1), names[i], 2 + 3 * (i % 2), i / 2);
                static_cast<CPlcLDContact*>(c[i])->SetKind(i == 3 ? 1 : 0);
            }
            auto* coil = Add<CPlcLDCoil>(n, L"CL:1", Y(k), 12, 0);
            // Contacts in series make the AND and parallel branches the OR: the rail feeds a and
            // c, a leads to b and c to d, and both b and d end at the coil.
            Connect(n, rail, L"out", c[0], L"in");
            Connect(n, rail, L"out", c[2], L"in");
            Connect(n, c[0], L"out", c[1], L"in");
            Connect(n, c[2], L"out", c[3], L"in");
            Connect(n, c[1], L"out", coil, L"in");
            Connect(n, c[3], L"out", coil, L"in");
        } else {
            // The operators' pins are named by number: 0 and 1 are the two inputs, 2 is the result
            // that feeds the next element.
            auto* and1 = Add<CPlcFBDOperator>(n, L"O:1", L"AND", 4, 0);
            auto* and2 = Add<CPlcFBDOperator>(n, L"O:2", L"AND", 4, 2);
            auto* orOp = Add<CPlcFBDOperator>(n, L"O:3", L"OR", 8, 0);
            Connect(n, Var(n, L"V:1", L"a", false, 0, 0), L"", and1, L"0");
            Connect(n, Var(n, L"V:2", L"b", false, 0, 1), L"", and1, L"1");
            Connect(n, Var(n, L"V:3", L"c", false, 0, 2), L"", and2, L"0");
            Connect(n, Var(n, L"V:4", L"d", false, 0, 3), L"", and2, L"1");
            // The pin found is used at once, so it must exist by now; the lookup comes after the
            // wire from d to this pin has been made.
            and2->FindPin(FBDPinDirection::Input, L"1")->SetNegated(true);
            Connect(n, and1, L"2", orOp, L"0");
            Connect(n, and2, L"2", orOp, L"1");
            Connect(n, orOp, L"2", Var(n, L"V:5", Y(k), true, 12, 0), L"");
        }
    }
    // The second argument is true for ladder bodies, which BM_Read reads back with DeserializeLD
    // instead of DeserializeFBD.
    return code.Serialize(false, language == Ld);
}

struct Project {
    CPlcModule module{L"bench"};
    CPlcResource resource;
    CPlcErrors errors;
    CPlcProgram* pou = nullptr;
    // One declaration text serves all languages. The module is read with an ST program that holds
    // just an empty statement, then the program's language and body are replaced by those under
    // test. Reading the declarations therefore stays outside the timed loop.
    explicit Project(Language language)
    {
        std::wstring text = L"VAR_GLOBAL\n a, b, c, d : BOOL;\n";
        for (int k = 0; k < Networks; ++k)
            text += L" " + Y(k) + L" : BOOL;\n";
        text += L"END_VAR\nPROGRAM Main\n{CODE:ST}\n;\nEND_PROGRAM\n";
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        reader.PreProcessModule(text, L"bench.plc");
        pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
        const int languages[] = {TYSRC_FBD, TYSRC_LD, TYSRC_LD2, TYSRC_ST, TYSRC_IL, TYSRC_SFC};
        pou->SetLanguage(languages[language]);
        pou->SetSourceText(Body(language));
    }
};

void BM_Lower(benchmark::State& state)
{
    auto language = Language(state.range(0));
    const char* names[] = {"FBD", "LD", "LD2", "ST", "IL", "SFC"};
    state.SetLabel(names[language]);
    Project p(language);
    // Both text compilers are made for every row, though at most one is used. They are given the
    // addresses of the project's error list and module, so the project is declared first and
    // outlives them.
    CStCompiler st(&p.errors, &p.module);
    CIlCompiler il(&p.errors, &p.module);
    for (auto _ : state) {
        bool ok = false;
        switch (language) {
        case Fbd:
        case Ld:
            ok = graphlower::CompileFbdBody(p.pou, &p.module, {}, &p.errors, language == Ld);
            break;
        case Ld2:
            ok = graphlower::CompileLd2Body(p.pou, &p.module, {}, &p.errors);
            break;
        case St:
            ok = st.CompilePOU(p.pou);
            break;
        case Il:
            ok = il.CompilePOU(p.pou);
            break;
        case Sfc:
            ok = graph::CompileSfcBody(*p.pou, graph::SfcBuild{&p.module, {}, &p.errors});
            break;
        }
        // A compiler that returns true but has logged an error also counts as failed, so a row is
        // never reported for a body that compiled only in part.
        if (!ok || p.errors.NumErrors() > 0) {
            p.errors.GoTop();
            std::wstring first = p.errors.GetNextErrorString();
            std::fprintf(stderr, "%ls\n", first.c_str());
            state.SkipWithError("the body did not compile");
            // SkipWithError does not leave the loop by itself. This break stands outside the
            // switch, so it ends the iterations.
            break;
        }
        benchmark::DoNotOptimize(p.pou->GetInstrList().GetCount());
    }
    // Counts 5000 items per iteration, which makes the reported items per second the networks,
    // statements or steps per second.
    state.SetItemsProcessed(state.iterations() * Networks);
    state.counters["instructions"] = double(p.pou->GetInstrList().GetCount());
}
BENCHMARK(BM_Lower)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The graphic body readers alone (the share of reading in the rows above).
void BM_Read(benchmark::State& state)
{
    auto language = Language(state.range(0));
    // The two empty names keep SFC at index 5. ST and IL have no graphic reader and are not
    // registered for this benchmark.
    const char* names[] = {"FBD", "LD", "LD2", "", "", "SFC"};
    state.SetLabel(names[language]);
    std::wstring body = Body(language);
    for (auto _ : state) {
        if (language == Sfc) {
            // Each branch frees what it read at the end of the iteration, so that cost is part of
            // the reading time.
            std::unique_ptr<CPlcSFCParsingResult> chart(CPlcSFCCode::Deserialize(body, nullptr));
            benchmark::DoNotOptimize(chart.get());
        } else if (language == Ld2) {
            CPlcLD2Code code;
            code.XMLDeserialize(body);
            benchmark::DoNotOptimize(code.GetNetworks().size());
        } else {
            std::unique_ptr<CPlcFBDCode> code(language == Ld ? CPlcFBDCode::DeserializeLD(body, nullptr)
                                                             : CPlcFBDCode::DeserializeFBD(body, nullptr));
            benchmark::DoNotOptimize(code.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * Networks);
}
// The range covers FBD, LD and LD2 (0 to 2), and SFC (5) is added on its own to step over ST and
// IL.
BENCHMARK(BM_Read)->DenseRange(0, 2)->Arg(Sfc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
