#pragma once

// A graphic language document (CFBDDoc, CLDDoc) for window tests without the IDE: objects are found through
// the test's document paths, the variables' working copy is the given POU, the project is writable and
// messages to the main frame go nowhere.

#include <cstdint>
#include <string>

#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"

namespace graphdoctest {

template <class Doc>
class PathsDoc : public Doc {
public:
    CObjectDocPaths* paths = nullptr;
    CPlcProgram* varsPou = nullptr;

protected:
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths->Resolve(path); }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    bool StoreVarsWorkingCopy() override { return true; }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".prj"; }
    void SendFrameMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

} // namespace graphdoctest
