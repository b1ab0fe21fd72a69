#pragma once
// What the property grid of the HMI designer asks of the page manager: colours of the palette, control
// versions and action ids of the target. Toolkit-free; the inspector includes it.
#include <cstdint>
#include <string>
#include <vector>

class CPropGridIntf {
public:
    virtual std::uint32_t GetColorsNum() = 0;
    virtual void GetPaletteColors(std::vector<std::uint32_t>& colours) = 0;
    virtual bool IsTransparentColor(std::uint32_t colour) = 0;
    // Choices of a property; none are offered so far (empty).
    virtual std::wstring GetValuesList(const std::wstring& property) = 0;
    // -1 when the target has no action of that name.
    virtual int GetActionID(const wchar_t* action) = 0;
    virtual std::uint16_t GetControlVersion(const wchar_t* controlKind) = 0;
    virtual bool CanUseExendedColors() = 0;
    virtual bool CanUseTransparentColor() = 0;
    virtual std::uint32_t GetTransparentColor() = 0;

protected:
    ~CPropGridIntf() = default;
};
