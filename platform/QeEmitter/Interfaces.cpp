// Out-of-line destructors of the small interfaces, so their type information lives in this library.
#include "QeEmitter/LstAsmParser.h"
#include "QeEmitter/RuntimeAddressReader.h"

CLstAsmParser::~CLstAsmParser() = default;
CRuntimeAddressReader::~CRuntimeAddressReader() = default;
