#pragma once
// Charts for the SFC compiler tests, built the way the SFC editor hands them over, and a build of an IEC
// text whose SFC bodies are set from such charts.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace sfctest {

// A chart in one network. Steps have pins "I0" and "O0"; a transition with i inputs and o outputs has
// "I0".."I<i-1>" and "O<i>".."O<i+o-1>", ten columns apart (left first).
class Chart {
public:
    Chart()
    {
        m_net = new CPlcSFCNetwork;
        m_net->SetNumber(1);
        m_net->SetSize(60, 60);
        m_result.GetSFCCode()->AddNetwork(m_net);
    }

    CPlcSFCAction* Step(const std::wstring& name, bool initial = false, const std::wstring& n = {},
                        const std::wstring& p = {})
    {
        auto* s = new CPlcSFCAction;
        s->SetObjectName(name);
        s->SetInitial(initial);
        s->SetActionN(n);
        s->SetActionP(p);
        s->SetPosition(2, m_y = (m_y + 4) % 32000);
        s->AddPin(true, L"I0");
        s->AddPin(false, L"O0");
        m_net->AddNetworkObject(s);
        return s;
    }

    CPlcSFCTransition* Transition(int number, SFCBranchKind kind = SFCBranchKind::Simple, int inputs = 1,
                                  int outputs = 1)
    {
        auto* t = new CPlcSFCTransition;
        t->SetObjectName(std::to_wstring(number));
        t->SetBranchKind(kind);
        t->SetPosition(2, m_y = (m_y + 4) % 32000);
        for (int i = 0; i < inputs; ++i)
            t->AddPin(true, L"I" + std::to_wstring(i))->SetColumn(2 + 10 * i);
        for (int i = 0; i < outputs; ++i)
            t->AddPin(false, L"O" + std::to_wstring(inputs + i))->SetColumn(2 + 10 * i);
        m_net->AddNetworkObject(t);
        return t;
    }

    // A condition on a pin: kind 3 variable, 4 expression, 5 code ("TRUE"/"FALSE" are kinds 1 and 2).
    void Condition(CPlcSFCObject* t, const std::wstring& pin, const std::wstring& text, int kind = 3)
    {
        CPlcSFCCondition* c = FindPin(t, pin)->AddCondition(text);
        c->variable = kind == 3;
        c->expression = kind == 4;
        c->code = kind == 5;
    }

    CPlcSFCJump* Jump(int number, const std::wstring& target)
    {
        auto* j = new CPlcSFCJump;
        j->SetObjectName(std::to_wstring(number));
        j->SetPosition(2, m_y = (m_y + 4) % 32000);
        j->AddPin(true, L"I0");
        m_net->AddNetworkObject(j);
        // The jump names its target; the reader links it to the step.
        m_targets.push_back(std::make_unique<CPlcSFCAction>());
        m_targets.back()->SetObjectName(target);
        j->SetReferencedObject(m_targets.back().get());
        return j;
    }

    // A wire from an output pin to an input pin.
    void Link(CPlcSFCObject* from, const std::wstring& fromPin, CPlcSFCObject* to, const std::wstring& toPin)
    {
        auto* w = new CPlcSFCConnection;
        w->SetNumber(++m_wires);
        w->GetSource() = {from->GetIdentity(), 2, fromPin};
        w->GetDestination() = {to->GetIdentity(), 1, toPin};
        FindPin(from, fromPin)->SetReference(m_wires);
        FindPin(to, toPin)->SetReference(m_wires);
        m_net->AddNetworkObject(w);
    }

    // step --[condition]--> next, through a simple transition.
    CPlcSFCTransition* Then(CPlcSFCAction* step, int number, const std::wstring& condition, CPlcSFCObject* next,
                            int kind = 3)
    {
        CPlcSFCTransition* t = Transition(number);
        Condition(t, L"I0", condition, condition == L"TRUE" || condition == L"FALSE" ? 1 : kind);
        Link(step, L"O0", t, L"I0");
        Link(t, L"O1", next, L"I0");
        return t;
    }

    void Code(const std::wstring& name, bool transition, int language, const std::wstring& body)
    {
        CPlcProgram* c = CPlcSFCCode::NewCodeObject(nullptr, name, transition, language);
        c->SetSourceText(body);
        (transition ? m_result.GetTransitions() : m_result.GetActions()).AddTail(c);
    }

    std::wstring Text() { return CPlcSFCCode::SerializeSFC(m_result, false); }
    CPlcSFCNetwork* Network() { return m_net; }

private:
    static CPlcSFCPin* FindPin(CPlcSFCObject* o, const std::wstring& name)
    {
        for (const CPlcObjList* pins : {&o->GetInputs(), &o->GetOutputs()})
            for (CPlcObject* p : *pins)
                if (static_cast<CPlcSFCPin*>(p)->GetPinName() == name)
                    return static_cast<CPlcSFCPin*>(p);
        return nullptr;
    }

    CPlcSFCParseResult m_result;
    std::vector<std::unique_ptr<CPlcSFCAction>> m_targets;
    CPlcSFCNetwork* m_net;
    std::uint32_t m_wires = 0;
    int m_y = 0;
};

// An IEC text read into a module; SFC bodies are set afterwards with Body().
struct Project {
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    bool readOk = false;

    explicit Project(const std::wstring& text)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        readOk = reader.PreProcessModule(text, L"main.plc");
    }
    CPlcProgram* Pou(const std::wstring& name)
    {
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            if (CPlcObject* o = list->FindEl(name))
                return static_cast<CPlcProgram*>(o);
        return nullptr;
    }
    void Body(const std::wstring& pou, const std::wstring& text, int language = TYSRC_SFC)
    {
        Pou(pou)->SetLanguage(language);
        Pou(pou)->SetSourceText(text);
    }
    bool Execute(std::uint32_t sfcFlags = 0)
    {
        CPlcModulePreprocessorEnv env;
        env.sfcFlags = sfcFlags;
        CPlcModulePreprocessor pre(&module, &errors, env);
        bool ok = pre.Execute();
        timers = pre.GetTimers();
        return ok;
    }
    std::array<double, PPT_COUNT> timers{};
};

} // namespace sfctest
