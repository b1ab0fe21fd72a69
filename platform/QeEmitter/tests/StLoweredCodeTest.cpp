#include <gtest/gtest.h>

#include <string>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "TinyFixtures.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/st/StCompiler.h"

// Structured Text lowered by the compiler core is ordinary IL for a back end: the framework's walk
// generates it with the tiny back end without an unknown operator (48) or an open parenthesis (50).

namespace {

// Programs without pointers (in-outs are reached through one) and variable subscripts, and without the
// standard functions the tiny back end does not implement: loops with EXIT, FOR with a constant and a
// variable step, CASE with lists, ranges and ELSE, nested function calls with named actuals, block calls
// with inputs and outputs, WAITING.
const wchar_t* const g_source = LR"(
FUNCTION Clamp : INT
VAR_INPUT
	v : INT;
	lo : INT;
	hi : INT;
END_VAR
{CODE:ST}
IF v < lo THEN Clamp := lo; ELSIF v > hi THEN Clamp := hi; ELSE Clamp := v; END_IF;
END_FUNCTION

FUNCTION Twice : INT
VAR_INPUT
	v : INT;
END_VAR
{CODE:ST}
Twice := v + v;
END_FUNCTION

FUNCTION_BLOCK Counter
VAR_INPUT
	step : INT;
END_VAR
VAR_OUTPUT
	count : INT;
	big : BOOL;
END_VAR
{CODE:ST}
count := count + step;
big := count > 100 AND (count > 1000 XOR TRUE);
END_FUNCTION_BLOCK

PROGRAM Main
VAR
	i : INT;
	j : INT;
	k : INT;
	by : INT := -2;
	sum : DINT;
	sel : INT;
	out : INT;
	c : Counter;
	n : INT;
	flag : BOOL;
	done : BOOL;
END_VAR
{CODE:ST}
FOR i := 0 TO 9 DO
	FOR j := 10 TO 0 BY -2 DO
		IF j < i THEN EXIT; END_IF;
		sum := sum + 1;
	END_FOR;
END_FOR;
FOR k := 20 TO 0 BY by DO
	sum := sum - 1;
END_FOR;
WHILE sel < 20 DO
	sel := sel + 3;
	IF sel = 9 THEN EXIT; END_IF;
END_WHILE;
REPEAT
	sel := sel - 1;
UNTIL sel <= 0 END_REPEAT;
CASE sel OF
	0, 1: out := 1;
	2..5: out := 2;
ELSE
	out := 3;
END_CASE;
out := Clamp(v := Twice(out) + 1, lo := 0, hi := Twice(Twice(5)));
c(step := out, count => n, big => flag);
WAITING n < 3 DO
	c(step := 1);
END_WAITING;
done := flag OR n >= 3;
END_PROGRAM
)";

} // namespace

TEST(StLoweredCode, GeneratesThroughTheTinyBackEndWithoutErrors)
{
    CPlcModule module(L"st");
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessModule(g_source, L"st.plc")) << tinytest::ErrorText(errors);
    CIlCompiler il(&errors, &module);
    ASSERT_TRUE(il.CompileModule()) << tinytest::ErrorText(errors);
    CStCompiler st(&errors, &module);
    st.SetWaitExtension(true);
    ASSERT_TRUE(st.CompileModule()) << tinytest::ErrorText(errors);

    CImgFile image = tinytest::TinyImage(0x4000, 0x1000);
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    EXPECT_TRUE(generator.GenerateCode(CCompilerOptions())) << tinytest::ErrorText(errors);
    EXPECT_EQ(errors.NumErrors(), 0) << tinytest::ErrorText(errors);
    EXPECT_GT(generator.GetCodeSize(), 0u);
}
