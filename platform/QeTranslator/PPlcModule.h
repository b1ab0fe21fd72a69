#pragma once
// The front end of the compiler core: reads IEC 61131-3 sources (project, library, target, auxiliary,
// HMI sources) and the XML sections "main", "lib" and "target" into a module of the object model.
// Declarations become objects; bodies stay text, in the language their {CODE:..} pragma (either position,
// with or without blanks) or, without one, their statements give.
//
//   CPlcModule module;
//   CPlcErrors errors;
//   CPPlcModule reader(&module, nullptr, nullptr, &errors);
//   if (!reader.PreProcessModule(text, L"project.plc")) ... errors lists number, line and text
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QeSyntax/StateParser.h"
#include "QeTranslator/PlcModule.h"

class CMsgParser;
class CPlcErrors;
class CPlcImage;
class CPlcModule;
class CPlcObjList;
class CPlcResource;

namespace plc {
class XmlPieces;
class LineTags;
struct LineTag;
}
namespace pugi {
class xml_node;
}

class CPPlcModule : public CStateParser {
public:
    // Pictures of library blocks by the block's object id ("FUN::MyFun"); the maps own them.
    using BlockIconMap = std::map<std::wstring, std::unique_ptr<CPlcImage>>;
    using BlockImageMap = std::map<std::wstring, std::vector<std::unique_ptr<CPlcImage>>>;

    CPPlcModule();
    CPPlcModule(CPlcModule* module, CPlcResource* resource, CMsgParser* messages, CPlcErrors* errors);
    ~CPPlcModule() override;

    // ---- set-up ----
    void SetModule(CPlcModule* module) { m_module = module; }
    CPlcModule* GetModule() const { return m_module; }
    void SetResource(CPlcResource* resource) { m_resource = resource; }
    void SetMsgParser(CMsgParser* messages) { m_messages = messages; }
    void SetErrors(CPlcErrors* errors) { m_errors = errors; }
    // The project manager's two shared cells (a byte and a word), passed on to the build.
    void SetSharedCells(std::uint8_t* byteCell, std::uint32_t* wordCell)
    {
        m_byteCell = byteCell;
        m_wordCell = wordCell;
    }
    std::uint8_t* GetSharedByte() const { return m_byteCell; }
    std::uint32_t* GetSharedWord() const { return m_wordCell; }
    void SetBlockMaps(BlockIconMap* icons, BlockImageMap* images)
    {
        m_icons = icons;
        m_images = images;
    }
    // Objects read are marked as library objects.
    void SetLibraryMark(bool on) { m_libraryMark = on; }
    // Where the elements of the XML text read stand in the file, when the text is a section of a file written
    // out again (a project file's "main"); messages and declarations then carry the lines a user finds in
    // the file. Empty: the text's own lines.
    void SetFileLines(CFileLineMap lines) { m_fileLines = std::move(lines); }
    // Further modules whose objects the compiled bodies may use (libraries, the target).
    void SetProjectModules(const std::vector<CPlcModule*>& modules) { m_project = modules; }
    // How many threads build the POUs and global variables of a large XML section (the module and the messages
    // come out the same for any count, at most 8). 0: automatic (the processors the machine's load leaves idle,
    // one when glibc's heap has a single arena); 1: the calling thread alone.
    void SetReadThreads(int count) { m_readThreads = count < 0 ? 0 : count; }
    // Whether the POUs of an XML section in the plain form a writer gives (ASCII, nothing escaped) are parsed into
    // arenas of nodes, the faster way (the default), or with the rest as a document: both read the same.
    void SetArenaRead(bool on) { m_arenaRead = on; }

    // ---- reading ----
    // A project main source, library or target: XML ("main", "lib", "target") or IEC text. Errors go to the
    // list; false when the source is unusable.
    bool PreProcessModule(const std::wstring& text, const std::wstring& name);
    // Reads a library file in whatever encoding it has; false (text empty) when it cannot be read.
    bool PreProcessLoadFile(const std::wstring& path, std::wstring& text);
    // One IEC declaration or source file or text.
    bool PreProcessPlc(const std::wstring& path);
    bool PreProcessPlcString(const std::wstring& text, const std::wstring& sourceName);
    // Compiles the IL bodies of the programs of the list (debug patches): their instructions and labels
    // land in each program; errors go to the list. False when any body had errors.
    bool ParseCode(CPlcObjList& programs);

    // The module holds a POU in external-source form (language 7): the library loader must convert it.
    static bool HasExternalPOUs(CPlcModule& module);

private:
    bool ReadText(const std::wstring& text, const std::wstring& sourceName);
    bool ReadXml(const std::wstring& text, const std::wstring& sourceName);
    bool ReadXmlSection(pugi::xml_node section, const std::wstring& sourceName);
    // ReadXmlSection's steps, in the order a section's parts are read: the tasks, the global variables, the
    // functions, function blocks and programs, then the macros and data types.
    void ReadXmlTasks(pugi::xml_node section, const std::wstring& sourceName);
    void ReadXmlGlobals(pugi::xml_node section, const std::wstring& sourceName);
    void ReadXmlPous(pugi::xml_node section, const std::wstring& sourceName);
    void ReadXmlDefinitions(pugi::xml_node section, const std::wstring& sourceName);
    // Runs read() for an entry of a section; what it throws for the entry (XmlEntryError) is reported at the
    // entry, and the reading goes on with the next.
    template <typename Entry, typename Read> void ReadGuarded(Entry entry, Read&& read, const std::wstring& sourceName);
    // Files an object read into the module (hash: of its name); one the module takes not names the error.
    void AddHashedObject(std::unique_ptr<CPlcObject> object, std::size_t hash, int duplicate);
    // The place in the text of a node of the document or of an arena.
    template <typename Node> std::ptrdiff_t OffsetOf(Node node) const;
    void Report(int number, int line, int column, int position, const std::wstring& text,
                const std::wstring& sourceName, wchar_t letter = L'C');
    void MarkLibrary();
    class LineBreaks;
    // The line (from 1) of a place of the XML text being read, as the file it came from counts it; 0: unknown.
    // lines: the reader of the line breaks the calling thread counts with (null: none).
    int LineAt(std::ptrdiff_t offset, LineBreaks* lines) const;
    int FileLineAt(std::ptrdiff_t offset, LineBreaks& lines) const; // LineAt's, by the file's lines
    // A thread's count of the lines of the XML being read: each thread counts through a copy of its own (none
    // without lines).
    std::optional<LineBreaks> ThreadLines() const;

    // The place in the XML text being read of a node of it (as offset_debug()).
    std::ptrdiff_t XmlOffset(pugi::xml_node node) const;
    // Narrows an ASCII text into bytes (room for its size) and notes its line breaks; nothing when the text is not
    // ASCII (the bytes are then of no use). tags: where the text is narrowed in runs on several threads, the tags the
    // finder finds at the starts of its lines are put in found, as each run is made (left untouched on one thread).
    std::optional<LineBreaks> NarrowText(const std::wstring& text, char* bytes, const plc::LineTags* tags = nullptr,
                                         std::optional<std::vector<plc::LineTag>>* found = nullptr) const;
    // How many threads read entries of a section (large: many of them).
    unsigned ReadThreads(bool large) const;

    CPlcModule* m_module = nullptr;
    CPlcResource* m_resource = nullptr;
    CMsgParser* m_messages = nullptr;
    CPlcErrors* m_errors = nullptr;
    std::uint8_t* m_byteCell = nullptr;
    std::uint32_t* m_wordCell = nullptr;
    BlockIconMap* m_icons = nullptr;
    BlockImageMap* m_images = nullptr;
    std::vector<CPlcModule*> m_project;
    LineBreaks* m_xmlLines = nullptr; // where the line breaks of the XML being read stand, for its lines
    const plc::XmlPieces* m_xmlPieces = nullptr; // the XML being read, when parsed in pieces
    CFileLineMap m_fileLines;
    bool m_libraryMark = false;
    int m_errorCount = 0;
    int m_readThreads = 0; // 0: automatic
    bool m_arenaRead = true;
    unsigned m_idleThreads = 0; // the automatic count of the large read under way (0: asked at each use)
};
