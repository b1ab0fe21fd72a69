/*
 * Reads a stored graphic body into a temporary model, either to search it for expressions or to
 * write it out again in the form asked for, and drops the model on return. The readers get a null
 * error pointer, so a body that does not read only gives false, without a reason.
 */
#include "QeTranslator/graph/PlcUtils.h"

#include <memory>

#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace utils {

bool CPlcUtils::ContainsExpressions(const CPlcProgram* program, int kind)
{
    if (!program)
        return false;
    // The reader sorts expression elements into a list of their own, so a non-empty list in one
    // network settles the answer.
    if (kind == 1) {
        std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(program->GetSourceText(), nullptr));
        if (!code)
            return false;
        for (CPlcObject* n : code->GetNetworks())
            if (!static_cast<CPlcFBDNetwork*>(n)->GetList(FBDListKind::Expressions).IsEmpty())
                return true;
        return false;
    }
    if (kind != 0)
        return false;
    std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(program->GetSourceText(), nullptr));
    if (!result)
        return false;
    // Conditions hang on the pins of a transition, so both input and output pins are searched; the
    // first condition with an expression ends the search.
    for (CPlcObject* n : result->GetSFCCode()->GetNetworks())
        for (CPlcObject* t : static_cast<CPlcSFCNetwork*>(n)->GetTransitions())
            for (const CPlcObjList* pins :
                 {&static_cast<CPlcSFCObject*>(t)->GetInputs(), &static_cast<CPlcSFCObject*>(t)->GetOutputs()})
                for (CPlcObject* p : *pins)
                    for (const auto& c : static_cast<CPlcSFCPin*>(p)->GetConditions())
                        if (c->expression)
                            return true;
    return false;
}

bool CPlcUtils::ConvertGraphicBody(int language, const std::wstring& body, bool xml, std::wstring& out)
{
    if (language == TYSRC_FBD || language == TYSRC_LD) {
        // The flag must reach reader and writer alike: it makes every network a ladder network and
        // picks the LD root in XML.
        bool ladder = language == TYSRC_LD;
        std::unique_ptr<CPlcFBDCode> code(ladder ? CPlcFBDCode::DeserializeLD(body, nullptr)
                                                 : CPlcFBDCode::DeserializeFBD(body, nullptr));
        if (!code)
            return false;
        out = code->Serialize(xml, ladder);
        return true;
    }
    if (language == TYSRC_SFC) {
        std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(body, nullptr));
        if (!result)
            return false;
        out = CPlcSFCCode::SerializeSFC(*result, xml);
        return true;
    }
    return false;
}

} // namespace utils
