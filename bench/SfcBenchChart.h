#pragma once
// The large SFC chart of the SFC benchmarks: one network of steps and transitions in a sequence, each transition
// with a variable as its condition, as the body text the editor reads.
#include <cstdint>
#include <string>

#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace sfcbench {
class Chart : public CPlcSFCParsingResult {
public:
    CPlcSFCCode* GetSFCCode() override { return &code; }
    CPlcObjList& GetActions() override { return actions; }
    CPlcObjList& GetTransitions() override { return transitions; }
    CPlcSFCCode code;
    CPlcObjList actions, transitions;
};

// Step i at row 9·i, its transition at 9·i + 6; wire 2i+1 from the step to the transition, 2i+2 from the
// transition to the next step.
inline std::wstring Body(int steps)
{
    Chart chart;
    auto* n = new CPlcSFCNetwork;
    n->SetNumber(1);
    n->SetSize(40, 9 * steps + 10);
    chart.code.AddNetwork(n);
    auto pack = [](int x, int y) { return CPlcFBDConnection::PackPoint(x, y); };
    for (int i = 0; i < steps; ++i) {
        auto* s = new CPlcSFCAction;
        s->SetObjectName(L"S" + std::to_wstring(i));
        s->SetPosition(10, 9 * i);
        s->SetInitial(i == 0);
        if (i > 0)
            s->AddPin(true, L"I0")->SetReference(std::uint32_t(2 * i));
        s->AddPin(false, L"O1")->SetReference(std::uint32_t(2 * i + 1));
        n->AddNetworkObject(s);
    }
    for (int i = 0; i < steps; ++i) {
        auto* t = new CPlcSFCTransition;
        t->SetObjectName(std::to_wstring(i + 1));
        t->SetPosition(10, 9 * i + 6);
        CPlcSFCPin* in = t->AddPin(true, L"I0");
        in->SetColumn(10);
        in->SetReference(std::uint32_t(2 * i + 1));
        in->AddCondition(L"go" + std::to_wstring(i))->variable = true;
        CPlcSFCPin* out = t->AddPin(false, L"O1");
        out->SetColumn(10);
        out->SetReference(i + 1 < steps ? std::uint32_t(2 * i + 2) : 0);
        n->AddNetworkObject(t);
    }
    for (int i = 0; i < steps; ++i) {
        auto* w = new CPlcSFCConnection;
        w->SetNumber(std::uint32_t(2 * i + 1));
        w->GetPoints() = {pack(10, 9 * i + 5), pack(10, 9 * i + 6)};
        w->GetSource() = {L"ACT:S" + std::to_wstring(i), 2, L"O1", nullptr};
        w->GetDestination() = {L"TR:" + std::to_wstring(i + 1), 1, L"I0", nullptr};
        n->AddNetworkObject(w);
        if (i + 1 == steps)
            break;
        auto* v = new CPlcSFCConnection;
        v->SetNumber(std::uint32_t(2 * i + 2));
        v->GetPoints() = {pack(10, 9 * i + 8), pack(10, 9 * i + 9)};
        v->GetSource() = {L"TR:" + std::to_wstring(i + 1), 2, L"O1", nullptr};
        v->GetDestination() = {L"ACT:S" + std::to_wstring(i + 1), 1, L"I0", nullptr};
        n->AddNetworkObject(v);
    }
    return CPlcSFCCode::SerializeSFC(chart, false);
}

} // namespace sfcbench
