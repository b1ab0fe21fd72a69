/*
 * Writes C declarations for a module's types, then for its firmware-bodied functions and blocks.
 * GenerateHeaders opens the output, sets the module for name lookups and passes each listed object
 * to the matching generator, whose text goes out through Write. A configuration must be loaded
 * before that, since its type map, prefix and options shape the names and comments. For padding, a
 * generator copies the object, lets LayoutCopies redirect its members, has the address generator
 * lay the copy out and then fills the gaps. A generator's false stops the run, while a failed
 * write is remembered and reported at the end.
 */
#include "QeProjectCore/build/FwHeaderGenerator.h"

#include <cwctype>
#include <functional>
#include <memory>
#include <vector>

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
    // A dimension of 1 is dropped, which leaves the number of elements unchanged: 3 by 1 by 4
    // gives [3][4].
    for (int i = 0; i < CVarDims::MaxDims; ++i) {
        const int dim = var.GetDims().GetArrayDim(i);
        if (dim > 1)
            text += spaced ? fmt::format(L"[ {} ]", dim) : fmt::format(L"[{}]", dim);
    }
    return text;
}

// Null sends CTypeOfCode on to the type's name. STRING is a single char here: MemberDimensions
// adds its length, or GetCType a star for a parameter.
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

// What an in-out parameter takes in an instance: the address of the caller's variable.
constexpr int kAddressBytes = 4;

bool IsInOut(const CPlcVar& var)
{
    return var.GetClass() == VARCLASS_INOUT;
}

// Copies of the structures and blocks that the members of a copy name, made once each, so that laying the
// copy out lays out copies only and the module's types keep their layout. Each member that names a type
// points at it afterwards (at the copy of a structure or block), so that the address generator finds the
// type without a module.
class LayoutCopies {
public:
    using Resolve = std::function<CPlcObject*(const CPlcVar&)>;
    // The copy stands for the original where members name it.
    LayoutCopies(Resolve resolve, const CPlcObject* original, CPlcObject* copy) : m_resolve(std::move(resolve))
    {
        // Entered before any member is visited, so that a member naming the original leads back to
        // this copy, not to a second one.
        m_copies[original] = copy;
    }

    void Adopt(CPlcObjList& members)
    {
        for (CPlcObject* object : members)
            if (auto* member = dynamic_cast<CPlcVar*>(object))
                if (CPlcObject* type = m_resolve(*member))
                    member->SetBaseObject(CopyOf(type));
    }
    void Adopt(CPlcFunctionBlock& block)
    {
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
            Adopt(block.GetVarList(PlcVarListKind(kind)));
    }

private:
    // Only structures and blocks are copied, because laying them out changes them; other kinds are
    // returned as they are. A type met before gives its first copy, so members of one type share
    // it.
    CPlcObject* CopyOf(CPlcObject* type)
    {
        const int kind = type->GetObjType();
        if (kind != PLCOBJ_STRUCT && kind != PLCOBJ_FUNCTIONBLOCK)
            return type;
        if (auto found = m_copies.find(type); found != m_copies.end())
            return found->second;
        CPlcObject* copy = m_owned.emplace_back(type->CreateCopy()).get();
        // Must be entered before Adopt recurses: a type that refers back to itself, directly or
        // through another, then finds its copy instead of being copied without end.
        m_copies[type] = copy;
        // Laid out afresh by the generator's address generator.
        if (kind == PLCOBJ_STRUCT) {
            auto* structure = static_cast<CPlcStruct*>(copy);
            structure->SetSize(0);
            Adopt(structure->GetMembers());
        } else {
            auto* block = static_cast<CPlcFunctionBlock*>(copy);
            block->ResetAllocation();
            Adopt(*block);
        }
        return copy;
    }

    Resolve m_resolve;
    std::map<const CPlcObject*, CPlcObject*> m_copies;
    // Owns the copies made by CopyOf. The top copy given to the constructor is not among them: its
    // caller owns it.
    std::vector<std::unique_ptr<CPlcObject>> m_owned;
};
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
    // Cleared first, so that a failed load keeps nothing of an earlier file here. The options are
    // not reset: one that the file does not name keeps its value.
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
        // Unlike upperCase, this option and printoffs take only the exact lower-case yes; another
        // text turns them off.
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/options/datafill"))
            m_dataFill = qe::xml::AttributeText(node, "active") == L"yes";
        if (pugi::xml_node node = qe::xml::SelectSingleNode(root, L"fwHeaderGen/options/printoffs"))
            m_printOffsets = qe::xml::AttributeText(node, "active") == L"yes";
        // The C text given here later wins over the built-in type. If two entries yield the same
        // type code, the last one stays.
        for (pugi::xml_node type : qe::xml::SelectNodes(root, L"fwHeaderGen/types/type"))
            m_typeMap[CPlcType::GetTypeFromName(qe::xml::AttributeText(type, "iec"))] =
                qe::xml::AttributeText(type, "c");
    } catch (const CXmlException&) {
        return false;
    }
    return true;
}

// Replaces a pointer or reference by its target type first and appends the star last. With the
// built-in types, a pointer to INT gives short *, or unsigned long when pointers are written as
// integers. A STRING parameter becomes char *, while a STRING member stays char and gets its size
// as a dimension.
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
    std::wstring text = CTypeOfCode(code, name);
    if (code == TYVAR_STRING && asParameter)
        text += L" *";
    if (pointer && !m_pointersAsIntegers)
        text += L" *";
    return text;
}

// The order matters: the configured map can override a built-in type, and the name counts only for
// a code that neither knows. A name that is no structure of the module is returned unchanged.
std::wstring CFwHeaderGenerator::CTypeOfCode(int code, const std::wstring& name) const
{
    if (auto found = m_typeMap.find(code); found != m_typeMap.end())
        return found->second;
    if (const wchar_t* builtIn = BuiltInCType(code))
        return builtIn;
    // A structure of the module is written under its typedef name.
    if (m_module != nullptr && !name.empty() && m_module->FindObject(name, PLCOBJ_STRUCT) != nullptr)
        return StructTypeName(name);
    return name;
}

// Only the name is upper-cased, not the prefix: by default Motor gives STRU_MOTOR. The declaration
// and the members both take the name from here, so they agree.
std::wstring CFwHeaderGenerator::StructTypeName(const std::wstring& name) const
{
    return m_structPrefix + (m_upperCaseStructs ? Upper(name) : name);
}

CPlcObject* CFwHeaderGenerator::TypeObject(const CPlcVar& var) const
{
    if (var.GetTypeClass() != TYVAR_DERIVED)
        return nullptr;
    // Asked first because after LayoutCopies::Adopt this is the laid-out copy, and because it
    // needs no module.
    if (CPlcObject* base = var.GetBaseObject())
        return base;
    if (m_module == nullptr)
        return nullptr;
    return m_module->FindObject(var.GetTypeName(), PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_ENUM |
                                                       PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE);
}

std::wstring CFwHeaderGenerator::MemberCType(const CPlcVar& member) const
{
    if (const CPlcObject* type = TypeObject(member)) {
        if (type->GetObjType() == PLCOBJ_STRUCT)
            return StructTypeName(type->GetName());
        // The values are the enumeration's typedef; the member takes the PLC's bytes (2, as the address
        // generator gives an enumeration), which a C enum, an int, does not.
        if (type->GetObjType() == PLCOBJ_ENUM) {
            const long bytes = m_addressGen != nullptr ? m_addressGen->ElementSize(&member) : 2;
            // A size other than 1 or 4 counts as INT, so a 2-byte enumeration becomes short unless
            // the type map says otherwise. The name can be empty, as these three codes have
            // built-in types.
            return CTypeOfCode(bytes == 1 ? TYVAR_SINT : bytes == 4 ? TYVAR_DINT : TYVAR_INT, {});
        }
    }
    return GetCType(member.GetType(), false);
}

// Adds nothing when there is no offset, description or note to show. Otherwise they follow in that
// order: offset 4, description Speed and enumeration MODE give 0x0004 Speed (MODE).
void CFwHeaderGenerator::AppendStructElementComment(const CPlcVar& member, std::wstring& line) const
{
    // What an address written as an integer points at, and the enumeration a member's values are of.
    std::wstring note;
    // The in-out test comes first because such a member carries the type of the caller's variable,
    // so its type class does not show that it is held as an address.
    if (m_pointersAsIntegers && IsInOut(member))
        note = L"(" + member.GetTypeName() + L" *) ";
    else if (m_pointersAsIntegers && member.GetTypeClass() == TYVAR_POINTER)
        note = L"(" + member.GetType().GetPointedTypeName() + L" *) ";
    else if (const CPlcObject* type = TypeObject(member); type && type->GetObjType() == PLCOBJ_ENUM)
        note = L"(" + type->GetName() + L") ";
    if (member.GetDescription().empty() && !m_printOffsets && note.empty())
        return;
    line += L"\t/* ";
    if (m_printOffsets)
        line += fmt::sprintf(L"0x%04X ", static_cast<unsigned>(member.GetAddr().GetOffset()));
    if (!member.GetDescription().empty())
        line += member.GetDescription() + L" ";
    line += note + L"*/";
}

// Does nothing without an open file. A short write only sets a flag, so callers need no check of
// their own; GenerateHeaders returns false for it at the end.
void CFwHeaderGenerator::Write(const std::wstring& text)
{
    if (!m_output)
        return;
    const std::string bytes = WideToUtf8String(text);
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_output) != bytes.size())
        m_writeFailed = true;
}

// Walks the members in list order with a running offset, so their addresses must be assigned
// already. With a 1-byte member at 0 and a 4-byte one at 4, the offset is 1 on reaching the
// second: fill_1 with 3 bytes goes in before it, and 8 is returned. Nothing is added after the
// last member.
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
            // Moves back onto the member that the insertion pushed up by one; otherwise the loop
            // would visit it a second time.
            ++i;
        }
        // An in-out member takes one address, whatever its type and dimensions.
        offset = memberOffset + (IsInOut(*member)
                                     ? kAddressBytes
                                     : member->GetNumElems() * static_cast<int>(m_addressGen->ElementSize(member)));
    }
    return offset;
}

void CFwHeaderGenerator::WriteMembers(const CPlcObjList& members, const wchar_t* indent, bool spacedDims)
{
    for (CPlcObject* object : members) {
        const auto* member = dynamic_cast<const CPlcVar*>(object);
        if (!member)
            continue;
        std::wstring type = MemberCType(*member);
        std::wstring dims;
        // No dimensions are written here, since the instance holds a single address: an in-out INT
        // array gives short * and the bare name.
        if (IsInOut(*member)) // the address of the caller's variable (of its first element)
            type = m_pointersAsIntegers ? CTypeOfCode(TYVAR_DWORD, {}) : type + L" *";
        else
            dims = MemberDimensions(*member, spacedDims);
        std::wstring line = indent + type + L" " + member->GetName() + dims + L";";
        AppendStructElementComment(*member, line);
        Write(line + L"\n");
    }
}

std::wstring CFwHeaderGenerator::MemberDimensions(const CPlcVar& var, bool spacedDims) const
{
    std::wstring dims = Dimensions(var, spacedDims);
    if (var.GetTypeClass() == TYVAR_STRING) {
        // The characters and the terminator, as the address generator sizes a STRING.
        long bytes = m_addressGen != nullptr ? m_addressGen->ElementSize(&var) : -1;
        // Without a usable size from the address generator, the string's own first dimension
        // counts, and failing that the default length plus 1 for the terminator.
        if (bytes <= 0)
            bytes = var.GetDims().IsString() && var.GetDims()[0] > 0 ? var.GetDims()[0] : CPlcType::DefaultLen() + 1;
        // The bytes come last, as C needs for an array of strings: 5 strings of 81 bytes give [ 5
        // ][ 81 ].
        dims += spacedDims ? fmt::format(L"[ {} ]", bytes) : fmt::format(L"[{}]", bytes);
    }
    return dims;
}

// The dimensions follow the new name, as C syntax wants: an alias LIST for 10 INT values gives
// typedef short LIST[ 10 ]. A null argument, which a failed cast in GenerateHeaders also yields,
// is a program error.
bool CFwHeaderGenerator::GenerateTypeDefHeader(const CPlcTypeDef* typeDef)
{
    if (!typeDef) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: no type definition");
        return false;
    }
    Write(L"typedef " + GetCType(typeDef->GetBaseType(), false) + L" " + typeDef->GetName() +
          MemberDimensions(*typeDef, true) + L";\n\n");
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
        // Each value is written out instead of being left to C's own counting, so gaps and a start
        // other than 0 are kept. The last element gets no comma.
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
    const std::wstring name = StructTypeName(structure->GetName());
    Write(L"typedef struct _" + name + L"\n{\n");
    // The padding goes into a copy: the project's structure keeps its members.
    std::unique_ptr<CPlcStruct> copy(static_cast<CPlcStruct*>(structure->CreateCopy()));
    LayoutCopies types([this](const CPlcVar& var) { return TypeObject(var); }, structure, copy.get());
    // The order counts: members are pointed at copied types, the copy gets its offsets, and only
    // then can gaps be found. With data fill off or no address generator, the members are written
    // without padding.
    if (m_addressGen && m_dataFill) {
        types.Adopt(copy->GetMembers());
        if (!m_addressGen->StructAllocation(copy.get()))
            return false;
        // Set just for the padding call, where an override of AddStructSpareData can read it; the
        // version in this class does not use it.
        m_structureSize = copy->GetSize();
        AddStructSpareData(copy->GetMembers(), 0);
        m_structureSize = 0;
    }
    WriteMembers(copy->GetMembers(), L"\t", true);
    Write(L"}\n" + name + L";\n\n");
    return true;
}

// Builds one prototype: an INT function Add with INT parameters a and b gives short Add( short a,
// short b ); and the list stays empty without parameters. A function whose body is not in the
// firmware is refused as a program error.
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

// Writes the instance structure, then a prototype that takes a pointer to it. The structure's name
// is upper-cased, while the function keeps the block's own spelling.
bool CFwHeaderGenerator::GenerateFBlockHeader(const CPlcFunctionBlock* block)
{
    if (!block || block->GetLanguage() != TYSRC_EMBEDDED) {
        QE_PROGRAM_ERROR_TEXT(L"FwHeaderGenerator: not a firmware function block");
        return false;
    }
    std::unique_ptr<CPlcFunctionBlock> copy(static_cast<CPlcFunctionBlock*>(block->CreateCopy()));
    LayoutCopies types([this](const CPlcVar& var) { return TypeObject(var); }, block, copy.get());
    if (m_addressGen && m_dataFill) {
        types.Adopt(*copy);
        copy->ResetAllocation();
        if (!m_addressGen->FunctionBlockAllocation(copy.get()))
            return false;
    }
    struct Section {
        PlcVarListKind kind;
        const wchar_t* label;
    };
    // The instance in the address generator's order. Temporaries live in the stack frame of each call, not
    // in the instance: they are left out.
    static constexpr Section kSections[] = {
        {PLCVARLIST_LOCAL, L"VAR"},         {PLCVARLIST_GEN, L"VAR_GEN"},      {PLCVARLIST_INPUT, L"VAR_INPUT"},
        {PLCVARLIST_OUTPUT, L"VAR_OUTPUT"}, {PLCVARLIST_INOUT, L"VAR_IN_OUT"},
    };
    // Standard C has no structure without members, so a block with nothing in these sections gets
    // only a prototype without a frame.
    bool anyVars = false;
    for (const Section& section : kSections)
        anyVars = anyVars || !copy->GetVarList(section.kind).IsEmpty();
    const std::wstring upperName = Upper(block->GetName());
    if (anyVars) {
        Write(L"typedef struct _FB_" + upperName + L"\n{\n");
        // Carried from section to section, since together they form one structure: if the locals
        // end at 5 and the first input lies at 8, fill_5 with 3 bytes opens the input section.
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
    // TypeObject and CTypeOfCode look names up here. The module is only borrowed, so the pointer
    // is cleared again before the return.
    m_module = &module;
    Write(L" /* ---------------------------------------------------\n"
          L"     Headers of firmware functions and function blocks\n"
          L"             invoked from the PLC project\n"
          L"    --------------------------------------------------- */\n\n");
    // The guard comes from the file name without its directory: out/fw io.h gives fw_io_h, then
    // _FW_IO_H. Characters other than dots and spaces are not replaced.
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
            // Functions and blocks with a PLC body are left out; an object that is no CPlcProgram
            // passes this test.
            if (auto* program = dynamic_cast<CPlcProgram*>(object); program && !program->IsEmbedded())
                continue;
            Write(L"\n\n\t/* " + std::wstring(label) + L": " + object->GetName() + L" */\n");
            ok = generate(object);
        }
    };
    // The types come ahead of the functions and blocks because C needs a type declared before its
    // use. Within each list the module's order is kept.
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
    // After a failure neither the footer nor the closing #endif is written: the file ends where
    // the generator stopped.
    if (ok) {
        if (!m_footer.empty())
            Write(L"\n\n" + m_footer + L"\n");
        if (!guard.empty())
            Write(L"\n\n#endif\n");
    }
    // Buffered text may reach the disk only now, so a full disk can first show in this result.
    // Clearing the pointer afterwards keeps the destructor from closing the file again.
    const bool closed = std::fclose(m_output) == 0;
    m_output = nullptr;
    m_module = nullptr;
    return ok && closed && !m_writeFailed;
}
