#pragma once
// A test-only interpreter of compiled POU bodies (CPlcInstr lists): an accumulator, a stack of "("
// deferrals, programs, block instances and function calls, over one byte-addressed memory in which
// every access (variables, subscripts, pointers, ADDR results) is bounds-checked. Each cycle calls the
// programs in the order they were added, as a task would.
//
//   CIlInterpreter run(module);
//   run.AddProgram(L"MAIN");
//   ASSERT_TRUE(run.Run(4)) << run.GetFault();
//   EXPECT_EQ(run.GetInt(L"MAIN.x"), 3);
//
// Integers are computed in 64 bits and cut to the result type after every operation (the wider operand
// type; comparisons give BOOL). Faults (an access out of memory or out of its array, a division by
// zero, an unknown operator, the step or depth limit) stop the run and are kept as text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CPlcFunction;
class CPlcFunctionBlock;
class CPlcInstr;
class CPlcModule;
class CPlcObject;
class CPlcOprRef;
class CPlcProgram;
class CPlcVar;

class CIlInterpreter {
public:
    struct Value {
        int cls = 0; // type class (TYVAR_...)
        long long i = 0;
        double r = 0;
    };

    explicit CIlInterpreter(CPlcModule& module, std::size_t memoryBytes = 1 << 20);

    // A program instance run each cycle; false when the module has no such program.
    bool AddProgram(const std::wstring& name);
    bool RunCycle();
    bool Run(int cycles);
    const std::string& GetFault() const { return m_fault; }
    // Counts accesses that the bounds checks refused (also a fault).
    int GetBoundsFaults() const { return m_boundsFaults; }
    // Instructions executed so far.
    long long GetSteps() const { return m_steps; }
    void SetStepLimit(long long steps) { m_stepLimit = steps; }

    // Variables by path: "g" (a global), "MAIN.x", "MAIN.fb.q", "MAIN.arr[2]".
    long long GetInt(const std::wstring& path);
    double GetReal(const std::wstring& path);
    void SetInt(const std::wstring& path, long long value);

private:
    struct Layout {
        std::map<const CPlcVar*, std::uint32_t> offsets;
        std::map<std::wstring, const CPlcVar*> names; // by upper-case name
        std::uint32_t size = 0;
    };
    struct Frame {
        CPlcProgram* pou;
        std::uint32_t base;
    };
    struct Place {
        std::uint32_t address = 0;
        int cls = 0;
        int strLen = 0;
        bool ok = false;
    };

    const Layout& LayoutOf(const CPlcObject* type);
    std::uint32_t SizeOf(const CPlcVar& var, bool element = false);
    CPlcObject* TypeObject(const CPlcVar& var);
    std::uint32_t Allocate(std::uint32_t size);
    void InitData(const CPlcObject* type, std::uint32_t base);
    void InitVar(const CPlcVar& var, std::uint32_t address);

    bool Fault(const std::string& text);
    Place Locate(const CPlcOprRef& opr, const Frame& frame);
    bool Read(const Place& place, Value& out);
    bool Write(const Place& place, const Value& value);
    bool Operand(const CPlcOprRef& opr, const Frame& frame, Value& out);
    bool Store(const CPlcOprRef& opr, const Frame& frame, const Value& value);

    bool Execute(CPlcProgram* pou, std::uint32_t base, int depth);
    bool Binary(int code, bool negate, const Value& a, const Value& b, Value& out);
    bool Standard(const std::wstring& name, const std::vector<Value>& args, Value& out);
    Place PathPlace(const std::wstring& path);

    CPlcModule& m_module;
    std::vector<std::uint8_t> m_memory;
    std::uint32_t m_used = 16; // address 0 stays invalid
    std::uint32_t m_constTop;  // constants are laid out downwards from the top
    std::map<const CPlcObject*, Layout> m_layouts;
    std::map<const CPlcVar*, std::uint32_t> m_globals;
    std::map<const CPlcVar*, std::uint32_t> m_constants; // constants whose address was taken
    std::vector<Frame> m_programs;
    std::string m_fault;
    long long m_steps = 0;
    long long m_stepLimit = 10'000'000;
    int m_boundsFaults = 0;
    static constexpr int MaxDepth = 64;
};
