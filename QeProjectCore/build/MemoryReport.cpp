/*
 * Turns raw memory figures into report lines and low-memory warning numbers. ReportMemory first
 * chooses between a short and a full layout by usedSizesOnly, then closes the report, and then
 * checks the free shares whichever layout was taken. It only reads its argument and keeps nothing
 * between calls. Lines and warnings are collected separately, and each list keeps its own order.
 */
#include "QeProjectCore/build/MemoryReport.h"

#include <utility>

#include "QeProjectCore/store/ProjectStrings.h"

namespace qe::build {
namespace {
constexpr unsigned kMsgCodeUsage = 20018;
constexpr unsigned kMsgDataUsage = 20019;
constexpr unsigned kMsgCodeUsed = 20207;
constexpr unsigned kMsgDataUsed = 20208;
constexpr unsigned kMsgBitData = 20209;
constexpr unsigned kMsgRetainedData = 20210;
constexpr unsigned kMsgAuxData = 20211;
constexpr unsigned kMsgMoreCode = 20239;

constexpr int kWarnLowCode = 2063;
constexpr int kWarnLowData = 2064;
constexpr int kWarnLowRetained = 2065;
constexpr int kWarnLowBit = 2066;
constexpr int kWarnLowAux = 2075;

// Rounds down to whole multiples of 1024: 1023 gives 0 and 2047 gives 1. The input may count words
// as well as bytes, so the unit name has to be printed beside the result.
unsigned long Kb(unsigned long units)
{
    return units >> 10;
}

// Less than a tenth free, compared in single precision.
bool Low(unsigned long free, unsigned long size)
{
    // Divides by size, so callers must rule out 0 first. The comparison is strict: 9 free of 100
    // is low, 10 of 100 is not.
    return float(free) / float(size) < 0.1f;
}
} // namespace

MemoryReportResult ReportMemory(const MemoryFigures& f)
{
    MemoryReportResult r;
    const std::wstring codeUnit = f.codeByWords ? L"Word" : L"Byte";
    const std::wstring dataUnit = f.dataByWords ? L"Word" : L"Byte";
    if (f.usedSizesOnly) {
        r.lines.push_back(qe::store::FormatString(kMsgCodeUsed, f.code.used, Kb(f.code.used), codeUnit));
        r.lines.push_back(qe::store::FormatString(kMsgDataUsed, f.usedData, Kb(f.usedData), dataUnit));
    } else {
        const unsigned long total = f.code.used + f.code.free;
        r.lines.push_back(qe::store::FormatString(kMsgCodeUsage, f.code.used, Kb(f.code.used), codeUnit, f.code.free,
                                                  Kb(f.code.free), codeUnit, total, Kb(total), codeUnit));
        // The main code area has its own line above, so the further areas count from 1.
        int index = 1;
        for (const CodeAreaFigures& area : f.moreCode) {
            const unsigned long areaTotal = area.used + area.free;
            r.lines.push_back(qe::store::FormatString(kMsgMoreCode, index, area.used, Kb(area.used), codeUnit, index,
                                                      area.free, Kb(area.free), codeUnit, index, areaTotal,
                                                      Kb(areaTotal), codeUnit));
            ++index;
        }
        // The subtraction is unsigned: more free units than the size would wrap to a huge number,
        // so such figures show 0 used.
        const unsigned long dataUsed = f.data.size > f.data.free ? f.data.size - f.data.free : 0;
        r.lines.push_back(qe::store::FormatString(kMsgDataUsage, dataUsed, Kb(dataUsed), dataUnit, f.data.free,
                                                  Kb(f.data.free), dataUnit, f.data.size, Kb(f.data.size), dataUnit));
        if (f.aux.size != 0)
            r.lines.push_back(qe::store::FormatString(kMsgAuxData, f.aux.size, Kb(f.aux.size), dataUnit, f.aux.free,
                                                      Kb(f.aux.free), dataUnit));
        if (f.bit.size != 0)
            r.lines.push_back(qe::store::FormatString(kMsgBitData, f.bit.size, Kb(f.bit.size), dataUnit, f.bit.free,
                                                      Kb(f.bit.free), dataUnit));
        if (f.retained.size != 0) {
            const DataAreaFigures& rt = f.retained;
            const unsigned long used = rt.size > rt.free ? rt.size - rt.free : 0;
            r.lines.push_back(qe::store::FormatString(kMsgRetainedData, used, Kb(used), dataUnit, rt.free, Kb(rt.free),
                                                      dataUnit, rt.size, Kb(rt.size), dataUnit));
        }
    }
    r.lines.push_back(L"\n");

    // Takes its own free count instead of f.code.free, because the area to warn about need not be
    // the main one.
    if (f.maxCodeSize != 0 && Low(f.codeFreeForWarning, f.maxCodeSize))
        r.warnings.push_back(kWarnLowCode);
    // This order is the order of the warnings; it differs from the lines above, where bit data
    // comes before retained data.
    const std::pair<const DataAreaFigures*, int> areas[] = {
        {&f.data, kWarnLowData}, {&f.aux, kWarnLowAux}, {&f.retained, kWarnLowRetained}, {&f.bit, kWarnLowBit}};
    for (const auto& [area, warning] : areas)
        if (area->size != 0 && Low(area->free, area->size))
            r.warnings.push_back(warning);
    return r;
}

} // namespace qe::build
