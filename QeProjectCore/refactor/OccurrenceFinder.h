/*
 * Declares the helpers that share the work of a rename search, and the visitor that holds them by
 * value. For a method, the class-relation helper gathers the related interfaces and blocks, the
 * program helper goes through the POU lists with them as a filter, and the text helper matches
 * tokens and turns them into character ranges. The helpers depend on each other, so they are
 * constructed first and linked afterwards through Initialize; until then their mutual pointers are
 * null. The bank is the shared output: the helpers keep a pointer to it and store results there
 * instead of returning them.
 */
#pragma once
// The search side of a rename: the finder visits the object to rename and its companions record every
// place that names it (declaration texts, IL and ST bodies, EXTENDS and IMPLEMENTS, methods and
// prototypes) as occurrences in the bank.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QeProjectCore/refactor/CodeFactory.h"
#include "QeProjectCore/refactor/Occurrence.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObjectVisitor.h"

class CParser;
class CPlcModule;
class CPlcGlobalVars;
class CPlcProgram;
class CPlcFunctionBlock;
class CPlcInterface;
class CPlcType;
class CPlcVar;
class CPlcVarGroup;
class CPlcFBDCode;
class CPlcFBDElement;
class CPlcSFCParsingResult;

namespace prj {

using ObjectVector = std::vector<CPlcObject*>;

// Remembers the SFC POUs whose action and transition bodies a rename searched, to write them back.
class CPlcSFCProgramManager {
public:
    // The factory is accepted but not kept, so the manager's state is just what is registered
    // afterwards.
    explicit CPlcSFCProgramManager(const CPlcCodeFactory&) {}
    void RegisterProgram(CPlcProgram* code, CPlcProgram* sfc, CPlcSFCParsingResult* result);
    // Writes each registered SFC POU's body from its chart and its (renamed) action and transition bodies.
    void SerializePrograms();
    static bool ProgramIsInTheList(const CPlcProgram* program, const ObjectVector& list);
    std::size_t GetCount() const { return m_order.size(); }

private:
    std::map<CPlcProgram*, CPlcSFCParsingResult*> m_results;
    std::map<CPlcProgram*, CPlcProgram*> m_owners;
    // The maps above iterate in pointer order, which can differ from run to run. A repeatable
    // sequence therefore has to come from this vector, which is also what GetCount measures.
    std::vector<CPlcProgram*> m_order;
};

// The search works on token boundaries and token start positions, so the kind has to fit the text
// being parsed; the same characters may be cut differently by another tokenizer.
enum class TextKind { IL, ST, Declaration };
// A parser set up with the tokenizer of the text kind (strings in ' and ", '$' escapes).
CParser MakeParser(TextKind kind);

using OccurrenceMaker = std::function<CPlcObjectOccurrence*(int first, int last)>;

// Declared ahead because the text and class-relation helpers store pointers to classes defined
// further down, which in turn point back to them.
class CPlcObjectOccurrenceFinderTypeUtils;
class CPlcObjectOccurrenceFinderProgramUtils;

// Works on one text at a time and decides token by token. An empty filter means matching by
// spelling alone; with a filter, the declared type of the variable in front of the member decides,
// which needs the type helper.
class CPlcObjectOccurrenceFinderTextUtils {
public:
    CPlcObjectOccurrenceFinderTextUtils(CPlcModule* module, CPlcObjectOccurrenceBank* bank);
    // The searches with a filter resolve variables through this pointer and check it with NotNull
    // when they do. The plain search never touches it.
    void Initialize(CPlcObjectOccurrenceFinderTypeUtils* typeSearch) { m_types = NotNull(typeSearch); }
    CPlcObjectOccurrenceFinderTypeUtils* GetTypeSearch() const { return m_types; }

    // Parses the text and stores one occurrence per range found; the filter holds the types whose member
    // the name denotes (empty for a plain identifier).
    void FindOccurrencesInText(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter,
                               const std::wstring& text, CParser& parser, const OccurrenceMaker& maker);
    // Looks at one token without asking for its type, so a local variable that hides a global of
    // the same name looks the same here. Choosing which POUs to search is up to the caller.
    void FindOccurrencesInTextSimple(const std::wstring& name, const std::wstring& text, CParser& parser,
                                     const OccurrenceMaker& maker, int token);
    // Handles a member of a function block or interface: method calls, unqualified use inside the
    // owner's own methods, dotted access, and formal parameters of instance calls.
    void FindOccurrencesInTextComplex(const std::wstring& name, CPlcProgram* program, CPlcObject* parentType,
                                      const std::wstring& text, CParser& parser, const OccurrenceMaker& maker,
                                      int token);
    // Follows a dotted path from its first variable, type by type, and stores a range where the
    // current type is parentType and the path element is the name. The complex search uses it for
    // function blocks too.
    void FindStructOccurrencesInText(const std::wstring& name, CPlcProgram* program, CPlcObject* parentType,
                                     const std::wstring& text, CParser& parser, const OccurrenceMaker& maker,
                                     int token);
    // Moves one step along a dotted path. Exactly one of the two references must be non-null on
    // entry; they are overwritten with the type of the given member, which may change from a block
    // to a structure.
    void UpdateParent(CPlcObject*& structure, CPlcObject*& block, const std::wstring& member);
    void FindOccurrencesInVarGroupDeclaration(const std::wstring& name, CPlcVarGroup* group);
    void FindOccurrencesInProgramDeclaration(const std::wstring& name, CPlcProgram* program);

    // True when the token is a formal parameter: ':=' or '=>' follows it inside parentheses.
    static bool IsFormalParameter(const CParser& parser, int token);
    // While set, the searches with a filter look only for the name as a formal parameter in calls of the
    // method so named whose object is of a filter type (the inputs of a method renamed with it).
    void SetFormalsOfMethod(const std::wstring& method) { m_formalsOfMethod = method; }
    const std::wstring& GetFormalsOfMethod() const { return m_formalsOfMethod; }

private:
    // The template body is in a source file, so it can be instantiated only there. The two public
    // declaration searches are its entry points for a variable group and a POU.
    template <class Owner> void FindOccurrencesInDeclaration(const std::wstring& name, Owner* owner);
    void FindFormalsInMethodCall(const std::wstring& name, CPlcProgram* program, CPlcObject* parentType,
                                 CParser& parser, const OccurrenceMaker& maker, int token);
    CPlcModule* m_module;
    // Empty means the normal search. The value stays in force until it is set again, so a caller
    // has to reset it to empty, or later filtered searches will find nothing but formal
    // parameters.
    std::wstring m_formalsOfMethod;
    CPlcObjectOccurrenceBank* m_bank;
    CPlcObjectOccurrenceFinderTypeUtils* m_types = nullptr;
};

// Answers which types share a member through EXTENDS and IMPLEMENTS. The relations are stored as
// names, not pointers, so each step up or down is a lookup in the module's lists.
class CPlcObjectOccurrenceFinderOOUtils {
public:
    CPlcObjectOccurrenceFinderOOUtils(CPlcModule* module, CPlcObjectOccurrenceBank* bank);
    // Only FindMethodOccurrences goes on into POU bodies in this class, so it is the method that
    // needs this link.
    void Initialize(CPlcObjectOccurrenceFinderProgramUtils* programs) { m_programs = NotNull(programs); }

    // The vector is both the result and the record of visited blocks. The block called name is not
    // added on its own account; a caller that wants it pushes it first.
    void CollectFBChildren(const std::wstring& name, ObjectVector& blocks);
    // The interfaces are input and output: on return the list also holds the interfaces derived
    // from them. Both lists may contain duplicates.
    void CollectFBInterfaceImplementers(ObjectVector& interfaces, ObjectVector& blocks);
    void CollectDefiningInterfaces(const std::wstring& method, const ObjectVector& blocks, ObjectVector& out);
    void CollectMethodImplementers(const std::wstring& method, CPlcFunctionBlock* owner, ObjectVector& interfaces,
                                   ObjectVector& blocks);
    // The name is not used, as the result depends only on the owner. Interfaces that the owner
    // itself extends are not added.
    void CollectMethodPrototypeImplementers(const std::wstring& name, CPlcInterface* owner, ObjectVector& interfaces,
                                            ObjectVector& blocks);
    // Takes the vectors by value because it sorts and shortens its own copies; the caller's lists
    // keep their order.
    void FindMethodOccurrences(const std::wstring& method, ObjectVector interfaces, ObjectVector blocks);
    void FindFBParentOccurrences(const std::wstring& name);
    void FindInterfaceOccurrences(const std::wstring& name);
    void FindOccurrencesInMethodInputVariables(const std::wstring& variable, CPlcObject* method);
    // Climbs from the block itself towards its bases and returns the first one that declares the
    // variable, or null when none on the chain does.
    CPlcFunctionBlock* FindTopmostVarFBContainer(const std::wstring& variable, CPlcFunctionBlock* block);
    // Unlike the variable lookup, this one climbs to the end of the chain and returns the last
    // block that defines the method, so an override leads to the definition it overrides.
    CPlcFunctionBlock* FindTopmostMethodFBContainer(const std::wstring& method, CPlcFunctionBlock* block);
    CPlcFunctionBlock* GetParentFunctionBlock(CPlcFunctionBlock* block);
    CPlcInterface* GetParentInterface(CPlcInterface* itf);
    // The climb starts at the block itself, so a variable the block declares also gives true, not
    // just one from a base.
    bool IsInheritedVariable(const std::wstring& variable, CPlcFunctionBlock* block)
    {
        return FindTopmostVarFBContainer(variable, block) != nullptr;
    }

private:
    // The seen set is shared through the recursion and must already hold the starting interfaces,
    // or a cyclic EXTENDS chain would add them a second time.
    void CollectDerivedInterfaces(const std::wstring& name, ObjectVector& out, std::set<CPlcObject*>& seen);
    CPlcModule* m_module;
    CPlcObjectOccurrenceBank* m_bank;
    CPlcObjectOccurrenceFinderProgramUtils* m_programs = nullptr;
};

// Links names in code to declared types. The text helper asks it what type a variable or a called
// object has and compares the answer with the types in the filter by name.
class CPlcObjectOccurrenceFinderTypeUtils {
public:
    CPlcObjectOccurrenceFinderTypeUtils(CPlcModule* module, const CPlcGlobalVars& globals,
                                        CPlcObjectOccurrenceBank* bank);
    void Initialize(CPlcObjectOccurrenceFinderTextUtils* text, CPlcObjectOccurrenceFinderOOUtils* oo)
    {
        m_text = NotNull(text);
        m_oo = NotNull(oo);
    }
    // Separate from Initialize because these two are not sibling helpers. Both pointers remain
    // null until this call.
    void SetCodeFactory(CPlcCodeFactory* factory, CPlcSFCProgramManager* sfc)
    {
        m_factory = NotNull(factory);
        m_sfc = NotNull(sfc);
    }

    // Declared types of variables: POUs (with their methods), global variables, structure members.
    void FindTypeOccurrences(const std::wstring& typeName);
    // The declared type of the variable so named as seen from the POU: its own variables (an SFC code
    // POU's owner, a method's block and the blocks it extends), then the globals.
    CPlcType* FindTypeForVariable(const std::wstring& name, CPlcProgram* program);
    // Takes the whole call token, such as pump.Start, and not just the variable. The callers
    // compare the returned type name with the name of a filter type.
    std::wstring FindTypeForMethod(CPlcProgram* program, const std::wstring& callText);

private:
    void FindTypeOccurrencesInProgram(const std::wstring& typeName, CPlcProgram* program);
    void FindTypeOccurrencesInVariableList(const std::wstring& typeName, const CPlcObjList& list);
    CPlcModule* m_module;
    // Held by reference, so the global variables must outlive this helper.
    const CPlcGlobalVars& m_globals;
    CPlcObjectOccurrenceBank* m_bank;
    CPlcObjectOccurrenceFinderTextUtils* m_text = nullptr;
    CPlcObjectOccurrenceFinderOOUtils* m_oo = nullptr;
    CPlcCodeFactory* m_factory = nullptr;
    CPlcSFCProgramManager* m_sfc = nullptr;
    // The key pairs the POU with the name because the same name can have different types in two
    // POUs. Keys and values are raw pointers, so entries mean something only while those objects
    // exist.
    std::map<std::pair<CPlcProgram*, std::wstring>, CPlcType*> m_cache;
};

// Spreads a search over POU lists and has a separate path for textual, FBD, LD, LD2 and SFC
// bodies, since a name in a diagram sits in blocks and pins and not in one text.
class CPlcObjectOccurrenceFinderProgramUtils {
public:
    CPlcObjectOccurrenceFinderProgramUtils(CPlcModule* module, const CPlcGlobalVars& globals, bool externalRequired,
                                           CPlcCodeFactory* factory, CPlcObjectOccurrenceBank* bank,
                                           CPlcSFCProgramManager* sfc);
    void Initialize(CPlcObjectOccurrenceFinderTextUtils* text, CPlcObjectOccurrenceFinderOOUtils* oo);

    // The filter is passed on with its meaning unchanged: empty for a plain identifier, otherwise
    // the types whose member is wanted. Without a skip argument, no POU is excluded.
    void FindOccurrencesInProgramList(const std::wstring& name, const CPlcObjList& list, const ObjectVector& filter,
                                      const std::set<CPlcObject*>& skip = {});
    void FindOccurrencesInProgram(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindNonLocalVarOccurrencesInProgramList(const std::wstring& name, const CPlcObjList& list, CPlcObject* filter,
                                                 const std::set<CPlcObject*>& skip = {});

private:
    void FindOccurrencesInTextualProgram(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindOccurrencesInFBDProgram(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindOccurrencesInLDProgram(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindOccurrencesInLD2Program(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindOccurrencesInSFCProgram(const std::wstring& name, CPlcProgram* program, const ObjectVector& filter);
    void FindInFBDFunctionList(const std::wstring& name, CPlcProgram* program, CPlcFBDCode* code,
                               const CPlcObjList& blocks, CPlcObject* filter);
    void FindInPinList(const std::wstring& name, CPlcProgram* program, CPlcFBDCode* code, const CPlcObjList& pins);
    void FindPinsInFunctionBlock(const std::wstring& name, CPlcProgram* program, CPlcObject* block, CPlcFBDCode* code,
                                 const CPlcObjList& instances);
    void FindPinsInFunction(const std::wstring& name, CPlcProgram* program, CPlcObject* function, CPlcFBDCode* code,
                            const CPlcObjList& calls);
    void FindNonLocalVarOccurrencesInProgram(const std::wstring& name, CPlcProgram* program, CPlcObject* filter);
    void FindNonLocalVarOccurrencesInFunctionBlock(const std::wstring& name, CPlcFunctionBlock* block,
                                                   CPlcObject* filter);
    CPlcModule* m_module;
    const CPlcGlobalVars& m_globals;
    bool m_externalRequired;
    CPlcObjectOccurrenceBank* m_bank;
    CPlcCodeFactory* m_factory;
    CPlcSFCProgramManager* m_sfc;
    CPlcObjectOccurrenceFinderTextUtils* m_text = nullptr;
    CPlcObjectOccurrenceFinderOOUtils* m_oo = nullptr;
};

// Double dispatch on the object to rename picks the search, so the caller needs no switch over
// object kinds. A new kind of object in the visitor interface needs a decision here as well.
class CPlcObjectOccurrenceFinder : public plc::CPlcObjectVisitor {
public:
    CPlcObjectOccurrenceFinder(CPlcModule* module, const CPlcGlobalVars& globals, bool externalRequired,
                               CPlcCodeFactory* factory, CPlcObjectOccurrenceBank* bank, CPlcSFCProgramManager* sfc);

    void Visit(CPlcVarGroup*) override;
    void Visit(CPlcVar* var) override;
    void Visit(CPlcEnum* object) override;
    void Visit(CPlcType*) override;
    void Visit(CPlcTask*) override;
    void Visit(CPlcSubrange* object) override;
    void Visit(CPlcStruct* object) override;
    void Visit(CPlcFunctionBlock* block) override;
    void Visit(CPlcMethodPrototype* prototype) override;
    void Visit(CPlcMethod* method) override;
    void Visit(CPlcFunction* function) override;
    void Visit(CPlcProgram* program) override;
    void Visit(CPlcOprRef*) override;
    void Visit(CPlcOperator*) override;
    void Visit(CPlcMacro* macro) override;
    void Visit(CPlcLabel*) override;
    void Visit(CPlcInterface* itf) override;
    void Visit(CPlcInstr*) override;
    void Visit(CPlcIndexRef*) override;
    void Visit(CPlcTypeDef* object) override;

private:
    void VisitFunctionBlockVar(CPlcVar* var, CPlcFunctionBlock* block);
    void VisitFunctionVar(CPlcVar* var, CPlcProgram* function);
    void VisitMethodVar(CPlcVar* var, CPlcObject* method);
    // The input so named as a formal parameter in the calls of the method on objects of the given types.
    void FindFormalsInMethodCalls(const std::wstring& name, const std::wstring& method, ObjectVector interfaces,
                                  ObjectVector blocks);
    void VisitPrototypeVar(CPlcVar* var, CPlcObject* prototype);
    void SearchPouAndMethods(const std::wstring& name, CPlcProgram* pou);

    CPlcModule* m_module;
    const CPlcGlobalVars& m_globals;
    CPlcObjectOccurrenceBank* m_bank;
    // The helpers are constructed in this order, whatever order an initializer list gives.
    // Initialize stores plain addresses, so a memberwise copy of a finder would still point at the
    // helpers of its source.
    CPlcObjectOccurrenceFinderOOUtils m_oo;
    CPlcObjectOccurrenceFinderTextUtils m_text;
    CPlcObjectOccurrenceFinderTypeUtils m_types;
    CPlcObjectOccurrenceFinderProgramUtils m_programs;
};

} // namespace prj
