#pragma once
// The whole-project pass of a build: checks the declarations of the build module and of the modules it
// allocates (the target, the auxiliary sources, the libraries) against each other, and compiles every
// POU body to IL.
//
//   CPlcModulePreprocessorEnv env;
//   env.progress = [&](const std::wstring& text) { task.Msg(text); };
//   CPlcModulePreprocessor pre(&buildModule, &errors, env);
//   if (!pre.Execute()) ...              // messages are in the error list
//
// Modules: the build module, then its forced allocations in order. Without the case rule every module
// is upper-cased first. Checks across modules: names of global variables (4102), POUs (4864 functions,
// 5376 blocks, 5120 programs), types (4112) and macros (5889) declared in two modules; task IDs given
// twice (6144); enumeration elements named like a global variable (8200). Per declaration: types that
// name nothing known (4097 for variables, 8193 for type definitions and structure members), pointers to
// pointers (8196), structures that contain themselves (8195), constants without initial values (4105),
// initial values longer than the string (4107) or with more elements than the array (10241), a structure
// initial value naming no member (16387); with the external check on, VAR_EXTERNAL that names no global.
//
// Limits: none of its own. Types nest to any depth (the cycle check walks with its own stack); a body is
// bounded by the compilers (CStCompiler::MaxInstructions records).
//
// Bodies: IL through CIlCompiler, ST through CStCompiler, language 6 (firmware) has none; graphic
// languages go to the compiler registered for the language (a graphic POU without a body text has
// nothing to compile). Messages of this pass ('P'): 1 a graphic body without a compiler for its
// language, 2 a POU in external-source form (language 7), 3 an object-oriented construct while
// object-oriented support is off, 4 a VAR_EXTERNAL that names no global variable.
// Binary files of initial values ({ INIT: "file+offset" }, read when the environment names the project folder):
// the bytes from the offset, as many as the variable holds, are read into the build module
// (CPlcModule::SetInitFileBytes) for the code generator; a file that cannot be read, an offset past its end or
// fewer bytes than the variable holds is 4110 at the declaration, a type of no fixed byte layout (BOOL, STRING,
// structures, blocks, pointers) 4109.
// Messages about declarations stand at the file line of the declaration: a variable's, else the header of
// the POU or interface (for a method, the method's; for an unbound external, the external's).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CModulePreprocessor;
class CPlcErrors;
class CPlcModule;
class CPlcProgram;

struct CPlcModulePreprocessorEnv {
    // The project manager's shared cells, passed on to code generation.
    std::uint8_t* sharedByte = nullptr;
    std::uint32_t* sharedWord = nullptr;
    // The build task; the code generator calls it back to preprocess further modules.
    CModulePreprocessor* buildTask = nullptr;
    // WAITING / END_WAITING in ST bodies (the target has POU control blocks and the project asks).
    bool waitExtension = false;
    // SFC control flags of the target, handed to the SFC compiler.
    std::uint32_t sfcFlags = 0;
    bool debugInfo = false;
    // VAR_EXTERNAL must name a global variable of the build.
    bool externalCheck = false;
    // INTERFACE, METHOD, EXTENDS and IMPLEMENTS are accepted.
    bool objectOriented = false;
    // The folder a binary file of initial values ({ INIT: "file+offset" }) is named relative to. Empty: the
    // files are not read (a pass that generates no code); a build that generates code gives its project's folder.
    std::wstring projectFolder;
    // Progress texts at the phases: the project, the libraries, the auxiliary sources, done.
    std::wstring textProject, textLibraries, textAuxiliary, textDone;
    std::function<void(const std::wstring&)> progress;

    bool IsBExtCheck() const { return externalCheck; }
};

// Indexes of the timer counts.
enum PreprocessTimer : int {
    PPT_STREAM, // declarations
    PPT_IL,     // IL bodies
    PPT_ST,     // ST bodies
    PPT_LD,
    PPT_LD2,
    PPT_FBD,
    PPT_SFC,
    PPT_IL_PARSE, // the IL compiler itself
    PPT_ST_PARSE, // ST parsing
    PPT_ST_LOWER, // ST lowering = semantic pass + IL emission
    PPT_ST_CHECK,
    PPT_ST_EMIT,
    PPT_COUNT
};

class CPlcModulePreprocessor {
public:
    // Compiles one graphic body; false when it had errors (reported to the list).
    using BodyCompiler = std::function<bool(CPlcProgram* pou, CPlcModule* module,
                                            const std::vector<CPlcModule*>& project, CPlcErrors* errors)>;
    // Installs the compiler of a graphic language (1 FBD, 2 LD, 4 SFC, 5 LD2); empty removes it.
    static void RegisterBodyCompiler(int language, BodyCompiler compiler);
    // The compiler registered for a graphic language; empty when none. Code of an SFC action or
    // transition in a graphic language goes through it.
    static BodyCompiler FindBodyCompiler(int language);
    // The environment of the Execute running on this thread; null outside one (a registered compiler
    // reads the SFC control flags and the wait extension from it).
    static const CPlcModulePreprocessorEnv* CurrentEnv();

    CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors, const CPlcModulePreprocessorEnv& env);

    // The whole pass; false when any error was reported.
    bool Execute();
    // Milliseconds of the last Execute, indexed by PreprocessTimer.
    const std::array<double, PPT_COUNT>& GetTimers() const { return m_timers; }
    const CPlcModulePreprocessorEnv& GetEnv() const { return m_env; }

private:
    class Pass;
    CPlcModule* m_module;
    CPlcErrors* m_errors;
    CPlcModulePreprocessorEnv m_env;
    std::array<double, PPT_COUNT> m_timers{};
};
