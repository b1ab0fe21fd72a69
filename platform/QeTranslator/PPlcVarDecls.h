#pragma once
// Small readers of declaration pieces.
#include <string>

class CPlcVar;

class CPPlcVarDecls {
public:
    // A new variable (owned by the caller) located at the address ("%MW100.3"), typed by the size
    // letter (X BOOL, B BYTE, W WORD, D DWORD, L LWORD, R REAL) and named by the address; null when
    // the text is no address.
    static CPlcVar* GetAddressVar(const std::wstring& address);
};
