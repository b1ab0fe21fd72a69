// The kind of copy MOVE makes, as the framework decides it for every processor.
#include <gtest/gtest.h>

#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/CommonCodeGen.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcVar.h"

namespace {

class CQueryGen : public CCommonCodeGen {
public:
    // A stub: the tests only ask for the kind of move and never generate an instruction.
    bool GenerateInstruction(CPlcInstr*) override { return false; }
};

struct Move {
    const wchar_t* sourceType;
    int sourceElems;
    const wchar_t* destType;
    int destElems;
    CGenMoveDataType kind;
};

} // namespace

TEST(MoveKind, ValuesBlocksAndTheRest)
{
    // Single elementary values may differ in type and size. A block copy needs the same type and
    // the same element count, so INT 4 to 4 passes while 4 to 5 does not. STRING and Pair are
    // block copies even as single elements.
    const Move cases[] = {
        {L"INT", 1, L"DINT", 1, CGEN_MOVE_VALUE},         {L"REAL", 1, L"INT", 1, CGEN_MOVE_VALUE},
        {L"LREAL", 1, L"REAL", 1, CGEN_MOVE_VALUE},       {L"BOOL", 1, L"BYTE", 1, CGEN_MOVE_VALUE},
        {L"INT", 4, L"INT", 4, CGEN_MOVE_BLOCK},          {L"STRING", 1, L"STRING", 1, CGEN_MOVE_BLOCK},
        {L"Pair", 1, L"Pair", 1, CGEN_MOVE_BLOCK},        {L"INT", 4, L"INT", 5, CGEN_MOVE_UNSUPPORTED},
        {L"INT", 4, L"DINT", 4, CGEN_MOVE_UNSUPPORTED},   {L"Pair", 1, L"Other", 1, CGEN_MOVE_UNSUPPORTED},
        {L"STRING", 1, L"INT", 1, CGEN_MOVE_UNSUPPORTED},
    };
    for (const Move& m : cases) {
        // A new generator for each row keeps the accumulator type of an earlier move from
        // satisfying the check below.
        CQueryGen gen;
        CPlcVar source(L"s", m.sourceType), dest(L"d", m.destType);
        if (m.sourceElems > 1)
            source.SetDims(CVarDims(m.sourceElems));
        if (m.destElems > 1)
            dest.SetDims(CVarDims(m.destElems));
        CPlcOprRef s(&source, L"s"), d(&dest, L"d");
        EXPECT_EQ(gen.CheckMovePreconditionsAndSetType(&s, &d), m.kind) << m.sourceType << " -> " << m.destType;
        // For a value move the accumulator takes the source's type, not the destination's: INT to
        // DINT leaves INT.
        if (m.kind == CGEN_MOVE_VALUE) {
            EXPECT_EQ(gen.GetAccumulatorType(), source.GetTypeClass());
        }
    }
    // An operand that names no variable is the instruction's error 43.
    CQueryGen gen;
    CPlcVar dest(L"d", L"INT");
    // The operand has a name but no variable; that name is what the exception must carry.
    CPlcOprRef d(&dest, L"d"), none(nullptr, L"lbl");
    try {
        gen.CheckMovePreconditionsAndSetType(&none, &d);
        ADD_FAILURE() << "no exception";
    } catch (const CCodeGenerationException& e) {
        EXPECT_EQ(e.GetCode(), CODEGEN_ERR_BAD_ACTUAL);
        EXPECT_EQ(e.GetName(), L"lbl");
    }
}
