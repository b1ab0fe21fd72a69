/*
 * Collects the fields of a new variable and, in Ok, transfers them to m_variable. Open fills the
 * fields from the variable, then ApplyType picks between string length and array size and ends in
 * ApplyArray. Ok takes whichever size text fits the type.
 */
#include "SkevoraStudio/resources/core/NewVarModel.h"

#include "QeTranslator/PlcCodes.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {

CNewVarModel::CNewVarModel()
{
    m_variable.SetType(CPlcType(TYVAR_BOOL));
}

bool CNewVarModel::IsStringType() const
{
    return EqualNoCase(type, CPlcType::GetTypeName(TYVAR_STRING));
}

void CNewVarModel::Open()
{
    name = m_variable.GetName();
    type = m_variable.GetTypeName();
    if (type.empty())
        type = CPlcType::GetTypeName(m_variable.GetTypeClass());
    ApplyType();
    attribute = 0;
}

void CNewVarModel::ApplyType()
{
    if (!IsStringType()) {
        m_sizeLabel = L"Array";
        m_states.Show(IDC_LENGTH, false);
        m_states.Show(IDC_ARRAY, true);
    } else {
        m_sizeLabel = L"Length";
        m_states.Show(IDC_LENGTH, true);
        // Cleared so that the ApplyArray call below hides the element count and resets it to 1.
        array = false;
        m_states.Show(IDC_ARRAY, false);
        m_states.Show(IDC_ELEMENTS_LABEL, false);
        m_states.Show(IDC_ELEMENTS, false);
        length = L"31";
    }
    ApplyArray();
}

void CNewVarModel::ApplyArray()
{
    m_states.Show(IDC_ELEMENTS_LABEL, array);
    m_states.Show(IDC_ELEMENTS, array);
    // A count typed earlier must not outlive the tick, because Ok passes elements to SetSize
    // without looking at array.
    if (!array)
        elements = L"1";
}

bool CNewVarModel::Ok(CDialogUser& user)
{
    auto refuse = [&](unsigned text) {
        user.MessageBox(ResourceText(text), kMbOk | kMbIconError);
        return false;
    };
    if (name.empty())
        return refuse(IDS_VARIABLE_NAME_MISSING);
    if (!CPlcObject::CheckName(name))
        return refuse(IDS_INVALID_VARIABLE_NAME);
    if (type.empty())
        return refuse(IDS_VARIABLE_TYPE_MISSING);
    m_variable.SetName(name);
    // Old dimensions go before the new type and size are set, so a retry after a refused size does
    // not start from them.
    m_variable.SetDims(CVarDims());
    const int code = m_variable.SetType(type);
    if (!m_variable.SetSize(code == TYVAR_STRING ? length : elements)) {
        user.MessageBox(ResourceText(IDS_ILLEGAL_SIZE), kMbOk | kMbIconError, ResourceText(IDS_ERROR_CAPTION));
        return false;
    }
    // The index is not the code: entry 1, CONSTANT, stores 2 and entry 2, RETAIN, stores 1. With
    // -1 the attribute is left alone.
    if (attribute >= 0 && attribute < int(kAttributes.size()))
        m_variable.SetAttribute(kAttributes[std::size_t(attribute)].code);
    return true;
}

} // namespace skevora
