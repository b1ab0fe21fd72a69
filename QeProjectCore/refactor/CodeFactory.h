#pragma once
// The graphic code models of the bodies one rename searches: each body is read once, the occurrences
// point into the model, and a replacement writes the model back into the body text.
#include <map>
#include <memory>
#include <string>

class CPlcProgram;
class CPlcFBDCode;
class CPlcLD2Code;
class CPlcSFCParsingResult;

namespace prj {

class CPlcCodeFactory {
public:
    CPlcCodeFactory();
    ~CPlcCodeFactory();
    CPlcCodeFactory(const CPlcCodeFactory&) = delete;
    CPlcCodeFactory& operator=(const CPlcCodeFactory&) = delete;

    // The FBD or LD model of the POU's body; a body that cannot be read raises the finder exception.
    CPlcFBDCode* GetFBDCode(CPlcProgram* program);
    CPlcFBDCode* GetLDCode(CPlcProgram* program);
    CPlcLD2Code* GetLD2Code(CPlcProgram* program);
    // The chart of an SFC POU with its action and transition bodies as POUs of their own.
    CPlcSFCParsingResult* GetSFCCode(CPlcProgram* program);

    // Writes a changed FBD or LD model back into the body of the POU, in the form (text or XML) it was
    // stored in.
    static void WriteBack(CPlcProgram* program, const CPlcFBDCode& code);
    static void WriteBack(CPlcProgram* program, const CPlcLD2Code& code);
    static void WriteBack(CPlcProgram* program, CPlcSFCParsingResult& result);

private:
    CPlcFBDCode* GetCode(CPlcProgram* program, bool ladder);
    std::map<CPlcProgram*, std::unique_ptr<CPlcFBDCode>> m_fbd;
    std::map<CPlcProgram*, std::unique_ptr<CPlcLD2Code>> m_ld2;
    std::map<CPlcProgram*, std::unique_ptr<CPlcSFCParsingResult>> m_sfc;
};

} // namespace prj
