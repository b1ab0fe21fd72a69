#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QeTranslator/IecReader.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PPlcVarDecls.h"
#include "QeTranslator/PlcVar.h"

TEST(PlcType, NamesCodesAndClasses)
{
    for (int code = 0; code <= TYVAR_LAST_ELEMENTARY; ++code) {
        std::wstring name = CPlcType::GetTypeName(code);
        ASSERT_FALSE(name.empty()) << code;
        if (code > 0) {
            EXPECT_EQ(CPlcType::GetTypeFromName(name), code) << name;
        }
    }
    EXPECT_EQ(CPlcType::GetTypeName(0), L"UNDEF");
    EXPECT_EQ(CPlcType::GetTypeName(15), L"REAL");
    EXPECT_EQ(CPlcType::GetTypeName(18), L""); // the list of names ends here
    EXPECT_EQ(CPlcType::GetTypeFromName(L"dint"), TYVAR_DINT);
    EXPECT_EQ(CPlcType::GetTypeFromName(L"Motor"), TYVAR_UNDEF);

    CPlcType t;
    EXPECT_EQ(t.SetType(L"Motor"), TYVAR_DERIVED);
    EXPECT_EQ(t.SetType(L"POINTER TO INT"), TYVAR_POINTER);
    EXPECT_EQ(t.GetTypeNameText(), L"@INT");
    EXPECT_EQ(t.GetPointedTypeName(), L"INT");
    EXPECT_EQ(t.NumBits(), 32);
    EXPECT_EQ(t.SetType(L"REF_TO Motor"), TYVAR_REFERENCE);
    EXPECT_EQ(t.GetTypeString(), L"REF_TO Motor");
    EXPECT_EQ(t.SetType(L"STRING[20]"), TYVAR_STRING);
    EXPECT_EQ(t.GetSubType(), 20);
    EXPECT_TRUE(CPlcType(L"SINT").HasSign());
    EXPECT_FALSE(CPlcType(L"UDINT").HasSign());
    EXPECT_TRUE(CPlcType(L"WORD").IsInteger());
    EXPECT_FALSE(CPlcType(L"REAL").IsInteger());
    EXPECT_EQ(CPlcType(L"LREAL").NumBits(), 64);
    EXPECT_TRUE(CPlcType(L"INT") == CPlcType(TYVAR_INT));
    EXPECT_FALSE(CPlcType(L"INT") == CPlcType(L"UINT"));
}

TEST(PlcType, VariablesOfOneTypeShareItsNameAndEachStillChangesItsOwn)
{
    // Many variables name one type: its name is kept once for all of them.
    CPlcVar a(L"a", L"MotorControl"), b(L"b", L"MotorControl"), c(L"c", L"DWORD"), d(L"d", L"dword");
    EXPECT_EQ(&a.GetTypeName(), &b.GetTypeName());
    EXPECT_EQ(&c.GetTypeName(), &d.GetTypeName());
    EXPECT_EQ(d.GetTypeName(), L"DWORD");
    std::unique_ptr<CPlcObject> copy(a.CreateCopy());
    EXPECT_EQ(&static_cast<CPlcVar&>(*copy).GetTypeName(), &a.GetTypeName());

    // Each changes its own: a rename, upper-casing, a name given anew from the shared text itself.
    b.GetType().SetBaseTypeName(L"PumpControl");
    EXPECT_EQ(b.GetTypeName(), L"PumpControl");
    EXPECT_EQ(a.GetTypeName(), L"MotorControl");
    a.GetType().SetBaseTypeName(a.GetTypeName());
    EXPECT_EQ(a.GetTypeName(), L"MotorControl");
    CPlcVar lower(L"lower", L"motorControl");
    lower.MakeUpper();
    EXPECT_EQ(lower.GetTypeName(), L"MOTORCONTROL");
    EXPECT_EQ(CPlcVar(L"e", L"motorControl").GetTypeName(), L"motorControl");

    // Assignments between shared and own names, both ways, and of a type to itself.
    CPlcType own(L"x");
    own.SetBaseTypeName(L"OwnTypeName");
    CPlcType shared(L"MotorControl");
    CPlcType target = own;
    target = shared;
    EXPECT_EQ(target.GetTypeNameText(), L"MotorControl");
    EXPECT_EQ(&target.GetTypeNameText(), &shared.GetTypeNameText());
    target = own;
    EXPECT_EQ(target.GetTypeNameText(), L"OwnTypeName");
    const CPlcType& same = target;
    target = same;
    EXPECT_EQ(target.GetTypeNameText(), L"OwnTypeName");
    target.SetName(L"Renamed");
    EXPECT_EQ(target.GetName(), L"Renamed");
    EXPECT_EQ(own.GetTypeNameText(), L"OwnTypeName");
    // A shared name assigned with and without a description and extra data on either side: each side's go or
    // come along.
    CPlcType described(L"x");
    described.SetDescription(L"about x");
    described.SetHeaderLine(3);
    CPlcType sharedDescribed(L"MotorControl");
    sharedDescribed.SetDescription(L"about motors");
    sharedDescribed.SetHeaderLine(7);
    CPlcType fresh, cleared = described, gained;
    fresh = shared;
    cleared = shared;
    gained = sharedDescribed;
    for (const CPlcType* t : {&fresh, &cleared}) {
        EXPECT_EQ(&t->GetTypeNameText(), &shared.GetTypeNameText());
        EXPECT_EQ(t->GetDescription(), L"");
        EXPECT_EQ(t->GetHeaderLine(), 0);
    }
    EXPECT_EQ(gained.GetTypeNameText(), L"MotorControl");
    EXPECT_EQ(gained.GetDescription(), L"about motors");
    EXPECT_EQ(gained.GetHeaderLine(), 7);

    // Names too long to share, and short ones, read as set.
    const std::wstring longName(300, L'T');
    EXPECT_EQ(CPlcVar(L"f", longName).GetTypeName(), longName);
    EXPECT_EQ(CPlcVar(L"g", L"Abc").GetTypeName(), L"Abc");
    EXPECT_EQ(CPlcVar(L"h", L"STRING[20]").GetTypeName(), L"STRING");
}

// A variable made from the bytes of its name (as a reader finds it) is the variable made from the same text, and its
// type, not set yet, behaves as any other's: copied, assigned over, renamed.
TEST(PlcVar, VariableNamedByBytesIsTheVariableNamedByText)
{
    for (const char* name : {"x", "abc", "Motor_1", "aVeryLongVariableNameThatTakesRoom"}) {
        const std::wstring text(name, name + std::char_traits<char>::length(name));
        const CPlcVar byBytes{std::string_view(name)}, byText(text);
        EXPECT_EQ(byBytes.GetName(), text);
        EXPECT_EQ(byBytes.GetObjType(), PLCOBJ_VAR);
        EXPECT_EQ(byBytes.GetMadeBy(), byText.GetMadeBy());
        EXPECT_EQ(byBytes.GetType().GetMadeBy(), byBytes.GetMadeBy());
        EXPECT_EQ(byBytes.GetType(), byText.GetType());
        EXPECT_EQ(byBytes.GetTypeClass(), TYVAR_UNDEF);
        EXPECT_EQ(byBytes.GetTypeName(), L"");
        EXPECT_EQ(byBytes.GetType().GetObjType(), PLCOBJ_BASETYPE);
    }
    CPlcVar v{std::string_view("v")};
    CPlcVar copy(v);
    EXPECT_EQ(copy.GetTypeName(), L"");
    v.GetType().SetBaseTypeName(L"Pump");
    EXPECT_EQ(v.GetTypeName(), L"Pump");
    EXPECT_EQ(copy.GetTypeName(), L"");
    copy = v;
    EXPECT_EQ(copy.GetTypeName(), L"Pump");
    CPlcVar fresh{std::string_view("w")};
    v = fresh;
    EXPECT_EQ(v.GetTypeName(), L"");
    EXPECT_EQ(v.GetTypeClass(), TYVAR_UNDEF);
    v.SetType(L"STRING[5]");
    EXPECT_EQ(v.GetDeclTypeString(), L"STRING[5]");
}

namespace {
// What a variable's type reads as, for comparing two ways of setting it.
std::wstring TypeFacts(int code, const CPlcVar& v)
{
    const CVarDims& d = v.GetDims();
    return std::to_wstring(code) + L" " + std::to_wstring(v.GetTypeClass()) + L"/" +
           std::to_wstring(v.GetType().GetSubType()) + L" '" + v.GetTypeName() + L"' " + std::to_wstring(d[0]) + L"," +
           std::to_wstring(d[1]) + L"," + std::to_wstring(d[2]) + (d.IsString() ? L" string " : L" ") +
           (code == 0 ? v.GetDeclTypeString() : L"");
}

// The variables a type text is set on: a fresh one, an array of strings, an array of integers.
std::vector<CPlcVar> Priors()
{
    std::vector<CPlcVar> priors(3);
    priors[1].SetType(L"STRING[10]");
    priors[1].GetDims().Set(1, 2);
    priors[2].SetType(L"INT");
    priors[2].GetDims().Set(0, 4);
    return priors;
}
} // namespace

// A type text read again (from the recent texts of the thread, by its bytes, or from the texts kept by text) gives the
// type and dimensions a first read gives: a single name as CPlcVar::SetType(text) sets it, a composite type as the
// declaration reader reads it on a thread that never read it. More texts than are kept as recent ones, read in turn
// three times, each on a variable of each kind.
TEST(PlcVar, TypeTextsReadAgainGiveTheTypeOfAFirstRead)
{
    const char* const texts[] = {
        "INT",          "int",        "DWORD",         "STRING",         "STRING[20]",
        "STRING(7)",    "MyStruct",   "LongUserTypeName", "POINTER TO INT", "REF_TO MyStruct",
        "@INT",         "&Motor",     "  INT  ",       "ARRAY[0..9] OF BYTE", "ARRAY[0..9] OF STRING[5]",
        "ARRAY[0..1, 0..2] OF INT", "ARRAY[0..3] OF POINTER TO BYTE", "Bad Type!!", "ARRAY[0..] OF INT", "",
    };
    auto single = [](std::string_view text) {
        if (text.empty())
            return false;
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '@' && c != '&')
                return false;
        return true;
    };
    // The judges, each text on a thread of its own (nothing read before).
    std::vector<std::vector<std::wstring>> expected;
    for (const char* text : texts) {
        std::vector<std::wstring> facts;
        std::thread([&] {
            const std::wstring wide(text, text + std::char_traits<char>::length(text));
            for (CPlcVar& v : Priors()) {
                int code = 0;
                if (single(text))
                    v.SetType(wide);
                else
                    code = plc::CIecReader::ParseDeclType(std::wstring_view(wide), v);
                facts.push_back(TypeFacts(code, v));
            }
        }).join();
        expected.push_back(facts);
    }
    for (int round = 0; round < 3; ++round)
        for (std::size_t t = 0; t < std::size(texts); ++t) {
            const std::string_view bytes(texts[t]);
            const std::wstring wide(bytes.begin(), bytes.end());
            std::vector<CPlcVar> byBytes = Priors(), byText = Priors();
            for (std::size_t k = 0; k < byBytes.size(); ++k) {
                const int code = plc::CIecReader::ParseDeclType(bytes, byBytes[k]);
                EXPECT_EQ(TypeFacts(code, byBytes[k]), expected[t][k]) << texts[t] << " prior " << k;
                const int wideCode = plc::CIecReader::ParseDeclType(std::wstring_view(wide), byText[k]);
                EXPECT_EQ(TypeFacts(wideCode, byText[k]), expected[t][k]) << texts[t] << " prior " << k;
            }
        }
}

TEST(PlcVar, VariablesOfOneGroupShareItsNameAndCopiesKeepTheirs)
{
    CPlcVar a(L"a"), b(L"b");
    EXPECT_EQ(a.GetGroupName(), L"");
    a.SetGroupName(L"Motors");
    b.SetGroupName(L"Motors");
    EXPECT_EQ(&a.GetGroupName(), &b.GetGroupName());
    b.SetGroupName(b.GetGroupName());
    EXPECT_EQ(b.GetGroupName(), L"Motors");

    // A name too long to share is the variable's own; copies, assignments both ways and upper-casing keep each
    // variable's name whatever the other does after.
    const std::wstring longName = L"g" + std::wstring(300, L'x');
    for (const std::wstring& name : {std::wstring(L"Pumps"), longName}) {
        auto original = std::make_unique<CPlcVar>(L"o");
        original->SetGroupName(name);
        original->SetAtBlockName(L"Block");
        CPlcVar copy(*original);
        CPlcVar assigned(L"t");
        assigned.SetGroupName(L"Other");
        assigned = *original;
        CPlcVar emptied(L"e");
        emptied = *original;
        emptied = CPlcVar(L"none");
        original->SetGroupName(L"Changed");
        original.reset();
        EXPECT_EQ(copy.GetGroupName(), name);
        EXPECT_EQ(assigned.GetGroupName(), name);
        EXPECT_EQ(emptied.GetGroupName(), L"");
        copy.MakeUpper();
        std::wstring upper = name;
        CPlcObject::ToUpperAscii(upper);
        EXPECT_EQ(copy.GetGroupName(), upper);
        EXPECT_EQ(assigned.GetGroupName(), name);
        assigned.SetGroupName(L"");
        EXPECT_EQ(assigned.GetGroupName(), L"");
    }
}

TEST(PlcType, CheckNameAsksTheProjectResolver)
{
    CPlcType derived(L"Motor");
    auto previous = CPlcType::SetTypeNameResolver(nullptr);
    EXPECT_TRUE(CPlcType(L"INT").CheckName());
    EXPECT_FALSE(derived.CheckName()); // no project: unknown
    CPlcType::SetTypeNameResolver([](const std::wstring& name) { return name == L"Motor"; });
    EXPECT_TRUE(derived.CheckName());
    EXPECT_FALSE(CPlcType(L"Pump").CheckName());
    EXPECT_FALSE(CPlcType(L"bad name").CheckName());
    EXPECT_TRUE(CPlcType(L"POINTER TO Motor").CheckName());
    EXPECT_TRUE(CPlcType(L"POINTER TO DINT").CheckName());
    CPlcType::SetTypeNameResolver(previous);
}

TEST(PlcVar, SizesDimensionsAndSubscripts)
{
    CPlcVar v(L"table", L"INT");
    EXPECT_EQ(v.StrDimensions(), L"");
    EXPECT_TRUE(v.SetSize(L"3, 4"));
    EXPECT_EQ(v.GetDims().GetNumDims(), 2);
    EXPECT_EQ(v.GetNumElems(), 12);
    EXPECT_EQ(v.StrDimensions(), L"3, 4");
    EXPECT_EQ(v.GetSubscriptString(5), L"[1,1]");
    EXPECT_EQ(v.GetSubscriptString(12), L"");
    EXPECT_EQ(v.GetDeclTypeString(), L"ARRAY[0..2, 0..3] OF INT");
    EXPECT_TRUE(v.SetSize(L"1"));
    EXPECT_FALSE(v.IsArray());
    for (const wchar_t* bad : {L"", L"0", L"-1", L"a", L"1,2,3,4", L"2,", L"2 3"})
        EXPECT_FALSE(v.SetSize(bad)) << bad;

    CPlcVar s(L"name", L"STRING");
    EXPECT_EQ(s.GetStringLen(), CPlcType::DefaultLen());
    EXPECT_TRUE(s.SetSize(L"20"));
    EXPECT_EQ(s.GetStringLen(), 20);
    EXPECT_EQ(s.GetDims()[0], 21);
    EXPECT_EQ(s.GetNumElems(), 1);
    EXPECT_EQ(s.GetAddressString(), L"name : STRING[20]");

    // Changing between STRING and other types keeps the array and drops the string length.
    CPlcVar arr(L"arr", L"STRING[10]");
    arr.GetDims().Set(1, 5);
    EXPECT_EQ(arr.GetNumElems(), 5);
    arr.SetType(L"INT");
    EXPECT_EQ(arr.GetNumElems(), 5);
    EXPECT_EQ(arr.StrDimensions(), L"5");
    arr.SetType(L"STRING");
    EXPECT_EQ(arr.GetNumElems(), 5);
    EXPECT_EQ(arr.GetStringLen(), CPlcType::DefaultLen());
    CPlcVar scalar(L"s", L"STRING[80]");
    scalar.SetType(L"DINT");
    EXPECT_FALSE(scalar.IsArray());
}

TEST(PlcVar, LocationsAndDeclarations)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* canonical;
    };
    const Case cases[] = {
        {L"%MD9990.28", true, L"%MD9990.28"},
        {L"%IX0.1", true, L"%IX0.1"},
        {L"%qw5.3", true, L"%QW5.3"},
        {L"%MR9990.3", true, L"%MR9990.3"},
        {L"%MX1.2.3", true, L"%MX1.2.3"},
        {L"%I5", true, L"%IX0.5"},
        {L"%ZW1.1", false, L""},
        {L"%MW", false, L""},
        {L"%MW1.", false, L""},
        {L"MW1.2", false, L""},
        {L"%MW1.2.3.4", false, L""},
        {L"%MW99999999999.1", false, L""},
    };
    for (const Case& c : cases) {
        CLocVar loc;
        EXPECT_EQ(loc.FromString(c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(loc.ToString(), c.canonical) << c.text;
        }
    }
    std::unique_ptr<CPlcVar> v(CPPlcVarDecls::GetAddressVar(L"%MW100.3"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTypeClass(), TYVAR_WORD);
    EXPECT_TRUE(v->LaysOnDataBlock());
    EXPECT_EQ(v->BlockClass(), L'M');
    EXPECT_EQ(v->BlockType(), L'W');
    EXPECT_EQ(v->GetLocation().GetDataBlock(), 100);
    EXPECT_EQ(CPPlcVarDecls::GetAddressVar(L"x"), nullptr);

    CPlcVar speed(L"speed", L"INT");
    speed.SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_WORD, 100, 3));
    speed.GetInit().SetInitString(L"5");
    EXPECT_EQ(speed.GetAddressString(true), L"speed AT %MW100.3 : INT");
    EXPECT_EQ(speed.GetAddressString(false), L"speed AT %MW100.3 : INT := 5");
    EXPECT_EQ(CLocVar::SizeFromType(TYVAR_REAL), LOCSIZE_DWORD);
    EXPECT_EQ(CLocVar::SizeFromType(TYVAR_STRING), LOCSIZE_BYTE);
}

TEST(PPlcPragma, LineReferencesAndNetworksRoundTrip)
{
    std::wstring ref = CPPlcPragma::MkPragmaLineRef(123);
    EXPECT_LE(ref.size(), 40u);
    EXPECT_TRUE(CPPlcPragma::ContainsPragmaLineRef(L"JMP " + ref));
    EXPECT_EQ(CPPlcPragma::GetLineFromPragmaLineRef(L"x " + ref + L" y"), 123);
    EXPECT_EQ(CPPlcPragma::GetLineFromPragmaLineRef(L"LABEL1"), -1);
    EXPECT_FALSE(CPPlcPragma::ContainsPragmaLineRef(L"__LINE_"));
    EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(ref), -1);
}
