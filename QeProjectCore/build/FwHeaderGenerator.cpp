#include "QeProjectCore/build/FwHeaderGenerator.h"

#include <cwctype>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

bool IsTrueText(const std::wstring& text)
{
    const std::wstring upper = Upper(text);
    return upper == L"TRUE" || upper == L"YES" || upper == L"1";
}

// "[ a ][ b ]" (spaced) or "[a][b]" for each dimension above 1 of a member with more than one element.
std::wstring Dimensions(const CPlcVar& var, bool spaced)
{
    std::wstring text;
    if (var.GetNumElems() <= 1)
        return text;
    for (int i = 0; i < CVarDims::MaxDims; ++i) {
        const int dim = var.GetDims().GetArrayDim(i);
        if (dim > 1)
            text += spaced ? fmt::format(L"[ {} ]", dim) : fmt::format(L"[{}]", dim);
    }
    return text;
}

const wchar_t* BuiltInCType(int code)
{
    switch (code) {
    case TYVAR_BOOL:
    case TYVAR_USINT:
    case TYVAR_BYTE:
        return L"unsigned char";
    case TYVAR_SINT:
    case TYVAR_STRING:
        return L"char";
    case TYVAR_INT:
        return L"short";
    case TYVAR_UINT:
    case TYVAR_WORD:
        return L"unsigned short";
    case TYVAR_DINT:
        return L"long";
    case TYVAR_UDINT:
    case TYVAR_DWORD:
        return L"unsigned long";
    case TYVAR_REAL:
        return L"float";
    default:
        return nullptr;
    }
}
} // namespace

CFwHeaderGenerator::CFwHeaderGenerator(bool pointersAsIntegers, CAddressGen* addressGen)
    : m_pointersAsIntegers(pointersAsIntegers), m_addressGen(addressGen)
{}

CFwHeaderGenerator::~CFwHeaderGenerator()
{
    if (m_output)
        std::fclose(m_output);
    delete m_addressGen;
}

bool CFwHeaderGenerator::LoadConfigFile(const std::wstring& path)
{
    m_typeMap.clear();
    m_header.clear();
    m_footer.clear();
    CXmlDocument document;
    if (!document.LoadFile(path))
        return false;
    pugi::xml_node root = document.DocumentElement();
    if (!root)
        return false;
    try {
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/header"))
            m_header = qe::xml::GetText(node);
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/footer"))
            m_footer = qe::xml::GetText(node);
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/options/struprefix")) {
            m_structPrefix = qe::xml::AttributeText(node, "label");
            if (node.attribute("upperCase"))
                m_upperCaseStructs = IsTrueText(qe::xml::AttributeText(node, "upperCase"));
        }
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/options/datafill"))
            m_dataFill = qe::xml::AttributeText(node, "active") == L"yes";
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/options/printoffs"))
            m_printOffsets = qe::xml::AttributeText(node, "active") == L"yes";
        for (pugi::xml_node type : qe::xml::SelectNodes(root, L"fwHeaderGen/types/type"))
            m_typeMap[CPlcType::GetTypeFromName(qe::xml::AttributeText(type, "iec"))] =
                qe::xml::AttributeText(type, "c");
    } catch (const CXmlException&) {
        return false;
    }
    return true;
}

std::wstring CFwHeaderGenerator::GetCType(const CPlcType& type, bool asParameter) const
{
    int code = type.GetTypeClass();
    std::wstring name = type.GetName();
    bool pointer = false;
    if (code == TYVAR_POINTER || code == TYVAR_REFERENCE) {
        name = type.GetPointedTypeName();
        code = m_pointersAsIntegers ? TYVAR_DWORD : CPlcType::GetTypeFromName(name);
        pointer = true;
    }
    std::wstring text;
    if (auto found = m_typeMap.find(code); found != m_typeMap.end())
        text = found->second;
    else if (const wchar_t* builtIn = BuiltInCType(code))
        text = builtIn;
    else
        text = name;
    if (code == TYVAR_STRING && asParameter)
        text += L" *";
    if (pointer && !m_pointersAsIntegers)
        text += L" *";
    return text;
}

void CFwHeaderGenerator::AppendStructElementComment(const CPlcVar& member, std::wstring& line) const
{
    const bool pointerAsInteger = member.GetTypeClass() == TYVAR_POINTER && m_pointersAsIntegers;
    if (member.GetDescription().empty() && !m_printOffsets && !pointerAsInteger)
        return;
    line += L"\t/* ";
    if (m_printOffsets)
        line += fmt::sprintf(L"0x%04X ", static_cast<unsigned>(member.GetAddr().GetOffset()));
    if (!member.GetDescription().empty())
        line += member.GetDescription() + L" ";
    if (pointerAsInteger)
        line += L"(" + member.GetType().GetPointedTypeName() + L" *) ";
    line += L"*/";
}

void CFwHeaderGenerator::Write(const std::wstring& text)
{
    if (!m_output)
        return;
    const std::string bytes = WideToUtf8String(text);
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_output) != bytes.size())
        m_writeFailed = true;
}

int CFwHeaderGenerator::AddStructSpareData(CPlcObjList& members, int offset)
{
    if (!m_addressGen) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no address generator");
        return 0;
    }
    if (!m_dataFill)
        return 0;
    for (std::size_t i = 0; i < members.GetCount(); ++i) {
        auto* member = dynamic_cast<CPlcVar*>(members[i]);
        if (!member)
            continue;
        const int memberOffset = member->GetAddr().GetOffset();
        if (offset < memberOffset) {
            auto* fill = new CPlcVar(fmt::format(L"fill_{}", offset), L"BYTE");
            fill->SetDims(CVarDims(memberOffset - offset));
            fill->GetAddr().SetBaseRelative(true, offset);
            members.InsertAt(i, fill);
            ++i;
        }
        offset = memberOffset + member->GetNumElems() * static_cast<int>(m_addressGen->ElementSize(member));
    }
    return offset;
}

void CFwHeaderGenerator::WriteMembers(const CPlcObjList& members, const wchar_t* indent, bool spacedDims)
{
    for (CPlcObject* object : members) {
        const auto* member = dynamic_cast<const CPlcVar*>(object);
        if (!member)
            continue;
        std::wstring line = indent + GetCType(member->GetType(), false) + L" " + member->GetName() +
                            Dimensions(*member, spacedDims) + L";";
        AppendStructElementComment(*member, line);
        Write(line + L"\n");
    }
}

bool CFwHeaderGenerator::GenerateTypeDefHeader(const CPlcTypeDef* typeDef)
{
    if (!typeDef) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no type definition");
        return false;
    }
    Write(L"typedef " + GetCType(typeDef->GetBaseType(), false) + L" " + typeDef->GetName() +
          Dimensions(*typeDef, true) + L";\n\n");
    return true;
}

bool CFwHeaderGenerator::GenerateEnumHeader(const CPlcEnum* enumeration)
{
    if (!enumeration) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no enumeration");
        return false;
    }
    Write(L"typedef enum _" + enumeration->GetName() + L"\n{\n");
    const std::size_t count = enumeration->GetElemCount();
    for (std::size_t i = 0; i < count; ++i) {
        const CPlcVar* element = enumeration->GetElement(i);
        if (!element) {
            QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no enumeration element");
            return false;
        }
        std::wstring line = fmt::format(L"\t{} = {}{}", element->GetName(), enumeration->GetElementValue(i),
                                        i + 1 < count ? L"," : L"");
        line += element->GetDescription().empty() ? L"\n" : L"\t/* " + element->GetDescription() + L" */\n";
        Write(line);
    }
    Write(L"}\n" + enumeration->GetName() + L";\n\n");
    return true;
}

bool CFwHeaderGenerator::GenerateStructHeader(const CPlcStruct* structure)
{
    if (!structure) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no structure");
        return false;
    }
    const std::wstring name = m_upperCaseStructs ? Upper(structure->GetName()) : structure->GetName();
    Write(L"typedef struct _" + m_structPrefix + name + L"\n{\n");
    // The padding goes into a copy: the project's structure keeps its members.
    std::unique_ptr<CPlcStruct> copy(static_cast<CPlcStruct*>(structure->CreateCopy()));
    if (m_addressGen && m_dataFill) {
        if (!m_addressGen->StructAllocation(copy.get()))
            return false;
        AddStructSpareData(copy->GetMembers(), 0);
    }
    WriteMembers(copy->GetMembers(), L"\t", true);
    Write(L"}\n" + m_structPrefix + name + L";\n\n");
    return true;
}

bool CFwHeaderGenerator::GenerateFunctionHeader(const CPlcFunction* function)
{
    if (!function || function->GetLanguage() != TYSRC_EMBEDDED) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: not a firmware function");
        return false;
    }
    std::wstring line = GetCType(function->GetReturnType(), true) + L" " + function->GetName() + L"( ";
    bool first = true;
    for (CPlcObject* object : const_cast<CPlcFunction*>(function)->GetParameters()) {
        const auto* parameter = dynamic_cast<const CPlcVar*>(object);
        if (!parameter)
            continue;
        if (!first)
            line += L", ";
        first = false;
        line += GetCType(parameter->GetType(), true) + L" " + parameter->GetName();
    }
    if (!first)
        line += L" ";
    Write(line + L");");
    return true;
}

bool CFwHeaderGenerator::GenerateFBlockHeader(const CPlcFunctionBlock* block)
{
    if (!block || block->GetLanguage() != TYSRC_EMBEDDED) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: not a firmware function block");
        return false;
    }
    std::unique_ptr<CPlcFunctionBlock> copy(static_cast<CPlcFunctionBlock*>(block->CreateCopy()));
    if (m_addressGen && m_dataFill) {
        copy->ResetAllocation();
        if (!m_addressGen->FunctionBlockAllocation(copy.get()))
            return false;
    }
    struct Section {
        PlcVarListKind kind;
        const wchar_t* label;
    };
    static constexpr Section kSections[] = {
        {PLCVARLIST_LOCAL, L"VAR"},       {PLCVARLIST_GEN, L"VAR_GEN"},       {PLCVARLIST_TEMP, L"VAR_TMP"},
        {PLCVARLIST_INPUT, L"VAR_INPUT"}, {PLCVARLIST_OUTPUT, L"VAR_OUTPUT"}, {PLCVARLIST_INOUT, L"VAR_IN_OUT"},
    };
    bool anyVars = false;
    for (const Section& section : kSections)
        anyVars = anyVars || !copy->GetVarList(section.kind).IsEmpty();
    const std::wstring upperName = Upper(block->GetName());
    if (anyVars) {
        Write(L"typedef struct _FB_" + upperName + L"\n{\n");
        int offset = 0;
        for (const Section& section : kSections) {
            CPlcObjList& vars = copy->GetVarList(section.kind);
            if (vars.IsEmpty())
                continue;
            Write(fmt::format(L"\t/* {} */\n", section.label));
            if (m_addressGen && m_dataFill)
                offset = AddStructSpareData(vars, offset);
            WriteMembers(vars, L"\t\t", false);
            Write(L"\t/* END_VAR */\n\n");
        }
        Write(L"}\nFB_" + upperName + L";\n\n");
        Write(L"extern void " + block->GetName() + L"( FB_" + upperName + L" * frame );");
    } else {
        Write(L"extern void " + block->GetName() + L"();");
    }
    return true;
}

bool CFwHeaderGenerator::GenerateHeaders(CPlcModule& module, const std::wstring& path)
{
    if (m_output)
        std::fclose(m_output);
    m_writeFailed = false;
    m_output = std::fopen(CFileManager::ToNativePath(path).c_str(), "wb");
    if (!m_output)
        return false;
    Write(L" /* ---------------------------------------------------\n"
          L"     Headers of firmware functions and function blocks\n"
          L"             invoked from the PLC project\n"
          L"    --------------------------------------------------- */\n\n");
    std::wstring fileName =
        path.substr(path.find_last_of(L"/\\") == std::wstring::npos ? 0 : path.find_last_of(L"/\\") + 1);
    std::wstring guard;
    if (!fileName.empty()) {
        for (wchar_t& c : fileName)
            if (c == L'.' || c == L' ')
                c = L'_';
        guard = L"_" + Upper(fileName);
        Write(L"#ifndef " + guard + L"\n#define " + guard);
    }
    if (!m_header.empty())
        Write(L"\n\n" + m_header + L"\n");

    // Each entry of a list under its comment; the first generator that fails ends the header.
    bool ok = true;
    const auto entries = [&](CPlcObjList& list, const wchar_t* label, auto generate) {
        for (CPlcObject* object : list) {
            if (!ok)
                return;
            if (auto* program = dynamic_cast<CPlcProgram*>(object); program && !program->IsEmbedded())
                continue;
            Write(L"\n\n\t/* " + std::wstring(label) + L": " + object->GetName() + L" */\n");
            ok = generate(object);
        }
    };
    entries(module.GetTypeDefs(), L"TYPEDEF",
            [this](CPlcObject* o) { return GenerateTypeDefHeader(dynamic_cast<CPlcTypeDef*>(o)); });
    entries(module.GetEnums(), L"ENUM",
            [this](CPlcObject* o) { return GenerateEnumHeader(dynamic_cast<CPlcEnum*>(o)); });
    entries(module.GetStructs(), L"STRUCT",
            [this](CPlcObject* o) { return GenerateStructHeader(dynamic_cast<CPlcStruct*>(o)); });
    entries(module.GetFunctions(), L"FUNCTION",
            [this](CPlcObject* o) { return GenerateFunctionHeader(dynamic_cast<CPlcFunction*>(o)); });
    entries(module.GetFunctionBlocks(), L"FUNCTION BLOCK",
            [this](CPlcObject* o) { return GenerateFBlockHeader(dynamic_cast<CPlcFunctionBlock*>(o)); });
    if (ok) {
        if (!m_footer.empty())
            Write(L"\n\n" + m_footer + L"\n");
        if (!guard.empty())
            Write(L"\n\n#endif\n");
    }
    const bool closed = std::fclose(m_output) == 0;
    m_output = nullptr;
    return ok && closed && !m_writeFailed;
}
