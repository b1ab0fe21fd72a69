#pragma once
// Helpers of the XML project file tests: a user who answers message boxes and remembers them, the
// project folder as current folder, the case rule put back, outside tools run on written files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcObject.h"
#include "QeTest/RunCommand.h"
#include "StoreTestSupport.h"
#include "os/Environment.h"

class RecordingUser : public CUserInteraction {
public:
    explicit RecordingUser(int answer = 1) : m_answer(answer) {}
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        m_shown.emplace_back(text, flags);
        return m_answer;
    }
    void Print(const std::wstring&) override {}
    bool IsInteractive() override { return true; }

    int m_answer;
    std::vector<std::pair<std::wstring, unsigned>> m_shown;
};

// The readers resolve side files against the current folder, as the project manager keeps it.
class CurrentFolderGuard {
public:
    explicit CurrentFolderGuard(const std::wstring& folder) : m_saved(qe::GetCurrentFolder())
    {
        qe::SetCurrentFolder(folder);
    }
    ~CurrentFolderGuard() { qe::SetCurrentFolder(m_saved); }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::wstring m_saved;
};

struct CaseRuleGuard {
    bool saved = CPlcObject::GetCaseSensitivity();
    ~CaseRuleGuard() { CPlcObject::SetCaseSensitivity(saved); }
};

// Message numbers of an error list, in order.
inline std::vector<int> MessageNumbers(CPlcErrors& errors)
{
    std::vector<int> numbers;
    errors.GoTop();
    while (PLCERRREC* record = errors.GetNext())
        numbers.push_back(record->number);
    return numbers;
}

inline bool XmllintAccepts(const std::string& path)
{
    int status = 0;
    RunCommand("xmllint --noout '" + path + "' 2>&1", status);
    return status == 0;
}

// The names of an element's children ("/a/b") or attributes ("/a/b/@*") as xmllint sees them, one per line.
inline std::string XmllintNames(const std::string& path, const std::string& xpath)
{
    const bool attributes = xpath.size() > 3 && xpath.compare(xpath.size() - 3, 3, "/@*") == 0;
    const std::string out = attributes ? RunCommand("xmllint --xpath '" + xpath + "' '" + path + "'")
                                       : RunCommand("printf 'ls " + xpath + "\\n' | xmllint --shell '" + path + "'");
    std::string names;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.rfind("/ > ", 0) == 0)
            line.erase(0, 4);
        if (attributes) {
            // ' name="value"'
            const size_t b = line.find_first_not_of(' ');
            const size_t eq = line.find('=');
            if (b != std::string::npos && eq != std::string::npos && eq > b)
                names += line.substr(b, eq - b) + "\n";
        } else if (!line.empty() && line[0] == '-') {
            // "-a-        1 name": an element (t: text, c: comment)
            names += line.substr(line.find_last_of(' ') + 1) + "\n";
        }
    }
    return names;
}
