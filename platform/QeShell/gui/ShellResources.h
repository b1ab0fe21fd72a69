#pragma once
// The framework's own numbered strings (captions of its windows and messages), and the scoped selection the
// program makes while a framework window shows: inside a ResourceSelection, LoadFrameworkString reads the
// framework's table; outside, the program's (which may override a number for its own look).
#include <string>

namespace qe::shell {
// Numbers of the framework's strings.
enum FrameworkString : unsigned {
    kStrAboutCaption = 57700,
    kStrAboutProduct = 57701,
    kStrAboutOk = 57702,
    kStrLayoutReset = 57703,
    kStrStartPage = 57704,
    kStrSplashCaption = 57705,
};

// The framework library's module (as GetResourceString takes it).
void* FrameworkModule();

class ResourceSelection {
public:
    ResourceSelection();
    ~ResourceSelection();
    ResourceSelection(const ResourceSelection&) = delete;
    ResourceSelection& operator=(const ResourceSelection&) = delete;
    // The module selected on this thread now: the framework's inside a selection, else null (the program).
    static void* Current();

private:
    void* m_previous;
};

// The string from the selected module, falling back to the framework's own table.
std::wstring LoadFrameworkString(unsigned id);
} // namespace qe::shell
