#pragma once
// How REAL initial values reach memory: processors without immediate REAL loads keep every such value as
// a constant of the module (named by its "%f" text) with an address of its own, and the initialisation
// code copies from there.
class CAddressGen;
class CPlcModule;
class CPlcVar;

class CAllocRealInitValuePolicy {
public:
    virtual ~CAllocRealInitValuePolicy() = default;
    // The variable has REAL (or LREAL) initial values that need constants.
    virtual bool RequiresAlloc(const CPlcVar* var) const;
    // Adds the missing constants for the variable's values to the module's constant list and gives them
    // addresses; false when one cannot be allocated (the address generator's error is set).
    virtual bool CreateConstants(CPlcModule& module, const CPlcVar* var, CAddressGen& addressGen) const;
};
