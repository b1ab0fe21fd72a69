// The SFC chart walks as the chart commands run them: on a chart of 1 000 steps with 50 nested alternative
// branches, the shift by 8 rows from the first step (every step, transition, pin and first wire segment below
// moved, each block laid out again), the collection of the chart heads and the connection adjustment from each
// head; beside a plain loop moving the same points (blocks, pins, wire segments) in the same run, the floor of
// any shift. Goal: shift, heads and adjustment under 5 ms. Run once:
//   build/test/bin/bench_sfc_walks --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace {
class View : public CGraphManagerViewIntf {
public:
    qe::CDC* GetViewDC() override { return &m_dc; }

private:
    qe::CRecordingDC m_dc;
};

class Chart : public CPlcSFCParsingResult {
public:
    CPlcSFCCode* GetSFCCode() override { return &code; }
    CPlcObjList& GetActions() override { return actions; }
    CPlcObjList& GetTransitions() override { return transitions; }
    CPlcSFCCode code;
    CPlcObjList actions, transitions;
};

// Writes a chart's model objects: steps, transitions with branch pins, wires between given pin points.
class Writer {
public:
    explicit Writer(CPlcSFCNetwork* n) : m_n(n) {}

    std::wstring NextStepName() const { return L"S" + std::to_wstring(m_steps); }
    // A step at (x, y) whose input takes the wire (0: the initial step).
    std::wstring AddStep(int x, int y, std::uint32_t wireIn)
    {
        const std::wstring name = NextStepName();
        ++m_steps;
        auto* s = new CPlcSFCAction;
        s->SetObjectName(name);
        s->SetPosition(x, y);
        s->SetInitial(wireIn == 0);
        if (wireIn != 0)
            s->AddPin(true, L"I0")->SetReference(wireIn);
        m_out[name] = s->AddPin(false, L"O1");
        m_n->AddNetworkObject(s);
        return name;
    }
    // A transition at (10, y); a divergence has its second output, a convergence its second input, in the column.
    std::wstring AddTransition(int y, SFCBranchKind kind, int branchColumn)
    {
        const std::wstring name = std::to_wstring(++m_transitions);
        auto* t = new CPlcSFCTransition;
        t->SetObjectName(name);
        t->SetPosition(10, y);
        t->SetBranchKind(kind);
        auto pin = [&](bool input, const wchar_t* pinName, int column, bool condition) {
            CPlcSFCPin* p = t->AddPin(input, pinName);
            p->SetColumn(column);
            if (condition)
                p->AddCondition(L"TRUE");
            m_pins[name + L"." + pinName] = p;
        };
        const bool divergence = kind == SFCBranchKind::AlternativeDivergence;
        const bool convergence = kind == SFCBranchKind::AlternativeConvergence;
        pin(true, L"I0", 10, !divergence);
        pin(false, L"O1", 10, divergence);
        if (divergence)
            pin(false, L"O2", branchColumn, true);
        if (convergence)
            pin(true, L"I2", branchColumn, true);
        m_n->AddNetworkObject(t);
        return name;
    }
    CPlcSFCPin* Pin(const std::wstring& transition, const std::wstring& pin) { return m_pins[transition + L"." + pin]; }
    CPlcSFCPin* StepOut(const std::wstring& step) { return m_out[step]; }
    std::uint32_t Wire(const std::wstring& from, const std::wstring& fromPin, qe::CPoint a, const std::wstring& to,
                       const std::wstring& toPin, qe::CPoint b)
    {
        auto* w = new CPlcSFCConnection;
        w->SetNumber(++m_wires);
        w->GetPoints() = {CPlcFBDConnection::PackPoint(a.x, a.y), CPlcFBDConnection::PackPoint(b.x, b.y)};
        w->GetSource() = {from, 2, fromPin, nullptr};
        w->GetDestination() = {to, 1, toPin, nullptr};
        m_n->AddNetworkObject(w);
        return m_wires;
    }

private:
    CPlcSFCNetwork* m_n;
    int m_steps = 0;
    int m_transitions = 0;
    std::uint32_t m_wires = 0;
    std::map<std::wstring, CPlcSFCPin*> m_out;
    std::map<std::wstring, CPlcSFCPin*> m_pins;
};

// 1 000 steps: 50 nested alternative divergences (each opening inside the first branch of the one before,
// its second branch one step in a column of its own), the other steps in sequence inside the innermost branch,
// then the 50 convergences closing the branches from the inside out.
std::wstring Body()
{
    constexpr int kNest = 50, kSteps = 1000;
    Chart chart;
    auto* n = new CPlcSFCNetwork;
    n->SetNumber(1);
    chart.code.AddNetwork(n);
    Writer w(n);
    int y = 0;
    std::wstring prev = w.AddStep(10, y, 0);
    int steps = 1;
    // The transition below the current step.
    auto link = [&](SFCBranchKind kind, int column) {
        const std::wstring t = w.AddTransition(y + 7, kind, column);
        const std::uint32_t wire = w.Wire(L"ACT:" + prev, L"O1", {10, y + 5}, L"TR:" + t, L"I0", {10, y + 7});
        w.StepOut(prev)->SetReference(wire);
        w.Pin(t, L"I0")->SetReference(wire);
        return t;
    };
    // A step below the transition's pin in the column.
    auto stepBelow = [&](const std::wstring& t, const wchar_t* pin, int column) {
        const std::uint32_t wire =
            w.Wire(L"TR:" + t, pin, {column, y + 10}, L"ACT:" + w.NextStepName(), L"I0", {column, y + 11});
        w.Pin(t, pin)->SetReference(wire);
        ++steps;
        return w.AddStep(column, y + 11, wire);
    };
    struct Branch {
        std::wstring step;
        int row;
        int column;
    };
    std::vector<Branch> open;
    for (int k = 0; k < kNest; ++k) {
        const int column = 20 + 10 * (kNest - k);
        const std::wstring d = link(SFCBranchKind::AlternativeDivergence, column);
        open.push_back({stepBelow(d, L"O2", column), y + 11, column});
        prev = stepBelow(d, L"O1", 10);
        y += 11;
    }
    while (steps < kSteps - kNest) {
        prev = stepBelow(link(SFCBranchKind::Simple, 0), L"O1", 10);
        y += 11;
    }
    while (!open.empty()) {
        const Branch b = open.back();
        open.pop_back();
        const std::wstring c = link(SFCBranchKind::AlternativeConvergence, b.column);
        const std::uint32_t wire =
            w.Wire(L"ACT:" + b.step, L"O1", {b.column, b.row + 5}, L"TR:" + c, L"I2", {b.column, y + 7});
        w.StepOut(b.step)->SetReference(wire);
        w.Pin(c, L"I2")->SetReference(wire);
        prev = stepBelow(c, L"O1", 10);
        y += 11;
    }
    n->SetSize(40 + 10 * kNest, y + 20);
    n->ResolveReferences();
    return CPlcSFCCode::SerializeSFC(chart, false);
}

qe::Profile& BenchProfile()
{
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_sfc_walks.ini"};
    return profile;
}

struct Loaded {
    View view;
    CSFCManager engine{&BenchProfile()};
    CSFCGraphBlock* first = nullptr;
    bool ok = false;
    Loaded()
    {
        engine.SetViewCallback(&view);
        static const std::wstring text = Body();
        ok = engine.OpenBody(text, nullptr);
        first = ok ? dynamic_cast<CSFCGraphBlock*>(engine.FindObjectByRef(engine.GetNetworkAt(0), L"ACT:S0")) : nullptr;
        ok = ok && first && engine.GetBlockCount(engine.GetNetworkAt(0)) == 1949; // 1 000 steps, 949 transitions
    }
};

// The shift, the heads and the adjustment, as a chart command runs them (down by 8, then back up).
void BM_SfcShiftHeadsAdjust1000(benchmark::State& state)
{
    Loaded c;
    if (!c.ok) {
        state.SkipWithError("chart not loaded");
        return;
    }
    int delta = 8;
    for (auto _ : state) {
        sfc::CSFCGraphShifter shifter(delta, sfc::SHIFT_VERTICAL);
        shifter.Traverse(c.first, nullptr);
        sfc::AdjustConnections(c.first);
        delta = -delta;
    }
    state.counters["blocks"] = double(c.engine.GetBlockCount(c.engine.GetNetworkAt(0)));
}
BENCHMARK(BM_SfcShiftHeadsAdjust1000)->Unit(benchmark::kMillisecond);

// The walk alone with a visitor that does nothing (the collector), for the cost of the walk itself.
void BM_SfcWalkOnly1000(benchmark::State& state)
{
    Loaded c;
    if (!c.ok) {
        state.SkipWithError("chart not loaded");
        return;
    }
    for (auto _ : state) {
        sfc::CSFCGraphTransitionCollector collector;
        collector.Traverse(c.first, nullptr);
        benchmark::DoNotOptimize(collector.GetTransitions().size());
    }
}
BENCHMARK(BM_SfcWalkOnly1000)->Unit(benchmark::kMillisecond);

// The floor: the same points moved by a plain loop (block and pin grid positions, both ends of each wire's
// first segment), collected once beforehand.
void BM_PlainLoopSamePoints1000(benchmark::State& state)
{
    Loaded c;
    if (!c.ok) {
        state.SkipWithError("chart not loaded");
        return;
    }
    std::vector<CGraphObj*> objects;
    std::vector<SEGMENT*> segments;
    CNetworkWnd* net = c.engine.GetNetworkAt(0);
    for (CGraphBlock* block : *c.engine.GetBlockList(net)) {
        objects.push_back(block);
        for (CGraphPin* pin : block->GetAllPins())
            objects.push_back(pin);
    }
    for (CConnection* wire : *c.engine.GetConnectionList(net))
        if (wire->GetSegment(0))
            segments.push_back(wire->GetSegment(0));
    int delta = 8;
    for (auto _ : state) {
        for (CGraphObj* o : objects) {
            const qe::CPoint p = o->GetGridPos();
            o->SetGridPos(p.x, p.y + delta);
        }
        for (SEGMENT* s : segments) {
            s->y1 += delta;
            s->y2 += delta;
        }
        delta = -delta;
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(objects.size() + 2 * segments.size());
}
BENCHMARK(BM_PlainLoopSamePoints1000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
