#pragma once
// Every record wrapper, for the typed tests of the records.
#include <gtest/gtest.h>

#include "QeEmitter/TargetStruct.h"

using AllRecordWrappers =
    ::testing::Types<CTargetAddresses, CTargetAddressesExtension, CFunctionRecord, CDataBlockRecord,
                     CDataBlockRecordExt, CTaskRecord, CTaskCtrlBits, CCImgHeader, CCImgExtendedHeader, CCImgInfoHeader,
                     CCImgDataHeader, CCImgTaskHeader, CCImgExtendedTaskHeader, CCImgExtendedTaskHeader_1,
                     CDynamicAddresses, CCImgSourceHeader, CCImgDebugSymbolsHeader, CCImgReallocTab, CCImgReallocTabEx,
                     CRecLinkMemo, CLinkOffs, CPlcFileSignature, CAuxCodeAreaHeader, CTargetAddressesEx>;
