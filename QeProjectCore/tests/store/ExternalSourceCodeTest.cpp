// Import of foreign-dialect libraries: block split, the rewrite of each block, and the merged module.
#include <gtest/gtest.h>

#include <memory>

#include "QeProjectCore/store/ExternalSourceCode.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "StoreTestSupport.h"

namespace {
// Runs one block through the split and the rewrite. The text must give exactly one block;
// otherwise a failure is recorded, the result is empty and ok keeps its earlier value. ADD_FAILURE
// is used because the fatal asserts do not work in a function that returns a value. ConvertBlock
// changes the block inside the importer, so the result is read back from the list.
std::wstring Converted(const std::wstring& block, bool* ok = nullptr)
{
    CExternalSourceCode importer;
    EXPECT_TRUE(importer.SplitBlocks(block));
    if (importer.GetBlocks().size() != 1) {
        ADD_FAILURE() << "blocks: " << importer.GetBlocks().size();
        return {};
    }
    const bool converted = importer.ConvertBlock(0);
    if (ok)
        *ok = converted;
    return converted ? importer.GetBlocks()[0] : std::wstring();
}

TEST(ExternalSourceCode, FixedNamesReplaceWholeIdentifiersOnly)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    // An underscore belongs to the identifier, so a listed name inside a longer one, as in
    // X_UINT_TO_REAL, is left alone. INT_TO_INT shows that the conversions are not replaced by
    // pattern: a name that is not in the fixed set stays.
    const Case cases[] = {
        {L"VAR_TEMP", L"VAR"},
        {L"MY_VAR_TEMP := 1", L"MY_VAR_TEMP := 1"},
        {L"LREAL_TO_DINT(x)", L"TO_DINT(x)"},
        {L"USINT_TO_SINT(x)", L"TO_SINT(x)"},
        {L"UINT_TO_REAL(x)+WORD_TO_REAL(y)", L"TO_REAL(x)+TO_REAL(y)"},
        {L"INT_TO_INT(x)", L"INT_TO_INT(x)"},
        {L"X_UINT_TO_REAL", L"X_UINT_TO_REAL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CExternalSourceCode::ApplyFixedNames(c.in), c.out) << Narrow(c.in);
}

TEST(ExternalSourceCode, BlocksAreRewrittenIntoOurDialect)
{
    struct Case {
        const char* what;
        const wchar_t* in;
        const wchar_t* mustHold; // empty: the block is left out
        const wchar_t* mustLack;
    };
    // Arrays are shifted to start at zero and keep their length, so [1..10] becomes [0..9], while
    // [0..7] needs no change. The inputs of a program become plain variables, but those of a
    // function block stay inputs. A null in the last column means that nothing has to be absent.
    const Case cases[] = {
        {"string length and array bounds",
         L"VAR_GLOBAL\n s : STRING(20);\n a : ARRAY [1..10] OF INT;\n b : ARRAY [0..7] OF INT;\nEND_VAR", L"STRING[20]",
         L"[1..10]"},
        {"array rebased", L"VAR_GLOBAL\n a : ARRAY [1..10] OF INT;\nEND_VAR", L"[0..9]", nullptr},
        {"array kept", L"VAR_GLOBAL\n b : ARRAY [0..7] OF INT;\nEND_VAR", L"[0..7]", nullptr},
        {"description", L"VAR_GLOBAL\n x : INT; (* speed *)\nEND_VAR", L"x : INT; {DE:\" speed \"}", L"(*"},
        {"empty section", L"PROGRAM p\nVAR\nEND_VAR\nVAR\n a : INT;\nEND_VAR\n a := 1;\nEND_PROGRAM", L"{ CODE:ST }",
         L"VAR\nEND_VAR"},
        {"ST program", L"PROGRAM p\nVAR_INPUT\n a : INT;\nEND_VAR\n a := a + 1;\nEND_PROGRAM",
         L"{ CODE:ST }\nVAR\n a : INT;", L"VAR_INPUT"},
        {"LD body dropped",
         L"FUNCTION_BLOCK fb\nVAR_INPUT\n i : BOOL;\nEND_VAR\n(* @END_DECLARATION *)\n(* IEC_LANGUAGE: LD *)\n_LD_BODY "
         L"rungs\nEND_FUNCTION_BLOCK",
         L"{ CODE:LD }\nVAR_INPUT\n i : BOOL;\nEND_VAR\n\nEND_FUNCTION_BLOCK", L"rungs"},
        {"nested comments keep the outer pair",
         L"PROGRAM p\nVAR\n a : INT;\nEND_VAR\n(* outer (* inner *) tail *)\n a := 1;\nEND_PROGRAM",
         L"(* outer  inner  tail *)", nullptr},
        {"IL without a language marker", L"FUNCTION f : INT\nVAR_INPUT\n a : INT;\nEND_VAR\n LD a\n ST f\nEND_FUNCTION",
         L"", nullptr},
        {"MY_VAR_TEMP kept", L"PROGRAM p\nVAR_TEMP\n MY_VAR_TEMP : INT;\nEND_VAR\n MY_VAR_TEMP := 1;\nEND_PROGRAM",
         L"VAR\n MY_VAR_TEMP : INT;", nullptr},
        {"function initial values and addresses",
         L"FUNCTION f : INT\nVAR_INPUT\n a : INT := 5;\nEND_VAR\n f := a;\nEND_FUNCTION", L"a : INT ;", L":= 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        const std::wstring out = Converted(c.in, &ok);
        // An empty expected text marks a block that has to be refused. The loop goes on at once,
        // since there is no output to search and the assert below demands a successful conversion.
        if (!*c.mustHold) {
            EXPECT_FALSE(ok) << Narrow(out);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_NE(out.find(c.mustHold), std::wstring::npos) << Narrow(out);
        if (c.mustLack) {
            EXPECT_EQ(out.find(c.mustLack), std::wstring::npos) << Narrow(out);
        }
    }
}

TEST(ExternalSourceCode, ImportMergesTheReadableBlocks)
{
    // The last program uses the keyword IF as a variable name, so it does not parse. It stands for
    // a block that has to drop out without taking the function block, the function and the global
    // variable with it.
    const std::wstring library = L"(* a library of another tool *)\n"
                                 L"VAR_GLOBAL\n name : STRING(20); (*\tshown name\t*)\nEND_VAR\n"
                                 L"FUNCTION_BLOCK fb\nVAR_INPUT\n i : BOOL;\nEND_VAR\nVAR_TEMP\n t : INT;\nEND_VAR\n"
                                 L"(* @END_DECLARATION *)\n(* IEC_LANGUAGE: LD *)\n_LD_BODY rungs\nEND_FUNCTION_BLOCK\n"
                                 L"FUNCTION conv : REAL\nVAR_INPUT\n u : UINT;\nEND_VAR\n conv := UINT_TO_REAL(u);\n"
                                 L"END_FUNCTION\n"
                                 L"PROGRAM broken\nVAR\n IF : INT;\nEND_VAR\n IF := 1;\nEND_PROGRAM\n";
    auto target = std::make_unique<CPlcModule>();
    CMsgParser messages;
    CPlcErrors errors;
    CPlcResource resource;
    CPPlcModule reader(target.get(), &resource, &messages, &errors);
    CExternalSourceCode importer;
    std::unique_ptr<CPlcModule> module(importer.Import(library, L"/libs/other.pll", &reader));
    ASSERT_TRUE(module);
    // The blocks are read through the caller's reader, but into a module of their own that Import
    // returns and the caller then owns. Afterwards the reader must point to its first module
    // again, or later reads would go to the wrong place.
    EXPECT_EQ(reader.GetModule(), target.get());
    EXPECT_TRUE(module->GetFunctionBlocks().FindElNoCase(L"fb"));
    EXPECT_TRUE(module->GetFunctions().FindElNoCase(L"conv"));
    EXPECT_FALSE(module->GetPrograms().FindElNoCase(L"broken"));
    CPlcObject* name = module->GetGlobalVars().FindElNoCase(L"name");
    ASSERT_TRUE(name);
    // The comment in the source has a tab on either side of the text. The description in the
    // merged module comes without them, whereas the rewrite of a single block keeps the blanks
    // around " speed ".
    EXPECT_EQ(name->GetDescription(), L"shown name");

    // A text without any block gives no module at all, not an empty one.
    EXPECT_EQ(importer.Import(L"nothing to read", L"x.pll", &reader), nullptr);
}
} // namespace

namespace {
TEST(ExternalSourceCode, InputPastTheLimitsIsRefused)
{
    const std::wstring library = L"VAR_GLOBAL\n a : INT;\nEND_VAR\n";
    CExternalSourceCode importer;
    // The first limit counts characters, the second tokens. Both are inclusive: a text of exactly
    // the allowed length passes, one character more is refused.
    importer.SetLimits(library.size() - 1, 100);
    EXPECT_FALSE(importer.SplitBlocks(library));
    importer.SetLimits(library.size(), 100);
    EXPECT_TRUE(importer.SplitBlocks(library));
    // Within the text limit but past the token limit: refused too.
    importer.SetLimits(library.size(), 4);
    EXPECT_FALSE(importer.SplitBlocks(library));
    // The split sees five tokens, VAR_GLOBAL, a, the colon, "INT;" and END_VAR, because the
    // semicolon sticks to the type. A limit of 5 therefore lets the split pass, and the same limit
    // is applied again during the rewrite.
    importer.SetLimits(library.size(), 5);
    ASSERT_TRUE(importer.SplitBlocks(library));
    EXPECT_FALSE(importer.ConvertBlock(0)); // the rewrite stands ";" apart: 6 tokens
}
} // namespace
