#pragma once
// Prints a Structured Text syntax tree back as text.
//  - PrintSt: canonical ST that parses back into the same tree. Keywords in upper case, one statement
//    per line, every operand that is itself an operation in parentheses ("a OR (b AND c)"), except the
//    left operand of the same level ("a + b - c") and a unary operand of a unary operator ("- -a").
//    The parentheses it adds can make a text nested near the parser's bound nest beyond it.
//  - DumpSt: the tree's shape in one line per statement, without positions ("(:= x (+ a b))"), for
//    comparing trees.
#include <string>

#include "QeTranslator/st/StTree.h"

namespace st {

std::wstring PrintSt(const Stmt* body);
std::wstring PrintExpr(const Expr* expr);
std::wstring DumpSt(const Stmt* body);

} // namespace st
