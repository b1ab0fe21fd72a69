/*
 * Builds, in one constructor, a small compiled program for tests of the symbol table and the cross
 * reference. BuiltModule declares the variables and blocks, gives them instruction-list source,
 * compiles it and generates code, with the address generator holding the symbol table and the code
 * generator the cross reference. The steps depend on each other: declarations and source come
 * before the compiler, target addresses and data blocks before the generator, and the $$ symbols
 * after it, since they report the addresses it reached. ModuleShape changes single details of the
 * program, so that a test can compare two builds.
 */
#pragma once
// A small application built with the test back end, with its symbol table and cross reference: globals
// (one a two-dimensional array, two retained, one in an input block), two programs that both declare "n",
// a block with two instances, and a patch program whose variable lies at %MD9990.27. The watch tests add
// index variables, a constant, a pointer and an array of structures.
#include <gtest/gtest.h>

#include <string>

#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/CrossReference.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace symtest {

// Cuts each wide character down to one char, so only text whose characters fit in a char, such as
// the ASCII names used here, comes through unchanged.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Rewinds the list first, so the text starts at the first error wherever an earlier reader
// stopped. An empty string ends the loop.
inline std::string ErrorText(CPlcErrors& errors)
{
    std::wstring all;
    errors.GoTop();
    for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
        all += line + L"\n";
    return Narrow(all);
}

// What the signature tests vary.
struct ModuleShape {
    std::wstring counterType = L"DINT";
    std::wstring keptType = L"INT";
    // Exchanges the order in which kept and kept2 are declared; their names and types stay the
    // same.
    bool retainSwapped = false;
    bool extraPlain = false;
    bool watchExtras = false;
    // Moves the data area while the declarations stay as they are.
    std::uint32_t dataBase = 0x20000000;
};

inline CImgFile SymbolImage(std::uint32_t dataBase = 0x20000000)
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.addrCode = 0x1000;
    info.t.dimCode = 0x1000;
    info.t.addrAutoVar = dataBase;
    info.t.dimData = 0x400;
    info.t.addrRitVar = 0x20010000;
    info.t.dimRitData = 0x40;
    image.SetTargetInfo(info);
    // Sixteen elements of one byte, as input block 0, which in0 and sw name in their locations.
    image.AddDataBlockRec(_DATABLOCKREC_EXT{1, DBKIND_INPUT, 0, 0x40000000, 16, 1, DBACCESS_READ, 0});
    // The id 9990 must match the block number in the location of cell in PATCH.
    image.AddDataBlockRec(_DATABLOCKREC_EXT{0, DBKIND_MEMORY, 9990, 0x30000000, 64, 4, DBACCESS_READWRITE, 0});
    return image;
}

struct BuiltModule {
    CPlcModule module{L"app"};
    CImgFile image;
    tiny::CTinyAddressGen addressGen;
    CPlcErrors errors;
    CSymbolTable table;
    CCrossReference crossReference;
    // These pointers are shortcuts to objects handed to the module with AddObject. This struct
    // never deletes them.
    CPlcFunctionBlock* toggle = nullptr;
    CPlcFunction* twice = nullptr;
    CPlcProgram* main = nullptr;
    CPlcProgram* second = nullptr;
    CPlcProgram* patch = nullptr;

    // The checks in here are EXPECT, because a fatal ASSERT cannot be used in a constructor. After
    // a failure the remaining steps still run.
    explicit BuiltModule(const ModuleShape& shape = {}) : image(SymbolImage(shape.dataBase))
    {
        auto* arr = new CPlcVar(L"ARR", L"INT");
        // MAIN uses ARR[1,2] and ARR[2,3], so both dimensions have to stay large enough for these
        // indices.
        arr->SetDims(CVarDims(3, 4));
        auto* kept = new CPlcVar(L"kept", shape.keptType);
        kept->SetRetain(true);
        auto* kept2 = new CPlcVar(L"kept2", L"REAL");
        kept2->SetRetain(true);
        auto* in0 = new CPlcVar(L"in0", L"BYTE");
        in0->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BYTE, 0, 3));
        module.GetGlobalVars().AddVar(new CPlcVar(L"counter", shape.counterType));
        module.GetGlobalVars().AddVar(arr);
        // Only the two retained variables trade places; the plain ones around them keep their
        // order.
        module.GetGlobalVars().AddVar(shape.retainSwapped ? kept2 : kept);
        module.GetGlobalVars().AddVar(shape.retainSwapped ? kept : kept2);
        module.GetGlobalVars().AddVar(in0);
        auto* sw = new CPlcVar(L"sw", L"BOOL");
        sw->SetLocation(CLocVar(LOCVAR_INPUT, LOCSIZE_BIT, 0, 13));
        module.GetGlobalVars().AddVar(sw);
        // Added after the globals above, so their order does not change.
        if (shape.extraPlain)
            module.GetGlobalVars().AddVar(new CPlcVar(L"extra", L"LREAL"));
        if (shape.watchExtras) {
            auto* point = new CPlcStruct(L"PT");
            point->AddMember(new CPlcVar(L"x", L"INT"));
            point->AddMember(new CPlcVar(L"y", L"DINT"));
            // The name PT given here is the one that pts and its four elements use as their type.
            module.AddObject(point);
            auto* pts = new CPlcVar(L"pts", L"PT");
            pts->SetDims(CVarDims(4));
            module.GetGlobalVars().AddVar(pts);
            module.GetGlobalVars().AddVar(new CPlcVar(L"i", L"INT"));
            module.GetGlobalVars().AddVar(new CPlcVar(L"j", L"UDINT"));
            module.GetGlobalVars().AddVar(new CPlcVar(L"p", L"POINTER TO INT"));
            auto* k = new CPlcVar(L"k", L"INT");
            k->SetAttribute(ATTVAR_CONSTANT);
            EXPECT_TRUE(k->GetInit().SetInitString(L"2"));
            module.GetGlobalVars().AddVar(k);
        }

        toggle = new CPlcFunctionBlock(L"TOGGLE");
        toggle->AddVariable(new CPlcVar(L"in", L"BOOL"), PLCVARLIST_INPUT);
        toggle->AddVariable(new CPlcVar(L"q", L"BOOL"), PLCVARLIST_OUTPUT);
        toggle->AddVariable(new CPlcVar(L"count", L"INT"), PLCVARLIST_OUTPUT);
        toggle->AddVariable(new CPlcVar(L"last", L"BOOL"), PLCVARLIST_LOCAL);
        module.AddObject(toggle);
        twice = new CPlcFunction(L"TWICE");
        twice->AddVariable(new CPlcVar(L"v", L"INT"), PLCVARLIST_INPUT);
        // The body stores the result under the function's own name: v = 3 gives 3 + 3 = 6.
        twice->SetReturnType(L"INT");
        twice->SetSourceText(L"\tLD\tv\n\tADD\tv\n\tST\tTWICE\n");
        module.AddObject(twice);
        main = new CPlcProgram(L"MAIN");
        main->AddVariable(new CPlcVar(L"t1", L"TOGGLE"), PLCVARLIST_LOCAL);
        main->AddVariable(new CPlcVar(L"t2", L"TOGGLE"), PLCVARLIST_LOCAL);
        main->AddVariable(new CPlcVar(L"n", L"INT"), PLCVARLIST_LOCAL);
        module.AddObject(main);
        second = new CPlcProgram(L"SECOND");
        // The same name as in MAIN but another type, so a lookup that ignores the program would
        // show up by its type.
        second->AddVariable(new CPlcVar(L"n", L"DINT"), PLCVARLIST_LOCAL);
        module.AddObject(second);
        patch = new CPlcProgram(L"PATCH");
        auto* cell = new CPlcVar(L"cell", L"DINT");
        cell->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_DWORD, 9990, 27));
        patch->AddVariable(cell, PLCVARLIST_LOCAL);
        module.AddObject(patch);

        // t2.in takes t1.q before t1 is called, so t2 sees the output of the previous cycle.
        // t2.count is read after the call and is current.
        main->SetSourceText(L"\tLD\tcounter\n\tADD\t1\n\tST\tcounter\n\tLD\tt1.q\n\tST\tt2.in\n\tCAL\tt1\n\tCAL\tt2\n"
                            L"\tLD\tt2.count\n\tST\tn\n\tLD\tARR[1,2]\n\tST\tARR[2,3]\n");
        // Loading and storing kept gives it one read and one write without changing its value.
        second->SetSourceText(L"\tLD\tcounter\n\tST\tn\n\tLD\tkept\n\tST\tkept\n");
        patch->SetSourceText(L"\tLD\tcell\n\tADD\t1\n\tST\tcell\n");
        // q is true only on a rising edge of in, because last is stored after q is worked out.
        // With in true on two calls from a cleared start, q is true and then false, while count
        // goes to 2, as it counts calls and not edges.
        toggle->SetSourceText(L"\tLD\tin\n\tANDN\tlast\n\tST\tq\n\tLD\tin\n\tST\tlast\n"
                              L"\tLD\tcount\n\tADD\t1\n\tST\tcount\n");
        {
            CIlCompiler compiler(&errors, &module);
            const bool compiled = compiler.CompileModule();
            EXPECT_TRUE(compiled) << ErrorText(errors);
        }
        // The second program stands for a graphic body: its first instruction points at a network.
        static_cast<CPlcInstr*>(second->GetInstrList()[0])->SetSourceCodeRef(L"12$FB:T1", true);

        // The generator works with this address generator, so the areas, the blocks and the table
        // that receives the symbols are set before it runs.
        addressGen.SetTargetAddrs(image);
        for (const _DATABLOCKREC_EXT& b : image.GetDataBlocks())
            addressGen.AddDataBlockRec(b, true);
        addressGen.SetSymbolTable(&table);
        tiny::CTinyCodeGen generator(&module, &addressGen, &image);
        generator.SetErrorManager(&errors);
        generator.SetCrossReference(&crossReference);
        CCompilerOptions options;
        options.SetCrossReferenceOptions(0xF);
        // The cross reference gets the same mask as the options, and gets it before code is
        // generated.
        crossReference.SetOptions(std::uint32_t(options.GetCrossReferenceOptions()));
        const bool generated = generator.GenerateCode(options);
        EXPECT_TRUE(generated) << ErrorText(errors);

        // What the build adds before it writes the file.
        const unsigned long codeBase = addressGen.GetCodeBase();
        // Each row gives an address and the base of its area; the difference becomes the
        // relocation offset. With a base of 0x1000 and an address of 0x1240 the offset is 0x240,
        // and for $$CODEBASE$$ it is 0.
        const struct {
            const wchar_t* name;
            unsigned long address;
            wchar_t area;
            unsigned long base;
        } pseudo[] = {
            {L"$$CODEBASE$$", codeBase, L'C', codeBase},
            {L"$$CODESTART$$", generator.GetStartCodeAddress(), L'C', codeBase},
            {L"$$CODESIZE$$", addressGen.GetCurrentCodeAddr(), L'C', codeBase},
            {L"$$CODEEND$$", addressGen.GetCodeEnd(), L'C', codeBase},
            {L"$$DATASIZE$$", addressGen.GetDataEnd(), L'D', addressGen.GetDataBase()},
            {L"$$AUXDATASIZE$$", addressGen.GetAreaEnd(L'X'), L'X', addressGen.GetAuxDataBase()},
            {L"$$BITDATASIZE$$", addressGen.GetAreaEnd(L'B'), L'B', addressGen.GetBitDataBase()},
            {L"$$RITDATASIZE$$", addressGen.GetAreaEnd(L'R'), L'R', addressGen.GetRetainDataBase()},
        };
        for (const auto& p : pseudo) {
            CSymbol s;
            s.path = p.name;
            s.type = L"UDINT";
            s.typeCode = 10;
            s.address = std::uint32_t(p.address);
            s.size = 4;
            s.reloc = CRelocationRecord(p.area, std::uint32_t(p.address - p.base), 4);
            table.AddTail(s);
        }
        // The numbers all differ, so a value that lands in the wrong field can be noticed.
        table.SetApplicationInfo(L"app", 0x7A, 0xC0DE0001, 0xDEB60002, 0xF0110003);
        table.SetResource(L"RES1");
        table.SetDBlkRecs(addressGen.GetDataBlocks());
        table.SetRelocationInfo(image);
        table.SetCompilerOptions(options);
    }

    // Searches the globals only and returns null for any other name, including variables of
    // programs. The downcast relies on the constructor adding nothing but CPlcVar objects to that
    // list.
    CPlcVar* Var(const std::wstring& name) const
    {
        for (CPlcObject* o : const_cast<CPlcModule&>(module).GetGlobalVars())
            if (o->GetName() == name)
                return static_cast<CPlcVar*>(o);
        return nullptr;
    }
};

} // namespace symtest
