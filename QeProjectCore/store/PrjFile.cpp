#include "QeProjectCore/store/PrjFile.h"

#include <cwchar>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PlcObject.h"

namespace {
// One statement table per keyword: the key (a guard: once it is read, the line is that statement), "=" and
// the value as an element of the keyword's state number.
#define PPJ_STATEMENT(table, key, state)                                                                               \
    constexpr PRS_ELEM table[] = {PrsToken(key, PRS_GUARD), PrsToken(L"="), PrsElement(state), PrsEnd()};

PPJ_STATEMENT(srcDef, L"SOURCE", 1)
PPJ_STATEMENT(tarDef, L"TARGET", 4)
PPJ_STATEMENT(libDef, L"LIB", 2)
PPJ_STATEMENT(imgDef, L"IMAGE", 0)
PPJ_STATEMENT(parVar, L"PARFILE", 5)
PPJ_STATEMENT(relDef, L"RELEASE", 6)
PPJ_STATEMENT(mapOp, L"SYMMAP", 14)
PPJ_STATEMENT(listOn, L"LISTING", 13)
PPJ_STATEMENT(debugOn, L"DEBUG", 15)
PPJ_STATEMENT(verDef, L"VERSION", 7)
PPJ_STATEMENT(frwDef, L"FIRMWARE", 10)
PPJ_STATEMENT(autorDef, L"AUTOR", 8)
PPJ_STATEMENT(noteDef, L"NOTE", 9)
PPJ_STATEMENT(parDef, L"PARAMS", 3)
PPJ_STATEMENT(ppjVer, L"PPJVERSION", 16)
PPJ_STATEMENT(simDef, L"SIMWKS", 17)
PPJ_STATEMENT(warnEnable, L"WARNINGENABLE", 18)
PPJ_STATEMENT(warnMask, L"WARNINGCODEDISABLE", 19)
PPJ_STATEMENT(watchRefresh, L"WATCHREFRESH", 20)
PPJ_STATEMENT(oldGridSize, L"OLDGRIDSIZE", 21)
PPJ_STATEMENT(watch_maxArray, L"WATCH_MAXARRAY", 22)
PPJ_STATEMENT(postBuildDef, L"POSTBUILD", 23)
PPJ_STATEMENT(postDownlDef, L"POSTDOWNL", 24)
#undef PPJ_STATEMENT

// Any key this version does not know: accepted and ignored.
constexpr PRS_ELEM compatDef[] = {PrsElement(12), PrsToken(L"="), PrsElement(12), PrsEnd()};

constexpr PRS_ELEM srcStatement[] = {
    PrsSub(L"srcDef", srcDef, PRS_ALT),
    PrsSub(L"tarDef", tarDef, PRS_ALT),
    PrsSub(L"libDef", libDef, PRS_ALT),
    PrsSub(L"imgDef", imgDef, PRS_ALT),
    PrsSub(L"parVar", parVar, PRS_ALT),
    PrsSub(L"relDef", relDef, PRS_ALT),
    PrsSub(L"mapOp", mapOp, PRS_ALT),
    PrsSub(L"listOn", listOn, PRS_ALT),
    PrsSub(L"debugOn", debugOn, PRS_ALT),
    PrsSub(L"verDef", verDef, PRS_ALT),
    PrsSub(L"frwDef", frwDef, PRS_ALT),
    PrsSub(L"autorDef", autorDef, PRS_ALT),
    PrsSub(L"noteDef", noteDef, PRS_ALT),
    PrsSub(L"parDef", parDef, PRS_ALT),
    PrsSub(L"ppjVer", ppjVer, PRS_ALT),
    PrsSub(L"simDef", simDef, PRS_ALT),
    PrsSub(L"warnEnable", warnEnable, PRS_ALT),
    PrsSub(L"warnMask", warnMask, PRS_ALT),
    PrsSub(L"watchRefresh", watchRefresh, PRS_ALT),
    PrsSub(L"oldGridSize", oldGridSize, PRS_ALT),
    PrsSub(L"watch_maxArray", watch_maxArray, PRS_ALT),
    PrsSub(L"postBuildDef", postBuildDef, PRS_ALT),
    PrsSub(L"postDownlDef", postDownlDef, PRS_ALT),
    PrsSub(L"compatDef", compatDef, PRS_LAST),
    PrsEnd(),
};
// A line is empty or holds one statement.
constexpr PRS_ELEM srcLine[] = {PrsSub(L"srcStatement", srcStatement, PRS_OPT), PrsToken(L"\n"), PrsEnd()};
constexpr PRS_ELEM srcDefs[] = {PrsSub(L"srcLine", srcLine, PRS_REP), PrsEnd()};

// The value as a number, the way the C library reads one: blanks, a sign, digits up to the first other
// character; 0 without digits.
int Number(const std::wstring& value)
{
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

} // namespace

CPrjFile::CPrjFile() : m_tokenizer(nullptr, 0, L'"', 0)
{
    SetUpLineParser(m_tokenizer, m_codeParser, srcDefs, this);
}

void CPrjFile::SetUpLineParser(CParser& tokenizer, CCodeParser& parser, const PRS_ELEM* root, CStateParser* handler)
{
    // The carriage return is a separator too: old files come with CR LF line ends, and a value must not
    // keep the CR.
    tokenizer.SetSeps(L" \t\r");
    tokenizer.AddTokSep(L",");
    tokenizer.AddTokSep(L"\n");
    tokenizer.AddComm(L";", nullptr);
    tokenizer.SetCharSettings(L'"', 0, 0);
    parser.SetTokenizer(&tokenizer);
    parser.SetRootTable(root);
    parser.SetHandler(handler);
    parser.SetStatementEnds({L"\n"});
    // Keys were written in any letter case by hand.
    parser.SetIgnoreCase(true);
}

CPrjFile::~CPrjFile() = default;

std::wstring CPrjFile::SpaceOutAssignments(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size() + 64);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        end = end == std::wstring::npos ? text.size() : end + 1;
        std::wstring line = text.substr(start, end - start);
        start = end;
        const size_t key = line.find_first_not_of(L" \t");
        if (key != std::wstring::npos && line[key] != L';' && line[key] != L'"') {
            // The "=" right after the key, blanks between them or not ("KEY=value", "KEY =value").
            const size_t stop = line.find_first_of(L" \t=\";\r\n", key);
            const size_t equals = stop == std::wstring::npos ? stop : line.find_first_not_of(L" \t", stop);
            if (stop > key && equals != std::wstring::npos && line[equals] == L'=')
                line.replace(equals, 1, L" = ");
        }
        result += line;
    }
    return result;
}

bool CPrjFile::Load(const wchar_t* path)
{
    if (!m_pWks) {
        ProgramError(__FILE__, __LINE__, L"prjfile");
        return false;
    }
    const std::wstring file = path ? path : L"";
    if (CFileManager::IsReadOnlyFile(file))
        m_pWks->SetReadOnly(true);

    CMsgParser sink;
    m_codeParser.SetMsgParser(&sink);
    bool ok;
    std::wstring text;
    if (!file.empty() && CFileManager::ReadFullFile(file, text)) {
        CSourceRef origin;
        origin.SetPathName(file);
        ok = m_codeParser.ParseLine(SpaceOutAssignments(text), &origin);
    } else {
        // Missing, unreadable or a folder: the framework's own message says which.
        ok = m_codeParser.ParseFile(file);
    }
    m_errorText = sink.GetMsgText();
    m_errorNumber = sink.GetCode();
    m_codeParser.SetMsgParser(nullptr);
    return ok;
}

std::wstring CPrjFile::ReadNamedFile(const std::wstring& name) const
{
    std::wstring text;
    if (name.empty())
        return text;
    const std::wstring folder = m_pWks ? m_pWks->GetWorkingDir() : std::wstring();
    const std::wstring path = folder.empty() ? name : CFileManager::GetFullFilename(name, folder);
    CFileManager::ReadFullFile(path, text);
    return text;
}

bool CPrjFile::StateElem(const std::wstring& text, int state)
{
    if (text.empty() || !m_pWks)
        return false;
    std::wstring value = text;
    if (value.front() == L'"')
        value.erase(0, 1);
    if (!value.empty() && value.back() == L'"')
        value.pop_back();

    CWorkspaceFileSystem& wks = *m_pWks;
    CCompilerOptions& options = wks.GetCompilerOptions();
    switch (state) {
    case 0:
        wks.SetImageFile(value.c_str());
        return true;
    case 1:
        // The name is kept even when the file cannot be read.
        wks.SetSourceContent(ReadNamedFile(value).c_str());
        wks.SetSourceOrigFile(value.c_str());
        return true;
    case 2:
        wks.AppendLibrary(CLibrayInfo{value, ReadNamedFile(value), true});
        return true;
    case 4:
        wks.SetTargetContent(ReadNamedFile(value).c_str());
        wks.SetTargetFile(value);
        return true;
    case 6:
        wks.SetRelease(value.c_str());
        return true;
    case 7:
        wks.SetVersion(value.c_str());
        return true;
    case 8:
        wks.SetAuthor(value.c_str());
        return true;
    case 9:
        wks.SetNote(value.c_str());
        return true;
    case 3:
        // The parameter lines of a project generated by the HMI designer (the parameter file and the refresh
        // period): accepted and not interpreted, so that the project builds.
    case 12:
    case 17:
        return true;
    case 13:
        options.SetGenerateListing(Number(value) != 0);
        return true;
    case 14:
        options.SetUseMaps(Number(value) != 0);
        return true;
    case 15:
        options.SetDebugInfo(Number(value) != 0);
        return true;
    case 16:
        CPlcObject::SetCaseSensitivity(false);
        return true;
    case 18:
        options.SetWarningEnable(Number(value) != 0);
        return true;
    case 19:
        options.AddMaskedWarning(value);
        return true;
    case 20:
        wks.Set_WatchRefresh(Number(value));
        return true;
    case 21:
        wks.Set_UseOldGridSize(Number(value) != 0);
        return true;
    case 22:
        wks.Set_Watch_MaxArray(Number(value));
        return true;
    case 23:
        wks.SetPostBuild(value.c_str());
        return true;
    case 24:
        wks.SetPostDownload(value.c_str());
        return true;
    default:
        // 5 PARFILE, 10 FIRMWARE, 11 and anything unknown: this version cannot take them.
        return false;
    }
}
