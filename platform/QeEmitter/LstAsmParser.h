#pragma once
// Reads a line of an assembler listing back into its parts.
#include <string>
#include <vector>

class CLstAsmParser {
public:
    virtual ~CLstAsmParser();
    virtual bool ParseLine(const std::wstring& line, unsigned long& address, std::vector<unsigned char>& code,
                           std::wstring& instruction, std::wstring& comment) = 0;
    virtual unsigned GetPatchSize() = 0;
};
