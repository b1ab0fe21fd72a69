#pragma once
// A type definition (alias): a named base type with optional dimensions and an initial value.
// It is a variable in shape, so editors fill it from a working variable.
#include <string>

#include "QeTranslator/PlcVar.h"

class CPlcTypeDef : public CPlcVar {
public:
    explicit CPlcTypeDef(const std::wstring& name = {});
    CPlcTypeDef(const CPlcTypeDef& other) = default;
    CPlcTypeDef& operator=(const CPlcTypeDef& other) = default;
    // Takes type, dimensions and initial value of a variable; name, kind and the rest stay.
    CPlcTypeDef& operator=(const CPlcVar& var);

    CPlcObject* CreateCopy() const override { return new CPlcTypeDef(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    std::wstring TypeName() const override;
    // The base type the alias stands for.
    const CPlcType& GetBaseType() const { return GetType(); }
};
