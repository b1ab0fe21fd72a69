#pragma once
// The code generator's colour set manager: turns a colour of the page model into the code the target's
// display takes. The generator asks the factory for the manager named by the target definition's colour set
// while it is configured. The page manager fills the class-wide translation table from the target
// definition (colour code to colour code) and switches it on before every generation run; one generation
// runs at a time, so the class-wide state takes no lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CColorsetMng {
public:
    using TranslationTable = std::map<std::uint32_t, std::uint32_t>;

    virtual ~CColorsetMng() = default;
    // The colour in the set's own form; 0 in the base.
    virtual std::uint32_t ConvertRGB(std::uint32_t colour) const;
    // The target's code of the colour; 0 in the base.
    virtual std::uint32_t GetPixelCode(std::uint32_t colour) const;

    // A new manager for the colour set name ("" or "RGB": CColorsetMngRGB); null for any other name (the
    // generator reports V2329). Names compare exactly.
    static std::unique_ptr<CColorsetMng> GetColorsetMng(const std::wstring& name);
    // Switches the class-wide translation table on or off (on at start).
    static void EnableTranslationTable(bool enabled);
    static bool IsTranslationTableEnabled();
    // Replaces the class-wide translation table by a copy of the map; always true.
    static bool SetColorTranlationTable(const TranslationTable& table);

protected:
    static TranslationTable m_translTable;
    static bool m_bTableEnabled;
};

// The plain red-green-blue set: colours stay as they are, pixel codes go through the translation table
// when it is on and holds the colour.
class CColorsetMngRGB : public CColorsetMng {
public:
    std::uint32_t ConvertRGB(std::uint32_t colour) const override { return colour; }
    std::uint32_t GetPixelCode(std::uint32_t colour) const override;
};
