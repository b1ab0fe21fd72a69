#include "QeProjectCore/refactor/GraphOccurrence.h"

#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/CodeFactory.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace prj {

namespace {

[[noreturn]] void Fail(const char* message)
{
    throw CPlcObjectOccurrenceFinderException(std::string(message));
}

CPlcProgram* Pou(CPlcObject* parent)
{
    return static_cast<CPlcProgram*>(parent);
}

} // namespace

CPlcObjectOccurrenceVarInFBDExpression::CPlcObjectOccurrenceVarInFBDExpression(const std::wstring& oldName,
                                                                               CPlcObject* parent, int first, int last,
                                                                               CPlcFBDElement* element,
                                                                               CPlcFBDCode* code)
    : CPlcObjectOccurrence(oldName, parent), m_first(first), m_last(last), m_element(NotNull(element)),
      m_code(NotNull(code))
{
    if (std::size_t(last - first + 1) != oldName.size())
        Fail("Unexpected name length");
    if (!parent->IsPOU())
        Fail("Unexpected object type");
}

void CPlcObjectOccurrenceVarInFBDExpression::Replace(const std::wstring& newName)
{
    const bool instance = m_element->GetType() == FBDOBJ_FUNCTIONBLOCK;
    switch (m_element->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_METHOD:
    case FBDOBJ_VARIABLE:
    case FBDOBJ_EXPRESSION:
        break;
    default:
        Fail("Unexpected FBD element type");
    }
    std::wstring text = instance ? m_element->GetInstance() : m_element->GetText();
    utils::ReplaceWithRange(text, m_first, m_last, GetName(), newName);
    if (instance)
        m_element->SetInstance(text);
    else
        m_element->SetText(text);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceInFBDPin::CPlcObjectOccurrenceInFBDPin(const std::wstring& oldName, CPlcObject* parent,
                                                           CPlcFBDPin* pin, CPlcFBDCode* code, bool silent)
    : CPlcObjectOccurrence(oldName, parent), m_pin(NotNull(pin)), m_code(NotNull(code)), m_silent(silent)
{}

void CPlcObjectOccurrenceInFBDPin::Replace(const std::wstring& newName)
{
    if (m_pin->GetPinName() != GetName())
        Fail("Error while replacing FBD pin");
    m_pin->SetPinName(newName);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceInFBD::CPlcObjectOccurrenceInFBD(const std::wstring& oldName, CPlcObject* parent,
                                                     CPlcFBDElement* element, CPlcFBDCode* code)
    : CPlcObjectOccurrence(oldName, parent), m_element(NotNull(element)), m_code(NotNull(code))
{}

void CPlcObjectOccurrenceInFBD::Replace(const std::wstring& newName)
{
    switch (m_element->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
        break;
    default:
        Fail("Unexpected FBD element type");
    }
    std::wstring text = m_element->GetText();
    utils::ReplaceWithRange(text, 0, int(GetName().size()) - 1, GetName(), newName);
    m_element->SetText(text);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceTypeInFBDFunctionBlock::CPlcObjectOccurrenceTypeInFBDFunctionBlock(const std::wstring& oldName,
                                                                                       CPlcObject* parent,
                                                                                       CPlcFBDElement* block,
                                                                                       CPlcFBDCode* code)
    : CPlcObjectOccurrence(oldName, parent), m_block(block), m_code(NotNull(code))
{
    if (!block)
        Fail("Null pointer argument");
    if (block->GetText() != oldName)
        Fail("Unexpected object name");
    if (!parent->IsPOU())
        Fail("Unexpected object type");
}

void CPlcObjectOccurrenceTypeInFBDFunctionBlock::Replace(const std::wstring& newName)
{
    m_block->SetText(newName);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

} // namespace prj
