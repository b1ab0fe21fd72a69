#pragma once
// A step that runs over a module before code is generated for it (the project's background parser).
class CPlcModule;
class CPlcResource;

class CModulePreprocessor {
public:
    virtual ~CModulePreprocessor() = default;
    virtual bool ExecutePreProcess(CPlcModule* module, CPlcResource* resource) = 0;
};
