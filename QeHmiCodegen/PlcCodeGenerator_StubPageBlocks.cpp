// The page refresh blocks and the drivers of the page blocks. The drivers walk the call tree for real; the
// refresh blocks are not built yet: each page gets its header and interface, an empty body with its marker,
// and its end.
#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/StubMarker.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeWnd.h"

using namespace qe::hmicodegen;

namespace {

// Writes the block of the node's page (once per page and kind of block) and those of the pages below it.
template <typename WriteBlock>
bool WalkTree(CPageTreeNode* node, std::vector<CPageCodeWnd*>& written, WriteBlock write)
{
    if (!node || !node->m_page) {
        ProgramError("PlcCodeGenerator", __LINE__, L"call tree node without page");
        return false;
    }
    if (std::find(written.begin(), written.end(), node->m_page) == written.end()) {
        written.push_back(node->m_page);
        write(node->m_page);
    }
    for (CPageTreeNode* child : node->m_children)
        if (!WalkTree(child, written, write))
            return false;
    return true;
}

std::wstring Section(const wchar_t* keyword, std::initializer_list<const wchar_t*> lines)
{
    std::wstring text = std::wstring(keyword) + L"\n";
    for (const wchar_t* line : lines)
        text += std::wstring(L"\t") + line + L"\n";
    return text + L"END_VAR\n\n";
}

} // namespace

bool CPlcCodeGenerator::RecursiveRefrCodeGen(CPageTreeNode* node, std::wstring& out)
{
    return WalkTree(node, m_pageLists[1], [&](CPageCodeWnd* page) {
        out += Indent() + L"FUNCTION_BLOCK Refr" + page->m_name + L"\n\n";
        const std::wstring callStack = L"guiCallStack : ARRAY[ 0.." + std::to_wstring(GetCallStackBound()) + L" ] OF UINT;";
        if (existsTrend())
            out += Section(L"VAR_EXTERNAL", {callStack.c_str(), L"giStackPtr : INT;", L"giTrendInit : BOOL;"});
        else
            out += Section(L"VAR_EXTERNAL", {callStack.c_str(), L"giStackPtr : INT;"});
        out += Section(L"VAR", {L"res : USINT;", L"pagID : UINT;"});
        if (m_waiting)
            out += Section(L"VAR_IN_OUT", {L"bPageDone : BOOL;"});
        out += L"{CODE:ST}\n" + StubMarker(L"RecursiveRefrCodeGen", page->m_name) + L"END_FUNCTION_BLOCK\n\n";
    });
}

bool CPlcCodeGenerator::GenerateDrawFBlocks(std::wstring& out)
{
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveCodeGen(root, out))
            return false;
    return true;
}

bool CPlcCodeGenerator::GenerateRefrFBlocks(std::wstring& out)
{
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveRefrCodeGen(root, out))
            return false;
    return true;
}

bool CPlcCodeGenerator::GenerateParamFBlocks(std::wstring& out)
{
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveParamCodeGen(root, out))
            return false;
    return true;
}

bool CPlcCodeGenerator::RecursiveBckRefr(CPageTreeNode* node, std::wstring& out, std::wstring&, std::vector<std::wstring>&)
{
    out += StubMarker(L"RecursiveBckRefr", node && node->m_page ? node->m_page->m_name : std::wstring());
    return true;
}

bool CPlcCodeGenerator::RefrBitmap(CPageCodeWnd* page, CPageCodeImage* image, std::wstring& out, bool background)
{
    out += StubMarker(L"RefrBitmap", StubSubject(page, image), DrawMode(false, background));
    return true;
}

bool CPlcCodeGenerator::HasExpressionsInPage(CPageCodeWnd*)
{
    return false;
}
