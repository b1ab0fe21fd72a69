#pragma once
// What the framework's run-time code asks of the project: the current target image and the addresses the
// running target reports.
#include <vector>

#include "QeEmitter/TargetRecords.h"

class CImgFile;

class CRuntimeAddressReader {
public:
    virtual bool GetTargetImage(CImgFile& image) = 0;
    virtual bool GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                                     std::vector<unsigned long>& second) = 0;
    virtual ~CRuntimeAddressReader();
};
