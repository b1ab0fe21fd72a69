/*
 * Turns a syntax tree into text in two forms, through two separate sets of recursive functions
 * that append to one string passed down by reference. On the print side, PrintList, PrintStmt and
 * Print hand the tree down from statement list to expression, carry an indentation depth and
 * decide from the operators where parentheses are needed. On the dump side, every operation and
 * statement is bracketed, so neither precedence nor depth plays a part. The two sides share only
 * the operator spellings, and the tree itself is only read.
 */
#include "QeTranslator/st/StPrinter.h"

namespace st {
namespace {

// Both Print and Dump take the spelling from here, so changing one alters the ST text and the
// dumps together.
const wchar_t* BinaryText(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Or:
        return L"OR";
    case BinaryOp::Xor:
        return L"XOR";
    case BinaryOp::And:
        return L"AND";
    case BinaryOp::Equal:
        return L"=";
    case BinaryOp::NotEqual:
        return L"<>";
    case BinaryOp::Less:
        return L"<";
    case BinaryOp::Greater:
        return L">";
    case BinaryOp::LessEqual:
        return L"<=";
    case BinaryOp::GreaterEqual:
        return L">=";
    case BinaryOp::Add:
        return L"+";
    case BinaryOp::Sub:
        return L"-";
    case BinaryOp::Mul:
        return L"*";
    case BinaryOp::Div:
        return L"/";
    case BinaryOp::Mod:
        return L"MOD";
    case BinaryOp::Power:
        return L"**";
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return L"?";
}

// Picks the operands that Operand puts in parentheses. Names, literals, members, indexes and calls
// count as closed units. Null gives false, so a missing operand goes on to Print, which writes its
// marker.
bool IsOperation(const Expr* e)
{
    return e && (e->kind == ExprKind::Unary || e->kind == ExprKind::Binary);
}

// Binding of a binary operator, tightest highest; operators of one level associate to the left.
int Binding(BinaryOp op)
{
    // Print only tests two results for equality, so what matters is which operators share a
    // number. The groups must match the parser's levels: if "*" shared a number with "+", the tree
    // (a + b) * c would print as "a + b * c" and read back as another tree.
    switch (op) {
    case BinaryOp::Or:
        return 1;
    case BinaryOp::Xor:
        return 2;
    case BinaryOp::And:
        return 3;
    case BinaryOp::Equal:
    case BinaryOp::NotEqual:
        return 4;
    case BinaryOp::Less:
    case BinaryOp::Greater:
    case BinaryOp::LessEqual:
    case BinaryOp::GreaterEqual:
        return 5;
    case BinaryOp::Add:
    case BinaryOp::Sub:
        return 6;
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Mod:
        return 7;
    case BinaryOp::Power:
        return 8;
    }
    return 0;
}

// Declared ahead because Operand and Print call each other.
void Print(std::wstring& out, const Expr* e);

// Adds parentheses by the operand's kind alone, without weighing precedence: negating a sum gives
// "-(a + b)", negating a name gives "-a". Cases that can do without them are sorted out in Print
// before it calls this.
void Operand(std::wstring& out, const Expr* e)
{
    if (IsOperation(e)) {
        out += L'(';
        Print(out, e);
        out += L')';
    } else {
        Print(out, e);
    }
}

void Print(std::wstring& out, const Expr* e)
{
    // Keeps an incomplete tree printable at any depth, since callers pass child pointers on
    // without testing them.
    if (!e) {
        out += L"<missing>";
        return;
    }
    switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Literal:
        out += e->text;
        break;
    case ExprKind::This:
        out += L"THIS";
        break;
    case ExprKind::Super:
        out += L"SUPER";
        break;
    case ExprKind::Unary:
        // A unary operand of a unary operator needs no parentheses: "- -a", "NOT -a".
        out += e->unary == UnaryOp::Not ? L"NOT " : L"-";
        if (e->left && e->left->kind == ExprKind::Unary) {
            // The space keeps two minus signs from running together as "--a". The other pairs need
            // none, because NOT brings its own space.
            if (e->unary == UnaryOp::Negate && e->left->unary == UnaryOp::Negate)
                out += L' ';
            Print(out, e->left);
        } else {
            Operand(out, e->left);
        }
        break;
    case ExprKind::Binary:
        // A chain of one level prints without parentheses: "a + b - c" reads back as "(a + b) - c".
        if (e->left && e->left->kind == ExprKind::Binary && Binding(e->left->binary) == Binding(e->binary))
            Print(out, e->left);
        else
            Operand(out, e->left);
        // Power is written tight, "a**b"; the other operators get a space on both sides, which the
        // word operators such as MOD need to stay apart from names.
        out += e->binary == BinaryOp::Power ? L"" : L" ";
        out += BinaryText(e->binary);
        out += e->binary == BinaryOp::Power ? L"" : L" ";
        // The right side never gets the same-level exception. For a - (b - c) the parentheses must
        // stay, because "a - b - c" reads back as (a - b) - c.
        Operand(out, e->right);
        break;
    case ExprKind::Member:
        Print(out, e->left);
        out += L'.';
        out += e->text;
        break;
    case ExprKind::Index:
        Print(out, e->left);
        out += L'[';
        for (const ExprList* i = e->indexes; i; i = i->next) {
            Print(out, i->expr);
            if (i->next)
                out += L", ";
        }
        out += L']';
        break;
    case ExprKind::Call:
        Print(out, e->left);
        out += L'(';
        for (const Actual* a = e->actuals; a; a = a->next) {
            // Positional actuals have an empty name and print as the bare value. A call with one
            // input and one output gives "fb(IN := x, Q => y)".
            if (a->kind != ActualKind::Positional) {
                out += a->name;
                out += a->kind == ActualKind::Input ? L" := " : L" => ";
            }
            Print(out, a->value);
            if (a->next)
                out += L", ";
        }
        out += L')';
        break;
    case ExprKind::AddressOf:
        out += L'?';
        Print(out, e->left);
        break;
    case ExprKind::Content:
        out += L'@';
        Print(out, e->left);
        break;
    // The marker is not ST, so a text that contains it is for reading and not for parsing back.
    case ExprKind::Bad:
        out += L"<error>";
        break;
    }
}

// The depth must not be negative, as the cast would turn it into a huge count. PrintSt starts at 0
// and nested lists only add 1.
void Indent(std::wstring& out, int depth)
{
    out.append(static_cast<size_t>(depth) * 4, L' ');
}

void PrintList(std::wstring& out, const Stmt* s, int depth);

// Tests the flag and not the list, because an ELSE part may be written without statements. Its
// line is then still printed, and the tree read back keeps hasElse.
void PrintElse(std::wstring& out, const Stmt* s, int depth)
{
    if (!s->hasElse)
        return;
    Indent(out, depth);
    out += L"ELSE\n";
    PrintList(out, s->elseBody, depth + 1);
}

// Writes one statement with its line end; s must not be null. The first line is indented here, so
// the cases below indent only their further lines.
void PrintStmt(std::wstring& out, const Stmt* s, int depth)
{
    Indent(out, depth);
    switch (s->kind) {
    case StmtKind::Empty:
        out += L";\n";
        break;
    case StmtKind::Assign:
    case StmtKind::QueryAssign:
        Print(out, s->target);
        out += s->kind == StmtKind::Assign ? L" := " : L" ?= ";
        Print(out, s->value);
        out += L";\n";
        break;
    case StmtKind::Call:
        Print(out, s->target);
        out += L";\n";
        break;
    case StmtKind::If:
        for (const CondArm* arm = s->arms; arm; arm = arm->next) {
            // The indentation of the IF line is already written; each ELSIF starts a new line and
            // needs its own.
            if (arm != s->arms)
                Indent(out, depth);
            out += arm == s->arms ? L"IF " : L"ELSIF ";
            Print(out, arm->condition);
            out += L" THEN\n";
            PrintList(out, arm->body, depth + 1);
        }
        PrintElse(out, s, depth);
        Indent(out, depth);
        out += L"END_IF;\n";
        break;
    case StmtKind::Case:
        out += L"CASE ";
        Print(out, s->value);
        out += L" OF\n";
        for (const CaseArm* arm = s->cases; arm; arm = arm->next) {
            Indent(out, depth);
            // A label without an upper bound is a single value. The labels 1 and 3 to 5 of one arm
            // print as "1, 3..5:".
            for (const CaseLabel* label = arm->labels; label; label = label->next) {
                Print(out, label->low);
                if (label->high) {
                    out += L"..";
                    Print(out, label->high);
                }
                if (label->next)
                    out += L", ";
            }
            out += L":\n";
            PrintList(out, arm->body, depth + 1);
        }
        PrintElse(out, s, depth);
        Indent(out, depth);
        out += L"END_CASE;\n";
        break;
    case StmtKind::For:
        out += L"FOR ";
        Print(out, s->target);
        out += L" := ";
        Print(out, s->value);
        out += L" TO ";
        Print(out, s->limit);
        // Without this test a loop that has no BY part would print "BY <missing>".
        if (s->step) {
            out += L" BY ";
            Print(out, s->step);
        }
        out += L" DO\n";
        PrintList(out, s->body, depth + 1);
        Indent(out, depth);
        out += L"END_FOR;\n";
        break;
    case StmtKind::While:
    // The two loops differ only in their keywords. A printed WAITING loop reads back as one only
    // when the parser's waitExtension option is on.
    case StmtKind::Waiting:
        out += s->kind == StmtKind::While ? L"WHILE " : L"WAITING ";
        Print(out, s->value);
        out += L" DO\n";
        PrintList(out, s->body, depth + 1);
        Indent(out, depth);
        out += s->kind == StmtKind::While ? L"END_WHILE;\n" : L"END_WAITING;\n";
        break;
    // The condition follows the body, on a line of its own and without a semicolon; the semicolon
    // comes after END_REPEAT.
    case StmtKind::Repeat:
        out += L"REPEAT\n";
        PrintList(out, s->body, depth + 1);
        Indent(out, depth);
        out += L"UNTIL ";
        Print(out, s->value);
        out += L"\n";
        Indent(out, depth);
        out += L"END_REPEAT;\n";
        break;
    case StmtKind::Exit:
        out += L"EXIT;\n";
        break;
    case StmtKind::Return:
        out += L"RETURN;\n";
        break;
    // The text goes out exactly as stored, with no indentation or line break added inside the
    // markers, since the parser would take such additions as part of the IL text.
    case StmtKind::IlBlock:
        out += L"{IL}";
        out += s->text;
        out += L"{IL}\n";
        break;
    case StmtKind::Pragma:
        out += L'{';
        out += s->text;
        out += L"}\n";
        break;
    }
}

// Walks the siblings in a loop, so a long body costs no stack; only nested bodies recurse. An
// empty list writes nothing.
void PrintList(std::wstring& out, const Stmt* s, int depth)
{
    for (; s; s = s->next)
        PrintStmt(out, s, depth);
}

// ---- dump ----

void Dump(std::wstring& out, const Expr* e)
{
    // Holds the place of an absent child so that the positions of the others stay readable: a loop
    // from 1 to 10 without BY starts "(for i #1 #10 _ {".
    if (!e) {
        out += L"_";
        return;
    }
    switch (e->kind) {
    case ExprKind::Name:
        out += e->text;
        return;
    case ExprKind::Literal:
        // The mark tells a literal from a name with the same text. The literal kind is not
        // written, so trees that differ only in that dump alike.
        out += L"#";
        out += e->text;
        return;
    case ExprKind::This:
        out += L"THIS";
        return;
    case ExprKind::Super:
        out += L"SUPER";
        return;
    case ExprKind::Bad:
        out += L"!";
        return;
    default:
        break;
    }
    // The leaf kinds have returned above; what remains has children and gets brackets.
    out += L'(';
    switch (e->kind) {
    case ExprKind::Unary:
        // The word "neg" keeps the sign apart from subtraction: "(neg a)" against "(- a b)".
        out += e->unary == UnaryOp::Not ? L"NOT " : L"neg ";
        Dump(out, e->left);
        break;
    case ExprKind::Binary:
        out += BinaryText(e->binary);
        out += L' ';
        Dump(out, e->left);
        out += L' ';
        Dump(out, e->right);
        break;
    case ExprKind::Member:
        out += L". ";
        Dump(out, e->left);
        out += L' ';
        out += e->text;
        break;
    case ExprKind::Index:
        out += L"[] ";
        Dump(out, e->left);
        for (const ExprList* i = e->indexes; i; i = i->next) {
            out += L' ';
            Dump(out, i->expr);
        }
        break;
    case ExprKind::Call:
        out += L"call ";
        Dump(out, e->left);
        // The formal name is joined to its value without spaces, as in "(call fb IN:=#1 Q=>y)", so
        // each actual remains one item.
        for (const Actual* a = e->actuals; a; a = a->next) {
            out += L' ';
            if (a->kind != ActualKind::Positional) {
                out += a->name;
                out += a->kind == ActualKind::Input ? L":=" : L"=>";
            }
            Dump(out, a->value);
        }
        break;
    case ExprKind::AddressOf:
        out += L"? ";
        Dump(out, e->left);
        break;
    case ExprKind::Content:
        out += L"@ ";
        Dump(out, e->left);
        break;
    default:
        break;
    }
    out += L')';
}

void DumpList(std::wstring& out, const Stmt* s);

// Writes " else {}" for an ELSE part without statements, so the dump differs from that of a
// statement with no ELSE.
void DumpElse(std::wstring& out, const Stmt* s)
{
    if (!s->hasElse)
        return;
    out += L" else {";
    DumpList(out, s->elseBody);
    out += L"}";
}

// Brackets one statement with its nested bodies in braces: IF a THEN b := 1; END_IF; becomes "(if
// a {(:= b #1)})".
void DumpStmt(std::wstring& out, const Stmt* s)
{
    out += L'(';
    switch (s->kind) {
    case StmtKind::Empty:
        out += L"empty";
        break;
    case StmtKind::Assign:
    case StmtKind::QueryAssign:
        out += s->kind == StmtKind::Assign ? L":= " : L"?= ";
        Dump(out, s->target);
        out += L' ';
        Dump(out, s->value);
        break;
    case StmtKind::Call:
        Dump(out, s->target);
        break;
    case StmtKind::If:
        out += L"if";
        for (const CondArm* arm = s->arms; arm; arm = arm->next) {
            out += L" ";
            Dump(out, arm->condition);
            out += L" {";
            DumpList(out, arm->body);
            out += L"}";
        }
        DumpElse(out, s);
        break;
    case StmtKind::Case:
        out += L"case ";
        Dump(out, s->value);
        for (const CaseArm* arm = s->cases; arm; arm = arm->next) {
            out += L" [";
            // The labels 1 and 3 to 5 give "[#1 #3..#5]"; the square brackets keep them apart from
            // the arm's statements.
            for (const CaseLabel* label = arm->labels; label; label = label->next) {
                Dump(out, label->low);
                if (label->high) {
                    out += L"..";
                    Dump(out, label->high);
                }
                if (label->next)
                    out += L' ';
            }
            out += L"] {";
            DumpList(out, arm->body);
            out += L"}";
        }
        DumpElse(out, s);
        break;
    case StmtKind::For:
        out += L"for ";
        Dump(out, s->target);
        out += L' ';
        Dump(out, s->value);
        out += L' ';
        Dump(out, s->limit);
        out += L' ';
        Dump(out, s->step);
        out += L" {";
        DumpList(out, s->body);
        out += L"}";
        break;
    // All three put the condition before the body, also for REPEAT, where the source has it last;
    // the leading word tells them apart.
    case StmtKind::While:
    case StmtKind::Waiting:
    case StmtKind::Repeat:
        out += s->kind == StmtKind::While ? L"while " : s->kind == StmtKind::Waiting ? L"waiting " : L"repeat ";
        Dump(out, s->value);
        out += L" {";
        DumpList(out, s->body);
        out += L"}";
        break;
    case StmtKind::Exit:
        out += L"exit";
        break;
    case StmtKind::Return:
        out += L"return";
        break;
    case StmtKind::IlBlock:
        out += L"il \"";
        out += s->text;
        out += L"\"";
        break;
    case StmtKind::Pragma:
        out += L"pragma \"";
        out += s->text;
        out += L"\"";
        break;
    }
    out += L')';
}

// Writes no separator or line break between statements, as the brackets of each one already
// delimit it.
void DumpList(std::wstring& out, const Stmt* s)
{
    for (; s; s = s->next)
        DumpStmt(out, s);
}

} // namespace

// Gives the bare expression without semicolon or line end; null gives "<missing>".
std::wstring PrintExpr(const Expr* expr)
{
    std::wstring out;
    Print(out, expr);
    return out;
}

// Prints the given statement and all that follow it through next, starting at the left margin.
// Null gives an empty string.
std::wstring PrintSt(const Stmt* body)
{
    std::wstring out;
    PrintList(out, body, 0);
    return out;
}

// Source positions are left out, so the same statements laid out differently give equal strings.
// Null gives an empty string.
std::wstring DumpSt(const Stmt* body)
{
    std::wstring out;
    DumpList(out, body);
    return out;
}

} // namespace st
