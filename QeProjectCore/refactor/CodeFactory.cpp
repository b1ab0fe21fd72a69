/*
 * Turns the source text of graphic POUs into editable models and turns changed models back into
 * source text. Each Get method keeps its model in a map keyed by the program pointer, so later
 * requests for that program share one model and see the edits made to it. The WriteBack methods
 * only serialize what they are given and leave the maps alone. Returned pointers belong to the
 * factory, which must therefore outlive every occurrence that holds one.
 */
#include "QeProjectCore/refactor/CodeFactory.h"

#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/Occurrence.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace prj {

CPlcCodeFactory::CPlcCodeFactory() = default;
CPlcCodeFactory::~CPlcCodeFactory() = default;

CPlcFBDCode* CPlcCodeFactory::GetFBDCode(CPlcProgram* program)
{
    return GetCode(program, false);
}

CPlcFBDCode* CPlcCodeFactory::GetLDCode(CPlcProgram* program)
{
    return GetCode(program, true);
}

CPlcLD2Code* CPlcCodeFactory::GetLD2Code(CPlcProgram* program)
{
    // The map entry is created before the body is read. If reading throws, the slot stays empty
    // and the next request tries again, because the model is moved in only after it is complete.
    auto& slot = m_ld2[NotNull(program)];
    if (!slot) {
        auto code = std::make_unique<CPlcLD2Code>();
        try {
            code->XMLDeserialize(program->GetSourceText());
        } catch (const std::exception& e) {
            throw CPlcObjectOccurrenceFinderException("Could not deserialize LD2 program " +
                                                      utils::ToStdString(program->GetName()) + ": " + e.what());
        }
        slot = std::move(code);
    }
    return slot.get();
}

void CPlcCodeFactory::WriteBack(CPlcProgram* program, const CPlcLD2Code& code)
{
    program->SetSourceText(code.XMLSerialize());
}

namespace {

bool StoredAsXml(const std::wstring& body)
{
    // Only the first character that is not a blank counts: "  <a" is XML, while an empty or blank
    // body counts as text.
    const auto first = body.find_first_not_of(L" \t\r\n");
    return first != std::wstring::npos && body[first] == L'<';
}

} // namespace

CPlcSFCParsingResult* CPlcCodeFactory::GetSFCCode(CPlcProgram* program)
{
    auto& slot = m_sfc[NotNull(program)];
    if (!slot) {
        std::wstring error;
        slot.reset(CPlcSFCCode::Deserialize(program->GetSourceText(), program, nullptr, nullptr, &error));
        if (!slot)
            throw CPlcObjectOccurrenceFinderException("Could not deserialize SFC program " +
                                                      utils::ToStdString(program->GetName()) + ": " +
                                                      utils::ToStdString(error));
    }
    return slot.get();
}

void CPlcCodeFactory::WriteBack(CPlcProgram* program, CPlcSFCParsingResult& result)
{
    // The current body is examined before SetSourceText replaces it, so the chart keeps the form
    // it was stored in.
    program->SetSourceText(CPlcSFCCode::SerializeSFC(result, StoredAsXml(program->GetSourceText())));
}

CPlcFBDCode* CPlcCodeFactory::GetCode(CPlcProgram* program, bool ladder)
{
    // FBD and LD models share this map, and ladder matters only at the first read. A program must
    // therefore be requested in the same language each time.
    auto& slot = m_fbd[NotNull(program)];
    if (!slot) {
        std::wstring error;
        const std::wstring& body = program->GetSourceText();
        slot.reset(ladder ? CPlcFBDCode::DeserializeLD(body, &error) : CPlcFBDCode::DeserializeFBD(body, &error));
        if (!slot)
            throw CPlcObjectOccurrenceFinderException(std::wstring(L"Could not deserialize ") +
                                                      (ladder ? L"LD" : L"FBD") + L" program " + program->GetName() +
                                                      L": " + error);
    }
    return slot.get();
}

void CPlcCodeFactory::WriteBack(CPlcProgram* program, const CPlcFBDCode& code)
{
    // The old body decides between XML and text, and the program's language decides between ladder
    // and FBD, since one model class serves both.
    program->SetSourceText(code.Serialize(StoredAsXml(program->GetSourceText()), program->GetLanguage() == TYSRC_LD));
}

} // namespace prj
