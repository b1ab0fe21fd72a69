#pragma once
// The LD2 engine over a profile of its own, a view whose context records, and a text dump of the model tree:
//   contact "C:a", coil "L:q", variable "V:x", constant "K:0", expression "X:?", return "RET", jump "J:lbl",
//   series "S(..)", parallel "P(..|..)", a box "B:TYPE[pin=obj,..]", a temporary "T", an assignment
//   "[input => outputs]" with "<-T" when it reads a temporary; assignments joined by " ; ".
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LD2Manager.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace ld2test {

inline std::wstring Dump(const CPlcLD2Object* o)
{
    if (!o)
        return L"-";
    switch (o->GetType()) {
    case FBDOBJ_CONTACT:
        return L"C:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_COIL:
        return L"L:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_VARIABLE:
        return L"V:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_CONST:
        return L"K:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_EXPRESSION:
        return L"X:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_RETURN:
        return L"RET";
    case FBDOBJ_JUMP:
        return L"J:" + static_cast<const CPlcLD2Leaf*>(o)->GetName2();
    case FBDOBJ_TMPVAR:
        return L"T";
    case FBDOBJ_SERIES:
    case FBDOBJ_PARALLEL: {
        std::wstring out = o->GetType() == FBDOBJ_SERIES ? L"S(" : L"P(";
        const auto& operands = static_cast<const CPlcLD2Group*>(o)->GetOperands();
        for (std::size_t i = 0; i < operands.size(); ++i)
            out += (i ? (o->GetType() == FBDOBJ_SERIES ? L" " : L"|") : L"") + Dump(operands[i]);
        return out + L")";
    }
    case FBDOBJ_ASSIGNMENT: {
        auto* a = static_cast<const CPlcLD2Assignment*>(o);
        std::wstring out = L"[" + std::wstring(a->GetBranchSource().empty() ? L"" : L"<-T ") + Dump(a->GetInput()) +
                           L" =>";
        for (CPlcLD2Object* out2 : a->GetOutputs())
            out += L" " + Dump(out2);
        return out + L"]";
    }
    case FBDOBJ_LDNETWORK: {
        std::wstring out;
        for (CPlcLD2Assignment* a : static_cast<const CPlcLD2Network*>(o)->GetAssignments())
            out += (out.empty() ? L"" : L" ; ") + Dump(a);
        return out;
    }
    default:
        if (ld2::IsCallType(o->GetType())) {
            auto* box = static_cast<const CPlcLD2ExeObject*>(o);
            std::wstring out = L"B:" + box->GetTypeName() + L"[";
            bool first = true;
            for (CPlcLD2Pin* pin : box->GetInputPins())
                if (pin->IsConnected()) {
                    out += (first ? L"" : L",") + pin->GetPinName() + L"=" + Dump(pin->GetConnected());
                    first = false;
                }
            return out + L"]";
        }
        return L"?";
    }
}

inline std::string Text(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// The view: the recording context for every measure and rendering.
class RecordingView : public CGraphManagerViewIntf {
public:
    qe::CRecordingDC dc;
    qe::CDC* GetViewDC() override { return &dc; }
    void ReleaseViewDC(qe::CDC*) override {}
};

struct NullDoc : CGraphManagerDocIntf {
    std::vector<std::wstring> errors;
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    void DeclareInstance(const std::wstring&, const std::wstring&) override {}
    void ReportParseError(const std::wstring& text) override { errors.push_back(text); }
};

struct Ld2Engine {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    RecordingView view;
    NullDoc doc;
    CLD2Manager engine{&profile};
    CPlcLD2Code code;
    Ld2Engine()
    {
        engine.SetViewCallback(&view);
        engine.SetDocCallback(&doc);
        engine.SetMeasureContext(&view.dc);
    }
    // A network of the code with a window showing it, laid out and built.
    CNetworkWnd* Show(CPlcLD2Network* network)
    {
        if (!network->GetCode())
            code.AddNetwork(network);
        CNetworkWnd* window = engine.AddNetwork(nullptr, GRAPHINSERT_END, 0, 0, 0, true);
        engine.SetModelNetwork(window, network);
        engine.LayoutNetwork(window);
        return window;
    }
};

// Objects with IDs from the network.
template <class T>
T* Give(CPlcLD2Network* network, T* object)
{
    object->SetID(network->GetNextID());
    return object;
}

// A network of one assignment: a series of contacts a, b, c, ... to coil q (IDs in order).
inline CPlcLD2Network* SeriesNetwork(int contacts)
{
    auto* network = new CPlcLD2Network;
    auto* a = new CPlcLD2Assignment;
    network->AddAssignment(a);
    auto* series = Give(network, new CPlcLD2And);
    a->SetInput(series);
    for (int i = 0; i < contacts; ++i)
        series->AddOperand(Give(network, new CPlcLD2Contact(std::wstring(1, wchar_t(L'a' + i)))));
    a->AddOutput(Give(network, new CPlcLD2Coil(L"q")));
    return network;
}

} // namespace ld2test
