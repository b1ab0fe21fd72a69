#pragma once
// Token surgery on designators and small model queries shared by the rename searches.
#include <string>
#include <vector>

class CParser;
class CPlcFunctionBlock;
class CPlcFunction;
class CPlcObject;
class CPlcObjList;
class CPlcVar;

namespace prj {

class CPlcObjectOccurrenceFinderUtils {
public:
    // Strips each part of its array index, '^' suffix and '@' prefix; true when one equals the name.
    // A single part yields false untouched.
    static bool FindMatchAndStripTokens(const std::wstring& name, std::vector<std::wstring>& parts);
    // The object part of "object.method", without a leading '@' or a trailing '^'.
    static std::wstring FindObjectOfMethodCall(const std::wstring& text);
    // Rebuilds a designator that the tokenizer split at array brackets, ending at token index.
    static void AdjustToken(const CParser& parser, int index, std::wstring& text, int& start);
    // The parts between separators, not splitting inside brackets.
    static void SplitStringAroundArrayIndexes(const std::wstring& text, const std::wstring& separator,
                                              std::vector<std::wstring>& out);
    static bool ContainsUnbalancedBrackets(const std::wstring& text);
    // A designator with exactly one '.', followed by a token holding '('.
    static bool IsMethodCall(const std::wstring& designator, const std::wstring& following);

    static bool IsFunctionBlockInterfaceVariable(const std::wstring& name, const CPlcFunctionBlock& block);
    static bool IsFunctionInterfaceVariable(const std::wstring& name, const CPlcFunction& function);
    static CPlcObject* FindStruct(const std::wstring& typeName, const CPlcObjList& list);
    static CPlcObject* FindFunctionBlock(const std::wstring& typeName, const CPlcObjList& list);
    static CPlcVar* IsExternalVar(const std::wstring& name, const CPlcFunctionBlock& block);
};

} // namespace prj
