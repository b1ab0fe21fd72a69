// Graphic bodies lowered to IL against the text languages: a POU of 5 000 networks per language, each the
// same statement "y<k> := (a AND b) OR (c AND NOT d)" (LD a rung with a parallel branch, LD2 one
// assignment, FBD AND/OR operators with a negated pin), and the same statements as ST and as IL. Each row
// reports networks (statements) per second of reading the body and lowering it to IL records:
//   BM_Lower/FBD, BM_Lower/LD, BM_Lower/LD2 - the graphic compilers (body text read included);
//   BM_Lower/ST - the Structured Text compiler (parsing included);
//   BM_Lower/IL - the IL compiler;
//   BM_Read/FBD, BM_Read/LD, BM_Read/LD2 - the body readers alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
#include "QeTranslator/st/StCompiler.h"

namespace {

constexpr int Networks = 5000;

enum Language { Fbd, Ld, Ld2, St, Il };

std::wstring Y(int k)
{
    return L"y" + std::to_wstring(k);
}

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
    if (language == St || language == Il) {
        for (int k = 0; k < Networks; ++k)
            text += language == St ? Y(k) + L" := (a AND b) OR (c AND NOT d);\n"
                                   : L"\tLD\ta\n\tAND\tb\n\tOR(\tc\n\tANDN\td\n\t)\n\tST\t" + Y(k) + L"\n";
        return text;
    }
    if (language == Ld2) {
        CPlcLD2Code code;
        for (int k = 0; k < Networks; ++k) {
            auto* n = new CPlcLD2Network;
            n->SetOrder(std::uint32_t(k + 1));
            code.AddNetwork(n);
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
        CPlcFBDNetwork* n = ladder ? new CPlcLDNetwork : new CPlcFBDNetwork;
        n->SetOrder(std::uint32_t(k + 1));
        code.AddNetwork(n);
        if (ladder) {
            auto* rail = Add<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
            const wchar_t* names[] = {L"a", L"b", L"c", L"d"};
            CPlcFBDElement* c[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = Add<CPlcLDContact>(n, L"CN:" + std::to_wstring(i + 1), names[i], 2 + 3 * (i % 2), i / 2);
                static_cast<CPlcLDContact*>(c[i])->SetKind(i == 3 ? 1 : 0);
            }
            auto* coil = Add<CPlcLDCoil>(n, L"CL:1", Y(k), 12, 0);
            Connect(n, rail, L"out", c[0], L"in");
            Connect(n, rail, L"out", c[2], L"in");
            Connect(n, c[0], L"out", c[1], L"in");
            Connect(n, c[2], L"out", c[3], L"in");
            Connect(n, c[1], L"out", coil, L"in");
            Connect(n, c[3], L"out", coil, L"in");
        } else {
            auto* and1 = Add<CPlcFBDOperator>(n, L"O:1", L"AND", 4, 0);
            auto* and2 = Add<CPlcFBDOperator>(n, L"O:2", L"AND", 4, 2);
            auto* orOp = Add<CPlcFBDOperator>(n, L"O:3", L"OR", 8, 0);
            Connect(n, Var(n, L"V:1", L"a", false, 0, 0), L"", and1, L"0");
            Connect(n, Var(n, L"V:2", L"b", false, 0, 1), L"", and1, L"1");
            Connect(n, Var(n, L"V:3", L"c", false, 0, 2), L"", and2, L"0");
            Connect(n, Var(n, L"V:4", L"d", false, 0, 3), L"", and2, L"1");
            and2->FindPin(FBDPinDirection::Input, L"1")->SetNegated(true);
            Connect(n, and1, L"2", orOp, L"0");
            Connect(n, and2, L"2", orOp, L"1");
            Connect(n, orOp, L"2", Var(n, L"V:5", Y(k), true, 12, 0), L"");
        }
    }
    return code.Serialize(false, language == Ld);
}

struct Project {
    CPlcModule module{L"bench"};
    CPlcResource resource;
    CPlcErrors errors;
    CPlcProgram* pou = nullptr;
    explicit Project(Language language)
    {
        std::wstring text = L"VAR_GLOBAL\n a, b, c, d : BOOL;\n";
        for (int k = 0; k < Networks; ++k)
            text += L" " + Y(k) + L" : BOOL;\n";
        text += L"END_VAR\nPROGRAM Main\n{CODE:ST}\n;\nEND_PROGRAM\n";
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        reader.PreProcessModule(text, L"bench.plc");
        pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
        const int languages[] = {TYSRC_FBD, TYSRC_LD, TYSRC_LD2, TYSRC_ST, TYSRC_IL};
        pou->SetLanguage(languages[language]);
        pou->SetSourceText(Body(language));
    }
};

void BM_Lower(benchmark::State& state)
{
    auto language = Language(state.range(0));
    const char* names[] = {"FBD", "LD", "LD2", "ST", "IL"};
    state.SetLabel(names[language]);
    Project p(language);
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
        }
        if (!ok || p.errors.NumErrors() > 0) {
            state.SkipWithError("the body did not compile");
            break;
        }
        benchmark::DoNotOptimize(p.pou->GetInstrList().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * Networks);
    state.counters["instructions"] = double(p.pou->GetInstrList().GetCount());
}
BENCHMARK(BM_Lower)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The graphic body readers alone (the share of reading in the rows above).
void BM_Read(benchmark::State& state)
{
    auto language = Language(state.range(0));
    const char* names[] = {"FBD", "LD", "LD2"};
    state.SetLabel(names[language]);
    std::wstring body = Body(language);
    for (auto _ : state) {
        if (language == Ld2) {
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
BENCHMARK(BM_Read)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
