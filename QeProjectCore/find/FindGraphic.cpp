// Find in the graphic bodies: each body is read into its model for the search alone, and every block
// whose typed text matches gives one result whose code reference names the network and the block.
#include <memory>
#include <string>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {

constexpr const char* kSource = "FindGraphic";

} // namespace

// A graphic body has no text position to point at, so line and range stay 0 and the code reference
// alone carries the place. The scheme text is what tells the four body kinds apart in the record.
void CFindResultRecorder::AddGraphicResult(CPlcObject* pou, const std::wstring& codeRef, const wchar_t* scheme)
{
    CSourceRef ref;
    ref.SetObject(pou);
    ref.SetCodeRef(codeRef, true);
    ref.SetLine(0);
    ref.SetRange(0, 0);
    ref.SetPathName(pou->GetFullObjPath());
    m_engine->AddFind(CFindManager::kFindNumber, CFindManager::kFindLetter, &ref, scheme, ref.GetPathName().c_str());
}

// FBD and LD share one model class: ladder picks the reader at the start and the record's scheme
// text at the end, and the walk between them is the same for both.
void CFindManager::FindInFBD(CPlcProgram* pou, bool ladder)
{
    std::unique_ptr<CPlcFBDCode> code(ladder ? CPlcFBDCode::DeserializeLD(pou->GetSourceText(), nullptr)
                                             : CPlcFBDCode::DeserializeFBD(pou->GetSourceText(), nullptr));
    // A body that gives no model is passed over without a message; FindInProgram still searches
    // the declarations and the name of the POU afterwards.
    if (!code)
        return;
    for (CPlcObject* object : code->GetNetworks()) {
        auto* network = static_cast<CPlcFBDNetwork*>(object);
        const std::wstring name = std::to_wstring(network->GetOrder());
        auto record = [&](CPlcFBDElement* element, const std::wstring& text) {
            if (!Matches(text))
                return;
            // The prefix only decides the form of the reference. An element type without one is
            // named by its network alone, so a match in network 3 then gives just "3".
            const std::wstring prefix = prj::CFindManagerUtils::FBDObjectType2String(FBDObjType(element->GetType()));
            // The element's identity carries its prefix ("FB:T1"): joined to the network as a build message
            // names it ("3$FB:T1").
            const std::wstring ref = prefix.empty() ? name : name + L"$" + element->GetIdentity();
            if (ladder)
                m_recorder.AddLDResult(pou, ref);
            else
                m_recorder.AddFBDResult(pou, ref);
        };
        // Instances are tested by their instance name, while the four lists below are tested by
        // the element's text; both go through the same record step.
        for (CPlcObject* e : network->GetList(FBDListKind::Instances))
            record(static_cast<CPlcFBDElement*>(e), static_cast<CPlcFBDElement*>(e)->GetInstance());
        for (FBDListKind kind : {FBDListKind::Calls, FBDListKind::Variables, FBDListKind::Contacts, FBDListKind::Coils})
            for (CPlcObject* e : network->GetList(kind))
                record(static_cast<CPlcFBDElement*>(e), static_cast<CPlcFBDElement*>(e)->GetText());
    }
}

void CFindManager::FindInLD2(CPlcProgram* pou)
{
    // The model lives only for this call. The exception handler covers the reading alone, so one
    // bad body costs its own results and no others.
    auto code = std::make_unique<CPlcLD2Code>();
    try {
        code->XMLDeserialize(pou->GetSourceText());
    } catch (const std::exception&) {
        // Reported once for this body; the search goes on with the next object.
        if (CPrjManager* manager = m_symbols ? m_symbols->GetPrjManager() : nullptr)
            manager->MessageBoxW(L"exception loading LD2!", L"", 0);
        return;
    }
    for (CPlcLD2Network* network : code->GetNetworks()) {
        std::vector<CPlcLD2Object*> objects;
        // Blocks can be nested in one another, so the whole tree is flattened first and the loop
        // below needs no recursion.
        network->GetChildrenRecursive(objects);
        for (CPlcLD2Object* object : objects) {
            std::wstring text;
            switch (object->GetType()) {
            // What counts as the typed text depends on the block: function blocks and methods are
            // tested by instance name, functions and operators by type name, and the leaves by
            // their own name.
            case FBDOBJ_FUNCTIONBLOCK:
            case FBDOBJ_METHOD:
                text = static_cast<CPlcLD2ExeObject*>(object)->GetInstanceName();
                break;
            case FBDOBJ_FUNCTION:
            case FBDOBJ_OPERATOR:
                text = static_cast<CPlcLD2ExeObject*>(object)->GetTypeName();
                break;
            case FBDOBJ_VARIABLE:
            case FBDOBJ_CONST:
            case FBDOBJ_JUMP:
            case FBDOBJ_CONTACT:
            case FBDOBJ_COIL:
            case FBDOBJ_EXPRESSION:
                text = static_cast<CPlcLD2Leaf*>(object)->GetName2();
                break;
            default:
                // Inside the switch this continues the loop over the objects, so the match test
                // below is not reached.
                continue; // returns, connections, pins: nothing typed
            }
            // The empty check keeps a block with no text away from patterns that can match nothing
            // at all, such as "a*".
            if (!text.empty() && Matches(text))
                m_recorder.AddLD2Result(pou, std::to_wstring(network->GetOrder()) + L"$" + object->GetID());
        }
    }
}

// Searches the chart itself first, network by network through steps, transitions and jumps, and
// then the actions and transitions that the reader returned as objects of their own.
void CFindManager::FindInSFC(CPlcProgram* pou)
{
    std::unique_ptr<CPlcSFCParsingResult> result(
        CPlcSFCCode::Deserialize(pou->GetSourceText(), pou, nullptr, nullptr, nullptr));
    if (!result || !result->GetSFCCode())
        return;
    for (CPlcObject* object : result->GetSFCCode()->GetNetworks()) {
        auto* network = static_cast<CPlcSFCNetwork*>(object);
        const std::wstring name = std::to_wstring(network->GetNumber());
        // Builds references such as "2$ACT:Init" for a step Init in network 2; the kind passed in
        // already holds the dollar sign.
        auto ref = [&](const wchar_t* kind, const CPlcSFCObject* element) {
            return name + kind + L":" + element->GetObjectName();
        };
        for (CPlcObject* o : network->GetSteps()) {
            auto* step = static_cast<CPlcSFCAction*>(o);
            // Name and both action texts are joined in one condition, so a step gives a single
            // result even when all three match.
            if (Matches(step->GetObjectName()) || (!step->GetActionN().empty() && Matches(step->GetActionN())) ||
                (!step->GetActionP().empty() && Matches(step->GetActionP())))
                m_recorder.AddSFCResult(pou, ref(L"$ACT", step));
        }
        for (CPlcObject* o : network->GetTransitions()) {
            auto* transition = static_cast<CPlcSFCTransition*>(o);
            for (const CPlcObjList* pins : {&transition->GetInputs(), &transition->GetOutputs()})
                for (CPlcObject* p : *pins) {
                    // The flag gathers all conditions of one pin before anything is recorded. A
                    // transition with two matching pins therefore gives two results with the same
                    // reference.
                    bool match = false;
                    for (const auto& condition : static_cast<CPlcSFCPin*>(p)->GetConditions())
                        match = match || (!condition->text.empty() && Matches(condition->text));
                    if (match) // one result per matching pin
                        m_recorder.AddSFCResult(pou, ref(L"$TR", transition));
                }
        }
        for (CPlcObject* o : network->GetJumps())
            if (Matches(static_cast<CPlcSFCJump*>(o)->GetTarget()))
                m_recorder.AddSFCResult(pou, ref(L"$J", static_cast<CPlcSFCJump*>(o)));
    }
    // These objects can be POUs with bodies of their own, and FindInObjList sends those back
    // through FindInProgram. The lists belong to the reading result, which must stay alive until
    // both calls return.
    FindInObjList(result->GetActions());
    FindInObjList(result->GetTransitions());
}

// Searches variables, POUs and macros found inside an SFC body. A POU may again be an SFC, so the
// search can come back here for a deeper level. A null entry is reported and skipped, the rest of
// the list is still searched, and other object kinds are ignored.
void CFindManager::FindInObjList(const CPlcObjList& list)
{
    for (CPlcObject* object : list) {
        if (!object) {
            ProgramError(kSource, __LINE__);
            continue;
        }
        if (object->GetObjType() == PLCOBJ_VAR) {
            if (Matches(object->GetName()))
                m_recorder.AddVariableResult(object);
        } else if (object->IsPOU()) {
            FindInProgram(static_cast<CPlcProgram*>(object));
        } else if (object->GetObjType() == PLCOBJ_MACRO) {
            auto* macro = static_cast<CPlcMacro*>(object);
            // Only the macro's source text is searched here, whereas SearchObject looks at its
            // parameters as well.
            FindInSourceText(macro->GetSourceText(), macro);
        }
    }
}
