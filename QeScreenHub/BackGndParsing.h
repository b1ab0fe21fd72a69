#pragma once
// The page manager's background task: one object per long operation (preprocessing an opened page project,
// generating its IEC code with the optional post-generation command, compile and download, a download alone,
// the RSM archive), run on a worker thread of its own. Texts reach the designer through Msg (the task message
// with wParam 1, or the text callback in command-line mode), the end arrives once after the body as the task
// message with wParam 0 (or the event callback), and CPageManager::Message finishes the task.
//
// The generation of the IEC code (GenerateIecCode, BackGndGeneration.cpp) and the runs of the post-generation
// command and of the command-line compiler (BackGndCompile.cpp) are the task's own; a step installed with
// CPageManager::SetBckTaskSteps takes the place of the task's own (tests of the task's rules).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/WndTask.h"
#include "QeSyntax/MsgParser.h"

class CPageManager;
class CPPlcModule;
struct CSimpleEnumsArray;
struct CSimpleEnum;
struct CStringTablePair;

// What a task does.
enum BckTaskType : int {
    BCKTASK_PREPROCESS = 1,
    BCKTASK_COMPILE = 2,           // generate, post-generation command, compile (" /R")
    BCKTASK_DOWNLOAD = 3,          // download the PLC project
    BCKTASK_RSM = 4,               // the RSM archive
    BCKTASK_COMPILE_DOWNLOAD = 5,  // as 2, compile and download (" /A /DR")
    BCKTASK_GENERATE = 6,          // generate and post-generation command only
    BCKTASK_COMPILE_NO_RELOAD = 7, // as 5 without reloading the PLC (" /NORELOADPLC")
};

// The argument of CPageManager::CompileIEC; 0..3 map onto the task types 2, 5, 6, 7.
enum enuCompilationType : int {
    COMPTYPE_COMPILE = 0,
    COMPTYPE_COMPILE_DOWNLOAD = 1,
    COMPTYPE_GENERATE = 2,
    COMPTYPE_COMPILE_DOWNLOAD_NO_RELOAD = 3,
};

namespace qe::hmi {
class CBackGndParsing;

// Steps that replace the task's own. Each answers its success; generateIecCode also sets the task's
// code-generated flag, compilePlcProject its compiled flag.
struct CBckTaskSteps {
    std::function<bool(CBackGndParsing&)> generateIecCode;
    std::function<bool(CBackGndParsing&)> runPostCodeGenCommand;
    std::function<bool(CBackGndParsing&, int taskType)> compilePlcProject;
    std::function<bool(CBackGndParsing&)> downloadPlcProject;
    std::function<bool(CBackGndParsing&)> generateRsm;
};

class CBackGndParsing : public CWndTask {
public:
    // commandLine: the page manager's command-line flag; message: its task message number.
    CBackGndParsing(CPageManager* manager, bool commandLine, qe::UINT message);
    ~CBackGndParsing() override;

    void RunTask() override;

    // The preprocessing of an opened page project (type 1); its result is the success and preprocessed flag.
    bool Preprocess();

    // Prints a text through the task's channel (the designer's output window in the end).
    void Print(const std::wstring& text);

    // ---- the generation run (BackGndGeneration.cpp)
    // The page project as IEC code: "<base>.plc", "HMIInterface.pll", the PLC project, the language resources
    // and the download lists. Sets the success and code-generated flags only when every step succeeded; the
    // first failing step ends the run and leaves the files written so far.
    void GenerateIecCode();
    // The text PLC project "<base>.ppj" of compiler version 1.
    bool WritePlcProjectText();
    // The XML PLC project (compiler version 2): the project's description merged with the target's template
    // in a copy (the project's own description is not changed), with the generated libraries, warnings and
    // options.
    bool WritePlcProjectXml();
    // One entry per language (known to the page model) into both lists, and its ".pagres" written; false for
    // an enumeration without elements (V2374), which stops before the later languages.
    bool BuildLanguageResources(std::vector<std::vector<CStringTablePair>>& strings,
                                std::vector<CSimpleEnumsArray>& enums);
    // "<project folder><language>.pagres"; a language name that is not a plain file name writes nothing.
    // False when nothing was written (the run goes on all the same).
    bool WriteLanguageResources(const std::wstring& language, const std::vector<CSimpleEnum>& enums,
                                const std::vector<CStringTablePair>& strings);
    // "bmpDownload.xml" and "fontDownload.xml" in the project folder, or deleted when the option is off or
    // the list empty.
    void SaveBitmapDownloadList(const std::vector<std::wstring>& bitmaps);
    void SaveFontDownloadList(const std::vector<std::wstring>& fonts);

    // ---- the command-line compiler runs (BackGndCompile.cpp)
    // Notification 11, then the project's post-generation command (with the eight variables of the
    // project set) from a command file in a folder of this task's own; true when no command is set, when it
    // cannot be started, or when it ends with exit code 0.
    bool RunPostCodeGenCommand();
    // "<path>" of the command file written into a new private temporary folder, quoted; "" when it cannot be
    // written.
    std::wstring WriteTempBatchFile(const std::wstring& fileName, const std::wstring& command);
    // The compile of the generated PLC project (" /R", or " /A /DR" for types 5 and 7); sets the compiled flag
    // when the compiler ended with exit code 0; notification 13 whatever the outcome.
    bool CompilePlcProject(int taskType);
    // The download of the last compiled code; true when the compiler started and ended with exit code 0.
    bool DownloadPlcProject();
    // The RSM archive, its output shown.
    bool GenerateRsm();
    // The program part of the command line: "dravonixc\dravonixc " for compiler version 1, else the compiler
    // name given to the page manager and a blank.
    std::wstring GetCompilerCommand() const;
    // The arguments of the compile (task type) and of the download.
    std::wstring CompileArguments(int taskType) const;
    std::wstring DownloadArguments() const;

    BckTaskType GetType() const { return m_type; }
    void SetType(BckTaskType type) { m_type = type; }
    CPageManager* GetPageManager() const { return m_manager; }
    bool GetSuccess() const { return m_success; }
    void SetSuccess(bool on) { m_success = on; }
    bool GetPreprocessed() const { return m_preprocessed; }
    bool GetCodeGenerated() const { return m_codeGenerated; }
    void SetCodeGenerated(bool on) { m_codeGenerated = on; }
    bool GetCompiled() const { return m_compiled; }
    void SetCompiled(bool on) { m_compiled = on; }
    CMsgParser& GetMsgParser() { return m_msgParser; }

private:
    enum SourcesResult {
        SourceParsed,    // the success flag tells how the page source went
        SourcesEnded,    // "aborted\n" and the closing line break, nothing more
        SourceNotLoaded, // "aborted\n" alone: the page source is no XML document
    };
    // The target's variables, the legacy procedures, the page source.
    SourcesResult PreprocessSources();
    SourcesResult ParsePageSourceXml(const std::wstring& path);
    // The old text form: the success flag is the parse's; a fault goes into the HMI error list at its line.
    void ParsePageSourceText(const std::wstring& path);
    void RunGeneration();
    // Runs a command line with the page manager as output target and waits for its end; -1 when it did not
    // start.
    int RunAndWait(const std::wstring& commandLine, bool showOutput, bool* started);

    bool m_success = false;
    bool m_preprocessed = false;
    bool m_codeGenerated = false;
    bool m_compiled = false;
    BckTaskType m_type = BCKTASK_PREPROCESS;
    CPageManager* m_manager = nullptr;
    CMsgParser m_msgParser;
    std::unique_ptr<CPPlcModule> m_plcPreprocessor;
    std::wstring m_batchFolder; // the private folder of the post-generation command file, removed at the end
};
} // namespace qe::hmi
