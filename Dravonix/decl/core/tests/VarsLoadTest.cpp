// Loading the tables of the example's POUs and the global list: rows, sections, pins, the result row, the
// column layouts and the per-cell rules (AllowEdit, GetEnum, GetColType).
#include "VarsTestSupport.h"

namespace varstest {

TEST_F(VarsTest, RowsOfEachPOUKindAndOfTheGlobalList)
{
    auto block = Doc(POU(L"Motor"));
    EXPECT_EQ(block->GetLayout(), Layout::Section);
    // Locals, constants, then in-outs, inputs, outputs and externals with their positions as pins.
    EXPECT_EQ(Rows(*block), L"count:0:0 acc:3:0 run:1:0 target:1:1 gain:1:2 busy:2:0 speed:4:0");
    auto program = Doc(POU(L"Main"));
    EXPECT_EQ(program->GetLayout(), Layout::Program);
    EXPECT_EQ(Rows(*program), L"m:0:0 a:0:0 b:0:0 c:0:0 s:0:0 d:0:0 e:0:0");
    auto function = Doc(POU(L"Twice"));
    EXPECT_EQ(Rows(*function), L"x:1:0 Twice:5:0");
    EXPECT_EQ(Cell(*function, 1, ColumnKind::Description), L"Function result");
    EXPECT_TRUE(function->IsResultRow(1));
    ASSERT_NE(Method(), nullptr);
    auto method = Doc(Method());
    EXPECT_EQ(Rows(*method), L"force:1:0 Start:5:0");
    EXPECT_EQ(Cell(*method, 1, ColumnKind::Description), L"Method result");
    auto list = ListDoc();
    EXPECT_EQ(list->GetLayout(), Layout::List);
    EXPECT_EQ(Rows(*list), L"speed:0:0 level:0:0 maxv:0:0");

    // Column layouts: kinds in order, 255 past the end.
    const std::vector<int> section{0, 1, 2, 3, 7, 6, 8, 9}, prog{2, 3, 5, 7, 6, 8, 9}, lst{2, 3, 5, 4, 7, 6, 8, 9};
    for (auto [doc, kinds] : {std::pair{block.get(), &section}, {program.get(), &prog}, {list.get(), &lst}}) {
        for (std::size_t col = 0; col < kinds->size(); ++col)
            EXPECT_EQ(doc->GetColumnKind(int(col)), (*kinds)[col]);
        EXPECT_EQ(doc->GetColumnKind(int(kinds->size())), 255);
        std::wstring text = L"kept";
        EXPECT_EQ(doc->GetElemS(0, int(kinds->size()), text), 0) << "no column";
        EXPECT_EQ(doc->AllowEdit(0, int(kinds->size())), 0);
        EXPECT_EQ(doc->GetColumns().size(), kinds->size());
    }
    EXPECT_EQ(block->GetColumns()[1].flagB, 1) << "Pin is a position column";
    EXPECT_EQ(block->GetColumns()[4].maxChars, 20) << "the section layout's Array";
    EXPECT_EQ(list->GetColumns()[4].maxChars, 10);

    // Cells: pins in decimal only for sections 1 to 3, "No" for a scalar's array, the string's length.
    EXPECT_EQ(Cell(*block, 3, ColumnKind::Pin), L"1");
    EXPECT_EQ(Cell(*block, 0, ColumnKind::Pin), L"");
    EXPECT_EQ(Cell(*block, 6, ColumnKind::Pin), L"");
    EXPECT_EQ(Cell(*program, 1, ColumnKind::Array), L"No");
    EXPECT_EQ(Cell(*program, 4, ColumnKind::Type), L"STRING");
    EXPECT_EQ(Cell(*list, 1, ColumnKind::Address), L"%MB60000.0");
    int value = -1;
    EXPECT_EQ(block->GetElemI(5, Col(*block, ColumnKind::Class), value), 1);
    EXPECT_EQ(value, VARSEC_OUTPUT);
}

TEST_F(VarsTest, ChoiceListsFollowThePOUKindAndLanguage)
{
    auto texts = [](const CEnum* list) {
        std::wstring text;
        if (list)
            for (const CEnumElem& e : list->GetElems())
                text += (text.empty() ? L"" : L",") + e.str;
        return text;
    };
    auto block = Doc(POU(L"Motor"));
    const int cls = Col(*block, ColumnKind::Class), attr = Col(*block, ColumnKind::Attribute);
    EXPECT_EQ(texts(block->GetEnum(0, cls)), L"VAR,VAR_INPUT,VAR_OUTPUT,VAR_IN_OUT,VAR_EXTERNAL");
    EXPECT_EQ(texts(block->GetEnum(0, attr)), L"..,CONSTANT");
    auto function = Doc(POU(L"Twice"));
    EXPECT_EQ(texts(function->GetEnum(0, cls)), L"VAR,VAR_INPUT");
    EXPECT_EQ(texts(function->GetEnum(1, cls)), L"RESULT");
    auto method = Doc(Method());
    EXPECT_EQ(texts(method->GetEnum(0, cls)), L"VAR,VAR_INPUT");
    // Body language 6: a function offers only inputs, a block no externals.
    POU(L"Twice")->SetLanguage(TYSRC_EMBEDDED);
    POU(L"Motor")->SetLanguage(TYSRC_EMBEDDED);
    EXPECT_EQ(texts(function->GetEnum(0, cls)), L"VAR_INPUT");
    EXPECT_EQ(texts(block->GetEnum(0, cls)), L"VAR,VAR_INPUT,VAR_OUTPUT,VAR_IN_OUT");
    auto list = ListDoc();
    EXPECT_EQ(texts(list->GetEnum(0, Col(*list, ColumnKind::Attribute))), L"---,CONSTANT,RETAIN");
    EXPECT_EQ(list->GetEnum(0, Col(*list, ColumnKind::Name)), nullptr);
    EXPECT_EQ(list->GetEnum(0, Col(*list, ColumnKind::Group)), &list->GetGroupEnum());
}

TEST_F(VarsTest, EditRulesPerColumnAndRow)
{
    auto function = Doc(POU(L"Twice"));
    const int type = Col(*function, ColumnKind::Type), array = Col(*function, ColumnKind::Array);
    // The result row: only its type, and its array while the type is a string.
    EXPECT_EQ(function->AllowEdit(1, type), 1);
    EXPECT_EQ(function->AllowEdit(1, array), 0);
    EXPECT_EQ(function->AllowEdit(1, Col(*function, ColumnKind::Name)), 0);
    EXPECT_EQ(function->SetElemS(1, type, L"STRING", 0), 1);
    EXPECT_EQ(function->AllowEdit(1, array), 1);
    // A function's input: no initial value (only constants have one), pins editable.
    EXPECT_EQ(function->AllowEdit(0, Col(*function, ColumnKind::Init)), 0);
    EXPECT_EQ(function->AllowEdit(0, Col(*function, ColumnKind::Pin)), 1);

    auto block = Doc(POU(L"Motor"));
    const int attr = Col(*block, ColumnKind::Attribute), pin = Col(*block, ColumnKind::Pin);
    EXPECT_EQ(block->AllowEdit(0, attr), 1) << "VAR";
    EXPECT_EQ(block->AllowEdit(2, attr), 0) << "VAR_INPUT";
    EXPECT_EQ(block->AllowEdit(0, pin), 0);
    EXPECT_EQ(block->AllowEdit(2, pin), 1);
    owner.readOnly = true;
    EXPECT_EQ(block->AllowEdit(0, Col(*block, ColumnKind::Name)), 0) << "read-only document";
    owner.readOnly = false;

    auto list = ListDoc();
    EXPECT_EQ(list->AllowEdit(1, Col(*list, ColumnKind::Attribute)), 0) << "mapped";
    EXPECT_EQ(list->AllowEdit(0, Col(*list, ColumnKind::Attribute)), 1);

    // The Init value cell: a block instance is a button only and marks the row.
    auto program = Doc(POU(L"Main"));
    const int init = Col(*program, ColumnKind::Init);
    EXPECT_EQ(program->GetColType(0, init), EG_TYC_BTN);
    EXPECT_EQ(program->GetRows()[0].instance, 1);
    EXPECT_EQ(program->GetColType(1, init), EG_TYC_TEXTBTN);
    EXPECT_EQ(program->GetRows()[1].instance, 0);
    EXPECT_EQ(program->GetColType(99, init), 1);
}
} // namespace varstest
