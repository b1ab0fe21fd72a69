#pragma once
// Syntax tree of a Structured Text body, as the ST parser (StParser.h) builds it and the lowering to IL
// reads it. Every node carries the place it came from: the 1-based line within the body, the 0-based
// column and the character range [start, end) in the body text.
//
// The tree is cheap on purpose: nodes come from an arena owned by CStTree and never run destructors,
// lists are chained through `next` pointers, and every text (names, literals, IL blocks) is a view into
// the body text. The caller keeps the body text alive as long as the tree.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace st {

struct SourceSpan {
    int line = 0;   // 1-based line within the body
    int column = 0; // 0-based column within that line
    int start = 0;  // first character (index into the body text)
    int end = 0;    // one past the last character
};

enum class ExprKind : std::uint8_t {
    Name,      // identifier (also "$$varExpr_1", keyword-spelled members and formals)
    Literal,   // number, time, typed, string or boolean literal
    This,      // THIS
    Super,     // SUPER
    Unary,     // -x, NOT x
    Binary,    // a op b
    Member,    // base.name (also bit access base.3)
    Index,     // base[i, j]
    Call,      // callee(actuals)
    AddressOf, // ?designator, ?'text'
    Content,   // @pointer
    Bad,       // stands in for an expression that had an error
};

enum class LiteralKind : std::uint8_t { Integer, Real, Based, Time, String, WString, Bool, Typed };

enum class UnaryOp : std::uint8_t { Negate, Not };

// In order of binding, loosest first (printing relies on the order only for readability).
enum class BinaryOp : std::uint8_t {
    Or,
    Xor,
    And,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Power
};

enum class ActualKind : std::uint8_t {
    Positional, // f(x)
    Input,      // f(IN := x)
    Output,     // fb(Q => y)
};

struct Expr;

struct ExprList {
    Expr* expr = nullptr;
    ExprList* next = nullptr;
};

struct Actual {
    ActualKind kind = ActualKind::Positional;
    std::wstring_view name; // formal name (empty for positional)
    SourceSpan nameSpan;
    Expr* value = nullptr;
    Actual* next = nullptr;
};

struct Expr {
    ExprKind kind = ExprKind::Bad;
    LiteralKind literal = LiteralKind::Integer; // Literal
    UnaryOp unary = UnaryOp::Negate;            // Unary
    BinaryOp binary = BinaryOp::Or;             // Binary
    SourceSpan span;
    std::wstring_view text;      // Name, Literal (as written), Member (the member name)
    Expr* left = nullptr;        // Unary/AddressOf/Content operand; Binary left; Member/Index/Call base
    Expr* right = nullptr;       // Binary right
    ExprList* indexes = nullptr; // Index
    Actual* actuals = nullptr;   // Call
};

enum class StmtKind : std::uint8_t {
    Empty,       // ;
    Assign,      // target := value
    QueryAssign, // target ?= value
    Call,        // fb(...); f(...); obj.method(...);
    If,
    Case,
    For,
    While,
    Repeat,
    Waiting, // WAITING cond DO ... END_WAITING
    Exit,
    Return,
    IlBlock, // {IL} ... {IL}: the IL text between the markers
    Pragma,  // {...} other than an IL marker
};

struct Stmt;

// IF / ELSIF arm: condition and statements.
struct CondArm {
    Expr* condition = nullptr;
    Stmt* body = nullptr;
    CondArm* next = nullptr;
};

// One CASE label: a value, or a range low..high.
struct CaseLabel {
    Expr* low = nullptr;
    Expr* high = nullptr; // null for a single value
    CaseLabel* next = nullptr;
};

struct CaseArm {
    CaseLabel* labels = nullptr;
    Stmt* body = nullptr;
    SourceSpan span; // the labels
    CaseArm* next = nullptr;
};

struct Stmt {
    StmtKind kind = StmtKind::Empty;
    SourceSpan span;
    Stmt* next = nullptr;
    Expr* target = nullptr;   // Assign, QueryAssign: left side; For: control variable; Call: the call
    Expr* value = nullptr;    // Assign/QueryAssign value; Case selector; For start; While/Repeat/Waiting condition
    Expr* limit = nullptr;    // For: TO
    Expr* step = nullptr;     // For: BY (null when absent)
    Stmt* body = nullptr;     // For, While, Repeat, Waiting
    Stmt* elseBody = nullptr; // If, Case: ELSE statements
    bool hasElse = false;     // If, Case: an ELSE part was written (it may be empty)
    CondArm* arms = nullptr;  // If: IF and ELSIF arms in order
    CaseArm* cases = nullptr; // Case
    std::wstring_view text;   // IlBlock: IL text; Pragma: text between the braces
    int textLine = 0;         // IlBlock: body line of the text's first character
};

// Arena of trivially destructible nodes.
class CStArena {
public:
    CStArena() = default;
    CStArena(const CStArena&) = delete;
    CStArena& operator=(const CStArena&) = delete;

    template <typename T> T* New()
    {
        static_assert(std::is_trivially_destructible_v<T>);
        void* place = Allocate(sizeof(T), alignof(T));
        return new (place) T();
    }
    void Clear();
    std::size_t BytesUsed() const { return m_used; }

private:
    void* Allocate(std::size_t size, std::size_t align);

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::size_t m_inUse = 0; // blocks in use, the last one filling
    std::size_t m_offset = 0;
    std::size_t m_used = 0;
};

} // namespace st
