#pragma once
// The fast code-generation listing: for every POU, the machine code of each source line (or network
// descriptor) in blocks, with the lines that can run next. The code-generation framework feeds it while
// it generates (BeginModule, AddBlock per IL instruction with the bytes the assemblers handed to
// AsmInstructionData::AddByte); the literal-pool writer fixes loads through PatchInstruction; the build
// stores it in the project folder (Serialize); on-line debugging reads it back (Initialize, Seek,
// GetNextBlock, GetSharpNumber, GetNextLines) to place breakpoints and triggers and to step.
//
// Lines are counted from 1, as the line references of CPPlcPragma count them (a source reference's
// line + 1). The file is XML ("fastlisting.xml" in the project folder, written through a temporary file).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QeTranslator/AsmInstructionData.h"
#include "QeTranslator/NextSTLine.h"
#include "QeTranslator/PlcType.h"

class CPlcInstr;
class CPlcProgram;
class CSourceRef;
namespace qe::xml {
class CStreamWriter;
}

namespace codegen {

// Where the running target placed the code area; the listing's addresses are moved by the difference
// to the code area address the build used.
struct FastListingRuntimeAddresses {
    unsigned long codeAreaAddress = 0;
};

// What the feeder knows of one generated IL instruction.
struct FastListingEntry {
    int line = -1;             // source line counted from 1; -1 when none
    std::wstring codeRef;      // line reference, network descriptor or label of the position; may be empty
    unsigned long address = 0; // code address of the instruction
    std::wstring typeText;     // accumulator type before the instruction ("UNDEF" for loads)
    std::wstring instrText;    // the IL text
    std::wstring jumpLabel;    // target of a jump or return; empty otherwise
    bool conditional = false;  // the jump may fall through
    bool realDebug = true;     // a debug patch may hook the code
    // Fills line, code reference, text and jump target from an instruction.
    static FastListingEntry FromInstruction(const CPlcInstr& instr, unsigned long address, std::wstring typeText);
};

// The code of one source line.
class CFastCodeGenerationBlock {
public:
    const std::wstring& GetModule() const { return m_module; }
    int GetLine() const { return m_line; }
    const std::wstring& GetCodeRef() const { return m_codeRef; }
    unsigned long GetStartAddress() const { return m_start; }
    unsigned long GetCodeSize() const { return m_code.GetCodeSize(); }
    // Assembly lines and their comments, one per instruction.
    std::vector<std::wstring> GetLines() const;
    std::vector<std::wstring> GetComments() const;
    // The lines joined by "\n".
    std::wstring GetLinesText() const;
    std::wstring GetCommentsText() const;
    // Type of the accumulator when the line's code starts.
    const CPlcType& GetResultType() const { return m_resultType; }
    bool SupportsRealDebug() const { return m_realDebug; }
    const AsmInstructionDataList& GetCode() const { return m_code; }
    // IL texts of the instructions of the line.
    const std::vector<std::wstring>& GetILTexts() const { return m_ilTexts; }

private:
    friend class CFastCodeGenerationListing;
    struct Jump {
        std::wstring label;
        bool conditional = false;
    };
    std::wstring m_module;
    std::wstring m_codeRef;
    int m_line = -1;
    unsigned long m_start = 0;
    CPlcType m_resultType;
    bool m_realDebug = true;
    AsmInstructionDataList m_code;
    std::vector<std::wstring> m_ilTexts;
    std::vector<Jump> m_jumps;
};

class CFastCodeGenerationListing {
public:
    static constexpr const wchar_t* FileName = L"fastlisting.xml";

    CFastCodeGenerationListing() = default;
    CFastCodeGenerationListing(const CFastCodeGenerationListing&) = delete;
    CFastCodeGenerationListing& operator=(const CFastCodeGenerationListing&) = delete;

    // ---- feeding (the code-generation framework) ----
    // Starts the listing of a build whose files go to the project folder. Queries keep reading the
    // listing stored last until the new one is stored.
    void Reset(const std::wstring& projectFolder = {});
    void SetCodeAreaAddress(unsigned long address);
    void SetApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t memId);
    // Blocks added from now on belong to this POU (its name, "PRG/ACT" for SFC code).
    void BeginModule(const std::wstring& module);
    // One IL instruction's code. Consecutive instructions of the same line whose code follows without a
    // gap form one block.
    void AddBlock(const FastListingEntry& entry, const AsmInstructionDataList& code);
    void AddBlock(const CPlcInstr& instr, unsigned long address, const std::wstring& typeText,
                  const AsmInstructionDataList& code);
    // The same, taking the instructions (and the entry's texts, given one to take) over instead of copying them.
    void AddBlock(FastListingEntry entry, AsmInstructionDataList&& code);
    void AddBlock(const CPlcInstr& instr, unsigned long address, std::wstring typeText, AsmInstructionDataList&& code);
    // A label of the current module stands before the code of that line.
    void AddLabel(const std::wstring& label, int line);
    // Every placed label of the POU's label list, with the line of its instruction.
    void AddLabels(const CPlcProgram& pou);
    // With `store`, a module the feeder has finished (StoreModule) is kept only as its text in the file to be
    // written, a fraction of the memory of its blocks: for a build whose listing nothing queries before it is stored
    // (the command-line compiler). A module fed again or patched is read back from that text first; once the
    // listing is stored, queries read it back from its file (Initialize).
    void SetStoreFinishedModules(bool store);
    void StoreModule(const std::wstring& module);

    // ---- persistence ----
    // Writes the listing into its project folder (the one given to Reset or Initialize).
    bool Serialize();
    bool Serialize(const std::wstring& projectFolder);
    // Reads the listing of the last build in the project folder; true when one is available. A listing
    // already read from an unchanged file is kept.
    bool Initialize(const std::wstring& projectFolder);
    // Forgets the listings in memory, the one fed and the one read; the stored file stays, and Initialize reads
    // it back. A command-line build calls it once the listing is stored: nothing queries it there.
    void Release();
    // The listing describes the application with these ids.
    bool TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t memId) const;

    // ---- queries ----
    // Moves to the first block of a source line of the POU; false when the line has no code.
    bool Seek(const std::wstring& module, int line);
    // The block at the position, then the position moves to the next block of the POU; false after the
    // last one (or without a position).
    bool GetNextBlock(CFastCodeGenerationBlock& block, const FastListingRuntimeAddresses* runtime = nullptr);
    // The line under which a label, a line reference ("__LINE_12") or a network descriptor ("3$")
    // has code in the POU; -1 when none.
    int GetSharpNumber(const std::wstring& module, const std::wstring& label) const;
    // The lines that can run after the line the position names (a line reference): the line that
    // follows and, after a conditional jump, the jump's target line. UNDEFINED_NEXT_LINE where none.
    std::pair<plc::NextSTLine, plc::NextSTLine> GetNextLines(const std::wstring& module,
                                                             const std::wstring& position) const;
    // Literal-pool fixup of an instruction already listed (see AsmInstructionDataList::PatchInstruction).
    bool PatchInstruction(unsigned long address, std::uint32_t oldWord, std::uint32_t newWord,
                          const std::wstring& oldText, const std::wstring& newText);

    std::size_t GetModuleCount() const;
    std::size_t GetBlockCount(const std::wstring& module) const;
    const std::wstring& GetProjectFolder() const { return m_folder; }

private:
    struct Module {
        std::vector<std::unique_ptr<CFastCodeGenerationBlock>> blocks;
        std::map<std::wstring, int> labels; // label -> line
        // The module as the file holds it, in place of blocks and labels: in the listing's spill file (the bytes
        // from spillAt on) or, where that could not be written, here.
        std::string stored;
        std::uint64_t spillAt = 0, spillSize = 0;
        unsigned long low = ~0ul, high = 0;  // the code addresses of its blocks
        // The code reference whose label the module's last block added: the next instructions of its line add
        // none.
        std::wstring lastRef;
        bool IsStored() const { return spillSize != 0 || !stored.empty(); }
    };
    using ModuleMap = std::map<std::wstring, Module>;
    // One listing: the one a build feeds, or one read from the file.
    struct Data {
        ModuleMap modules;
        std::wstring current; // module being fed
        Module* fed = nullptr; // its entry in modules, once looked up
        unsigned long fedEnd = 0; // the end of the highest code fed: a fixup behind it finds nothing to patch
        unsigned long codeArea = 0;
        std::uint32_t codeId = 0, debugMemId = 0, memId = 0;
        bool hasIds = false;
        // An unnamed temporary file holding the texts of stored modules until the listing is written: a large
        // build's listing runs to tens of megabytes, which need not stay in memory meanwhile.
        std::shared_ptr<std::FILE> spill;
    };

    static std::wstring Key(const std::wstring& module);
    static Module* FindModule(Data& data, const std::wstring& module);
    // The module being fed, made when it has no entry yet.
    static Module& FedModule(Data& data);
    static const Module* FindModule(const Data& data, const std::wstring& module);
    static int LabelLine(const Module& module, const std::wstring& label);
    // What the queries read: the listing read or stored last; while there is none, the one being fed.
    // A build that feeds a new listing thus never disturbs debugging with the stored one.
    const Data* View() const { return m_view ? m_view.get() : m_build.get(); }
    static bool Write(const Data& data, const std::wstring& folder);
    // The module's lines in the file (one tab in, under the root element).
    // Written through `out` (reused by a writer of many modules): a view of its bytes, valid until it writes again.
    static std::string_view ModuleText(const std::wstring& key, const Module& module, qe::xml::CStreamWriter& out);
    static void ReadModule(const void* node, const std::wstring& name, Module& module);
    // Turns a stored module back into blocks.
    static void Restore(Data& data, Module& module);
    // A stored module's text; false when its spill file cannot be read.
    static bool StoredText(const Data& data, const Module& module, std::string& text);
    bool m_storeFinished = false;
    static std::shared_ptr<Data> Read(const std::wstring& path);

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<Data> m_build = std::make_shared<Data>();
    std::shared_ptr<Data> m_view;
    std::wstring m_folder;
    std::wstring m_seekModule; // position of Seek / GetNextBlock
    std::size_t m_seekIndex = 0;
    bool m_seekValid = false;
    long long m_fileStamp = -1; // modification time and size of the file read last
};

class CFastCodeGenerationListingUtils {
public:
    // The process's listing.
    static CFastCodeGenerationListing& GetInstance();
    // Stores the process's listing in its project folder.
    static bool Serialize() { return GetInstance().Serialize(); }
};

} // namespace codegen
