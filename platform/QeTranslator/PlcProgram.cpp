/*
 * Holds a POU as one object that owns its variables, labels, instructions and result, and builds
 * the function block, function and method on top of it. The lists sit in atomic slots that may
 * stay null until something is put in; EmptyList supplies a shared constant list for reading one
 * that was not made. Copying runs CopyLists, AdoptChildren and CPlcInstr::RemapCompiledForm in
 * that order, because the copied children must exist before they can get their new owner.
 * Variables enter through AddVariable, which keeps names unique in the POU, or through
 * AddNewVariable, which leaves that check to its caller.
 */
#include "QeTranslator/PlcProgram.h"

#include <array>

#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcObjectVisitor.h"

namespace {
// Indexed by PlcVarListKind, so the order must follow that enum. The first and the last kind both
// give VARCLASS_LOCAL: the class of a variable alone does not tell which list holds it.
const std::uint32_t g_listClass[PLCVARLIST_COUNT] = {
    VARCLASS_LOCAL, VARCLASS_GENERATED, VARCLASS_TEMP,     VARCLASS_INPUT, VARCLASS_OUTPUT,
    VARCLASS_INOUT, VARCLASS_EXTERNAL,  VARCLASS_CONSTANT, VARCLASS_LOCAL,
};
// Same index as g_listClass; both tables have to change together when a list kind is added.
const wchar_t* const g_listNames[PLCVARLIST_COUNT] = {L"VAR",          L"VAR_GEN",      L"VAR_TEMP",
                                                      L"VAR_INPUT",    L"VAR_OUTPUT",   L"VAR_IN_OUT",
                                                      L"VAR_EXTERNAL", L"VAR CONSTANT", L"VAR_INTERNAL"};
} // namespace

// The POU subclasses reach Visit(CPlcProgram*) unless a visitor handles them itself.
void plc::CPlcObjectVisitor::Visit(CPlcFunctionBlock* block)
{
    // The cast picks the overload for the base class. Without it the call would resolve to this
    // same function and recurse without end.
    Visit(static_cast<CPlcProgram*>(block));
}
void plc::CPlcObjectVisitor::Visit(CPlcMethod* method)
{
    Visit(static_cast<CPlcProgram*>(method));
}
void plc::CPlcObjectVisitor::Visit(CPlcFunction* function)
{
    Visit(static_cast<CPlcProgram*>(function));
}

// ---- CPlcProgram ----

namespace {
// The lists' names, made once and shared by every POU's lists (never destroyed: POUs may outlive statics).
const std::wstring* ListNames()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the array is filled before anyone reads it.
    static const std::wstring* names = [] {
        auto* texts = new std::wstring[PLCVARLIST_COUNT];
        for (int i = 0; i < PLCVARLIST_COUNT; ++i)
            texts[i] = g_listNames[i];
        return texts;
    }();
    return names;
}

// Each call allocates a string that is not freed, so callers keep the reference in a static and
// call this once per text.
const std::wstring& SharedText(const wchar_t* text)
{
    return *new std::wstring(text);
}
} // namespace

CPlcProgram::CPlcProgram(const std::wstring& name, int language) : CPlcProgram(PLCOBJ_PROGRAM, name, language) {}

CPlcProgram::CPlcProgram(enuPLCObjType kind, const std::wstring& name, int language)
    : CPlcObject(kind, name), m_language(language)
{}

// Builds an IL program from finished source text. This is the constructor that creates m_patch;
// the others leave it empty, so code that reads the patch data has to allow for null.
CPlcProgram::CPlcProgram(const std::wstring& ilText, const std::wstring& name, const std::wstring& task,
                         const std::wstring& savedAccName, int resultType, int dataBlock, int dataWords, int setting0,
                         int setting1, int setting2, int setting3)
    : CPlcProgram(PLCOBJ_PROGRAM, name, TYSRC_IL)
{
    m_source = ilText;
    m_task = task;
    m_patch = std::make_unique<PatchInfo>();
    m_patch->savedAccName = savedAccName;
    m_patch->resultType = resultType;
    m_patch->dataBlock = dataBlock;
    m_patch->dataWords = dataWords;
    m_patch->settings[0] = setting0;
    m_patch->settings[1] = setting1;
    m_patch->settings[2] = setting2;
    m_patch->settings[3] = setting3;
}

// Deep copy: the result and the patch data are cloned, since both are owned through unique
// pointers. The children copied from the other POU get this one as owner only in AdoptChildren,
// which therefore has to follow CopyLists.
CPlcProgram::CPlcProgram(const CPlcProgram& other)
    : CPlcObject(other), m_result(other.m_result ? new CPlcVar(*other.m_result) : nullptr),
      m_patch(other.m_patch ? new PatchInfo(*other.m_patch) : nullptr), m_decl(other.m_decl),
      m_source(other.m_source), m_task(other.m_task), m_codeOffset(other.m_codeOffset), m_language(other.m_language),
      m_bodyLine(other.m_bodyLine), m_pinNegationLocked(other.m_pinNegationLocked)
{
    CopyLists(other);
    AdoptChildren();
    // Comes last, when the lists, the result and the owners of the new POU are complete, as it
    // works on both POUs.
    CPlcInstr::RemapCompiledForm(other, *this);
}

CPlcProgram& CPlcProgram::operator=(const CPlcProgram& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    CopyLists(other);
    // The clone is made before reset() deletes the old result; a source without a result leaves
    // this POU without one too.
    m_result.reset(other.m_result ? new CPlcVar(*other.m_result) : nullptr);
    m_patch.reset(other.m_patch ? new PatchInfo(*other.m_patch) : nullptr);
    m_decl = other.m_decl;
    m_source = other.m_source;
    m_task = other.m_task;
    m_codeOffset = other.m_codeOffset;
    m_language = other.m_language;
    m_bodyLine = other.m_bodyLine;
    m_pinNegationLocked = other.m_pinNegationLocked;
    AdoptChildren();
    CPlcInstr::RemapCompiledForm(other, *this);
    return *this;
}

CPlcProgram::~CPlcProgram()
{
    DeleteLists();
}

void CPlcProgram::DeleteLists()
{
    // In the order the lists were members before: labels and instructions first, the result, then the variables
    // from the last list to the first. Nothing else reads the POU while it goes: plain loads and stores, no
    // locked exchange for each of its lists.
    auto take = [this](int which) {
        // The slot is cleared before the list is deleted, so that it does not point to a list that
        // is already being destroyed.
        CPlcObjList* list = m_lists[which].load(std::memory_order_relaxed);
        m_lists[which].store(nullptr, std::memory_order_relaxed);
        return list;
    };
    delete take(ListLabels);
    delete take(ListInstr);
    m_result.reset();
    for (int i = PLCVARLIST_COUNT - 1; i >= 0; --i)
        delete take(i);
}

void CPlcProgram::CopyLists(const CPlcProgram& other)
{
    for (int i = 0; i < ListCount; ++i) {
        const CPlcObjList& from = other.ListOrEmpty(i);
        // A list that exists here is assigned even from an empty source, otherwise its old
        // elements would survive the assignment. A missing one is made only when the source has
        // elements or a map, which keeps unused slots null.
        if (CPlcObjList* mine = FindList(i))
            *mine = from;
        else if (!from.IsEmpty() || from.HasMap())
            MakeList(i) = from;
    }
}

// Makes the list of a slot on first use, without a lock. Threads may race here: each builds its
// own list, one exchange succeeds, and the losers drop theirs and return the winner's.
CPlcObjList& CPlcProgram::MakeList(int which)
{
    auto* fresh = new CPlcObjList();
    // Only variable lists have a name; the label and instruction lists come after PLCVARLIST_COUNT
    // and would read past the end of the name array.
    if (which < PLCVARLIST_COUNT)
        fresh->ShareName(ListNames()[which]);
    CPlcObjList* expected = nullptr;
    // Release on success publishes the finished list together with its name; acquire on failure
    // lets this thread see the contents of the winner's list, whose address the failed exchange
    // stores in expected.
    if (m_lists[which].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
        return *fresh;
    delete fresh; // another thread made it first
    return *expected;
}

// One immutable set of lists serves all POUs, so reading a section that was not made costs no
// allocation. Returned const, because an element added here would show up in each POU that lacks
// the list.
const CPlcObjList& CPlcProgram::EmptyList(int which)
{
    static const CPlcObjList* lists = [] {
        auto* made = new CPlcObjList[ListCount];
        for (int i = 0; i < PLCVARLIST_COUNT; ++i)
            made[i].ShareName(ListNames()[i]);
        return made;
    }();
    return lists[which];
}

// Makes this POU the owner of its direct children. Needed after each copy, as the copied objects
// still carry links from the source.
void CPlcProgram::AdoptChildren()
{
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (CPlcObjList* list = FindList(i))
            for (CPlcObject* o : *list)
                o->SetOwner(this);
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (CPlcObjList* list = FindList(i))
            for (CPlcObject* o : *list)
                if (auto* v = static_cast<CPlcVar*>(o); v->GetSelfRef())
                    v->SetSelfRef(v);
    if (m_result) {
        m_result->SetOwner(this);
        m_result->SetSelfRef(m_result.get());
    }
    if (CPlcObjList* list = FindList(ListLabels))
        for (CPlcObject* o : *list)
            o->SetOwner(this);
    if (CPlcObjList* list = FindList(ListInstr))
        for (CPlcObject* o : *list)
            o->SetOwner(this);
}

void CPlcProgram::Accept(plc::CPlcObjectVisitor& visitor)
{
    // The overload follows from the static type of this, which is why each subclass repeats this
    // method instead of inheriting it.
    visitor.Visit(this);
}

// Raises the variables, the result, the labels and the task name along with the object itself. The
// source text and the instruction list are left as they are.
void CPlcProgram::MakeUpper()
{
    CPlcObject::MakeUpper();
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (CPlcObjList* list = FindList(i))
            list->MakeUpper();
    if (m_result)
        m_result->MakeUpper();
    if (CPlcObjList* list = FindList(ListLabels))
        list->MakeUpper();
    ToUpperAscii(m_task);
}

std::wstring CPlcProgram::GetFullPOUName() const
{
    // A method is qualified with its owner: Start in block Motor gives "Motor.Start". A method
    // without an owner gives its bare name.
    if (GetObjType() == PLCOBJ_METHOD && GetOwner())
        return GetOwner()->GetName() + L"." + GetName();
    return GetName();
}

// Takes the variable only when it returns true; on false it still belongs to the caller. The name
// must be free in all variable lists and must differ from that of the result, so an input X also
// blocks a local X.
bool CPlcProgram::AddVariable(CPlcVar* var, PlcVarListKind kind)
{
    if (!var || kind < 0 || kind >= PLCVARLIST_COUNT || FindVariable(var->GetName()))
        return false;
    AddNewVariable(var, kind);
    return true;
}

// Adds without looking for a duplicate name or checking the arguments: var must not be null and
// kind must be a valid list. The class is overwritten with that of the list.
void CPlcProgram::AddNewVariable(CPlcVar* var, PlcVarListKind kind)
{
    var->SetOwner(this);
    var->SetClass(g_listClass[kind]);
    // Constants carry the attribute as well as the class, as the source writers look at the
    // attribute.
    if (kind == PLCVARLIST_CONSTANT)
        var->SetAttribute(ATTVAR_CONSTANT);
    // The POU's lists are all of this class (MakeList): the append is called as it is, not through the table.
    List(kind).CPlcObjList::AddTail(var);
}

// Tries the lists in turn and stops at the first that held the variable. The result is in no list
// and cannot be removed this way; SetResultVar(nullptr) does that.
bool CPlcProgram::RemoveVariable(CPlcVar* var)
{
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (CPlcObjList* list = FindList(i); list && list->Remove(var, true))
            return true;
    return false;
}

// Searches the lists in enum order and the result last. The result is compared exactly, so upper
// and lower case differ there.
CPlcVar* CPlcProgram::FindVariable(std::wstring_view name) const
{
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (const CPlcObjList* list = FindList(i); list && !list->IsEmpty())
            if (CPlcObject* o = list->FindEl(name))
                return static_cast<CPlcVar*>(o);
    if (m_result && m_result->GetName() == name)
        return m_result.get();
    return nullptr;
}

// Returns a list that only refers to the variables. They still belong to the POU, so the list must
// not be used after the POU or one of its variables is gone.
CPlcObjList CPlcProgram::GetVariableList(bool withResult) const
{
    static const std::wstring& name = SharedText(L"Variables");
    CPlcObjList all(true);
    all.ShareName(name);
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (const CPlcObjList* list = FindList(i))
            all.AddTail(*list);
    if (withResult && m_result)
        all.AddTail(m_result.get());
    return all;
}

// Leaves out the result: a function with two inputs and a result counts 2, while
// GetVariableList(true) holds 3 elements.
std::size_t CPlcProgram::GetVariableCount() const
{
    std::size_t n = 0;
    for (int i = 0; i < PLCVARLIST_COUNT; ++i)
        if (const CPlcObjList* list = FindList(i))
            n += list->GetCount();
    return n;
}

// Takes ownership and deletes the result held before; null leaves the POU without one. The
// variable is filed as an output although it stands in no list.
void CPlcProgram::SetResultVar(CPlcVar* var)
{
    m_result.reset(var);
    if (var) {
        var->SetOwner(this);
        var->SetSelfRef(var);
        var->SetClass(VARCLASS_OUTPUT);
    }
}

CPlcType CPlcProgram::GetReturnType() const
{
    return m_result ? m_result->GetType() : CPlcType();
}

void CPlcProgram::SetReturnType(const std::wstring& typeText)
{
    // The result variable bears the POU's own name, as IEC code assigns the return value to the
    // name of the function.
    if (!m_result)
        SetResultVar(new CPlcVar(GetName()));
    m_result->SetType(typeText);
}

// ---- CPlcFunctionBlock ----

CPlcFunctionBlock::CPlcFunctionBlock(const std::wstring& name, int language)
    : CPlcProgram(PLCOBJ_FUNCTIONBLOCK, name, language)
{
    static const std::wstring& methods = SharedText(L"Methods");
    m_methods.ShareName(methods);
}

CPlcFunctionBlock::CPlcFunctionBlock(const CPlcFunctionBlock& other)
    : CPlcProgram(other), m_methods(other.m_methods), m_baseName(other.m_baseName), m_interfaces(other.m_interfaces),
      m_frameSize(other.m_frameSize), m_instanceSize(other.m_instanceSize), m_allocated(other.m_allocated),
      m_temporary(other.m_temporary)
{
    // The base constructor could adopt only the children it knows, because m_methods did not exist
    // yet. This second pass gives the methods their new owner.
    AdoptChildren();
}

CPlcFunctionBlock& CPlcFunctionBlock::operator=(const CPlcFunctionBlock& other)
{
    if (this == &other)
        return *this;
    CPlcProgram::operator=(other);
    m_methods = other.m_methods;
    m_baseName = other.m_baseName;
    m_interfaces = other.m_interfaces;
    m_frameSize = other.m_frameSize;
    m_instanceSize = other.m_instanceSize;
    m_allocated = other.m_allocated;
    m_temporary = other.m_temporary;
    AdoptChildren();
    return *this;
}

void CPlcFunctionBlock::AdoptChildren()
{
    CPlcProgram::AdoptChildren();
    for (CPlcObject* m : m_methods)
        m->SetOwner(this);
}

void CPlcFunctionBlock::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcFunctionBlock::MakeUpper()
{
    CPlcProgram::MakeUpper();
    m_methods.MakeUpper();
    ToUpperAscii(m_baseName);
    for (auto& name : m_interfaces)
        ToUpperAscii(name);
}

// On false the method still belongs to the caller. Only the methods of this block are compared, so
// one with the name of a base block's method is accepted.
bool CPlcFunctionBlock::AddMethod(CPlcMethod* method)
{
    if (!method || m_methods.FindEl(method->GetName()))
        return false;
    method->SetOwner(this);
    m_methods.AddTail(method);
    return true;
}

CPlcMethod* CPlcFunctionBlock::FindMethod(std::wstring_view name) const
{
    return static_cast<CPlcMethod*>(m_methods.FindEl(name));
}

// Looks only at the names listed on this block itself; interfaces that come in through the base
// block or that another interface extends are not followed.
bool CPlcFunctionBlock::ImplementsInterface(std::wstring_view name) const
{
    for (const auto& i : m_interfaces)
        if (CompareStrings(i, name))
            return true;
    return false;
}

// Forgets sizes and variable addresses so that the block can be laid out again. The variables
// stay, and neither the methods nor the result are touched.
void CPlcFunctionBlock::ResetAllocation()
{
    m_frameSize = 0;
    m_instanceSize = 0;
    m_allocated = false;
    for (int k = 0; k < PLCVARLIST_COUNT; ++k)
        if (const CPlcObjList* list = FindVarList(PlcVarListKind(k)))
            for (CPlcObject* o : *list)
                static_cast<CPlcVar*>(o)->GetAddr().Reset();
}

// ---- CPlcFunction ----

CPlcFunction::CPlcFunction(const std::wstring& name, int language) : CPlcProgram(PLCOBJ_FUNCTION, name, language) {}

void CPlcFunction::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

// ---- CPlcMethod ----

CPlcMethod::CPlcMethod(const std::wstring& name, int language) : CPlcProgram(PLCOBJ_METHOD, name, language) {}

void CPlcMethod::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

CPlcFunctionBlock* CPlcMethod::GetFunctionBlock() const
{
    CPlcObject* owner = GetOwner();
    // The owner's kind is tested before the cast, since an owner is a plain CPlcObject. Without an
    // owner, or with another kind, the answer is null.
    return owner && owner->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? static_cast<CPlcFunctionBlock*>(owner) : nullptr;
}

void CPlcMethod::CopyFromPrototype(const CPlcMethodPrototype& prototype)
{
    // The name comes first because the result variable is named after it further down.
    SetName(prototype.GetName());
    SetDescription(prototype.GetDescription());
    // Only inputs and result are replaced; the method's other variables and its body stay.
    GetInputVars().Reset();
    for (CPlcObject* o : prototype.GetInputVars())
        AddVariable(static_cast<CPlcVar*>(o->CreateCopy()), PLCVARLIST_INPUT);
    if (prototype.GetResultVar()) {
        auto* result = new CPlcVar(*prototype.GetResultVar());
        result->SetName(GetName());
        SetResultVar(result);
    } else {
        SetResultVar(nullptr);
    }
}
