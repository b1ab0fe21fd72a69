#pragma once
// Checks of a compiled POU body against what the back ends rely on: every operand a variable or a
// constant (labels for jumps and returns, an instance for CAL, a function as operand 0 of a call), at
// most three subscripts that are variables or constants, "(" and ")" balanced.
#include <string>
#include <vector>

class CPlcModule;
class CPlcProgram;

// One text per violation ("MAIN #12: ..."); empty when the body is sound.
std::vector<std::string> CheckCompiledForm(CPlcProgram& pou);
// The same for every POU of the module with a compiled form.
std::vector<std::string> CheckCompiledForms(CPlcModule& module);
