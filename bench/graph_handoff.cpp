// Opening and editing a large graphic body in the editing engine: 500 FBD networks of 16 blocks and wires
// loaded into networks of objects (parse, objects made, wires bound), the same networks saved back, and the
// undo snapshot every change pushes; beside the model's own parse of the same text (the floor the engine's
// load stands on). Run once:
//   build/test/bin/bench_graph_handoff --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

namespace {
// A block kind loaded from its element with the element's pins: what every real kind does at least.
class Box : public CGraphBlock {
public:
    explicit Box(int type) { m_type = type; }
    // The element is cast without a check, so the engine may hand this class FBD elements only.
    bool CreateFromModel(CGraphPaneIntf*, CPlcGraphElement* element, int) override
    {
        auto* e = static_cast<CPlcFBDElement*>(element);
        m_x = e->GetX(), m_y = e->GetY(), m_extentCols = 3;
        m_text = e->GetText();
        // A function block is told apart by its instance name, any other block by the number at
        // the end of its identity. That tail must start with digits, as in V:7, because std::stoi
        // throws otherwise.
        if (m_type == FBDOBJ_FUNCTIONBLOCK)
            SetSecondText(e->GetInstance());
        else
            m_number = std::stoi(SplitBlockRef(e->GetIdentity()).tail);
        // Inputs are added before outputs, each group in the model's order, and the layout below
        // runs once all pins are in.
        for (const CPlcObjList* pins : {&e->GetInputs(), &e->GetOutputs()})
            for (CPlcObject* p : *pins) {
                auto* pin = new CGraphPin;
                pin->SetName(static_cast<CPlcFBDPin*>(p)->GetPinName());
                pin->SetDirection(static_cast<int>(static_cast<CPlcFBDPin*>(p)->GetDirection()));
                AddPin(pin);
            }
        LayoutPins();
        return true;
    }
    // The way back from CreateFromModel: the block's kind, texts, position and pins are written
    // into an element for saving.
    bool ToPlcObject(CPlcGraphElement* element) override
    {
        auto* e = static_cast<CPlcFBDElement*>(element);
        e->SetIdentity(GraphElementIdentity(m_type, GetDisplayText(), m_number));
        e->SetPosition(m_x, m_y);
        e->SetText(m_text);
        e->SetInstance(m_type == FBDOBJ_FUNCTIONBLOCK ? GetDisplayText() : std::wstring());
        // A pin records its wire by number, and 0 means that it has no wire. This works because
        // Network numbers its wires from 1.
        for (CGraphPin* pin : AllPins())
            e->AddPin(FBDPinDirection(pin->GetDirection()), pin->GetName())
                ->SetWire(pin->GetConnection() ? std::uint32_t(pin->GetConnection()->GetNumber()) : 0u);
        return true;
    }
};

class View : public CGraphManagerViewIntf {};
class Engine : public CGraphManager {
public:
    explicit Engine(qe::Profile* profile) : CGraphManager(L"ClpFBDObj", L"", profile) {}
    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_FBD; }
    // One class stands for all the block kinds; Box keeps the type and branches on it where
    // function blocks differ.
    CGraphBlock* NewBlock(int type) override { return new Box(type); }
};

// Network n: 8 variables read into 4 function blocks (two inputs each), their outputs written to 4
// variables; 12 wires.
CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(order);
    n->SetSize(60, 24);
    std::uint32_t wire = 0;
    // Adds one wire with the next number. Its ends name the blocks by identity, and its path runs
    // level from the source to the target's column, then down or up to the target's row. Where
    // both rows are equal the last two points coincide: for i = 1, k = 1 they are (5,6), (20,6),
    // (20,6).
    auto connect = [&](const std::wstring& from, const std::wstring& fromPin, int fx, int fy, const std::wstring& to,
                       const std::wstring& toPin, int tx, int ty) {
        auto* w = new CPlcFBDConnection;
        w->SetNumber(++wire);
        w->GetSource() = {from, int(FBDEndKind::OutputPin), fromPin};
        w->GetDestination() = {to, int(FBDEndKind::InputPin), toPin};
        w->GetPoints() = {CPlcFBDConnection::PackPoint(fx, fy), CPlcFBDConnection::PackPoint(tx, fy),
                          CPlcFBDConnection::PackPoint(tx, ty)};
        n->AddNetworkObject(w);
    };
    // Counts inputs and outputs together so that each variable's identity is unique in the
    // network: block 0 uses V:0 and V:1 for its inputs and V:2 for its output, and block 1 starts
    // at V:3.
    int number = 0;
    for (int i = 0; i < 4; ++i) {
        const std::wstring fb = L"FB:T" + std::to_wstring(i);
        auto* f = new CPlcFBDFunctionBlock;
        f->SetIdentity(fb);
        f->SetText(L"TON");
        f->SetInstance(L"T" + std::to_wstring(i));
        // Blocks stand five rows apart, and the variables of block i use rows 5 * i and 5 * i + 1,
        // so the groups do not overlap.
        f->SetPosition(20, 5 * i);
        f->AddPin(FBDPinDirection::Input, L"IN");
        f->AddPin(FBDPinDirection::Input, L"PT");
        f->AddPin(FBDPinDirection::Output, L"Q");
        n->AddNetworkObject(f);
        for (int k = 0; k < 2; ++k) {
            auto* v = new CPlcFBDVariable;
            const std::wstring id = L"V:" + std::to_wstring(number++);
            v->SetIdentity(id);
            v->SetText(L"in" + std::to_wstring(i * 2 + k));
            // A variable that is read has direction 1 and an output pin; the written one below has
            // direction 2 and an input pin.
            v->SetDirection(1);
            v->SetPosition(2, 5 * i + k);
            v->AddPin(FBDPinDirection::Output, L"");
            n->AddNetworkObject(v);
            // The wire starts at column 5, the variable's column 2 plus the width of 3 that Box
            // gives each block. The wire from Q starts at 20 + 3 = 23 for the same reason.
            connect(id, L"", 5, 5 * i + k, fb, k ? L"PT" : L"IN", 20, 5 * i + k);
        }
        auto* out = new CPlcFBDVariable;
        const std::wstring id = L"V:" + std::to_wstring(number++);
        out->SetIdentity(id);
        out->SetText(L"out" + std::to_wstring(i));
        out->SetDirection(2);
        out->SetPosition(40, 5 * i);
        out->AddPin(FBDPinDirection::Input, L"");
        n->AddNetworkObject(out);
        connect(fb, L"Q", 23, 5 * i, id, L"", 40, 5 * i);
    }
    return n;
}

std::wstring Body(int networks)
{
    CPlcFBDCode code;
    for (int i = 1; i <= networks; ++i)
        code.AddNetwork(Network(std::uint32_t(i)));
    return code.Serialize(false, false);
}

qe::Profile& BenchProfile()
{
    // Static, so the profile outlives every engine that is given its address.
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_graph_handoff.ini"};
    return profile;
}

void BM_LoadBody500(benchmark::State& state)
{
    // The text is built before the loop, so only loading is timed.
    const std::wstring text = Body(500);
    for (auto _ : state) {
        // Declared before the engine so that it is destroyed after it, since the engine is given
        // its address.
        View view;
        Engine engine(&BenchProfile());
        engine.SetViewCallback(&view);
        if (!engine.LoadBody(text, &view) || engine.GetNetworkCount() != 500)
            state.SkipWithError("load failed");
        // Deleting the 500 networks is kept out of the measured time; only the destructors of the
        // emptied engine and the view still count.
        state.PauseTiming();
        engine.DeleteAllNetworks();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBody500)->Unit(benchmark::kMillisecond);

// The floor: the model's own parse of the same text.
void BM_ModelParse500(benchmark::State& state)
{
    const std::wstring text = Body(500);
    for (auto _ : state) {
        // The parsed model is freed at the end of each iteration, so its destruction is part of
        // the measured time.
        std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(text, nullptr));
        benchmark::DoNotOptimize(code.get());
    }
}
BENCHMARK(BM_ModelParse500)->Unit(benchmark::kMillisecond);

// The body is loaded once, untimed, and all iterations work on that same engine. The argument
// chooses between saving to text (0) and pushing an undo snapshot (1).
void BM_SaveBodyAndSnapshot500(benchmark::State& state)
{
    View view;
    Engine engine(&BenchProfile());
    engine.SetViewCallback(&view);
    engine.LoadBody(Body(500), &view);
    const bool snapshot = state.range(0) != 0;
    for (auto _ : state) {
        // Fresh for each save; in the snapshot run it stays empty, because the engine keeps the
        // snapshot itself.
        std::wstring text;
        if (snapshot)
            engine.PushUndoSnapshot();
        else
            engine.SaveBody(text);
        benchmark::DoNotOptimize(text.data());
    }
    engine.DeleteAllNetworks();
}
BENCHMARK(BM_SaveBodyAndSnapshot500)->Arg(0)->Arg(1)->ArgNames({"snapshot"})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
