#pragma once
// Writes the project's PLC objects as they are stored: the PLC source text of a text project or library (a
// fixed order of sections, each opened by a comment banner), or the "main" / "lib" XML section of an XML
// project or library. What is written is chosen through the project symbols; each object's own text comes
// from the compiler core's writer (CPlcSource), which also receives the format switch (a change between the
// text and the XML forms) for each POU.
//
//   CSourceFile writer(&symbols);
//   std::wstring text;
//   writer.GenerateCodePpjPrj(L"plant.plc", L"plant", true, text, 0);
#include <memory>
#include <string>

#include "QeProjectCore/symbols/PrjSymbols.h"

class CPlcSource;
class CPrjManager;
class CWorkspaceFileSystem;

class CSourceFile {
public:
    explicit CSourceFile(CPrjSymbols* symbols);
    virtual ~CSourceFile();
    CSourceFile(const CSourceFile&) = delete;
    CSourceFile& operator=(const CSourceFile&) = delete;

    // The PLC source text of the project's own objects; header: a comment naming the file and the project
    // (a null project name gives an empty one). POUs drawn in the newer ladder editor are left out.
    void GenerateCodePpjPrj(const wchar_t* sourceFile, const wchar_t* projectName, bool header, std::wstring& output,
                            int formatSwitch);
    // The "main" section, stored as the workspace's source text. Does nothing without symbols, workspace or
    // project manager.
    void GenerateCodePlcPrj(CWorkspaceFileSystem* workspace, int formatSwitch);
    // The "lib" section of the library objects, added to the workspace as its library entry.
    bool GenerateCodePlcLib(CPrjManager* manager, CWorkspaceFileSystem* workspace);

private:
    bool GenerateCodePlcPrjSection(CPrjManager* manager, std::wstring& output, SYMLOC location, int formatSwitch,
                                   bool useGivenManager, CWorkspaceFileSystem* workspace);
    // The objects of one kind (and variable attribute, -1 none) at the location; owned by the caller.
    std::unique_ptr<CPlcObjList> Select(std::uint32_t kind, int location, int attribute, const wchar_t* progress);

    CPrjSymbols* m_symbols = nullptr;
    std::unique_ptr<CPlcSource> m_writer;
};
