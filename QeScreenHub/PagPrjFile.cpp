/*
 * Moves a page project between disk and the page manager, reading XML or keyword lines and writing
 * XML. Load chooses the reader by extension: the XML reader parses the raw bytes and ReadXml
 * copies element after element into the manager, while the text reader sets the COMM values aside
 * and runs the grammar tables over the remaining text, which hands each value to StateElem. Both
 * readers write straight into the manager without undoing anything, so a load that fails midway
 * leaves the values set so far. Save builds the whole XML tree from the manager in memory before
 * it writes the file.
 */
#include "QeScreenHub/PagPrjFile.h"

#include <cwctype>
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/PrjFile.h"
#include "QeProjectCore/store/XmlValueHelpers.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/PageXml.h"
#include "QeSyntax/MsgParser.h"

namespace xml = qe::xml;

namespace {
constexpr const char* kUnit = "PagPrjFile";

// Values of the text form, one state per keyword.
enum PajState : int {
    // These numbers come back as StateElem's state argument, and a state without a case there is
    // refused by its default branch. LIB, PALETTE and SIMWKS share kIgnored because their values
    // are dropped in the same way.
    kSource = 1,
    kCode,
    kFont,
    kBitmap,
    kTarget,
    kTargetDef,
    kExpVars,
    kComm,
    kIgnored,
    kString,
    kUnknown,
};

// Each table is a fixed keyword, an equals sign and one value tagged with its state.
// PAJ_STATEMENT(fontDef, L"FONT", kFont) thus matches a line such as FONT = "a.plk" and delivers
// the value with kFont.
#define PAJ_STATEMENT(table, key, state)                                                                               \
    constexpr PRS_ELEM table[] = {PrsToken(key, PRS_GUARD), PrsToken(L"="), PrsElement(state), PrsEnd()};
PAJ_STATEMENT(sourceDef, L"SOURCE", kSource)
PAJ_STATEMENT(codeDef, L"CODE", kCode)
PAJ_STATEMENT(fontDef, L"FONT", kFont)
PAJ_STATEMENT(bitmapDef, L"BITMAP", kBitmap)
PAJ_STATEMENT(targetDef, L"TARGET", kTarget)
PAJ_STATEMENT(targetDefDef, L"TARGETDEF", kTargetDef)
PAJ_STATEMENT(expVarsDef, L"EXPVARS", kExpVars)
PAJ_STATEMENT(commDef, L"COMM", kComm)
PAJ_STATEMENT(libDef, L"LIB", kIgnored)
PAJ_STATEMENT(paletteDef, L"PALETTE", kIgnored)
PAJ_STATEMENT(simDef, L"SIMWKS", kIgnored)
PAJ_STATEMENT(stringDef, L"STRING", kString)
#undef PAJ_STATEMENT
// A keyword this version does not know: accepted and ignored, as the PLC project reader does.
constexpr PRS_ELEM compatDef[] = {PrsElement(kUnknown), PrsToken(L"="), PrsElement(kUnknown), PrsEnd()};

// compatDef begins with a plain element instead of a fixed keyword, so it stands behind the
// keyword tables and takes only what they leave. A new keyword belongs above it.
constexpr PRS_ELEM pajStatement[] = {
    PrsSub(L"sourceDef", sourceDef, PRS_ALT),     PrsSub(L"codeDef", codeDef, PRS_ALT),
    PrsSub(L"fontDef", fontDef, PRS_ALT),         PrsSub(L"bitmapDef", bitmapDef, PRS_ALT),
    PrsSub(L"targetDef", targetDef, PRS_ALT),     PrsSub(L"targetDefDef", targetDefDef, PRS_ALT),
    PrsSub(L"expVarsDef", expVarsDef, PRS_ALT),   PrsSub(L"commDef", commDef, PRS_ALT),
    PrsSub(L"libDef", libDef, PRS_ALT),           PrsSub(L"paletteDef", paletteDef, PRS_ALT),
    PrsSub(L"simDef", simDef, PRS_ALT),           PrsSub(L"stringDef", stringDef, PRS_ALT),
    PrsSub(L"compatDef", compatDef, PRS_LAST),    PrsEnd(),
};
// The statement is optional, so blank lines pass, but the line end is required. LoadPajText
// therefore adds a newline when the text does not end in one.
constexpr PRS_ELEM pajLine[] = {PrsSub(L"pajStatement", pajStatement, PRS_OPT), PrsToken(L"\n"), PrsEnd()};
constexpr PRS_ELEM pajDefs[] = {PrsSub(L"pajLine", pajLine, PRS_REP), PrsEnd()};

std::wstring Trim(const std::wstring& text)
{
    // The carriage return counts as blank because text split at the line feed keeps it in files
    // with CR LF line ends.
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    // Stopping at begin covers a text of blanks alone: begin has already reached the end and the
    // result is empty. For "  a b\r" begin is 2 and end is 5, which gives "a b".
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    const std::wstring other = b;
    // Equal lengths are settled first, so the loop can index both texts with the same i.
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(other[i]))
            return false;
    return true;
}

// Takes at most one quote from each end, and each end on its own, so "COM1 with only an opening
// quote also loses it. The second emptiness test matters for a lone quote, which the first step
// has already removed.
std::wstring StripQuotes(std::wstring value)
{
    if (!value.empty() && value.front() == L'"')
        value.erase(0, 1);
    if (!value.empty() && value.back() == L'"')
        value.pop_back();
    return value;
}

// The texts of every element the path selects below the root, trimmed.
std::vector<std::wstring> TrimmedTexts(pugi::xml_node root, const wchar_t* path)
{
    std::vector<std::wstring> texts;
    for (pugi::xml_node node : xml::SelectNodes(root, path))
        texts.push_back(Trim(XmlNodeText(node)));
    return texts;
}

std::wstring TrimmedText(pugi::xml_node root, const wchar_t* path)
{
    return Trim(XmlGetNodeText(root, path));
}

// Written form of the option switches, which ReadXml turns back into a bool with xml::IsTrue.
const wchar_t* Flag(bool on)
{
    return on ? L"1" : L"0";
}
} // namespace

// The parser set-up receives this object's address, which stays valid because copying is deleted.
// The load and save methods test the owner again and answer false without one.
CPagPrjFile::CPagPrjFile(CPageManager* owner) : m_owner(owner), m_tokenizer(nullptr, 0, L'"', 0)
{
    if (!m_owner)
        ProgramError(kUnit, __LINE__, L"no page manager");
    // The form of the PLC project's old text file, with this file's keywords.
    CPrjFile::SetUpLineParser(m_tokenizer, m_codeParser, pajDefs, this);
}

CPagPrjFile::~CPagPrjFile() = default;

// Whatever name is asked for, this object answers, so a single StateElem serves all the grammar
// tables.
CStateParser* CPagPrjFile::GetStateParser(const wchar_t*)
{
    return this;
}

bool CPagPrjFile::Load(const std::wstring& path)
{
    if (!m_owner)
        return false;
    const std::wstring ext = CPath(path).Ext();
    if (EqualNoCase(ext, L".pajx"))
        return LoadXml(path);
    if (EqualNoCase(ext, L".paj"))
        return LoadPaj(path);
    return false;
}

// ---- the XML form

bool CPagPrjFile::LoadXml(const std::wstring& path)
{
    std::string bytes;
    if (!CFileManager::ReadFileBytes(path, bytes, kMaxFileBytes)) {
        m_errorText = L"cannot read " + path;
        return false;
    }
    // The bytes are handed over undecoded, since Save declares UTF-16 and the encoding is for the
    // XML reader to settle.
    CXmlDocument document;
    if (!document.LoadBytes(bytes.data(), bytes.size())) {
        // Where the XML reader stopped: "line 3, column 12: ...".
        m_errorText = path + L": " + document.LastError();
        return false;
    }
    m_errorText.clear();
    return ReadXml(document);
}

bool CPagPrjFile::LoadXmlText(const std::wstring& text)
{
    CXmlDocument document;
    return document.LoadText(text) && ReadXml(document);
}

bool CPagPrjFile::ReadXml(CXmlDocument& document)
{
    // A document without a root element is refused before the manager is touched.
    if (!m_owner || !document.DocumentElement())
        return false;
    CPageManager& pm = *m_owner;
    CPlcPrjData& description = pm.GetPlcPrjData();
    // An exception ends the reading with false, but nothing set before it is taken back.
    try {
        const pugi::xml_node root = document.DocumentElement();
        // A missing element overwrites the setting with an empty text here, unlike the commands
        // further down, which keep the old value.
        pm.SetSourceFile(TrimmedText(root, L"pages"));
        pm.SetTargetDefFile(TrimmedText(root, L"target/def"));
        pm.SetTargetFile(TrimmedText(root, L"target/tgt"));
        // Without a target element both identifiers keep their values. With one, the alternative
        // identifier still changes only when its attribute is present.
        if (const pugi::xml_node target = root.child("target")) {
            pm.SetTargetID(xml::GetAttribute(target, L"id"));
            if (xml::HasAttribute(target, L"alternativeTargetID"))
                pm.SetAlternativeTargetID(xml::GetAttribute(target, L"alternativeTargetID"));
        }
        // These entries are appended as they stand: not trimmed, and with empty or repeated ones
        // kept, unlike the fonts below.
        for (pugi::xml_node sim : xml::SelectNodes(root, L"simWorkspaces/simWorkspace"))
            pm.GetSimWorkspaces().push_back(XmlNodeText(sim));
        // Passing false keeps a load from marking the project modified, which would also clear the
        // generated and compiled flags and notify the designer.
        pm.SetCommConfStr(TrimmedText(root, L"comm"), false);
        // Two tests are needed to recognise a name that must stay as written: "\lib\v.exp" is
        // rooted but has no drive, and "C:v.exp" has a drive but no root. A name such as
        // "lib\v.exp" is completed with the working folder.
        std::wstring expVars = TrimmedText(root, L"expvars");
        // Stored relative to the project; the working folder is the project folder while it loads.
        if (!expVars.empty() && !CPath(expVars).IsRooted() && CPath(expVars).Drive().empty())
            expVars = CFileManager::GetFullFilename(expVars, pm.GetWorkingDir());
        pm.SetExpVarsFile(expVars);
        // The manager's font list is not emptied before a load, so a font it already lists is
        // skipped and not entered twice.
        for (const std::wstring& font : TrimmedTexts(root, L"fonts/font"))
            if (!font.empty() && !pm.ExistsFontFile(font))
                pm.AddFontFile(font);
        for (pugi::xml_node bitmap : xml::SelectNodes(root, L"bitmaps/bitmap")) {
            const std::wstring name = Trim(XmlNodeText(bitmap));
            if (!name.empty())
                pm.AddBmpFileName(name, XmlVariantToBool(bitmap, L"availableOnTarget", false));
        }
        for (pugi::xml_node aux : xml::SelectNodes(root, L"auxplcs/auxplc")) {
            const std::wstring name = Trim(xml::GetAttribute(aux, L"filename"));
            if (!name.empty())
                pm.AddAuxPlcFile(name);
        }
        // Only the path is entered; the library's module stays null until the library files are
        // read.
        for (pugi::xml_node lib : xml::SelectNodes(root, L"plclibs/plclib")) {
            const std::wstring name = Trim(xml::GetAttribute(lib, L"filename"));
            if (!name.empty())
                pm.AddLibPlcFile(name);
        }
        // An empty or missing command leaves the one already in the linked PLC project
        // description, so a page project cannot erase it with an empty element.
        auto replaceWhenGiven = [](std::wstring& field, const std::wstring& value) {
            if (!value.empty())
                field = value;
        };
        replaceWhenGiven(description.m_postBuild, TrimmedText(root, L"options/commands/postbuild"));
        replaceWhenGiven(description.m_postDownload, TrimmedText(root, L"options/commands/postdown"));
        replaceWhenGiven(description.m_postCodeGen, TrimmedText(root, L"options/commands/postcodegen"));
        // Unlike the other three commands, this one keeps its surrounding blanks.
        replaceWhenGiven(description.m_preDownload, XmlGetNodeText(root, L"options/commands/predown"));
        description.ClearDisabledWarnings();
        for (const std::wstring& warning : TrimmedTexts(root, L"options/disabledWarnings/warning"))
            description.AddDisabledWarning(warning);
        pm.SetSkipUploadImgx(xml::IsTrue(TrimmedText(root, L"options/skipUploadImageFile")));
        // Inline declarations are on by default: a missing or empty element counts as on, and only
        // a text that xml::IsTrue rejects turns them off.
        const std::wstring inlineText = TrimmedText(root, L"options/inlineDeclarations");
        pm.SetInlineDeclarations(inlineText.empty() || xml::IsTrue(inlineText));
        // Taken untrimmed: " 1" does not switch the verification off.
        pm.SetVerifyTargetID(!xml::IsTrue(XmlGetNodeText(root, L"options/skipVerifyTargetID")));
        // Takes back the mark the text reader sets, so the project goes by its ".pajx" name.
        description.m_legacyPageProject = false;
        // The manager keeps its own copy, which is needed because the document ends with the load
        // while the devices are read from the element later, during preprocessing. Without the
        // element a null node releases the previous copy.
        pm.SetParametersXmlNode(root.child("parameters"));
        return true;
    } catch (const CXmlException& e) {
        AltTraceInN(0x100, L"page project file: %s", e.Text());
        return false;
    }
}

bool CPagPrjFile::Save(const std::wstring& path)
{
    if (!m_owner)
        return false;
    CPageManager& pm = *m_owner;
    const CPlcPrjData& description = pm.GetPlcPrjData();
    try {
        CXmlDocument document;
        const pugi::xml_node root = document.CreateWithRoot(L"pagProject", L"UTF-16");
        xml::SetAttribute(root, L"name", pm.GetBaseName());
        XmlAppendElement(L"comm", &document, root, pm.GetCommConfStr());
        XmlAppendElement(L"pages", &document, root, pm.GetSourceFile());
        // Written relative to the target path's folder, the name still fits when the project
        // folder moves, because ReadXml completes it again: "C:\prj\lib\v.exp" saved in "C:\prj"
        // becomes "lib\v.exp". An empty name is written unchanged.
        const std::wstring expVars = pm.GetExpVarsFile();
        XmlAppendElement(L"expvars", &document, root,
                         expVars.empty() ? expVars : CFileManager::GetRelativeFilename(expVars, CPath(path).DrivePath()));
        const pugi::xml_node sims = XmlAppendElement(L"simWorkspaces", &document, root);
        for (const std::wstring& sim : pm.GetSimWorkspaces())
            XmlAppendElement(L"simWorkspace", &document, sims, sim);
        const pugi::xml_node target = XmlAppendElement(L"target", &document, root);
        xml::SetAttribute(target, L"id", pm.GetTargetID());
        xml::SetAttribute(target, L"alternativeTargetID", pm.GetAlternativeTargetID());
        XmlAppendElement(L"def", &document, target, pm.GetTargetDefFile());
        XmlAppendElement(L"tgt", &document, target, pm.GetTargetFile());
        const pugi::xml_node fonts = XmlAppendElement(L"fonts", &document, root);
        // The end of the list is recognised by an empty name, so an empty entry would hide those
        // after it. This is why ReadXml leaves out empty font, bitmap and auxiliary file names.
        for (int i = 0; !pm.GetFontFile(i).empty(); ++i)
            XmlAppendElement(L"font", &document, fonts, pm.GetFontFile(i));
        const pugi::xml_node bitmaps = XmlAppendElement(L"bitmaps", &document, root);
        for (int i = 0; !pm.GetBmpFileName(i).empty(); ++i) {
            const std::wstring file = pm.GetBmpFileName(i);
            const pugi::xml_node bitmap = XmlAppendElement(L"bitmap", &document, bitmaps, file);
            // Loaded bitmaps are found by the file name up to its last dot, so "logo.plk" is
            // looked up as "logo".
            if (const CPageObjBitmap* loaded = pm.GetBitmap(CPageManager::GetBitmapNameFromFilename(file)))
                xml::SetAttribute(bitmap, L"availableOnTarget", loaded->GetBitmapTarget());
        }
        const pugi::xml_node auxes = XmlAppendElement(L"auxplcs", &document, root);
        for (int i = 0; !pm.GetAuxPlcFile(i).empty(); ++i)
            xml::SetAttribute(XmlAppendElement(L"auxplc", &document, auxes), L"filename", pm.GetAuxPlcFile(i));
        const pugi::xml_node libs = XmlAppendElement(L"plclibs", &document, root);
        for (int i = 0; i < pm.GetLibPlcFileNum(); ++i)
            xml::SetAttribute(XmlAppendElement(L"plclib", &document, libs), L"filename", pm.GetLibPlcFileName(i));
        const pugi::xml_node options = XmlAppendElement(L"options", &document, root);
        const pugi::xml_node warnings = XmlAppendElement(L"disabledWarnings", &document, options);
        for (const std::wstring& warning : description.GetDisabledWarnings())
            XmlAppendElement(L"warning", &document, warnings, warning);
        const pugi::xml_node commands = XmlAppendElement(L"commands", &document, options);
        XmlAppendElement(L"postbuild", &document, commands, description.m_postBuild);
        XmlAppendElement(L"postdown", &document, commands, description.m_postDownload);
        XmlAppendElement(L"predown", &document, commands, description.m_preDownload);
        XmlAppendElement(L"postcodegen", &document, commands, description.m_postCodeGen);
        XmlAppendElement(L"skipUploadImageFile", &document, options, Flag(pm.GetSkipUploadImgx()));
        XmlAppendElement(L"inlineDeclarations", &document, options, Flag(pm.GetInlineDeclarations()));
        // Stored inverted, as ReadXml expects it: verification on is written as "0".
        XmlAppendElement(L"skipVerifyTargetID", &document, options, Flag(!pm.GetVerifyTargetID()));
        const pugi::xml_node parameters = XmlAppendElement(L"parameters", &document, root);
        // The parameters come from the live devices, not from the element kept at loading, and use
        // the word order of the current target definition.
        pm.GetDevices().SaveParametersToXml(parameters, pm.GetTargetDef().HasModbus_Words_Order(), pm.GetPrjPath());
        // The file is written only once the tree is complete, so an exception above leaves an
        // existing file as it was.
        return document.SaveFile(path, false);
    } catch (const CXmlException& e) {
        AltTraceInN(0x100, L"page project file: %s", e.Text());
        return false;
    }
}

// ---- the text form

bool CPagPrjFile::LoadPaj(const std::wstring& path)
{
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, and the size means nothing
    // then, so ec is tested first below. Checking the size before reading keeps an oversized file
    // out of memory.
    const auto size = std::filesystem::file_size(CFileManager::ToNativePath(path), ec);
    std::wstring text;
    // ReadFullFile takes regular files only.
    if (ec || size > kMaxFileBytes || !CFileManager::ReadFullFile(path, text)) {
        m_errorText = L"cannot read " + path;
        if (m_owner)
            m_owner->GetPlcPrjData().m_legacyPageProject = true;
        // The project is marked as legacy even when its file cannot be read, just as LoadPajText
        // marks it whether or not the parse succeeds.
        return false;
    }
    return LoadPajText(text, path);
}

bool CPagPrjFile::LoadPajText(const std::wstring& text, const std::wstring& fileName)
{
    if (!m_owner)
        return false;
    CMsgParser sink;
    m_codeParser.SetMsgParser(&sink);
    CSourceRef origin;
    origin.SetPathName(fileName);
    // The numbers put into the COMM lines are positions in this list, so each load has to start
    // with it empty.
    m_commValues.clear();
    // The order matters: COMM values are taken out first, so the spacing step sees only their
    // numbers and cannot alter a communication string that itself holds an equals sign.
    std::wstring lines = CPrjFile::SpaceOutAssignments(TakeCommValues(text));
    if (!lines.empty() && lines.back() != L'\n')
        lines += L'\n';
    // StateElem is called back during this call, so the owner and m_commValues must be ready
    // before it.
    const bool ok = m_codeParser.ParseLine(lines, &origin);
    m_errorText.clear();
    if (!ok)
        m_errorText = fileName + L"(" + std::to_wstring(sink.GetPosition().GetLine() + 1) + L"): " + sink.GetMsgText();
    // The sink is a local object, so the parser must drop its address before this method returns.
    m_codeParser.SetMsgParser(nullptr);
    // The next save tells the user that the project changes format.
    m_owner->GetPlcPrjData().m_legacyPageProject = true;
    return ok;
}

// Each input line gives exactly one output line, so the line numbers in error messages are not
// shifted. A first line COMM = "COM1:9600,n" stores COM1:9600,n and becomes COMM = 0, the next
// such line becomes COMM = 1, and StateElem exchanges the number for the stored text.
std::wstring CPagPrjFile::TakeCommValues(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a line feed; start then moves to the end of the text, which ends
        // the loop, and no line feed is added.
        std::size_t end = text.find(L'\n', start);
        const bool lastLine = end == std::wstring::npos;
        end = lastLine ? text.size() : end;
        std::wstring line = text.substr(start, end - start);
        start = lastLine ? end : end + 1;
        const std::size_t key = line.find_first_not_of(L" \t");
        if (key != std::wstring::npos && line.size() >= key + 4 && EqualNoCase(line.substr(key, 4), L"COMM")) {
            // The first four letters alone do not decide: "COMMENT = x" passes the test above, but
            // the next character that is not blank is E and not an equals sign, so the line stays
            // as it was.
            const std::size_t equals = line.find_first_not_of(L" \t", key + 4);
            if (equals != std::wstring::npos && line[equals] == L'=') {
                // Trimming comes first, because a carriage return after the closing quote would
                // otherwise keep that quote from being the last character.
                m_commValues.push_back(StripQuotes(Trim(line.substr(equals + 1))));
                line = L"COMM = " + std::to_wstring(m_commValues.size() - 1);
            }
        }
        result += line;
        if (!lastLine)
            result += L'\n';
    }
    return result;
}

bool CPagPrjFile::StateElem(const std::wstring& text, int state)
{
    if (!m_owner)
        return false;
    CPageManager& pm = *m_owner;
    const std::wstring value = StripQuotes(text);
    switch (state) {
    case kSource:
        pm.SetSourceFile(value);
        return true;
    case kCode:
        pm.SetCodeFile(value);
        return true;
    case kFont:
        pm.AddFontFile(value);
        return true;
    case kBitmap:
        // The text form has no field for availability on the target, so its bitmaps start as not
        // available.
        pm.AddBmpFileName(value, false);
        return true;
    case kTarget:
        pm.SetTargetFile(value);
        return true;
    case kTargetDef:
        pm.SetTargetDefFile(value);
        return true;
    case kExpVars:
        pm.SetExpVarsFile(value);
        return true;
    case kComm: {
        // Here the value is the number TakeCommValues left in the line, so "0" fetches the first
        // stored string. A number outside the list is used as the text itself.
        const std::size_t index = static_cast<std::size_t>(std::wcstoul(value.c_str(), nullptr, 10));
        pm.SetCommConfStr(index < m_commValues.size() ? m_commValues[index] : value, false);
        return true;
    }
    // Answering true without storing anything lets the parse go on past such lines. For an unknown
    // keyword both its name and its value carry kUnknown, so neither is refused.
    case kIgnored:
    case kUnknown:
        return true;
    default:
        // "STRING": strings of the old format are not taken.
        return false;
    }
}
