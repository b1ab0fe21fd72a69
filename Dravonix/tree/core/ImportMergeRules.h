#pragma once
// The merge rules the user keeps in profile section "Import merge": whether they apply, and one action per
// kind of conflict (library import), plus the action for a pasted variable mapped into a data block (the
// variables tables). Load reads them every time it is called, so a change on the options page counts at once.
#include <string>

#include "os/Profile.h"

class CImportMergeRules {
public:
    enum Action : int { DoNothing = 0, Ask = 1, AutoRename = 2, AutoRealloc = 3, GetExternal = 4 };

    int enabled = 0;
    int diffTypeObjExists = Ask;
    int variableOverlaps = Ask;
    int variableExists = Ask;
    int otherPlcObjExists = Ask;
    int pastedMappedVar = DoNothing;

    // The action code of a stored name; any other text (also an empty one) is Ask.
    static int ActionFromName(const std::wstring& name);
    // The stored name of a code; empty for any other code.
    static std::wstring ActionName(int action);

    // From the application's profile.
    void Load();
    void Load(qe::Profile& profile);
    bool IsEnabled() const { return enabled == 1; }
};
