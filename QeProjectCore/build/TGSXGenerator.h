#pragma once
// Writes the simulator's target description (".tgsx") from the project's image description and resource:
// a new file when none exists, else an update of what follows from the project (memory sizes, data blocks,
// target functions, tasks), keeping everything else the user or the simulator stored in it.
#include <string>

#include <pugixml.hpp>

class CImgFile;
class CPlcResource;
class CPlcTask;
struct _PLCIEC_TASKDEF;

class CTGSXGenerator {
public:
    // log receives "Task <name> type:<type>" for each task element created. False, with the file
    // unchanged, for missing arguments, a file that does not load or lacks a part an update needs.
    bool Generate(const wchar_t* path, const wchar_t* targetId, CImgFile* image, CPlcResource* resource,
                  std::wstring& log);

protected:
    bool CreateNewTGSX(pugi::xml_document& document, const wchar_t* targetId, CImgFile& image, CPlcResource& resource,
                       std::wstring& log);
    bool UpdateTGSX(pugi::xml_document& document, CImgFile& image, CPlcResource& resource, std::wstring& log);
    void GenerateMemory(pugi::xml_node memory, const CImgFile& image);
    void GenerateDatablocks(pugi::xml_node dataBlocks, const CImgFile& image);
    void GeneratePLCFunctions(pugi::xml_node functions, const CImgFile& image);
    bool GenerateTask(pugi::xml_node tasks, const CPlcTask* task, const _PLCIEC_TASKDEF* definition, std::wstring& log,
                      const CPlcResource& resource);
};
