#pragma once
// What the cross-reference pane shows, free of any window: the symbols of the project's cross reference,
// the contexts of the chosen symbol ("Global" first), and the references of the symbol in the chosen
// context as rows sorted by location, then by number. The queries go to an ICrossRefSource (the project
// manager in the IDE, a scripted one in tests).
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "QeProjectCore/symbols/CrossReferenceQuery.h"

class CPrjManager;

class ICrossRefSource {
public:
    virtual ~ICrossRefSource() = default;
    virtual void GetAllSymbolsName(std::map<std::wstring, bool>& names) = 0;
    virtual void GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts) = 0;
    virtual void GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                          const std::wstring& context) = 0;
    virtual bool GoToPLCLink(const std::wstring& link) = 0;
    virtual bool IsCaseSensitive() = 0;
    // Whether the project's builds write a cross reference (the options' "Generate cross-reference").
    virtual bool IsGenerated() { return true; }
};

// The project manager as the source.
class CPrjCrossRefSource : public ICrossRefSource {
public:
    explicit CPrjCrossRefSource(CPrjManager& manager) : m_manager(manager) {}
    void GetAllSymbolsName(std::map<std::wstring, bool>& names) override;
    void GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts) override;
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                  const std::wstring& context) override;
    bool GoToPLCLink(const std::wstring& link) override;
    bool IsCaseSensitive() override;
    bool IsGenerated() override;

private:
    CPrjManager& m_manager;
};

struct CrossRefRow {
    // The three columns. A text body's place reads as the editor counts its lines ("Row: 27" for its line 27;
    // the file counts them from 0).
    std::wstring location, access, reference;
    std::wstring link;                         // handed to GoToPLCLink
    int number = 0;                            // orders the references of one location
    std::uint32_t objectKind = 0;              // the icon's object kind (an unknown kind takes the one before)
};

class CCrossRefModel {
public:
    void SetSource(ICrossRefSource* source) { m_source = source; }
    ICrossRefSource* GetSource() const { return m_source; }

    // Empties the symbols; unless clearOnly, lists every symbol of the source in its order (the compiler's own
    // "$$" names left out: no user wrote them and no editor shows them).
    void FillSymbolList(bool clearOnly);
    void ClearList() { m_rows.clear(); }
    void ClearContexts()
    {
        m_contexts.clear();
        m_context = -1;
    }
    // The symbol chosen in the combo: contexts of it, and its references in the first one.
    void SelectSymbol(int index);
    // The context chosen in the combo: its references.
    void SelectContext(int index);
    // An editor's request. False when nothing changed (empty or unknown name, or the pair already shown).
    bool ShowReferences(const std::wstring& name, const std::wstring& context);
    // The link of a row to the source; false for no row or when the source opened nothing.
    bool OpenRow(std::size_t row);
    // What the pane says while it lists no rows: why there are none and what to do (empty with rows).
    std::wstring EmptyHint(bool projectOpen) const;
    // A name typed into the symbol field (Enter): its references in its first context; false, with the rows
    // emptied, when the cross reference does not know it.
    bool FindTyped(const std::wstring& name);

    const std::vector<std::wstring>& Symbols() const { return m_symbols; }
    const std::vector<std::wstring>& Contexts() const { return m_contexts; }
    int SymbolIndex() const { return m_symbol; }
    int ContextIndex() const { return m_context; }
    const std::vector<CrossRefRow>& Rows() const { return m_rows; }
    // Counts the times the rows were built (a request for the pair shown builds nothing).
    unsigned Builds() const { return m_builds; }

    // The context key of a context text ("Global" is the global context).
    static std::wstring ContextKey(const std::wstring& text);
    // Sorts rows by location (ordinal, case-sensitive), then number; equal ones keep their order.
    static void SortRows(std::vector<CrossRefRow>& rows);

private:
    void FillContexts(const std::wstring& name);
    void ShowRows();
    static int IndexOf(const std::vector<std::wstring>& list, const std::wstring& text);

    ICrossRefSource* m_source = nullptr;
    std::vector<std::wstring> m_symbols, m_contexts;
    int m_symbol = -1, m_context = -1;
    std::vector<CrossRefRow> m_rows;
    std::wstring m_notFound; // the name typed last when the cross reference did not know it
    unsigned m_builds = 0;
};

// The options of the page "Cross Reference" of the project options: check box id, text, bit.
struct CrossRefOption {
    int id;
    const wchar_t* text;
    std::uint32_t bit;
};
const std::vector<CrossRefOption>& CrossRefOptions();
// The options with one bit set or cleared; every other bit kept.
std::uint32_t SetCrossRefOption(std::uint32_t options, std::uint32_t bit, bool on);
