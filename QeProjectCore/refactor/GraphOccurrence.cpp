/*
 * Carries out a rename at places found in FBD, LD, LD2 and SFC bodies. Each occurrence holds the
 * old name, the parent POU and pointers to one element and its whole model; Replace changes the
 * element and then writes the complete model back through CPlcCodeFactory. Occurrences in one body
 * share a model, so each write also contains the replacements made before it. The models are not
 * owned here and must stay alive until the last Replace.
 */
#include "QeProjectCore/refactor/GraphOccurrence.h"

#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/CodeFactory.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace prj {

namespace {

// Being noreturn, it can end a default branch or a check without a break or return after it.
[[noreturn]] void Fail(const char* message)
{
    throw CPlcObjectOccurrenceFinderException(std::string(message));
}

// The cast is unchecked, so the parent has to be a CPlcProgram. Several constructors below test
// IsPOU for this reason, long before Replace makes the cast.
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
    // Both ends are inclusive: first 4 and last 6 cover three characters and fit a name such as
    // "abc". A negative count turns into a huge size_t and is refused as well.
    if (std::size_t(last - first + 1) != oldName.size())
        Fail("Unexpected name length");
    if (!parent->IsPOU())
        Fail("Unexpected object type");
}

void CPlcObjectOccurrenceVarInFBDExpression::Replace(const std::wstring& newName)
{
    // A function block keeps its instance name apart from its text, which holds the type name. A
    // variable found in a block is therefore replaced in the instance, and for the other kinds in
    // the text.
    const bool instance = m_element->GetType() == FBDOBJ_FUNCTIONBLOCK;
    switch (m_element->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_METHOD:
    case FBDOBJ_VARIABLE:
    case FBDOBJ_EXPRESSION:
        break;
    default:
        // Thrown before the element is touched, so an unsuitable kind leaves both model and body
        // unchanged.
        Fail("Unexpected FBD element type");
    }
    std::wstring text = instance ? m_element->GetInstance() : m_element->GetText();
    // The positions were fixed when the occurrence was made and are not adjusted afterwards.
    // Another replacement of different length further left in the same text makes them stale.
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
    // The pin must still carry the old name. After a successful rename to a different name, a
    // second Replace on the same pin ends here instead of overwriting it.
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
    // The name is expected at the very start of the text: for "Motor" the range is 0 to 4, and
    // whatever follows it is kept.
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
    // Tested before the text is read through the pointer in the next check, which is why the order
    // matters.
    if (!block)
        Fail("Null pointer argument");
    // Since the whole text equals the old name, Replace can simply overwrite it and needs no
    // positions.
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

CPlcObjectOccurrenceVarInLD2Expression::CPlcObjectOccurrenceVarInLD2Expression(const std::wstring& oldName,
                                                                               CPlcObject* parent, int first, int last,
                                                                               CPlcLD2Object* element,
                                                                               CPlcLD2Code* code)
    : CPlcObjectOccurrence(oldName, parent), m_first(first), m_last(last), m_element(element), m_code(code)
{
    // Both pointers are refused here because Replace uses them without a further test.
    if (!element || !code)
        Fail("Null object pointer detected");
    if (!parent->IsPOU())
        Fail("Unexpected parent type");
}

void CPlcObjectOccurrenceVarInLD2Expression::Replace(const std::wstring& newName)
{
    // The element kind decides both the class to cast to and the field that holds the expression:
    // the type name of a function box, or the second name of a leaf. Other kinds throw before
    // anything is changed.
    switch (m_element->GetType()) {
    case FBDOBJ_FUNCTION: {
        auto* box = static_cast<CPlcLD2ExeObject*>(m_element);
        std::wstring text = box->GetTypeName();
        utils::ReplaceWithRange(text, m_first, m_last, GetName(), newName);
        box->SetTypeName(text);
        break;
    }
    case FBDOBJ_VARIABLE:
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
    case FBDOBJ_EXPRESSION: {
        auto* leaf = static_cast<CPlcLD2Leaf*>(m_element);
        std::wstring text = leaf->GetName2();
        utils::ReplaceWithRange(text, m_first, m_last, GetName(), newName);
        leaf->SetName2(text);
        break;
    }
    default:
        Fail("Unexpected LD2 element type");
    }
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceInLD2Box::CPlcObjectOccurrenceInLD2Box(const std::wstring& oldName, CPlcObject* parent,
                                                           CPlcLD2Object* box, CPlcLD2Code* code, Field field)
    : CPlcObjectOccurrence(oldName, parent), m_box(box), m_code(NotNull(code)), m_field(field)
{
    if (!box)
        Fail("Null pointer argument");
}

void CPlcObjectOccurrenceInLD2Box::Replace(const std::wstring& newName)
{
    // The box is not checked for its kind, so whoever creates this occurrence must pass a
    // CPlcLD2ExeObject.
    auto* box = static_cast<CPlcLD2ExeObject*>(m_box);
    switch (m_field) {
    case Field::Instance:
        box->SetInstanceName(newName);
        break;
    // Function and block type names sit in the same field. The field is overwritten as a whole,
    // without a comparison with the old name.
    case Field::Function:
    case Field::Type:
        box->SetTypeName(newName);
        break;
    case Field::MethodCall: {
        // "inst.Method" in the instance field, or the method's name in the type field.
        const std::wstring& call = box->GetInstanceName();
        // For "inst.Run" point is 4, so substr(0, 5) keeps "inst." and a new name "Start" gives
        // "inst.Start". Without a point the instance field is left alone and the type name is
        // replaced.
        const auto point = call.find(L'.');
        if (point == std::wstring::npos)
            box->SetTypeName(newName);
        else
            box->SetInstanceName(call.substr(0, point + 1) + newName);
        break;
    }
    }
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceInLD2Pin::CPlcObjectOccurrenceInLD2Pin(const std::wstring& oldName, CPlcObject* parent,
                                                           CPlcLD2Pin* pin, CPlcLD2Code* code)
    : CPlcObjectOccurrence(oldName, parent), m_pin(NotNull(pin)), m_code(NotNull(code))
{}

void CPlcObjectOccurrenceInLD2Pin::Replace(const std::wstring& newName)
{
    // The message names both sides, the pin's present name and the expected one, and nothing has
    // been changed when it is thrown.
    if (m_pin->GetPinName() != GetName())
        throw CPlcObjectOccurrenceFinderException("Pin name " + utils::ToStdString(m_pin->GetPinName()) +
                                                  " does not match " + utils::ToStdString(GetName()));
    m_pin->SetPinName(newName);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_code);
}

CPlcObjectOccurrenceVarInSFCExpression::CPlcObjectOccurrenceVarInSFCExpression(const std::wstring& oldName,
                                                                               CPlcObject* parent, int first, int last,
                                                                               CPlcSFCCondition* condition,
                                                                               CPlcSFCParsingResult* result)
    : CPlcObjectOccurrence(oldName, parent), m_first(first), m_last(last), m_condition(NotNull(condition)),
      m_result(NotNull(result))
{
    if (std::size_t(last - first + 1) != oldName.size())
        Fail("Unexpected name length");
    // A program object is accepted alongside the other POUs, and in either case Replace treats the
    // parent as a CPlcProgram when it writes the chart back.
    if (parent->GetObjType() != PLCOBJ_PROGRAM && !parent->IsPOU())
        Fail("Unexpected parent type");
}

void CPlcObjectOccurrenceVarInSFCExpression::Replace(const std::wstring& newName)
{
    // Only a condition marked as an expression or as a variable has text in which a name can be
    // replaced; with neither mark the chart stays as it is.
    if (!m_condition->expression && !m_condition->variable)
        Fail("Unexpected pin attribute");
    // The condition's text is edited in place. It must belong to the chart in m_result, because
    // that chart is what the next line serializes into the body.
    utils::ReplaceWithRange(m_condition->text, m_first, m_last, GetName(), newName);
    CPlcCodeFactory::WriteBack(Pou(GetParent()), *m_result);
}

} // namespace prj
