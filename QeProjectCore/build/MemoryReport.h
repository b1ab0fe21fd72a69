#pragma once
// The memory report at the end of a build: how full each memory area of the target is. The build gathers
// the figures from its code and address generators (CBackGndParsing::ReportMemoryUsage); ReportMemory
// turns them into the lines of the output window and the low-memory warnings, so that every area and
// every threshold can be checked without a back end that fills it.
#include <string>
#include <vector>

namespace qe::build {

// Used and free units of one code area.
struct CodeAreaFigures {
    unsigned long used = 0;
    unsigned long free = 0;
};

// Size and free units of one data area; a size of 0 means the target has no such area.
struct DataAreaFigures {
    unsigned long size = 0;
    unsigned long free = 0;
};

struct MemoryFigures {
    bool codeByWords = false; // units "Word" instead of "Byte"
    bool dataByWords = false;
    // The application gives the data area size (target capability bit 20): only used sizes are shown.
    bool usedSizesOnly = false;
    CodeAreaFigures code;                     // the main code area
    std::vector<CodeAreaFigures> moreCode;    // further code areas 1, 2, ... (not with usedSizesOnly)
    unsigned long codeFreeForWarning = 0;     // free units of the code area selected last
    unsigned long maxCodeSize = 0;            // 0: no code warning
    unsigned long usedData = 0;               // with usedSizesOnly
    DataAreaFigures data, aux, bit, retained; // sizes already in data units
};

struct MemoryReportResult {
    std::vector<std::wstring> lines; // in the order shown
    std::vector<int> warnings;       // numbers of kind 'P', in the order added
};

// The report of the figures: 20207 and 20208 with usedSizesOnly, else 20018, 20239 per further code area,
// 20019, then 20211, 20209 and 20210 for the auxiliary, bit and retained areas that exist; a closing
// "\n". Warnings where less than a tenth is free: 2063 code (unless the maximum code size is 0), 2064
// data, 2075 auxiliary, 2065 retained, 2066 bit data (each only for an area that exists).
MemoryReportResult ReportMemory(const MemoryFigures& figures);

} // namespace qe::build
