#include "QeEmitter/CompilerOptions.h"

#include <algorithm>

#include "QeEmitter/ImgFile.h"

const CCompilerOptions CCompilerOptions::DEFAULT;

CCompilerOptions::CCompilerOptions() = default;

void CCompilerOptions::AddMaskedWarning(const std::wstring& warning)
{
    if (!warning.empty() && !IsWarningMasked(warning))
        m_maskedWarnings.push_back(warning);
}

bool CCompilerOptions::IsWarningMasked(const std::wstring& warning) const
{
    return std::find(m_maskedWarnings.begin(), m_maskedWarnings.end(), warning) != m_maskedWarnings.end();
}

void CCompilerOptions::AddApplDataBlock(const PRJUSERDB& block)
{
    for (PRJUSERDB& existing : m_applDataBlocks) {
        if (existing.index == block.index && existing.area == block.area) {
            existing = block;
            return;
        }
    }
    m_applDataBlocks.push_back(block);
}

bool CCompilerOptions::RemoveApplDataBlock(int index, wchar_t area)
{
    auto it = std::find_if(m_applDataBlocks.begin(), m_applDataBlocks.end(),
                           [&](const PRJUSERDB& b) { return b.index == index && b.area == area; });
    if (it == m_applDataBlocks.end())
        return false;
    m_applDataBlocks.erase(it);
    return true;
}

bool CCompilerOptions::GetApplDataBlock(int i, PRJUSERDB& block) const
{
    if (i < 0 || i >= GetNumApplDataBlocks())
        return false;
    block = m_applDataBlocks[static_cast<std::size_t>(i)];
    return true;
}

// What the target's image decides. A relocatable layout (the application gives the data area size and the
// target relocates code and data at download) makes the code position independent and patches memory and
// data-block accesses through the relocation table; firmware calls go through the function access table
// when the target has one, otherwise they are patched too.
void CCompilerOptions::ReadOptionsFromImg(const CImgFile& image)
{
    const bool relocatable = image.HasRelocatableLayout();
    m_functAccessTable = image.HasFunctionAccessTable();
    m_positionIndependentCode = relocatable;
    m_memoryAccessPatch = relocatable;
    m_dataBlockAccessPatch = relocatable;
    m_functAccessPatch = relocatable && !m_functAccessTable;
    m_skipDataAlignmentCheck = image.HasOptionFlag(CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK);
}
