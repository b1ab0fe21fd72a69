#pragma once
// SFC bodies compiled to IL: the chart's step and transition bookkeeping as records in the POU's
// instruction list, with the code of its actions and transitions (IL, ST, FBD, LD, LD2 or SFC again)
// appended in its own language. The semantics, the hidden members and the messages are written down
// in GRAPHIC_FORMS.md ("SFC compiled to IL").
//
//   graph::SfcBuild build{&module, project, &errors, flags};
//   graph::CompileSfcBody(pou, build);       // what the preprocessor's dispatch calls for language 4
//
// The compiler registers itself with CPlcModulePreprocessor for language 4 when the library loads.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CPlcErrors;
class CPlcModule;
class CPlcObject;
class CPlcProgram;
class CPlcVar;

namespace graph {

// The control flags: BOOL members of every SFC POU when the environment's SFC control flags are on.
// While SFC_RESET is TRUE each call puts the chart back to its initial steps; while SFC_HOLD is TRUE no
// transition fires.
inline constexpr const wchar_t* SFCResetFlagName = L"SFC_RESET";
inline constexpr const wchar_t* SFCHoldFlagName = L"SFC_HOLD";
// Prefix of the hidden members the SFC compiler keeps in the POU's internal list.
inline constexpr const wchar_t* SFCHiddenPrefix = L"$$sfc";
// Depth of SFC code in SFC code the compiler follows; deeper is an error (1537).
inline constexpr int SFCMaxCompileDepth = 8;

struct SfcBuild {
    CPlcModule* module = nullptr;
    std::vector<CPlcModule*> project;
    CPlcErrors* errors = nullptr;
    std::uint32_t controlFlags = 0; // non-zero: SFC_RESET and SFC_HOLD
};

// Compiles the SFC body (the POU's source text) into the POU's instruction and label lists. False, with
// the messages in the build's error list, when the body has errors; the POU then keeps no instructions.
bool CompileSfcBody(CPlcProgram& pou, const SfcBuild& build);

// One body appended to the list of a POU whose compiled form is being built (the code of an SFC action
// or transition).
struct CodeBody {
    int language = 0;
    std::wstring text;
    // The path the code is filed under ("MAIN/FILL"): its instructions' source references carry it,
    // and its labels are named "<path>/<label>" so that every body keeps its own.
    std::wstring path;
    // What messages point at (the code object).
    CPlcObject* object = nullptr;
    int depth = 0; // nesting of SFC code
};

// Shared state of one POU's compile: numbers the appended bodies and nested charts so that hidden
// members get the same names on every compile.
struct SfcAppendContext {
    CPlcProgram& pou;
    const SfcBuild& build;
    int bodies = 0;
    int charts = 0;
    // Given when the chart is done (CompileSfcBody): the names of the bodies' labels and members, and
    // the members themselves.
    std::vector<std::pair<CPlcObject*, std::wstring>> renames{};
    std::vector<CPlcObject*> bodyMembers{};
    // The chart's members by name, and those that join the POU when the chart is done (hidden or not).
    std::unordered_map<std::wstring, CPlcVar*> members{};
    std::vector<std::pair<CPlcVar*, bool>> deferredMembers{};
    std::unordered_set<CPlcObject*> renamedLabels{};
    // The compilers of the bodies (made on first use).
    std::shared_ptr<struct CSfcBodyTools> tools{};
    // Temporaries of condition expressions, which stay out of the bodies' compiles.
    std::vector<CPlcObject*> expressionTemps{};
};

// Compiles the body in its own language and appends its instructions to the POU's list. The body keeps
// its own lines and labels; RETURN leaves only that body; temporaries it makes are renamed into the
// hidden members of the POU. WAITING is refused (1537). False (nothing appended) on errors.
bool AppendCodeBody(SfcAppendContext& context, const CodeBody& body);

// Registers CompileSfcBody with the preprocessor's dispatch (done when the library loads).
void RegisterSfcCompiler();

} // namespace graph
