// The control writers, the static-kind declarations, the display format words and the key actions, each as a
// table of cases written by hand from the formats of the generated statements; literals and inlined
// procedures are read back by the compiler's Structured Text parser.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "PageBlockJudges.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageStringTable.h"

using namespace gentest;

namespace {

// Page P at the origin with its procedures; the generator's prefix set for each case.
struct WriterProject : Project {
    // Chooses the numbered version of each block kind. The cases set it before they write, so one
    // test can cover both direct printing (0) and function block instances (1 and up).
    ControlVersions versions;
    CPageCodeWnd* page;
    // The variables belong to page P, so the expected statements name them with the page prefix: V
    // becomes P_V and a becomes P_a.
    WriterProject()
    {
        page = Page(L"P");
        PageVar(L"P", L"V", L"BOOL");
        PageVar(L"P", L"a", L"INT");
    }
};

bool Has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

// Each case builds one control on page P, calls a single writer and compares the whole text, line
// breaks and tabs included. Changing the layout of a generated statement therefore means changing
// the expected strings here.
TEST(Writers, StatementsOfOneControl)
{
    // A write function receives a fresh project and an empty output text, and returns the writer's
    // own result. The errors listed for a case also decide that result: a case without errors must
    // return true, a case with errors false.
    struct Case {
        const char* name;
        std::function<bool(WriterProject&, std::wstring&)> write;
        std::wstring expected;
        std::vector<std::string> errors = {};
    };
    // Builds the label S at 10, 20, the two numbers that come back as the last arguments of the
    // print calls. The version is set before the control is made. With the event flag, the label
    // also gets a BeforeUpdate procedure whose code would show up in the output.
    auto text = [](WriterProject& p, const std::wstring& content, int version, bool withEvent = false) {
        p.versions.Static(version);
        auto* label = p.Control<CPageCodeString>(p.page, L"S", 10, 20);
        label->m_text = content;
        if (withEvent) {
            label->SetEventCode(L"BeforeUpdate", L"Before");
            p.Procedure(L"P", L"Before", L"a := 1;");
        }
        return label;
    };
    const std::vector<Case> cases = {
        {"hidden static: not even its event code",
         [&](WriterProject& p, std::wstring& out) {
             // The label carries event code on purpose: without it, an empty output would not show
             // that the event is suppressed too.
             text(p, L"Hi", 1, true)->m_visible = L"FALSE";
             // The case makes one static only, so the head of the page's static list is the label
             // just built.
             return p.Gen().WriteStatic(p.page, static_cast<CPageCodeString*>(p.page->m_staticList.GetHead()), 1, out);
         },
         L"", {}},
        {"static version 0 prints directly",
         [&](WriterProject& p, std::wstring& out) {
             auto* label = text(p, L"Hi", 0);
             return p.Gen().WriteStatic(p.page, label, 1, out);
         },
         L"res := Video_PrintStr( 'Hi', 10, 20 );\n", {}},
        {"static version 1: INIT, call, PRINT",
         [&](WriterProject& p, std::wstring& out) {
             // Phase 1 of an instance writes three statements: the mode INIT, the call that runs
             // it, and then the mode PRINT, which is left set for a later call.
             auto* label = text(p, L"Hi", 1);
             return p.Gen().WriteStatic(p.page, label, 1, out);
         },
         L"fbPS.accMode := kACS_INIT;\nfbPS();\nfbPS.accMode := kACS_PRINT;\n", {}},
        {"static resource text",
         [&](WriterProject& p, std::wstring& out) {
             // The generator receives the address of this table, so it is static and stays alive
             // after the lambda has returned.
             static const std::vector<std::vector<CStringTablePair>> strings = {{{L"Greeting", L"Hello"}}};
             p.Gen().AssignResStrings(&strings);
             // The label's text equals the key of the table's pair, so the statement refers to the
             // constant ksGreeting and the text Hello does not appear in it.
             auto* label = text(p, L"Greeting", 0);
             return p.Gen().WriteStatic(p.page, label, 1, out);
         },
         L"res := Video_PrintResStr( ksGreeting, 10, 20 );\n", {}},
        {"static with an apostrophe and a dollar (their escapes)",
         [&](WriterProject& p, std::wstring& out) {
             // In a Structured Text literal the dollar is the escape character and the apostrophe
             // ends the text. The apostrophe is written as its hexadecimal code $27 and the dollar
             // is doubled.
             auto* label = text(p, L"It's 50$ off", 0);
             return p.Gen().WriteStatic(p.page, label, 1, out);
         },
         L"res := Video_PrintStr( 'It$27s 50$$ off', 10, 20 );\n", {}},
        {"static with the Unicode setting: UTF-8 bytes",
         [&](WriterProject& p, std::wstring& out) {
             // With this setting, characters outside ASCII are written as one $hh escape for each
             // UTF-8 byte: U+00FC gives $C3$BC and U+00DF gives $C3$9F. The apostrophe keeps its
             // usual escape.
             p.Gen().SetUseUnicode(true);
             auto* label = text(p, L"Gr\u00FC\u00DF'", 0);
             return p.Gen().WriteStatic(p.page, label, 1, out);
         },
         L"res := Video_PrintStr( 'Gr$C3$BC$C3$9F$27', 10, 20 );\n", {}},
        {"static version 1 refreshed by a page variable",
         [&](WriterProject& p, std::wstring& out) {
             auto* label = text(p, L"Hi", 1);
             // In phase 2 the refresh variable becomes the condition of the call. Unlike the text
             // box cases below, the expected text does not set the variable back to FALSE.
             label->m_refresh = L"V";
             return p.Gen().WriteStatic(p.page, label, 2, out);
         },
         L"IF P_V THEN \n\tfbPS();\nEND_IF;\n", {}},
        {"static refreshed by a variable that does not exist",
         [&](WriterProject& p, std::wstring& out) {
             // The write fails with V2348, yet the event code written before the variable was
             // looked up stays in the output. The progress bar case below differs: there the
             // output remains empty.
             auto* label = text(p, L"Hi", 1, true);
             label->m_refresh = L"Nowhere";
             return p.Gen().WriteStatic(p.page, label, 2, out);
         },
         L"(* Object: S - Event: BeforeUpdate - ProcName: Before *)\nP_a := 1 ;\n(* End of associated procedure *)\n",
         {"V2348 Nowhere"}},
        {"RW text box refreshed by a page variable: one condition",
         [&](WriterProject& p, std::wstring& out) {
             auto* box = p.Control<CPageCodeTextBox>(p.page, L"T");
             // The refresh variable joins the edit-mode guard in a single IF, and it is reset
             // inside the block, so one request leads to one call.
             box->m_refresh = L"V";
             return p.Gen().WriteTextBox(p.page, box, false, false, out);
         },
         L"IF fbPT.accMode <> kACS_MODIFY AND P_V THEN\n\tfbPT();\n\tP_V := FALSE;\nEND_IF;\n", {}},
        {"RW text box, waiting target",
         [&](WriterProject& p, std::wstring& out) {
             // Waiting support adds a second mode to the guard. The refresh text TRUE adds no
             // condition of its own, and there is no variable to reset afterwards.
             p.Gen().SetUseWaiting(true);
             auto* box = p.Control<CPageCodeTextBox>(p.page, L"T");
             box->m_refresh = L"TRUE";
             return p.Gen().WriteTextBox(p.page, box, false, false, out);
         },
         L"IF fbPT.accMode <> kACS_MODIFY AND fbPT.accMode <> kACS_WAITING THEN\n\tfbPT();\nEND_IF;\n", {}},
        {"text box redraw: PRINT first, no guard",
         [&](WriterProject& p, std::wstring& out) {
             // The fourth argument asks for a redraw. The mode is then forced to PRINT before the
             // call, so the guard on the current mode falls away and only the refresh variable
             // remains as the condition.
             auto* box = p.Control<CPageCodeTextBox>(p.page, L"T");
             box->m_refresh = L"V";
             return p.Gen().WriteTextBox(p.page, box, false, true, out);
         },
         L"IF P_V THEN\n\tfbPT.accMode := kACS_PRINT;\n\tfbPT();\n\tP_V := FALSE;\nEND_IF;\n", {}},
        {"progress bar refreshed by a variable that exists nowhere",
         [&](WriterProject& p, std::wstring& out) {
             auto* bar = p.Control<CPageCodeProgress>(p.page, L"B");
             bar->m_refresh = L"Nowhere";
             // The event code is there to show that it is not written when the refresh variable
             // cannot be found; compare the static case above, where it is.
             bar->SetEventCode(L"BeforeUpdate", L"Before");
             p.Procedure(L"P", L"Before", L"a := 1;");
             return p.Gen().WriteProgressBar(p.page, bar, false, false, out);
         },
         L"", {"V2308 Nowhere"}},
        {"docked image without z-order: the bitmap only",
         [&](WriterProject& p, std::wstring& out) {
             auto* image = p.Control<CPageCodeImage>(p.page, L"I", 5, 6);
             image->m_bitmap = L"Logo";
             // A width of 0 switches the border off. The next case leaves the width alone and does
             // get a border statement.
             image->m_borderWidth = 0;
             return p.Gen().WriteImage(p.page, image, 1, out);
         },
         L"res := Video_PrintBitmap( ?Logo, 5, 6 );\n", {}},
        {"docked image without bitmap: its border only",
         [&](WriterProject& p, std::wstring& out) {
             auto* image = p.Control<CPageCodeImage>(p.page, L"I", 5, 6);
             // The border is given by its corners, both inclusive: x runs from 5 to 5 + 10 - 1 =
             // 14 and y from 6 to 6 + 4 - 1 = 9. The closing 1, 1 are the border width and colour,
             // which this case does not set.
             image->m_width = 10;
             image->m_height = 4;
             return p.Gen().WriteImage(p.page, image, 1, out);
         },
         L"res := Video_DrawBorder( 0, 5, 6, 14, 9, 1, 1 );\n", {}},
        {"docked image with z-order: the instance",
         [&](WriterProject& p, std::wstring& out) {
             // With z-order the image is drawn by its function block, so the direct bitmap and
             // border statements are both absent from the expected text.
             p.Gen().SetUseZorder(true);
             auto* image = p.Control<CPageCodeImage>(p.page, L"I", 5, 6);
             image->m_bitmap = L"Logo";
             return p.Gen().WriteImage(p.page, image, 1, out);
         },
         L"fbPI( accMode := kACS_INIT );\n", {}},
        {"docked image with a border",
         [&](WriterProject& p, std::wstring& out) {
             auto* image = p.Control<CPageCodeImage>(p.page, L"I", 5, 6);
             image->m_bitmap = L"Logo";
             image->m_width = 10;
             image->m_height = 4;
             image->m_borderWidth = 2;
             image->m_borderColour = 7;
             // Both phases append to the same text, and together they must give the border once
             // and the bitmap once, border first. The second call runs only if the first one
             // succeeds.
             return p.Gen().WriteImage(p.page, image, 2, out) && p.Gen().WriteImage(p.page, image, 5, out);
         },
         L"res := Video_DrawBorder( 0, 5, 6, 14, 9, 2, 7 );\nres := Video_PrintBitmap( ?Logo, 5, 6 );\n", {}},
        {"RW edit refresh: events inside the guard",
         [&](WriterProject& p, std::wstring& out) {
             auto* edit = p.Control<CPageCodeEdit>(p.page, L"E");
             // The event code must follow the call inside the IF, one tab deeper than the guard,
             // so that it does not run while the field is being modified.
             edit->SetEventCode(L"AfterUpdate", L"After");
             p.Procedure(L"P", L"After", L"a := 2;");
             return p.Gen().WriteEdit(p.page, edit, false, false, out);
         },
         L"IF fbPE.accMode <> kACS_MODIFY THEN\n\tfbPE();\n"
         L"\t(* Object: E - Event: AfterUpdate - ProcName: After *)\n\tP_a := 2 ;\n\t(* End of associated procedure *)\n"
         L"END_IF;\n", {}},
    };
    for (const Case& c : cases) {
        // A new project for each case keeps settings such as z-order, waiting or Unicode, and the
        // collected errors, from reaching the next case.
        WriterProject p;
        std::wstring out;
        const bool ok = c.write(p, out);
        EXPECT_EQ(ok, c.errors.empty()) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(p.Errors(), c.errors) << c.name;
        // The output of every case goes through the parser as well, including the failing ones:
        // whatever text a failed write leaves behind must still be valid.
        EXPECT_EQ(StMessages(out), "") << c.name << "\n" << Narrow(out);
    }
}

// Writes an edit with a multi-line event procedure at a block depth of two tabs and checks each
// output line, so that neither the guard, the event comments nor the procedure's own lines lose
// the indentation.
TEST(Writers, EventCodeKeepsTheBlockIndentationOnEveryLine)
{
    WriterProject p;
    auto* edit = p.Control<CPageCodeEdit>(p.page, L"E");
    edit->SetEventCode(L"BeforeUpdate", L"Before");
    p.Procedure(L"P", L"Before", L"a := 1;\nIF a > 0 DO\nx := 2;");
    p.Gen();
    // The indentation is shared state of the generator class, not of one generator. It has to be
    // emptied again below, or later tests would get two extra tabs on their lines.
    CPlcCodeGenerator::Indent() = L"\t\t";
    std::wstring out;
    ASSERT_TRUE(p.Gen().WriteEdit(p.page, edit, true, false, out));
    // A writer may deepen the indentation while it works but must hand it back as it found it.
    EXPECT_EQ(CPlcCodeGenerator::Indent(), L"\t\t");
    CPlcCodeGenerator::Indent().clear();
    std::size_t lines = 0;
    // Steps from line start to line start. The text must end with a line break, because a search
    // that finds none returns npos, and npos + 1 wraps round to 0.
    for (std::size_t start = 0; start < out.size(); start = out.find(L'\n', start) + 1, ++lines)
        EXPECT_EQ(out.compare(start, 2, L"\t\t"), 0) << Narrow(out.substr(start, out.find(L'\n', start) - start));
    // A minimum number of lines, so that the loop above cannot pass on an empty or shortened
    // output.
    EXPECT_GE(lines, 7u) << Narrow(out);
    EXPECT_TRUE(Has(out, L"\t\tP_a := 1 ;\n")) << Narrow(out);
}

// Declares one instance of each kind, with and without inline initial values, and checks both the
// declaration line and that the instance can afterwards be found as a generated variable.
TEST(Writers, DeclarationsOfTheStaticKinds)
{
    struct Case {
        PAGEObjType kind;
        int version;
        std::wstring type;
    };
    // The version is appended as two digits, but the kinds treat 0 differently: Static, Image and
    // Progress drop the suffix, while Line and Rect keep 00. TextBox has no suffix even at version
    // 4.
    for (const Case& c : {Case{PAGEOBJ_STRING, 0, L"Static"}, Case{PAGEOBJ_STRING, 3, L"Static03"},
                          Case{PAGEOBJ_IMAGE, 0, L"Image"}, Case{PAGEOBJ_IMAGE, 2, L"Image02"},
                          Case{PAGEOBJ_LINE, 0, L"Line00"}, Case{PAGEOBJ_LINE, 1, L"Line01"},
                          Case{PAGEOBJ_RECT, 0, L"Rect00"}, Case{PAGEOBJ_PROGRESS, 0, L"Progress"},
                          Case{PAGEOBJ_PROGRESS, 2, L"Progress02"}, Case{PAGEOBJ_TEXTBOX, 4, L"TextBox"}}) {
        for (bool inlineMode : {true, false}) {
            WriterProject p;
            // The same number is set for all kinds, so each declaration finds it whichever of the
            // versions it reads.
            p.versions.Static(c.version).Image(c.version).Line(c.version).Rect(c.version).Progress(c.version).TextBox(
                c.version);
            // The kind is known only at run time, so the control is made by the factory and then
            // named, given its owner and put in the page's list by hand.
            CPageCodeObj* control = CPageCode::CreatePageObj(c.kind);
            control->m_name = L"C";
            control->m_owner = p.page;
            p.page->GetListForKind(c.kind)->AddTail(control);
            p.Gen().SetInlineDeclarationMode(inlineMode);
            // The control and the generator are both given this one data object, which holds the
            // instance name and the initial values used by the declaration.
            auto* data = new CPlcGeneratorData(c.kind, &p.Gen(), control, p.page);
            data->SetInstanceName(L"fbPC");
            // The value's name differs by kind, x for statics and x1 for the others, and the
            // expected list below has to follow it.
            data->SetValue(c.kind == PAGEOBJ_STRING ? L"x" : L"x1", 5);
            control->SetCodeGenData(data);
            p.Gen().AddGeneratorData(data);
            std::wstring line;
            // Each declaration method takes its own control class. The casts hold because the
            // control was created from this same kind.
            switch (c.kind) {
            case PAGEOBJ_STRING: line = p.Gen().StaticDeclaration(static_cast<CPageCodeString*>(control)); break;
            case PAGEOBJ_IMAGE: line = p.Gen().ImageDeclaration(static_cast<CPageCodeImage*>(control)); break;
            case PAGEOBJ_LINE: line = p.Gen().LineDeclaration(static_cast<CPageCodeLine*>(control)); break;
            case PAGEOBJ_RECT: line = p.Gen().RectDeclaration(static_cast<CPageCodeRect*>(control)); break;
            case PAGEOBJ_PROGRESS: line = p.Gen().ProgressDeclaration(static_cast<CPageCodeProgress*>(control)); break;
            default: line = p.Gen().TextBoxDeclaration(static_cast<CPageCodeTextBox*>(control)); break;
            }
            // Inline mode writes the initial values behind the type, for example "fbPC : Static :=
            // (x:=5);". Without it the line ends after the type.
            const std::wstring list = c.kind == PAGEOBJ_STRING ? L" := (x:=5)" : L" := (x1:=5)";
            EXPECT_EQ(line, L"fbPC : " + c.type + (inlineMode ? list : L"") + L";\n") << Narrow(c.type);
            ASSERT_NE(p.Gen().GetGeneratedGlobals(), nullptr);
            // The lookup must succeed in both modes, so the instance is known to the generator
            // even when its values are not written inline.
            EXPECT_NE(p.Gen().FindVar(L"fbPC", p.page, CPlcCodeGenerator::kVarGenerated, false), nullptr);
        }
    }
    // Without instance data: nothing (an internal fault for statics, silently for text boxes).
    WriterProject p;
    auto* label = p.Control<CPageCodeString>(p.page, L"S");
    auto* box = p.Control<CPageCodeTextBox>(p.page, L"T");
    EXPECT_EQ(p.Gen().StaticDeclaration(label), L"");
    EXPECT_EQ(p.Gen().TextBoxDeclaration(box), L"");
}

// Checks the packed word that describes how an edit shows its value: alignment, flags, width and
// decimals, or the length for strings. The test also covers the formats that do not fit the type.
TEST(Writers, DisplayFormatWords)
{
    // The type codes passed to the generator. The variable's declared type is chosen to agree with
    // them further down.
    constexpr int INT = 5, REAL = 15, STRING = 17;
    TempFolder folder;
    CDeviceContainer devices;
    CXmlDocument doc;
    // Two string parameters, one with a size and one without, serve the last two string cases of
    // the table.
    ASSERT_TRUE(doc.load_string(R"(<parameters><device name="Drive" id="3">
<par name="Label" typetarg="string" strsize="20"><protocol name="Local" commaddr="9" commsubindex="0"/></par>
<par name="Tag" typetarg="string"><protocol name="Local" commaddr="10" commsubindex="0"/></par>
</device></parameters>)"));
    ASSERT_TRUE(devices.LoadDevices(doc.document_element(), folder.path().wstring(), L"", false));
    struct Case {
        const char* align;
        const wchar_t* format;
        int type;
        std::uint32_t word;
        std::vector<std::string> errors = {};
        const wchar_t* name = L"gVar";
        // Kept apart from the errors because the two do not always agree: the unknown custom
        // format CF:Nope reports V2310 and still returns true.
        bool ok = true;
    };
    // For numbers the width sits above bit 27 and the decimals above bit 24: %5.2f gives 5 << 27 |
    // 2 << 24 = 0x2A000000, and right alignment adds 8. For strings the top byte is the length, so
    // 24 gives 0x18. A rejected format leaves the alignment bits only.
    const std::vector<Case> cases = {
        {"Right", L"%+d", INT, 0x00000009},
        {"Center", L"%05d", INT, 0x28000012},
        {"Left", L"%x", INT, 0x00000420},
        {"Right", L"%X", INT, 0x00000808},
        {"Right", L"%6.f", REAL, 0x30000048},
        {"Right", L"%5.2f", REAL, 0x2A000008},
        {"Right", L"%5.2f", INT, 0x00000008, {"V2309 %5.2f"}, L"gVar", false},
        {"Right", L"%d", REAL, 0x00000008, {"V2309 %d"}, L"gVar", false},
        {"Right", L"%s", INT, 0x00000008, {"V2309 %s"}, L"gVar", false},
        {"Right", L"%q", INT, 0x00000008, {"V2310 %q"}, L"gVar", false},
        {"Right", L"%@4d", INT, 0x20001008},
        {"Right", L"[%6.1f]um", REAL, 0x31002008},
        {"Right", L"CF:Money", INT, 0x00180008},
        {"Right", L"CF:Nope", INT, 0x00000008, {"V2310 CF:Nope"}},
        {"Right", L"", INT, 0x00000008},
        {"Left", L"%s", STRING, 0x18000020},                             // declared STRING(24)
        {"Left", L"%s", STRING, 0x20000020, {}, L"@3.9.0:string"},        // explicit parameter
        {"Left", L"%s", STRING, 0x15000020, {}, L"@Drive.Label"},         // strsize + 1
        {"Left", L"%s", STRING, 0x20000020, {}, L"@Drive.Tag"},           // no size: 32
    };
    for (const Case& c : cases) {
        WriterProject p;
        p.Gen().SetParametersManager(&devices);
        p.Gen().SetCustomFormatsArray(new std::vector<std::wstring>{L"Percent", L"Money"});
        // The length 24 counts only for the cases that go by the name gVar. Names starting with @
        // take their length from the parameter instead, although the same variable is passed.
        CPlcVar variable(L"gVar", c.type == STRING ? L"STRING(24)" : c.type == REAL ? L"REAL" : L"INT");
        auto* edit = p.Control<CPageCodeEdit>(p.page, L"E");
        unsigned long word = 0;
        // Widens the alignment name character by character, which is enough for plain ASCII words.
        const std::wstring align(c.align, c.align + std::strlen(c.align));
        EXPECT_EQ(p.Gen().GetEditFormatProp(c.name, c.format, align, nullptr, edit, p.page, &variable, c.type, word),
                  c.ok)
            << Narrow(c.format);
        // The cast makes the comparison the same on platforms where unsigned long has 64 bits.
        EXPECT_EQ(std::uint32_t(word), c.word) << Narrow(c.format) << " " << c.type;
        EXPECT_EQ(p.Errors(), c.errors) << Narrow(c.format);
    }
    // An enumeration takes the alignment only; an unknown alignment leaves the word as it was.
    WriterProject p;
    CSimpleEnum enumeration{};
    // Starts with a bit already set to show that the alignment is added to the word: 0x100 with
    // Center gives 0x110. The format %5.2f on an INT, an error in the table above, is not examined
    // here.
    unsigned long word = 0x100;
    EXPECT_TRUE(p.Gen().GetEditFormatProp(L"gVar", L"%5.2f", L"Center", &enumeration, nullptr, nullptr, nullptr, INT, word));
    EXPECT_EQ(word, 0x110u);
    word = 0;
    EXPECT_TRUE(p.Gen().GetEditFormatProp(L"gVar", L"%d", L"Middle", nullptr, nullptr, nullptr, nullptr, INT, word));
    EXPECT_EQ(word, 0u);
}

// The chart variant returns the word as text, either bare or as a complete assignment. It is
// stricter than the edit variant: an empty format or an unknown custom format is an error and
// gives an empty text.
TEST(Writers, ChartFormatWords)
{
    struct Case {
        const wchar_t* format;
        std::uint32_t start;
        bool statement;
        std::wstring expected;
        std::vector<std::string> errors = {};
    };
    // A word of 0 is written as plain 0, others as 16# with eight digits. The start value is
    // merged in: %+08x with 0x10 keeps that bit in 16#40000413, whose top part is the width, 8 <<
    // 27.
    const std::vector<Case> cases = {
        {L"%d", 0, false, L"0"},
        {L"%5.2f", 0, false, L"16#2A000000"},
        {L"%+08x", 0x10, false, L"16#40000413"},
        {L"%5.2f", 0, true, L"\tfbPCh.formatLeft := 16#2A000000;\n"},
        {L"%d", 0, true, L"\tfbPCh.formatLeft := 0;\n"},
        {L"CF:Money", 0, false, L"16#00180000"},
        {L"CF:Nope", 0, false, L"", {"V2310 CF:Nope"}},
        {L"", 0, false, L"", {"V2310"}},
        {L"%s", 0, false, L"", {"V2309"}},
        {L"%", 0, false, L"", {"V2310 %"}},
    };
    for (const Case& c : cases) {
        WriterProject p;
        p.Gen().SetCustomFormatsArray(new std::vector<std::wstring>{L"Percent", L"Money"});
        // The control's name supplies the instance in the statement: page P and control Ch give
        // fbPCh.
        auto* chart = p.Control<CPageCodeString>(p.page, L"Ch");
        EXPECT_EQ(p.Gen().GetChartFormatStr(L"formatLeft", c.start, chart, c.format, p.page, L"\t", c.statement),
                  c.expected)
            << Narrow(c.format);
        EXPECT_EQ(p.Errors(), c.errors) << Narrow(c.format);
    }
}

namespace {

// Main (20, 20, 200 x 150, no border or title: its area is its client area) opens the frame page Other and
// the pop-ups Big (larger on all four sides), Small (inside) and Side (beside it).
struct KeyProject : Project {
    CPageCodeWnd* main;
    // The flags choose the page model, saving of the covered screen area, and waiting support.
    // They are fixed for the whole project, so a test makes one project for each combination.
    explicit KeyProject(bool flat = false, bool saveScreen = false, bool waiting = false)
    {
        main = Page(L"Main");
        main->m_x = 20;
        main->m_y = 20;
        main->m_width = 200;
        main->m_height = 150;
        Page(L"Other");
        auto popup = [&](const wchar_t* name, int x, int y, int w, int h) {
            // The second argument makes the page a pop-up; Main and Other are created without it.
            CPageCodeWnd* page = Page(name, 1);
            page->m_x = x;
            page->m_y = y;
            page->m_width = w;
            page->m_height = h;
        };
        popup(L"Big", 10, 10, 220, 170);
        popup(L"Small", 50, 50, 40, 30);
        popup(L"Side", 230, 20, 60, 40);
        // Gives Main an action that opens each target, so the pages are connected when the call
        // tree is built below.
        for (const wchar_t* target : {L"Other", L"Big", L"Small", L"Side"})
            Action(main->m_actionList, 1, 1, target);
        PageVar(L"Main", L"a", L"INT");
        Gen().AssignInitPage(L"Main");
        Gen().AssignPageModel(flat ? kPageModelFlat : kPageModelHierarchical);
        Gen().SetSaveScrSupp(saveScreen);
        Gen().SetUseWaiting(waiting);
        // Handles and call tree come last, when all pages, actions and options are in place.
        // EXPECT is used because a fatal assertion cannot return out of a constructor.
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
    }
    // Writes one key action with the label 7 and a fixed comment, and returns the text. It expects
    // success, so tests of failing actions call the generator directly.
    std::wstring Key(int code, const std::wstring& text, CPageCodeWnd* page = nullptr)
    {
        CPageCodeAction action;
        action.m_actionId = code;
        action.m_text = text;
        std::wstring out;
        EXPECT_TRUE(Gen().ImplementKeyAction(&action, page ? page : main, 7, L"(* C *)", out)) << code;
        return out;
    }
};

} // namespace

TEST(KeyActions, OpeningPages)
{
    KeyProject plain;
    // A page that opens itself needs no call, but the CASE branch still needs a statement, hence
    // the harmless assignment.
    EXPECT_EQ(plain.Key(1, L"Main"), L"\n7:\t(* C *)\n(* Auto-invocation: NOP *)\nres := 0;\n");

    // Flat model: a frame page replaces the page; a pop-up is called between a push and a pop.
    KeyProject flat(true);
    EXPECT_EQ(flat.Key(1, L"Other"), L"\n7:\t(* C *)\nres := Video_Lock( res );\nguiCallStack[ giStackPtr ] := 1;\nRETURN;\n");
    const std::wstring small = flat.Key(1, L"Small");
    EXPECT_LT(small.find(L"\tgiStackPtr := giStackPtr + 1;\n\tfbSmall();\n"),
              small.find(L"\tgiStackPtr := giStackPtr - 1;\n"));
    // With waiting support, the flat model leaves by setting two flags and EXIT instead of the
    // RETURN expected above.
    KeyProject flatWaiting(true, false, true);
    EXPECT_TRUE(Has(flatWaiting.Key(1, L"Other"),
                    L"guiCallStack[ giStackPtr ] := 1;\nbEndEvents := TRUE;\nbEndPage := TRUE;\nEXIT;\n"));

    // Save-screen: the strips of a pop-up larger than the page, none of one inside (always redrawn), and
    // the whole area of one beside the page (nothing of the page to redraw).
    KeyProject save(false, true);
    // Main covers 20 to 219 by 20 to 169 and Big covers 10 to 229 by 10 to 179. What sticks out is
    // cut into four strips without overlap: the upper and lower ones take the full width, the left
    // and right ones only Main's rows, 20 to 169.
    const std::wstring big = save.Key(1, L"Big");
    for (const wchar_t* strip : {L"( 10, 10, 229, 19 );\t(* Upper area *)", L"( 10, 170, 229, 179 );\t(* Lower area *)",
                                 L"( 10, 20, 19, 169 );\t(* Left area *)", L"( 220, 20, 229, 169 );\t(* Right area *)"}) {
        EXPECT_TRUE(Has(big, std::wstring(L"\tres := Video_SaveRect") + strip)) << Narrow(strip);
        EXPECT_TRUE(Has(big, std::wstring(L"\tres := Video_WriteFromBuff") + strip)) << Narrow(strip);
    }
    // The order matters: the screen is saved before the pop-up is pushed and drawn, and written
    // back only after it has been popped.
    EXPECT_LT(big.find(L"Video_SaveRect"), big.find(L"giStackPtr + 1"));
    EXPECT_GT(big.find(L"Video_WriteFromBuff"), big.find(L"giStackPtr - 1"));
    EXPECT_FALSE(Has(big, L"Area to be erased")) << "written back, not redrawn";
    const std::wstring inside = save.Key(1, L"Small");
    EXPECT_FALSE(Has(inside, L"Video_SaveRect"));
    EXPECT_FALSE(Has(inside, L"Video_WriteFromBuff"));
    // The area to redraw has inclusive corners: 50 + 40 - 1 = 89 and 50 + 30 - 1 = 79.
    EXPECT_TRUE(Has(inside, L"\tx1 := 50;\n\ty1 := 50;\n\tx2 := 89;\n\ty2 := 79;\n\tbStatRedrw := TRUE;\n"));
    const std::wstring beside = save.Key(1, L"Side");
    EXPECT_TRUE(Has(beside, L"\tres := Video_SaveRect( 230, 20, 289, 59 );\t(* Whole area *)\n"));
    EXPECT_TRUE(Has(beside, L"\tres := Video_WriteFromBuff( 230, 20, 289, 59 );\t(* Whole area *)\n"));
    // Side starts at x = 230, to the right of Main's last column 219, so there is no common area.
    // No coordinate of -1 may appear; the stack statement does not match because it is written
    // with spaces.
    EXPECT_EQ(beside.find(L"-1"), std::wstring::npos) << Narrow(beside);
    EXPECT_FALSE(Has(beside, L"Area to be erased"));
    for (const std::wstring* text : {&big, &inside, &beside})
        EXPECT_EQ(StMessages(L"WHILE TRUE DO\nCASE key OF" + *text + L"END_CASE;\nEND_WHILE;\n"), "");
    EXPECT_EQ(save.Errors(), std::vector<std::string>{});
}

// Covers the key actions that insert a procedure, those that write nothing but their label, and
// those that fail.
TEST(KeyActions, ProceduresAndOtherCodes)
{
    KeyProject p;
    p.Procedure(L"Main", L"Count", L"a := a + 1;\nIF a > 5 THEN a := 0; END_IF;");
    // The procedure is copied into the branch one tab deep, with a line break after each semicolon
    // and after THEN, and with a renamed to Main_a throughout.
    EXPECT_EQ(p.Key(0, L"Count"),
              L"\n7:\t(* C *)\n\tMain_a := Main_a + 1 ;\n\tIF Main_a > 5 THEN\n\tMain_a := 0 ;\n\tEND_IF ;\n\t\n");

    // Literals stay whole ('It$'s' is one text, the number literals one token each): a line break after
    // every ";" and the page variable renamed behind the text.
    p.Procedure(L"Main", L"Texts",
                L"m := 'It$'s'; x := a-1; r := 2.0E-1; s := 1.5E+3; q := 'C:\\temp\\'; n := a;");
    // The minus in a-1 is an operator and gets spaces, while the one in 2.0E-1 is part of the
    // number. A backslash is an ordinary character in Structured Text, so 'C:\temp\' ends at its
    // last apostrophe.
    const std::wstring texts = p.Key(0, L"Texts");
    for (const wchar_t* part : {L"m := 'It$'s' ;\n", L"x := Main_a - 1 ;\n", L"r := 2.0E-1 ;\n", L"s := 1.5E+3 ;\n",
                                L"q := 'C:\\temp\\' ;\n", L"n := Main_a ;\n"})
        EXPECT_TRUE(Has(texts, part)) << Narrow(part) << "\n" << Narrow(texts);
    EXPECT_EQ(StMessages(L"CASE key OF" + texts + L"END_CASE;\n"), "") << Narrow(texts);

    // Codes 5 to 8 (and 11) write the label only.
    for (int code : {5, 6, 7, 8, 11})
        EXPECT_EQ(p.Key(code, L""), L"\n7:\t(* C *)\n") << code;
    EXPECT_EQ(p.Errors(), std::vector<std::string>{});

    // A missing procedure (2306) and a missing page (2313).
    for (const wchar_t* name : {L"", L"Missing"}) {
        // A new project for each name, so that exactly one error is in the list and those of the
        // project above stay empty.
        KeyProject q;
        CPageCodeAction action;
        action.m_actionId = 0;
        action.m_text = name;
        std::wstring out;
        EXPECT_FALSE(q.Gen().ImplementKeyAction(&action, q.main, 7, L"(* C *)", out));
        // An empty name is reported as the bare number, a name that is not found as the number
        // followed by the name.
        EXPECT_EQ(q.Errors(), std::vector<std::string>{*name ? "V2306 Missing" : "V2306"});
    }
    KeyProject q;
    CPageCodeAction action;
    action.m_actionId = 2;
    std::wstring out;
    // Without a target page the action fails before anything is written, so not even the label
    // reaches the output.
    EXPECT_FALSE(q.Gen().ImplementKeyAction(&action, nullptr, 7, L"(* C *)", out));
    EXPECT_EQ(q.Errors(), std::vector<std::string>{"V2313"});
    EXPECT_EQ(out, L"");
}
