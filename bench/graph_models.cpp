// Graphic body models: writing and reading 10 000 FBD networks of 20 elements in both forms (beside
// pugixml's own parse of the XML, the floor any XML reader stands on), the undo snapshot of a 500-network
// POU (write all, read all back), and laying out 10 000 LD2 networks. Run once:
//   build/test/bin/bench_graph_models --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"

namespace {

// A network of 20 elements: 5 variables, 5 calls with three pins, 5 wires, a junction, a constant, an
// expression, a jump and a comment.
CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(order);
    n->SetSize(40, 12);
    // Each pass adds three objects, so the loop makes 15 of the 20. Pass i sits at height 2 * i,
    // the last one at 8, which stays inside the height of 12 set above.
    for (int i = 0; i < 5; ++i) {
        auto* v = new CPlcFBDVariable;
        v->SetIdentity(L"V:" + std::to_wstring(i));
        v->SetText(L"Motor" + std::to_wstring(i) + L".speed");
        v->SetDirection(1);
        v->SetPosition(1, 2 * i);
        // The wire number ties the ends together: for i = 2 this output pin, the IN pin and the
        // connection below all carry 3. Change the numbering in all three places at once.
        v->AddPin(FBDPinDirection::Output, L"")->SetWire(std::uint32_t(i + 1));
        n->AddNetworkObject(v);
        auto* f = new CPlcFBDFunctionBlock;
        f->SetIdentity(L"FB:T" + std::to_wstring(i));
        f->SetText(L"TON");
        f->SetInstance(L"T" + std::to_wstring(i));
        f->SetPosition(10, 2 * i);
        f->AddPin(FBDPinDirection::Input, L"IN")->SetWire(std::uint32_t(i + 1));
        f->AddPin(FBDPinDirection::Input, L"PT");
        f->AddPin(FBDPinDirection::Output, L"Q");
        n->AddNetworkObject(f);
        auto* w = new CPlcFBDConnection;
        w->SetNumber(std::uint32_t(i + 1));
        // The two ends name their elements by the identities set above, so a changed identity
        // needs the same text here.
        w->GetSource() = {L"V:" + std::to_wstring(i), 2, L""};
        w->GetDestination() = {L"FB:T" + std::to_wstring(i), 1, L"IN"};
        w->GetPoints() = {CPlcFBDConnection::PackPoint(3, 2 * i), CPlcFBDConnection::PackPoint(10, 2 * i)};
        n->AddNetworkObject(w);
    }
    // One element of each of these kinds brings the total to 20. The type number goes into the
    // identity, which keeps the five apart.
    for (int type : {FBDOBJ_CROSS, FBDOBJ_CONST, FBDOBJ_EXPRESSION, FBDOBJ_JUMP, FBDOBJ_COMMENT}) {
        CPlcFBDElement* e = NewFBDElement(type);
        e->SetIdentity(L"X:" + std::to_wstring(type));
        e->SetText(type == FBDOBJ_COMMENT ? L"A comment of the network, it's long enough" : L"a + b");
        n->AddNetworkObject(e);
    }
    return n;
}

// Numbers the networks from 1 and hands each raw pointer to the body; nothing here deletes a
// network.
std::unique_ptr<CPlcFBDCode> Body(int networks)
{
    auto code = std::make_unique<CPlcFBDCode>();
    for (int i = 1; i <= networks; ++i)
        code->AddNetwork(Network(std::uint32_t(i)));
    return code;
}

void BM_FbdWrite(benchmark::State& state)
{
    // Built once before the loop, so the time covers writing and not the making of 200 000
    // elements.
    auto code = Body(10000);
    bool xml = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::wstring text = code->Serialize(xml, false);
        // Counts wchar_t units, not bytes, hence the counter's name.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["chars"] = double(bytes);
}
BENCHMARK(BM_FbdWrite)->Arg(0)->Arg(1)->ArgNames({"xml"})->Unit(benchmark::kMillisecond);

void BM_FbdRead(benchmark::State& state)
{
    // The argument only picks the form written here. DeserializeFBD gets no flag for it and has to
    // tell the two forms apart from the text itself.
    std::wstring text = Body(10000)->Serialize(state.range(0) != 0, false);
    for (auto _ : state) {
        // Owned inside the loop, so freeing the whole body counts towards each pass as well.
        std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(text, nullptr));
        if (!code || code->GetNetworks().GetCount() != 10000)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_FbdRead)->Arg(0)->Arg(1)->ArgNames({"xml"})->Unit(benchmark::kMillisecond);

// The floor: pugixml parsing the same XML from UTF-8 bytes.
void BM_FbdXmlPugixmlParse(benchmark::State& state)
{
    // Converted once, outside the timing. load_buffer parses a copy of its own, so the same bytes
    // serve every pass.
    std::string bytes = WideToUtf8String(Body(10000)->Serialize(true, false));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_FbdXmlPugixmlParse)->Unit(benchmark::kMillisecond);

// An edit of a 500-network POU pushes a snapshot of the whole diagram; undoing it reads the snapshot.
void BM_UndoSnapshot500(benchmark::State& state)
{
    auto code = Body(500);
    for (auto _ : state) {
        std::wstring snapshot;
        // Body adds nothing but CPlcFBDNetwork objects, which is what makes the static_cast valid.
        // The networks are appended to one string, and a single call reads them all back.
        for (CPlcObject* n : code->GetNetworks())
            static_cast<CPlcFBDNetwork*>(n)->AppendText(snapshot);
        std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(snapshot, nullptr));
        benchmark::DoNotOptimize(back.get());
    }
}
BENCHMARK(BM_UndoSnapshot500)->Unit(benchmark::kMillisecond);

// Answers the layout's questions with fixed numbers, so the benchmark needs no font, window or
// display and gives the same layout on each machine.
class FixedHelper : public CLD2LayoutHelper {
public:
    void GetTextExtent(const std::wstring& text, bool bold, int& w, int& h) override
    {
        // A text of two characters such as "q2" is 14 wide, or 16 in bold.
        w = int(text.size()) * (bold ? 8 : 7);
        h = 12;
    }
    void GetCellSize(int& w, int& h) override { w = 10, h = 10; }
    bool ShowComments() override { return true; }
    std::wstring GetObjectComment(const std::wstring&) override { return {}; }
    void SetBlockIconMap(const std::map<std::wstring, CPlcImage*>*) override {}
    void GetBlockIconSize(const std::wstring&, int& w, int& h) override { w = h = 0; }
};

void BM_Ld2Layout10000(benchmark::State& state)
{
    CPlcLD2Code code;
    for (int i = 0; i < 10000; ++i) {
        CPlcLD2Network* n = CPlcLD2Network::CreateDefault();
        auto* a = n->GetAssignments()[0];
        auto* par = new CPlcLD2Or;
        par->AddOperand(new CPlcLD2Contact(L"a"));
        par->AddOperand(new CPlcLD2Contact(L"b"));
        auto* series = new CPlcLD2And;
        // SetInput(nullptr) hands back the input the assignment had, which becomes the first
        // operand of the series. This has to come before the series is set as the new input. The
        // result is the old input in series with a parallel of a and b.
        series->AddOperand(a->SetInput(nullptr));
        series->AddOperand(par);
        a->SetInput(series);
        a->AddOutput(new CPlcLD2Coil(L"q2"));
        code.AddNetwork(n);
    }
    FixedHelper helper;
    // The same networks are laid out again in each pass; only the first pass meets them without an
    // earlier layout.
    for (auto _ : state)
        for (CPlcLD2Network* n : code.GetNetworks())
            n->CalcPosAndSize(0, 0, &helper);
}
BENCHMARK(BM_Ld2Layout10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
