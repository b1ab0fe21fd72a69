#pragma once
// Outside judges of the files the page manager writes: the first bytes by od, XPath by xmllint on the text
// iconv turned from UTF-16 into UTF-8 (its declaration re-labelled, as the bytes are UTF-8 then).
#include <string>

#include "QeTest/RunCommand.h"

inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// " ff fe" for a UTF-16 LE file with its mark.
inline std::string FirstTwoBytes(const std::string& path)
{
    std::string out = RunCommand("od -An -tx1 -N2 " + Quoted(path));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// xmllint --xpath of a UTF-16 file; "" (and a failed status) when nothing matches.
inline std::string XPath16(const std::string& path, const std::string& xpath)
{
    std::string out = RunCommand("iconv -f UTF-16 -t UTF-8 " + Quoted(path) +
                      " | sed '1s/UTF-16/UTF-8/' | xmllint --xpath " + Quoted(xpath) + " - 2>/dev/null");
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The names of the element's children, one per line, as xmllint lists them.
inline std::string ChildNames16(const std::string& path, const std::string& parent, int count)
{
    std::string names;
    for (int i = 1; i <= count; ++i)
        names += XPath16(path, "name(" + parent + "/*[" + std::to_string(i) + "])") + "\n";
    return names;
}
