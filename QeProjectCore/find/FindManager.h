#pragma once
// Find in project: searches the names, declarations, bodies (IL and ST text; the texts typed into the
// blocks of FBD, LD, LD2 and SFC bodies, with a code reference to the network and block), descriptions and
// types of the project's objects for a pattern (an ECMAScript regular expression, see FindManagerUtils.h),
// keeps every match as a find record of its own list, reports them to the find output pane and gives them
// as XML (root "findResults").
#include <cstdint>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeProjectCore/find/FindManagerUtils.h"
#include "QeTranslator/PlcErrors.h"

class COutWindow;
class CPlcObjList;
class CPlcObject;
class CPlcProgram;
class CPlcVar;
class CPrjSymbols;
class CFindManager;

// Turns a match into a find record of the engine, with the origin of the object (target, library,
// resources or the project) where the record names it.
class CFindResultRecorder {
public:
    CFindResultRecorder(CPrjSymbols* symbols, CFindManager* engine) : m_symbols(symbols), m_engine(engine) {}

    // line: of the match within the owner's body (from 1).
    void AddTextResult(CPlcObject* owner, std::uint32_t line, std::uint32_t offset, std::size_t patternLength,
                       const std::wstring& snippet);
    void AddProgramResult(CPlcObject* pou);
    void AddVariableResult(CPlcObject* var);
    void AddBlockVariableResult(CPlcObject* var, CPlcObject* owner);
    // line: of the match within the declaration text (from 1).
    void AddDeclarationTextResult(CPlcObject* owner, std::uint32_t line, const std::wstring& snippet);
    void AddTypeResult(CPlcObject* type);
    void AddEnumMemberResult(CPlcObject* enumeration, const std::wstring& member);
    void AddTypeReferenceResult(CPlcObject* type);
    void AddDescriptionResult(CPlcObject* object);
    // A matching block of a graphic body; codeRef names the network and the block.
    void AddFBDResult(CPlcObject* pou, const std::wstring& codeRef) { AddGraphicResult(pou, codeRef, L"FBD Scheme"); }
    void AddLDResult(CPlcObject* pou, const std::wstring& codeRef) { AddGraphicResult(pou, codeRef, L"LD Scheme"); }
    void AddLD2Result(CPlcObject* pou, const std::wstring& codeRef) { AddGraphicResult(pou, codeRef, L"LD2 Scheme"); }
    void AddSFCResult(CPlcObject* pou, const std::wstring& codeRef) { AddGraphicResult(pou, codeRef, L"SFC Scheme"); }

private:
    void AddGraphicResult(CPlcObject* pou, const std::wstring& codeRef, const wchar_t* scheme);
    // Where the object comes from, as the record names it: the target's text, "<library> library",
    // "Resources", or the project's text; external is set for all but the project.
    std::wstring Category(CPlcObject* object, bool& external, const wchar_t* targetText, const wchar_t* projectText);
    bool Holds(CPlcObject* object, int location, const std::wstring& module);

    CPrjSymbols* m_symbols;
    CFindManager* m_engine;
};

class CFindManager : public CPlcErrors {
public:
    // The lookup must be given (an internal error otherwise; the engine then finds nothing); the pane may be
    // null.
    CFindManager(CPrjSymbols* symbols, COutWindow* window);

    // One search: the number of finds. Every earlier find is dropped first. objects: when it holds any
    // object, exactly those are searched (location and kinds do not apply). An invalid pattern is reported
    // in the find pane and gives 0.
    int FindInPrj(const std::wstring& text, bool matchCase, bool wholeWord, prj::SearchFlags flags, int location,
                  const CPlcObjList* objects, const std::wstring& title);
    // Grows with every search: the id of the current result set.
    int GetResultSetId() const { return m_searchCount; }
    // The finds as a document: root "findResults" with the groups "programs", "functionBlocks", "functions",
    // "variables", "descriptions", "userTypes", each holding "findResult" elements (id, name, srcline, text).
    std::unique_ptr<CXmlDocument> GetResultsXML() const;
    // Its text (no declaration).
    std::wstring GetResultsXMLString() const;

private:
    friend class CFindResultRecorder;
    static constexpr int kFindNumber = 1;
    static constexpr wchar_t kFindLetter = L'S';

    bool Matches(const std::wstring& text) const;
    void SearchObject(CPlcObject* object);
    void FindInProgram(CPlcProgram* pou);
    // The graphic bodies (FindGraphic.cpp): the texts typed into their blocks.
    void FindInFBD(CPlcProgram* pou, bool ladder);
    void FindInLD2(CPlcProgram* pou);
    void FindInSFC(CPlcProgram* pou);
    void FindInObjList(const CPlcObjList& list);
    void FindInDeclarations(CPlcProgram* pou);
    void FindInVarList(const CPlcObjList& list, CPlcObject* owner);
    void FindInDeclarationText(const std::wstring& text, CPlcObject* owner);
    void FindInSourceText(const std::wstring& text, CPlcObject* owner);
    void FindTypeReferences(CPlcObject* object);
    void FindInDescriptions(CPlcObject* object);
    void FindInDeclDescriptions(CPlcProgram* pou);
    void FindInDescriptionList(const CPlcObjList& list);
    void MatchDescription(CPlcObject* object);
    void ShowResults(const std::wstring& title, const std::wstring& failure = {});
    bool Has(prj::SearchFlags flag) const { return prj::CFindManagerUtils::HasFlag(m_flags, flag); }

    COutWindow* m_window;
    CPrjSymbols* m_symbols;
    CFindResultRecorder m_recorder;
    bool m_matchCase = false;
    bool m_wholeWord = false;
    prj::SearchFlags m_flags = prj::SearchNone;
    std::wstring m_pattern;
    int m_searchCount = 0;
};
