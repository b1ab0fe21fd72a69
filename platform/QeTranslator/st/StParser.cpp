/*
 * Turns the tokens of a statement body into a tree of statements and expressions by recursive
 * descent, and passes the messages found on to the error list. Parse lets the lexer fill the token
 * list, then a short-lived Impl walks it with one position, m_pos, which each parsing method
 * leaves behind the tokens it took. Errors do not unwind: m_panic keeps follow-up messages quiet
 * until a later statement or end word, and m_stop makes the loops run out once the nesting or
 * message limit is hit. Report reads the tree that the last Parse left.
 */
#include "QeTranslator/st/StParser.h"

#include <algorithm>

#include "QeSyntax/Parser.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcMacroProcess.h"

using namespace st;

namespace {

// Message numbers of the parser.
enum : int {
    // Raised through Abort when MaxNesting is exceeded; parsing ends there instead of recovering.
    ST_NESTING = 1282,
    ST_EXIT_OUTSIDE_LOOP = 1283,
    ST_MISSING_END_IF = 1284,
    // Used both for a token that cannot begin a statement and for an end word that no open
    // statement claims.
    ST_INVALID_STATEMENT = 1285,
    ST_INVALID_ASSIGNMENT = 1286,
    ST_MISSING_SEMICOLON = 1287,
    ST_INVALID_EXPRESSION = 1288,
    ST_MISSING_DO = 1289,
    ST_MISSING_END_WHILE = 1290,
    ST_MISSING_END_FOR = 1291,
    ST_MISSING_END_REPEAT = 1292,
    // Also stands for an empty condition: in "IF THEN" no expression starts, and ParseIf passes
    // this number for that case.
    ST_MISSING_THEN = 1293,
    // Covers a missing TO and also a missing limit after it.
    ST_MISSING_TO = 1294,
    ST_MISSING_BY = 1295,
    ST_MISSING_UNTIL = 1296,
    // Raised when a designator is neither assigned nor called, as in "x;", and when FOR has no
    // ":=" after its variable.
    ST_ASSIGN_EXPECTED = 1297,
    ST_INVALID_ADDRESS = 1298,
    ST_INVALID_SIZE = 1299,
    ST_MIXED_ACTUALS = 1301,
    // Shared by a missing ")" and a missing "]".
    ST_UNBALANCED = 1304,
    ST_MULTIPLE_ASSIGNMENT = 1308,
    ST_MISSING_END_WAITING = 1311,
    // CASE has no numbers of its own: a missing OF, a bad label and a missing END_CASE come out as
    // this one.
    ST_SYNTAX = 1312,
    ST_DUPLICATE_FORMAL = 1317,
    ST_THIS_SUPER = 1318,
    // Covers "?=" with a side that is no designator, and "?=" met inside an expression.
    ST_QUERY_INTERFACE = 1319,
    ST_CONTENT_OF_EXPRESSION = 1320,
};

// ASCII letters compare regardless of case.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    return CParser::CompareWords(a, b, true) == 0;
}

// Decides what may be assigned to, addressed or dereferenced. Null gives false, and so do calls,
// literals and a bare THIS, while a member of THIS is a Member node and passes.
bool IsDesignator(const Expr* e)
{
    return e && (e->kind == ExprKind::Name || e->kind == ExprKind::Member || e->kind == ExprKind::Index ||
                 e->kind == ExprKind::Content);
}

// Words that end a statement list.
bool IsCloser(Kw k)
{
    // ELSE, ELSIF and UNTIL belong here although their statement goes on: they end the inner list,
    // and the method that opened the statement then decides whether the word fits. A new end word
    // has to be added here, or ParseList would run into it as an invalid statement.
    switch (k) {
    case Kw::EndIf:
    case Kw::Else:
    case Kw::Elsif:
    case Kw::EndCase:
    case Kw::EndFor:
    case Kw::EndWhile:
    case Kw::Until:
    case Kw::EndRepeat:
    case Kw::EndWaiting:
        return true;
    default:
        return false;
    }
}

// Words that start a statement.
bool IsStatementKeyword(Kw k)
{
    // Recover stops at these words because they cannot occur inside an expression. Plain names are
    // left out, since a name may just as well be the rest of the broken statement.
    switch (k) {
    case Kw::If:
    case Kw::Case:
    case Kw::For:
    case Kw::While:
    case Kw::Repeat:
    case Kw::Waiting:
    case Kw::Exit:
    case Kw::Return:
        return true;
    default:
        return false;
    }
}

} // namespace

// Holds the state of one run over one token list. The position, the error state and the loop count
// start fresh with each object, so Parse makes a new one for each body.
class CStParser::Impl {
public:
    Impl(const std::vector<Token>& tokens, CStTree& tree, const StParseOptions& options)
        : m_toks(tokens), m_tree(tree), m_options(options)
    {}

    Stmt* ParseBody()
    {
        // ParseList stops at an end word without taking it. At this level no statement is open, so
        // such a word is reported and skipped, and parsing goes on into the same list: in "a := 1;
        // END_IF b := 2;" both assignments are kept.
        Stmt* head = nullptr;
        Stmt** tail = &head;
        while (!m_stop) {
            Append(tail, ParseList(false));
            if (Cur().kind == TokKind::End || m_stop)
                break;
            // A closer no statement opened.
            m_panic = false;
            Error(ST_INVALID_STATEMENT, Cur().span, m_pos);
            Next();
        }
        return head;
    }

private:
    // ---- tokens ----
    const Token& Cur() const { return m_toks[m_pos]; }
    const Token& Peek(int ahead) const
    {
        // Clamped to the last token, so looking ahead near the end yields that token rather than
        // reading past the list.
        const size_t at = std::min(m_toks.size() - 1, m_pos + static_cast<size_t>(ahead));
        return m_toks[at];
    }
    void Next()
    {
        // The End token is not passed, which keeps m_pos a valid index. This relies on the token
        // list being non-empty and closed by End.
        if (Cur().kind != TokKind::End)
            ++m_pos;
    }
    bool IsOp(Op op) const { return Cur().kind == TokKind::Op && Cur().op == op; }
    bool IsKw(Kw k) const { return Cur().kind == TokKind::Ident && Cur().keyword == k; }
    Kw CurKw() const { return Cur().kind == TokKind::Ident ? Cur().keyword : Kw::None; }
    bool Accept(Op op)
    {
        if (!IsOp(op))
            return false;
        Next();
        return true;
    }
    bool AcceptKw(Kw k)
    {
        if (!IsKw(k))
            return false;
        Next();
        return true;
    }
    // At position 0 this is the first token itself, not a previous one; callers for which that
    // matters test m_pos first.
    const Token& Prev() const { return m_toks[m_pos > 0 ? m_pos - 1 : 0]; }
    // From a start span to the end of the last token taken.
    SourceSpan SpanFrom(const SourceSpan& start) const
    {
        SourceSpan span = start;
        // If no token was taken since start, the previous token ends before it; the maximum keeps
        // the span from shrinking. Start 10..12 with a previous end of 9 stays 10..12.
        span.end = std::max(start.end, m_pos > 0 ? Prev().span.end : start.end);
        return span;
    }

    // ---- messages ----
    void Error(int number, const SourceSpan& span, size_t tokenIndex, wchar_t letter = L'S')
    {
        // tokenIndex is the place the message counts for, which can differ from the span shown.
        // One place yields one message even after m_panic was cleared: two open IFs at the body's
        // end both miss END_IF at the same End token, and only the inner one is reported.
        if (m_stop || m_panic || tokenIndex == m_lastErrorToken)
            return;
        // Set before the test for a Bad token, so that a token already reported also quiets the
        // errors that follow from it.
        m_panic = true;
        m_lastErrorToken = tokenIndex;
        if (m_toks[tokenIndex].kind == TokKind::Bad)
            return; // reported where the token was made
        m_tree.messages.push_back(Message{number, letter, span});
        // The lexer's messages are in the same list, so both share the limit. The message that
        // reaches it is still kept.
        if (m_tree.messages.size() >= static_cast<size_t>(MaxMessages)) {
            m_stop = true;
            m_tree.aborted = true;
        }
    }
    void ErrorHere(int number) { Error(number, Cur().span, m_pos); }
    // Something missing after the last token: the message points at that token's end, on its line.
    void ErrorAfterPrev(int number)
    {
        if (m_pos == 0) {
            ErrorHere(number);
            return;
        }
        // Builds an empty span right behind the previous token. A token at column 6 with offsets
        // 5..6 gives column 7 and offsets 6..6. The message still counts for the current token,
        // where the parser stands.
        SourceSpan span = Prev().span;
        span.column += span.end - span.start;
        span.start = span.end;
        Error(number, span, m_pos);
    }
    // A missing end word: at the token that stands in its place, or after the last one at the body's end.
    void ErrorMissingEnd(int number)
    {
        if (Cur().kind == TokKind::End && m_pos > 0 && Prev().kind == TokKind::Bad)
            return; // the body ends inside a text, comment, pragma or IL block: reported as that
        if (Cur().kind == TokKind::End)
            ErrorAfterPrev(number);
        else
            ErrorHere(number);
    }
    void Abort()
    {
        if (m_stop)
            return;
        // Both filters of Error are opened first; otherwise an earlier error in this statement, or
        // at this token, would swallow the reason for the abort.
        m_panic = false;
        m_lastErrorToken = static_cast<size_t>(-1);
        Error(ST_NESTING, Cur().span, m_pos);
        // Error may already have set this through the message limit. Here it is set in any case,
        // as the loops test m_stop to get out of the deep recursion.
        m_stop = true;
        m_tree.aborted = true;
    }

    // Skips to the next ";" (taken), statement word or end word. After a text cut off by its line end,
    // the next line starts afresh.
    void Recover()
    {
        // Line of the last text cut off by its line end, or -1 for none. The caller may already
        // have taken that token, hence the look at the previous one.
        int cutLine = (m_pos > 0 && Prev().kind == TokKind::Bad && Prev().unclosedText) ? Prev().span.line : -1;
        while (Cur().kind != TokKind::End) {
            const Token& t = Cur();
            if (cutLine >= 0 && t.span.line > cutLine)
                return;
            // Only this exit clears m_panic. At the other exits it stays set until ParseList
            // begins the next statement or EndWord checks for its end word.
            if (t.kind == TokKind::Op && t.op == Op::Semicolon) {
                Next();
                m_panic = false;
                return;
            }
            // The word is left for the caller, so Recover may return without having moved; loops
            // around it have to make sure of progress themselves.
            if (t.kind == TokKind::Ident && (IsStatementKeyword(t.keyword) || IsCloser(t.keyword)))
                return;
            if (t.kind == TokKind::Bad && t.unclosedText)
                cutLine = t.span.line;
            Next();
        }
    }

    void ExpectSemicolon()
    {
        if (Accept(Op::Semicolon)) {
            m_panic = false;
            return;
        }
        // The message goes behind the last token taken, so for "x := 1" with "y := 2;" on the next
        // line it points behind the 1, and y is then parsed as a statement of its own.
        ErrorAfterPrev(ST_MISSING_SEMICOLON);
        // On the same line the rest is no statement of its own ("x := a b;"); a new line is.
        if (Cur().kind != TokKind::End && m_pos > 0 && Cur().span.line == Prev().span.line && !IsCloser(CurKw()) &&
            !IsStatementKeyword(CurKw()))
            Recover();
    }
    // An end word may be followed by ";".
    void OptionalSemicolon() { Accept(Op::Semicolon); }

    // ---- nesting ----
    struct Nesting {
        Impl& parser;
        bool ok;
        // Counts a level for as long as the object lives. The count goes up even when the limit is
        // exceeded, because the destructor lowers it in either case; callers must test ok and
        // return at once.
        explicit Nesting(Impl& p) : parser(p), ok(++p.m_depth <= MaxNesting)
        {
            if (!ok)
                p.Abort();
        }
        ~Nesting() { --parser.m_depth; }
    };

    // ---- nodes ----
    template <typename T> T* New() { return m_tree.arena.New<T>(); }
    Expr* NewExpr(ExprKind kind, const SourceSpan& span)
    {
        Expr* e = New<Expr>();
        e->kind = kind;
        e->span = span;
        return e;
    }
    // Stands in where an expression is missing, so callers test for the kind Bad instead of null.
    // It takes no token.
    Expr* BadExpr() { return NewExpr(ExprKind::Bad, Cur().span); }
    Stmt* NewStmt(StmtKind kind, const SourceSpan& span)
    {
        Stmt* s = New<Stmt>();
        s->kind = kind;
        s->span = span;
        return s;
    }
    // tail is a reference to the caller's pointer and ends up at the last next link, so a further
    // Append continues in O(1). An empty list leaves it as it is. The walk ends at a null next,
    // which nodes from the arena must start with.
    static void Append(Stmt**& tail, Stmt* list)
    {
        while (list) {
            *tail = list;
            tail = &list->next;
            list = list->next;
        }
    }

    // ---- statements ----
    // Statements up to an end word or the body's end. In a CASE arm also up to the next label.
    Stmt* ParseList(bool caseArm)
    {
        // Statement lists recurse through IF, CASE and the loops, so the depth is counted here and
        // not in each of those methods.
        Nesting nesting(*this);
        if (!nesting.ok)
            return nullptr;
        Stmt* head = nullptr;
        Stmt** tail = &head;
        while (!m_stop) {
            const Token& t = Cur();
            if (t.kind == TokKind::End || (t.kind == TokKind::Ident && IsCloser(t.keyword)))
                break;
            // Tested before each statement, since a label such as "5:" has no word that marks the
            // end of the arm above it.
            if (caseArm && LooksLikeCaseLabel())
                break;
            // Each statement starts with messages enabled again, whatever happened in the one
            // before.
            m_panic = false;
            const size_t before = m_pos;
            Stmt* s = ParseStatement();
            if (s) {
                *tail = s;
                tail = &s->next;
            }
            // Recover can stop on the very token where it began, for example on the line after a
            // cut-off text. Skipping one token here keeps the loop from standing still.
            if (m_pos == before && !m_stop)
                Next();
        }
        return head;
    }

    Stmt* ParseStatement()
    {
        const Token& t = Cur();
        switch (t.kind) {
        case TokKind::Op:
            if (t.op == Op::Semicolon) {
                Stmt* s = NewStmt(StmtKind::Empty, t.span);
                Next();
                return s;
            }
            break;
        case TokKind::IlBlock:
        case TokKind::Pragma: {
            // The text is taken over unparsed, together with its line. No semicolon is asked for;
            // one that follows becomes an Empty statement.
            Stmt* s = NewStmt(t.kind == TokKind::IlBlock ? StmtKind::IlBlock : StmtKind::Pragma, t.span);
            s->text = t.text;
            s->textLine = t.textLine;
            Next();
            return s;
        }
        case TokKind::Bad:
            // The token is taken first so that Recover finds it as the previous one and can tell
            // whether a text was cut off. Setting m_panic reports nothing, as the message already
            // exists.
            Next();
            m_panic = true;
            Recover();
            return nullptr;
        case TokKind::At:
            return ParseDesignatorStatement();
        case TokKind::Ident:
            switch (t.keyword) {
            case Kw::None:
            case Kw::This:
            case Kw::Super:
                return ParseDesignatorStatement();
            case Kw::If:
                return ParseIf();
            case Kw::Case:
                return ParseCase();
            case Kw::For:
                return ParseFor();
            case Kw::While:
            case Kw::Waiting:
                return ParseWhile();
            case Kw::Repeat:
                return ParseRepeat();
            case Kw::Exit:
            case Kw::Return: {
                Stmt* s = NewStmt(t.keyword == Kw::Exit ? StmtKind::Exit : StmtKind::Return, t.span);
                // IF and CASE do not change m_loops, so EXIT inside an IF within a loop is
                // accepted. The statement node is built even after the error.
                if (t.keyword == Kw::Exit && m_loops == 0)
                    ErrorHere(ST_EXIT_OUTSIDE_LOOP);
                Next();
                ExpectSemicolon();
                return s;
            }
            default:
                break;
            }
            break;
        default:
            break;
        }
        // Reached by stray operators and by words such as THEN or DO that only make sense inside a
        // statement.
        ErrorHere(ST_INVALID_STATEMENT);
        Recover();
        return nullptr;
    }

    Stmt* ParseDesignatorStatement()
    {
        const SourceSpan start = Cur().span;
        // Only a postfix expression is read here, not a full one, so ":=", "?=" or the end of a
        // call is still the current token afterwards.
        Expr* target = ParsePostfix();
        if (m_stop)
            return nullptr;
        if (target->kind == ExprKind::Bad) {
            Recover();
            return nullptr;
        }
        if (IsOp(Op::Assign) || Cur().kind == TokKind::QueryAssign) {
            const bool query = Cur().kind == TokKind::QueryAssign;
            Next();
            Expr* value = ParseExpression();
            Stmt* s = NewStmt(query ? StmtKind::QueryAssign : StmtKind::Assign, SpanFrom(start));
            s->target = target;
            s->value = value;
            if (m_stop)
                return s;
            // Checked after the value was parsed, so an error inside the value wins: it has set
            // m_panic, and this message is dropped.
            if (query && (!IsDesignator(target) || !IsDesignator(value)))
                Error(ST_QUERY_INTERFACE, s->span, m_pos);
            else if (!IsDesignator(target))
                Error(ST_INVALID_ASSIGNMENT, target->span, m_pos);
            // In "a := b := c;" the value ends at the second ":=". The message goes there, the
            // rest is skipped, and "a := b" stays in the tree.
            if (IsOp(Op::Assign)) {
                ErrorHere(ST_MULTIPLE_ASSIGNMENT);
                Recover();
                return s;
            }
            ExpectSemicolon();
            // Taken again so that the statement's span includes the semicolon.
            s->span = SpanFrom(start);
            return s;
        }
        if (target->kind == ExprKind::Call) {
            Stmt* s = NewStmt(StmtKind::Call, target->span);
            s->target = target;
            ExpectSemicolon();
            s->span = SpanFrom(start);
            return s;
        }
        // A lone name, or an operator after it as in "x + 1;", ends up here and gives no node.
        ErrorHere(ST_ASSIGN_EXPECTED);
        Recover();
        return nullptr;
    }

    Stmt* ParseIf()
    {
        Stmt* s = NewStmt(StmtKind::If, Cur().span);
        CondArm** tail = &s->arms;
        // The loop runs once for IF and once for each ELSIF, so the arms keep source order. The
        // word itself is still the current token on entry.
        do {
            Next(); // IF or ELSIF
            CondArm* arm = New<CondArm>();
            arm->condition = ParseExpression(ST_MISSING_THEN);
            // If the condition failed on THEN itself, the word was not taken and is accepted here.
            // Without THEN the body is parsed anyway, which keeps END_IF matched to this IF.
            if (!AcceptKw(Kw::Then))
                ErrorAfterPrev(ST_MISSING_THEN);
            arm->body = ParseList(false);
            *tail = arm;
            tail = &arm->next;
        } while (!m_stop && IsKw(Kw::Elsif));
        if (AcceptKw(Kw::Else)) {
            s->hasElse = true;
            s->elseBody = ParseList(false);
        }
        EndWord(Kw::EndIf, ST_MISSING_END_IF);
        s->span = SpanFrom(s->span);
        return s;
    }

    void EndWord(Kw word, int missing)
    {
        if (m_stop)
            return;
        if (AcceptKw(word)) {
            OptionalSemicolon();
            return;
        }
        m_panic = false; // the statements inside are done: this is a place of its own
        // A wrong end word is not taken. It stays for an outer statement that may be waiting for
        // it: in "WHILE a DO IF b THEN x := 1; END_WHILE" the IF is reported and the WHILE still
        // closes.
        ErrorMissingEnd(missing);
    }

    // label {"," label} ":" where a label is a value or value..value, a value [-]literal or name.
    bool LooksLikeCaseLabel() const
    {
        // Looks ahead on a copy of the position, so nothing is taken. "1, 3..5 :" is a label,
        // while "x := 1" is not, because ":=" is an operator of its own and not a colon.
        size_t at = m_pos;
        auto tok = [&]() -> const Token& { return m_toks[std::min(at, m_toks.size() - 1)]; };
        auto value = [&]() {
            if (tok().kind == TokKind::Op && tok().op == Op::Minus)
                ++at;
            const Token& t = tok();
            if (t.kind == TokKind::Number || t.kind == TokKind::Typed) {
                ++at;
                return true;
            }
            if (t.kind != TokKind::Ident || t.keyword != Kw::None)
                return false;
            ++at;
            // Takes a qualified name in the same steps as ParsePrimaryDesignator. The two must
            // accept the same shapes, or ParseCase would fail on a label that was approved here.
            while (tok().kind == TokKind::Dot && m_toks[std::min(at + 1, m_toks.size() - 1)].kind == TokKind::Ident)
                at += 2;
            return true;
        };
        for (;;) {
            if (!value())
                return false;
            if (tok().kind == TokKind::Op && tok().op == Op::Range) {
                ++at;
                if (!value())
                    return false;
            }
            if (tok().kind != TokKind::Op)
                return false;
            if (tok().op == Op::Colon)
                return true;
            if (tok().op != Op::Comma)
                return false;
            ++at;
        }
    }

    Expr* ParseCaseValue()
    {
        if (IsOp(Op::Minus)) {
            const SourceSpan start = Cur().span;
            Next();
            // The sign becomes a node of its own: -5 is Negate over the literal 5, not a negative
            // literal.
            Expr* e = NewExpr(ExprKind::Unary, start);
            e->unary = UnaryOp::Negate;
            e->left = ParsePrimaryDesignator();
            e->span = SpanFrom(start);
            return e;
        }
        return ParsePrimaryDesignator();
    }
    // A literal or a name with members, as CASE labels hold.
    Expr* ParsePrimaryDesignator()
    {
        Expr* e = ParsePrimary();
        // Calls and indexes are left out on purpose of the label shape: the loop follows only a
        // dot with a word behind it, and another token ends the value.
        while (Cur().kind == TokKind::Dot && Peek(1).kind == TokKind::Ident) {
            Next();
            Expr* member = NewExpr(ExprKind::Member, e->span);
            member->left = e;
            member->text = Cur().text;
            Next();
            member->span = SpanFrom(e->span);
            e = member;
        }
        return e;
    }

    Stmt* ParseCase()
    {
        Stmt* s = NewStmt(StmtKind::Case, Cur().span);
        Next();
        s->value = ParseExpression();
        if (!AcceptKw(Kw::Of))
            ErrorAfterPrev(ST_SYNTAX);
        CaseArm** tail = &s->cases;
        while (!m_stop) {
            if (IsKw(Kw::EndCase))
                break;
            if (IsKw(Kw::Else)) {
                Next();
                s->hasElse = true;
                Stmt** elseTail = &s->elseBody;
                // Walks to the end of the ELSE body collected so far, so a second ELSE adds its
                // statements instead of replacing the first ones.
                while (*elseTail)
                    elseTail = &(*elseTail)->next;
                // Labels are not looked for in here, so a label behind ELSE is parsed as a
                // statement and reported as such.
                Append(elseTail, ParseList(false));
                continue;
            }
            if (Cur().kind == TokKind::End || IsCloser(CurKw()))
                break;
            if (!LooksLikeCaseLabel()) {
                m_panic = false;
                ErrorHere(ST_SYNTAX);
                // Recover does not move when it already stands on a word like IF; then one token
                // is skipped so that the loop goes on.
                const size_t before = m_pos;
                Recover();
                if (m_pos == before)
                    Next();
                continue;
            }
            CaseArm* arm = New<CaseArm>();
            arm->span = Cur().span;
            CaseLabel** labelTail = &arm->labels;
            do {
                CaseLabel* label = New<CaseLabel>();
                // Both ends go through the same method, so "-3..3" gives low as Negate over 3 and
                // high as 3. Without a range, high is not assigned.
                label->low = ParseCaseValue();
                if (Accept(Op::Range))
                    label->high = ParseCaseValue();
                *labelTail = label;
                labelTail = &label->next;
            } while (Accept(Op::Comma));
            Accept(Op::Colon); // LooksLikeCaseLabel made sure of it
            arm->span = SpanFrom(arm->span);
            arm->body = ParseList(true);
            *tail = arm;
            tail = &arm->next;
        }
        EndWord(Kw::EndCase, ST_SYNTAX);
        s->span = SpanFrom(s->span);
        return s;
    }

    Stmt* ParseFor()
    {
        Stmt* s = NewStmt(StmtKind::For, Cur().span);
        Next();
        s->target = ParsePostfix();
        if (m_stop)
            return s;
        // A Bad target has had its message already. The check does not stop the parse, so the body
        // is still read and its errors are found.
        if (s->target->kind != ExprKind::Bad && !IsDesignator(s->target))
            Error(ST_INVALID_ASSIGNMENT, s->target->span, m_pos);
        if (!Accept(Op::Assign))
            ErrorAfterPrev(ST_ASSIGN_EXPECTED);
        s->value = ParseExpression();
        if (!AcceptKw(Kw::To))
            ErrorAfterPrev(ST_MISSING_TO);
        s->limit = ParseExpression(ST_MISSING_TO);
        if (AcceptKw(Kw::By))
            s->step = ParseExpression(ST_MISSING_BY);
        else if (!IsKw(Kw::Do) && StartsExpression())
            ErrorAfterPrev(ST_MISSING_BY);
        LoopBody(s, Kw::Do, ST_MISSING_DO);
        EndWord(Kw::EndFor, ST_MISSING_END_FOR);
        s->span = SpanFrom(s->span);
        return s;
    }

    void LoopBody(Stmt* s, Kw opener, int missingOpener)
    {
        if (!AcceptKw(opener)) {
            ErrorAfterPrev(missingOpener);
            // A token that can begin the body is kept, so "WHILE a x := 1;" loses only the DO.
            // Otherwise the rest of the broken header is skipped.
            if (!StartsStatement() && !IsCloser(CurKw()))
                Recover();
        }
        // Raised only around the body, so that EXIT knows it is inside a loop, and lowered again
        // on the way out for the statements behind the loop.
        ++m_loops;
        s->body = ParseList(false);
        --m_loops;
    }

    // WHILE cond DO ... END_WHILE, and the waiting loop of the same shape.
    Stmt* ParseWhile()
    {
        // Read before the word is taken, since the end word expected at the bottom depends on it.
        const bool waiting = IsKw(Kw::Waiting);
        Stmt* s = NewStmt(waiting ? StmtKind::Waiting : StmtKind::While, Cur().span);
        Next();
        s->value = ParseExpression(ST_MISSING_DO);
        LoopBody(s, Kw::Do, ST_MISSING_DO);
        if (waiting)
            EndWord(Kw::EndWaiting, ST_MISSING_END_WAITING);
        else
            EndWord(Kw::EndWhile, ST_MISSING_END_WHILE);
        s->span = SpanFrom(s->span);
        return s;
    }

    Stmt* ParseRepeat()
    {
        Stmt* s = NewStmt(StmtKind::Repeat, Cur().span);
        Next();
        ++m_loops;
        s->body = ParseList(false);
        --m_loops;
        // After an abort the current token says nothing about UNTIL, so the end is not checked.
        if (m_stop)
            return s;
        if (AcceptKw(Kw::Until)) {
            s->value = ParseExpression();
            EndWord(Kw::EndRepeat, ST_MISSING_END_REPEAT);
        } else {
            m_panic = false;
            ErrorMissingEnd(ST_MISSING_UNTIL);
            // "REPEAT x := 1; END_REPEAT" gets its message at END_REPEAT. Taking the word here
            // still closes the loop, so the outer list does not meet it as a stray end word.
            if (AcceptKw(Kw::EndRepeat))
                OptionalSemicolon();
        }
        s->span = SpanFrom(s->span);
        return s;
    }

    bool StartsExpression() const
    {
        // Used to recognize a step without BY. It has to agree with the tokens that ParseUnary and
        // ParsePrimary can begin with.
        switch (Cur().kind) {
        case TokKind::Ident:
            return Cur().keyword == Kw::None || Cur().keyword == Kw::True || Cur().keyword == Kw::False ||
                   Cur().keyword == Kw::This || Cur().keyword == Kw::Super || Cur().keyword == Kw::Not;
        case TokKind::Number:
        case TokKind::Typed:
        case TokKind::String:
        case TokKind::WString:
        case TokKind::Question:
        case TokKind::At:
            return true;
        case TokKind::Op:
            return Cur().op == Op::LParen || Cur().op == Op::Minus;
        default:
            return false;
        }
    }
    bool StartsStatement() const
    {
        const Token& t = Cur();
        return (t.kind == TokKind::Ident && (t.keyword == Kw::None || t.keyword == Kw::This || t.keyword == Kw::Super ||
                                             IsStatementKeyword(t.keyword))) ||
               t.kind == TokKind::At || t.kind == TokKind::IlBlock || t.kind == TokKind::Pragma ||
               (t.kind == TokKind::Op && t.op == Op::Semicolon);
    }

    // ---- expressions ----
    // missing: the message when no expression starts here ("IF THEN" reports a missing THEN's number).
    Expr* ParseExpression(int missing = ST_INVALID_EXPRESSION)
    {
        Nesting nesting(*this);
        if (!nesting.ok)
            return BadExpr();
        // Expressions nest through parentheses, indexes and actuals. Saving both values lets the
        // inner one use its own message and start, and gives the outer one its own back.
        const int saved = m_missing;
        const size_t savedStart = m_exprStart;
        m_missing = missing;
        m_exprStart = m_pos;
        Expr* e = ParseBinary(1);
        m_missing = saved;
        m_exprStart = savedStart;
        return e;
    }

    // Binding of a binary operator at the current token, 0 when none.
    int BinaryAt(BinaryOp& op) const
    {
        // Higher numbers bind tighter, from OR at 1 up to "*", "/" and MOD at 7. Power is not
        // among them, as ParsePower handles it below the unary operators. op is set only when the
        // result is not 0.
        const Token& t = Cur();
        if (t.kind == TokKind::Ident) {
            switch (t.keyword) {
            case Kw::Or:
                op = BinaryOp::Or;
                return 1;
            case Kw::Xor:
                op = BinaryOp::Xor;
                return 2;
            case Kw::And:
                op = BinaryOp::And;
                return 3;
            case Kw::Mod:
                op = BinaryOp::Mod;
                return 7;
            default:
                return 0;
            }
        }
        if (t.kind != TokKind::Op)
            return 0;
        switch (t.op) {
        case Op::Amp:
            op = BinaryOp::And;
            return 3;
        case Op::Equal:
            op = BinaryOp::Equal;
            return 4;
        case Op::NotEq:
            op = BinaryOp::NotEqual;
            return 4;
        case Op::Less:
            op = BinaryOp::Less;
            return 5;
        case Op::Greater:
            op = BinaryOp::Greater;
            return 5;
        case Op::LessEq:
            op = BinaryOp::LessEqual;
            return 5;
        case Op::GreaterEq:
            op = BinaryOp::GreaterEqual;
            return 5;
        case Op::Plus:
            op = BinaryOp::Add;
            return 6;
        case Op::Minus:
            op = BinaryOp::Sub;
            return 6;
        case Op::Star:
            op = BinaryOp::Mul;
            return 7;
        case Op::Slash:
            op = BinaryOp::Div;
            return 7;
        default:
            return 0;
        }
    }

    Expr* ParseBinary(int minBinding)
    {
        // Climbs by binding strength. In "a + b * c" the "+" (6) asks for a right side of at least
        // 7, which takes "b * c" whole. In "a - b - c" the second "-" (6) is below 7, so the inner
        // call stops and the result is (a - b) - c.
        Expr* left = ParseUnary();
        while (!m_stop) {
            if (Cur().kind == TokKind::QueryAssign) {
                // "?=" is a statement of its own, never an operator.
                ErrorHere(ST_QUERY_INTERFACE);
                Next();
                // The right side is parsed only to get past it; its node is dropped and left stays
                // the result.
                ParseBinary(1);
                continue;
            }
            BinaryOp op{};
            const int binding = BinaryAt(op);
            if (binding == 0 || binding < minBinding)
                break;
            Next();
            Expr* right = ParseBinary(binding + 1);
            Expr* e = NewExpr(ExprKind::Binary, left->span);
            e->binary = op;
            e->left = left;
            e->right = right;
            e->span = SpanFrom(left->span);
            left = e;
        }
        return left;
    }

    Expr* ParseUnary()
    {
        // A sign or NOT binds tighter than the binary operators but looser than power: "NOT a AND
        // b" is (NOT a) AND b, while a minus in front of a power negates the whole power.
        if (!IsOp(Op::Minus) && !IsKw(Kw::Not))
            return ParsePower();
        // "- - - x" recurses here without passing through ParseExpression, so the levels need
        // counting of their own.
        Nesting nesting(*this);
        if (!nesting.ok)
            return BadExpr();
        const SourceSpan start = Cur().span;
        Expr* e = NewExpr(ExprKind::Unary, start);
        e->unary = IsOp(Op::Minus) ? UnaryOp::Negate : UnaryOp::Not;
        Next();
        e->left = ParseUnary();
        e->span = SpanFrom(start);
        return e;
    }

    Expr* ParsePower()
    {
        Expr* left = ParsePostfix();
        while (!m_stop && IsOp(Op::Power)) {
            Next();
            // ParsePostfix knows no sign, so an exponent like -2 has to go through ParseUnary. A
            // chain of powers without signs groups to the left.
            Expr* right = (IsOp(Op::Minus) || IsKw(Kw::Not)) ? ParseUnary() : ParsePostfix();
            Expr* e = NewExpr(ExprKind::Binary, left->span);
            e->binary = BinaryOp::Power;
            e->left = left;
            e->right = right;
            e->span = SpanFrom(left->span);
            left = e;
        }
        return left;
    }

    Expr* ParsePostfix()
    {
        Expr* e = ParsePrimary();
        // A literal takes no suffix, and nothing is appended to a Bad node. Each round wraps the
        // node so far, so "a.b[1]" becomes an Index over a Member over a.
        while (!m_stop && e->kind != ExprKind::Bad && e->kind != ExprKind::Literal) {
            if (Cur().kind == TokKind::Dot) {
                Next();
                // After "." any word is a member name, keyword-spelled or a bit number.
                if (Cur().kind != TokKind::Ident) {
                    ErrorHere(ST_INVALID_EXPRESSION);
                    return BadExpr();
                }
                Expr* member = NewExpr(ExprKind::Member, e->span);
                member->left = e;
                member->text = Cur().text;
                Next();
                member->span = SpanFrom(e->span);
                e = member;
            } else if (IsOp(Op::LBracket)) {
                e = ParseIndex(e);
            } else if (IsOp(Op::LParen) && e->kind != ExprKind::Call && e->kind != ExprKind::Index &&
                       e->kind != ExprKind::Content && e->kind != ExprKind::AddressOf) {
                // The result of a call cannot be called directly, but its member can: "f(x).m(y)"
                // passes, while in "f(x)(y)" the second "(" is left for the caller.
                e = ParseCall(e);
            } else {
                break;
            }
        }
        return e;
    }

    Expr* ParseIndex(Expr* base)
    {
        Expr* e = NewExpr(ExprKind::Index, base->span);
        e->left = base;
        Next(); // [
        // "a[1, 2]" gives one Index node with two entries; "a[1][2]" gives two nested nodes with
        // one each.
        ExprList** tail = &e->indexes;
        do {
            ExprList* item = New<ExprList>();
            item->expr = ParseExpression();
            *tail = item;
            tail = &item->next;
        } while (!m_stop && Accept(Op::Comma));
        if (!Accept(Op::RBracket))
            ErrorMissingEnd(ST_UNBALANCED);
        e->span = SpanFrom(base->span);
        return e;
    }

    Expr* ParseCall(Expr* callee)
    {
        Expr* e = NewExpr(ExprKind::Call, callee->span);
        e->left = callee;
        Next(); // (
        Actual** tail = &e->actuals;
        bool positional = false, named = false;
        if (!IsOp(Op::RParen)) {
            do {
                Actual* actual = New<Actual>();
                const Token& t = Cur();
                const Token& after = Peek(1);
                // A word counts as a formal only by the ":=" or "=>" behind it, which is why two
                // tokens are examined before either is taken.
                if (t.kind == TokKind::Ident && after.kind == TokKind::Op &&
                    (after.op == Op::Assign || after.op == Op::Arrow)) {
                    // A formal: any word, keyword-spelled too ("type := 1").
                    actual->kind = after.op == Op::Assign ? ActualKind::Input : ActualKind::Output;
                    actual->name = t.text;
                    actual->nameSpan = t.span;
                    // The new actual is not linked in yet, so it is not compared with itself.
                    // Positional ones have no name and are skipped. Names differing only in case
                    // count as duplicates unless the options are case-sensitive.
                    for (const Actual* a = e->actuals; a; a = a->next)
                        if (!a->name.empty() &&
                            (m_options.caseSensitive ? a->name == t.text : EqualsNoCase(a->name, t.text))) {
                            Error(ST_DUPLICATE_FORMAL, t.span, m_pos);
                            break;
                        }
                    // The order does not matter: "f(1, a := 2)" is reported at a, and "f(a := 1,
                    // 2)" at the 2 in the branch below.
                    if (positional)
                        Error(ST_MIXED_ACTUALS, t.span, m_pos);
                    named = true;
                    Next();
                    Next();
                } else {
                    if (named)
                        Error(ST_MIXED_ACTUALS, t.span, m_pos);
                    positional = true;
                }
                actual->value = ParseExpression();
                *tail = actual;
                tail = &actual->next;
            } while (!m_stop && Accept(Op::Comma));
        }
        if (!Accept(Op::RParen))
            ErrorMissingEnd(ST_UNBALANCED);
        e->span = SpanFrom(callee->span);
        // SIZEOF takes one variable or type name.
        if (callee->kind == ExprKind::Name && EqualsNoCase(callee->text, L"SIZEOF")) {
            const Actual* a = e->actuals;
            if (!a || a->next || a->kind != ActualKind::Positional || !IsDesignator(a->value))
                Error(ST_INVALID_SIZE, e->span, m_pos);
        }
        return e;
    }

    Expr* ParsePrimary()
    {
        if (m_stop)
            return BadExpr();
        const Token& t = Cur();
        switch (t.kind) {
        case TokKind::Number:
        case TokKind::Typed:
        case TokKind::String:
        case TokKind::WString: {
            Expr* e = NewExpr(ExprKind::Literal, t.span);
            e->text = t.text;
            e->literal = LiteralKindOf(t);
            Next();
            return e;
        }
        case TokKind::Ident:
            switch (t.keyword) {
            case Kw::None: {
                Expr* e = NewExpr(ExprKind::Name, t.span);
                e->text = t.text;
                Next();
                return e;
            }
            case Kw::True:
            case Kw::False: {
                Expr* e = NewExpr(ExprKind::Literal, t.span);
                e->text = t.text;
                e->literal = LiteralKind::Bool;
                Next();
                return e;
            }
            case Kw::This:
            case Kw::Super: {
                Expr* e = NewExpr(t.keyword == Kw::This ? ExprKind::This : ExprKind::Super, t.span);
                e->text = t.text;
                // The node is built in any case, so the rest of the expression keeps its shape
                // after the message.
                if (m_options.pouKind != StPouKind::Method)
                    ErrorHere(ST_THIS_SUPER);
                Next();
                return e;
            }
            default:
                break;
            }
            break;
        case TokKind::Op:
            if (t.op == Op::LParen) {
                const SourceSpan open = t.span;
                const size_t openIndex = m_pos;
                Next();
                // Parentheses leave no node behind: "(a)" is the Name a, with the span of a alone.
                Expr* e = ParseExpression();
                if (!Accept(Op::RParen) && !m_stop)
                    Error(ST_UNBALANCED, open, openIndex); // at the "(" that stays open
                return e;
            }
            break;
        case TokKind::Question: {
            Nesting nesting(*this); // "???x" recurses
            if (!nesting.ok)
                return BadExpr();
            const SourceSpan start = t.span;
            Next();
            Expr* e = NewExpr(ExprKind::AddressOf, start);
            // The address of a text literal is allowed, unlike that of other literals. It takes
            // ParsePrimary, as a text has no suffixes and is no designator for the check below.
            if (Cur().kind == TokKind::String || Cur().kind == TokKind::WString) {
                e->left = ParsePrimary();
            } else {
                e->left = ParsePostfix();
                if (e->left->kind != ExprKind::Bad && !IsDesignator(e->left))
                    Error(ST_INVALID_ADDRESS, e->left->span, m_pos);
            }
            e->span = SpanFrom(start);
            return e;
        }
        case TokKind::At: {
            Nesting nesting(*this); // "@@@p" recurses
            if (!nesting.ok)
                return BadExpr();
            const SourceSpan start = t.span;
            Next();
            Expr* e = NewExpr(ExprKind::Content, start);
            // The suffixes go to the operand first: "@p.x" is the content of p.x. For a member of
            // the content, "(@p).x" is needed.
            e->left = ParsePostfix();
            if (e->left->kind != ExprKind::Bad && !IsDesignator(e->left))
                Error(ST_CONTENT_OF_EXPRESSION, e->left->span, m_pos);
            e->span = SpanFrom(start);
            return e;
        }
        case TokKind::QueryAssign:
            ErrorHere(ST_QUERY_INTERFACE);
            Next();
            return BadExpr();
        case TokKind::Bad:
            m_panic = true;
            // Marks the place as reported without adding a message, since the lexer's message for
            // this token is already in the list.
            m_lastErrorToken = m_pos;
            Next();
            return NewExpr(ExprKind::Bad, t.span);
        default:
            break;
        }
        // The caller's number applies only if the expression has not begun: "IF THEN" gives
        // ST_MISSING_THEN, but "IF NOT THEN" gives ST_INVALID_EXPRESSION. The token is not taken,
        // so the caller can still find its THEN, DO or end word.
        ErrorHere(m_pos == m_exprStart ? m_missing : ST_INVALID_EXPRESSION);
        return BadExpr();
    }

    static LiteralKind LiteralKindOf(const Token& t)
    {
        if (t.kind == TokKind::String)
            return LiteralKind::String;
        if (t.kind == TokKind::WString)
            return LiteralKind::WString;
        const std::wstring_view text = t.text;
        if (t.kind == TokKind::Typed) {
            // The part before "#" decides: "T#5s" and "TIME#5s" are times, other prefixes give
            // Typed.
            const std::wstring_view prefix = text.substr(0, text.find(L'#'));
            return EqualsNoCase(prefix, L"T") || EqualsNoCase(prefix, L"TIME") ? LiteralKind::Time : LiteralKind::Typed;
        }
        // Has to come before the test for reals, because digits of a based number can contain an
        // E: "16#1E" is Based, while "1E3" is Real.
        if (text.find(L'#') != std::wstring_view::npos)
            return LiteralKind::Based;
        if (text.find_first_of(L".eE") != std::wstring_view::npos)
            return LiteralKind::Real;
        return LiteralKind::Integer;
    }

    // The tokens, the tree and the options belong to the caller and must outlive this object. The
    // list must not change during the run, as methods hold references to tokens across Next.
    const std::vector<Token>& m_toks;
    CStTree& m_tree;
    const StParseOptions& m_options;
    size_t m_pos = 0;
    // Levels open now, counted by Nesting across both statements and expressions.
    int m_depth = 0;
    int m_loops = 0; // loops around the statement being parsed (WAITING counts)
    bool m_stop = false;
    bool m_panic = false; // an error of this statement is out: quiet until it recovers
    // Index of the token the last error counted for. The start value is no valid index, so the
    // first error is let through.
    size_t m_lastErrorToken = static_cast<size_t>(-1);
    // Message for the case that the current expression does not begin at all; set by
    // ParseExpression.
    int m_missing = ST_INVALID_EXPRESSION;
    // Token index where the current expression began, compared in ParsePrimary to choose the
    // message.
    size_t m_exprStart = 0;
};

CStParser::CStParser() = default;
CStParser::~CStParser() = default;

const CStTree& CStParser::Parse(std::wstring_view body, const StParseOptions& options)
{
    // Gives up the nodes of the previous run, so a tree returned earlier is no longer valid after
    // this; the same m_tree object is filled and returned again.
    m_tree.arena.Clear();
    m_tree.body = nullptr;
    m_tree.messages.clear();
    m_tree.aborted = false;
    LexOptions lex;
    lex.waitExtension = options.waitExtension;
    lex.caseSensitive = options.caseSensitive;
    m_lexer.Tokenize(body, lex, m_tokens, m_tree.messages);
    // With the limit used up by the lexer there is no room for parser messages, so parsing is left
    // out and body stays null.
    if (m_tree.messages.size() >= static_cast<size_t>(MaxMessages)) {
        m_tree.messages.resize(MaxMessages);
        m_tree.aborted = true;
        return m_tree;
    }
    Impl impl(m_tokens, m_tree, options);
    m_tree.body = impl.ParseBody();
    // The lexer has gone through the whole body before the parser starts, and an open "(" is
    // reported only after what stands inside it, so the messages are not in source order. The
    // stable sort keeps the lexer's message first where two start at the same offset.
    std::stable_sort(m_tree.messages.begin(), m_tree.messages.end(),
                     [](const Message& a, const Message& b) { return a.span.start < b.span.start; });
    if (m_tree.messages.size() > static_cast<size_t>(MaxMessages)) {
        m_tree.messages.resize(MaxMessages);
        m_tree.aborted = true;
    }
    return m_tree;
}

void CStParser::Report(CPlcErrors& errors, const CSourceRef& ref, int bodyLine, const CPlcMacroProcess* macros) const
{
    for (const Message& message : m_tree.messages) {
        CSourceRef at(ref);
        int line = message.span.line - 1;
        if (macros && macros->HasExpanded())
            line = macros->GetSourceLine(line);
        at.SetLine(line);
        if (bodyLine >= 0)
            at.SetAltLine(bodyLine + line);
        // The offsets refer to the parsed text. After an expansion they would mark the wrong
        // characters in the source, so only the line is given.
        if (!macros || !macros->HasExpanded())
            at.SetRange(message.span.start, message.span.end);
        errors.AddError(message.number, message.letter, &at);
    }
}
