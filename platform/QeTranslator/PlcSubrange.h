#pragma once
// A subrange data type: an integer base type limited to [minimum, maximum].
#include <string>

#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"

class CPlcSubrange : public CPlcObject {
public:
    explicit CPlcSubrange(const std::wstring& name = {});

    CPlcObject* CreateCopy() const override { return new CPlcSubrange(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    const CPlcType& GetBaseType() const { return m_base; }
    // Only integer types are taken; false otherwise.
    bool SetBaseType(const CPlcType& type);
    const CPlcInit& GetMin() const { return m_min; }
    const CPlcInit& GetMax() const { return m_max; }
    // A limit must be one integer (element kinds 1 or 3); false otherwise.
    bool SetMin(const CPlcInit& value);
    bool SetMax(const CPlcInit& value);
    static bool IsValidLimit(const CPlcInit& value);
    long long GetMinValue() const;
    long long GetMaxValue() const;
    bool Contains(long long value) const { return value >= GetMinValue() && value <= GetMaxValue(); }

private:
    CPlcType m_base{TYVAR_INT};
    CPlcInit m_min;
    CPlcInit m_max;
};
