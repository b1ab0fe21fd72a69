#pragma once
// Queries over the project's cross-reference file (base name with ".crf"): all symbol names, the
// references of a name and the contexts it is used in. The engine over the file comes with the cross
// reference feature; until then the query holds nothing and is never valid.
#include <list>
#include <map>
#include <string>

class CPrjManager;

struct REF_TO_VIEW {
    std::wstring first;
    std::wstring second;
};

class CCrossReferenceQuery {
public:
    explicit CCrossReferenceQuery(CPrjManager* manager) : m_manager(manager) {}
    bool Load() { return false; }
    bool IsValid() { return false; }
    void GetAllSymbolsName(std::map<std::wstring, bool>&) {}
    void GetAllReferencesFromName(const std::wstring&, std::list<REF_TO_VIEW>&) {}
    void GetAllContextFromName(const std::wstring&, std::map<std::wstring, bool>&, bool) {}

private:
    CPrjManager* m_manager;
};
