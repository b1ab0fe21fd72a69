// The LD object dialogs' decisions: names typed for a contact or coil, automatic declaration of the root name,
// the kind radios, the boolean check of a browsed variable, and dialog 697's enabled controls.
#include <gtest/gtest.h>

#include "Dravonix/languages/LDDialogRules.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

using namespace lddlg;

// Blanks are taken out before the name is judged, so a name is refused for what remains of it and
// not for the blanks typed.
TEST(LDDialogRules, NamesLoseTheirBlanksAndInvalidOnesAreRefused)
{
    // Each name counts as visible and the declaration flag is off, so these cases have nothing to
    // declare and pass null as the callback.
    const auto visible = [](const std::wstring&) { return true; };
    // Blanks go from the middle as well as from the ends: the four in "  Mo tor_1 " are dropped
    // and "Motor_1" is left.
    NameResult r = CheckElementName(L"  Mo tor_1 ", false, visible, nullptr);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.name, L"Motor_1");
    r = CheckElementName(L"   ", false, visible, nullptr);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, 0u); // stays open without a message
    r = CheckElementName(L"1abc", false, visible, nullptr);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, kInvalidName);
}

TEST(LDDialogRules, AutomaticDeclarationAsksForTheRootName)
{
    // Collects the root names asked for; the callback hands each one back unchanged, as if it had
    // been declared exactly as typed.
    std::vector<std::wstring> asked;
    const auto declare = [&](const std::wstring& root) {
        asked.push_back(root);
        return root;
    };
    const auto missing = [](const std::wstring&) { return false; };
    // Only the part before the dot is asked for, and the member is kept: "Motor" is declared,
    // "Motor.Run" comes back.
    NameResult r = CheckElementName(L"Motor.Run", true, missing, declare);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Motor"});
    EXPECT_EQ(r.name, L"Motor.Run");
    // Declared under another name: the reference follows it.
    r = CheckElementName(L"lamp", true, missing, [](const std::wstring&) { return std::wstring(L"lamp1"); });
    EXPECT_EQ(r.name, L"lamp1");
    // Cancelled: the typed name stays. Off, or visible: nothing is asked.
    r = CheckElementName(L"lamp", true, missing, [](const std::wstring&) { return std::wstring(); });
    EXPECT_EQ(r.name, L"lamp");
    // The list still holds "Motor" from the first call, so it must be emptied before the check
    // that nothing was asked.
    asked.clear();
    // Each of these two calls drops one of the conditions for asking: first the flag is off for a
    // missing name, then the flag is on for a visible one.
    CheckElementName(L"x[2]", false, missing, declare);
    CheckElementName(L"x[2]", true, [](const std::wstring&) { return true; }, declare);
    EXPECT_TRUE(asked.empty());
}

TEST(LDDialogRules, KindRadios)
{
    EXPECT_EQ(RadioOfKind(true, 4), kCoilReset);
    EXPECT_EQ(RadioOfKind(true, 5), kCoilSet);
    // Kind 4 exists for coils only; for a contact it falls back to the normal radio.
    EXPECT_EQ(RadioOfKind(false, 4), kContactNormal);
    EXPECT_EQ(RadioOfKind(false, 3), kContactNegative);
    // Turning a radio into its kind and back must give the same radio, which holds only while no
    // two radios enabled together share a kind.
    for (bool coil : {false, true})
        for (int id : EnabledKindRadios(coil))
            EXPECT_EQ(RadioOfKind(coil, KindOfRadio(id)), id);
    // Contact and coil radios share kind numbers, so the coil flag is needed to find the way back.
    EXPECT_EQ(KindOfRadio(kContactNegate), KindOfRadio(kCoilNegate));
    EXPECT_EQ(KindOfRadio(kTypeSet), 5);
    EXPECT_EQ(KindOfRadio(kTypeReset), 4);
    // A control that is no kind radio gives -1, because 0 is itself a kind.
    EXPECT_EQ(KindOfRadio(kName), -1);
    EXPECT_EQ(EnabledKindRadios(false).size(), 4u);
    EXPECT_EQ(EnabledKindRadios(true).size(), 6u);
}

TEST(LDDialogRules, OnlyBooleanVariablesAreTaken)
{
    // Stands in for the type lookup: it knows two user types and answers -1 for other names.
    const auto resolve = [](const std::wstring& name) {
        return name == L"MyBool" ? int(TYVAR_BOOL) : name == L"Axis" ? int(TYVAR_DERIVED) : -1;
    };
    CPlcVar flag(L"flag");
    flag.SetType(L"BOOL");
    EXPECT_EQ(CheckBrowsedVariable(flag, resolve), 0u);
    CPlcVar count(L"count");
    count.SetType(L"INT");
    EXPECT_EQ(CheckBrowsedVariable(count, resolve), kSelectBoolean);
    // A user type: only when it stands for BOOL (a structure does not).
    CPlcVar alias(L"a");
    alias.SetType(L"MyBool");
    // The alias must be classed as a derived type, or the next check would not show that the
    // resolver decides.
    ASSERT_EQ(alias.GetTypeClass(), TYVAR_DERIVED);
    EXPECT_EQ(CheckBrowsedVariable(alias, resolve), 0u);
    CPlcVar axis(L"axis");
    axis.SetType(L"Axis");
    EXPECT_EQ(CheckBrowsedVariable(axis, resolve), kSelectBoolean);
    // With no resolver a user type cannot be shown to be BOOL, so it is refused.
    EXPECT_EQ(CheckBrowsedVariable(axis, nullptr), kSelectBoolean);
    CPlcVar bits(L"bits");
    bits.SetType(L"BOOL");
    // The type is still BOOL here; the dimensions alone make the variable unfit.
    bits.GetDims() = CVarDims(4);
    EXPECT_EQ(CheckBrowsedVariable(bits, resolve), kSelectBoolean);
}

TEST(LDDialogRules, TheObjectKindEnablesItsGroup)
{
    // The two groups exclude each other: kind 0 opens the element and its kinds, kind 1 the
    // directions.
    EXPECT_TRUE(EnablesForObjectKind(0).elementAndKinds);
    EXPECT_FALSE(EnablesForObjectKind(0).directions);
    EXPECT_FALSE(EnablesForObjectKind(1).elementAndKinds);
    EXPECT_TRUE(EnablesForObjectKind(1).directions);
}
