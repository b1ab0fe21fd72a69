#pragma once
// The checks and the name series of the "Create multiple variables" dialog: names are a prefix, a counter and a
// suffix, the counter running from From to To by Step. The series is generated without overflow and holds at
// most kMaxNames names; the example line generates only the names it shows. Toolkit-free.
#include <functional>
#include <string>
#include <vector>

class CPLCVarsDocument;

class CMultipleVarsModel {
public:
    static constexpr int kMaxNames = 10000;
    // Message ids of the OK checks (string resources; kTooMany is ours, without a resource).
    static constexpr unsigned kNoName = 1546, kNoType = 1629, kBadCounters = 232, kNameExists = 1545, kTooMany = 1;

    std::wstring prefix, suffix, typeName;
    int from = 1, to = 10, step = 1;
    int attribute = 0; // 0 none, 1 RETAIN, 2 CONSTANT

    // From and To not negative, Step positive, From below To.
    bool CountersValid() const;
    // The names, false for invalid counters or an empty prefix. At most limit names are generated; the answer
    // is false too when the series is longer than kMaxNames.
    bool GetNames(std::vector<std::wstring>& names, int limit = kMaxNames) const;
    // The number of names of the series (0 for invalid counters); no names are made.
    long long CountNames() const;
    // The names that fit while the text is shorter than 30 characters, each followed by a blank.
    std::wstring ExampleLine() const;
    // The OK checks: 0 when every name is accepted by valid, else the message id (badName: the first refused
    // name, for kNameExists).
    unsigned CheckOk(const std::function<bool(const std::wstring&)>& valid, std::wstring& badName) const;
};

// Adds one variable of the type and attribute per name to the variables data, in order, without notifying.
// A refused name ends the series: the answer is the number added, failed names the refused one (empty when all
// were added). The caller refreshes its view in both cases: the names before the failure are in the model.
int CreateMultipleVariables(CPLCVarsDocument& data, const std::vector<std::wstring>& names,
                            const std::wstring& typeName, int attribute, std::wstring& failed);
