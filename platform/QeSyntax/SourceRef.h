#pragma once
// A position in a source: where an error, a symbol or a find result points to.
#include <cstdint>
#include <string>

class CPlcObject;
class CPageCodeObj;

class CSourceRef {
public:
    CSourceRef() = default;
    CSourceRef(const CSourceRef&) = default;
    CSourceRef& operator=(const CSourceRef&) = default;
    virtual ~CSourceRef() = default;

    // Forget everything: no names, line 0, no object.
    void Clear() { *this = CSourceRef(); }

    int GetLine() const { return m_line; }
    void SetLine(int line) { m_line = line; }
    // A second line number that wins over the first when it is not 0.
    int GetAltLine() const { return m_altLine; }
    void SetAltLine(int line) { m_altLine = line; }
    int GetEffectiveLine() const { return m_altLine != 0 ? m_altLine : m_line; }
    // "name(line)" as compilers show a position: the path (else the source name) and the effective line
    // counted from 1.
    std::wstring GetLocationText() const
    {
        const std::wstring& name = m_pathName.empty() ? m_sourceName : m_pathName;
        return name + L"(" + std::to_wstring(GetEffectiveLine() + 1) + L")";
    }

    // Character offsets into the source text.
    int GetStartPos() const { return m_startPos; }
    int GetEndPos() const { return m_endPos; }
    void SetStartPos(int pos) { m_startPos = pos; }
    void SetEndPos(int pos) { m_endPos = pos; }
    void SetRange(int start, int end)
    {
        m_startPos = start;
        m_endPos = end;
    }

    const std::wstring& GetPathName() const { return m_pathName; }
    void SetPathName(const std::wstring& path) { m_pathName = path; }
    const std::wstring& GetSourceName() const { return m_sourceName; }
    void SetSourceName(const std::wstring& name) { m_sourceName = name; }
    // The second name part (for example the body inside an object).
    const std::wstring& GetSecondName() const { return m_secondName; }
    void SetSecondName(const std::wstring& name) { m_secondName = name; }

    // Code reference text; in code-reference mode the reference stands for the position.
    const std::wstring& GetCodeRef() const { return m_codeRef; }
    bool IsCodeRefMode() const { return m_codeRefMode; }
    void SetCodeRef(const std::wstring& ref, bool codeRefMode = true)
    {
        m_codeRef = ref;
        m_codeRefMode = codeRefMode;
    }

    const std::wstring& GetNameInfo() const { return m_nameInfo; }
    void SetNameInfo(const std::wstring& info) { m_nameInfo = info; }

    CPlcObject* GetObject() const { return m_object; }
    void SetObject(CPlcObject* object) { m_object = object; }

    bool IsExternal() const { return m_external; }
    void SetExternal(bool external) { m_external = external; }
    // The position is inside a declaration text rather than a body.
    bool IsDeclText() const { return m_declText; }
    void SetDeclText(bool declText) { m_declText = declText; }
    // The reference is a link marker ("§").
    bool IsMarker() const { return m_marker; }
    void SetMarker(bool marker) { m_marker = marker; }
    // Free flag byte of the caller (for example line mode versus text mode).
    std::uint8_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint8_t flags) { m_flags = flags; }

    // HMI positions: the page and the object on it (page code objects of the HMI model, opaque here).
    CPageCodeObj* GetPage() const { return m_page; }
    void SetPage(CPageCodeObj* page) { m_page = page; }
    CPageCodeObj* GetPageObj() const { return m_pageObj; }
    void SetPageObj(CPageCodeObj* object) { m_pageObj = object; }

private:
    int m_line = 0;
    int m_altLine = 0;
    int m_startPos = 0;
    int m_endPos = 0;
    std::wstring m_pathName;
    std::wstring m_sourceName;
    std::wstring m_secondName;
    std::wstring m_codeRef;
    std::wstring m_nameInfo;
    CPlcObject* m_object = nullptr;
    CPageCodeObj* m_page = nullptr;
    CPageCodeObj* m_pageObj = nullptr;
    bool m_codeRefMode = false;
    bool m_external = false;
    bool m_declText = false;
    bool m_marker = false;
    std::uint8_t m_flags = 0;
};
