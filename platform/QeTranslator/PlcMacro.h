#pragma once
// An IL or ST macro: a body with named parameters that calls expand in place.
#include <string>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

class CPlcMacro : public CPlcObject {
public:
    explicit CPlcMacro(const std::wstring& name = {}, int language = TYSRC_IL);
    CPlcMacro(const CPlcMacro& other);
    CPlcMacro& operator=(const CPlcMacro& other);

    CPlcObject* CreateCopy() const override { return new CPlcMacro(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    int GetLanguage() const { return m_language; }
    void SetLanguage(int language) { m_language = language; }
    // "IL" or "ST".
    std::wstring GetSourceTypeString() const;
    const std::wstring& GetSourceText() const { return m_body; }
    void SetSourceText(const std::wstring& text);
    CPlcObjList& GetParameters() { return m_params; }
    const CPlcObjList& GetParameters() const { return m_params; }
    bool AddParameter(CPlcVar* var);
    // Re-reads the body after an edit: finds where each parameter is used. False (with the reason)
    // when a parameter name is invalid or repeated, or the body is empty.
    bool ProcessMacro();
    const std::wstring& GetProcessError() const { return m_error; }
    bool IsProcessed() const { return m_processed; }
    // Positions (character offsets) of the uses of parameter i in the body, found by ProcessMacro.
    const std::vector<std::size_t>& GetParameterUses(std::size_t i) const;

private:
    CPlcObjList m_params;
    std::wstring m_body;
    std::wstring m_error;
    std::vector<std::vector<std::size_t>> m_uses;
    int m_language = TYSRC_IL;
    bool m_processed = false;
};
