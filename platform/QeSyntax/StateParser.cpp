/*
 * Neutral defaults for a grammar's handler: the handler serves each sub-state itself, accepts each
 * completed table, ignores notifications and refuses element words until a derived class overrides
 * StateElem.
 */
#include "QeSyntax/StateParser.h"

CStateParser* CStateParser::GetStateParser(const wchar_t*)
{
    return this;
}
void CStateParser::InitState(const wchar_t*) {}
bool CStateParser::EndState(const wchar_t*)
{
    return true;
}
void CStateParser::TabFailure(const wchar_t*) {}
void CStateParser::TokenMatched(const wchar_t*, bool) {}
void CStateParser::TokenMatchedEx(const wchar_t* text, bool matched, const PRS_ELLOG*)
{
    TokenMatched(text, matched);
}
void CStateParser::SubStateDone(const wchar_t*, bool) {}
bool CStateParser::StateElem(const std::wstring&, int)
{
    return false;
}
