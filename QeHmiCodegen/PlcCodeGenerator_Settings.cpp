// The generator's questions on its settings: whether bitmaps, strings and enumerations live on the target
// (as the target supports it, the project asks for it and no control of an old version needs them coded),
// and the auxiliary PLC source the generated code file carries.
#include "QeBase/FileManager.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeString.h"

bool CPlcCodeGenerator::HasOldControlsWithoutBitmapOnTarget() const
{
    return CPageCodeAnimation::GetVersion() < 2 || CPageCodeImage::GetVersion() < 2 ||
           CPageCodeButton::GetVersion() < 5;
}

bool CPlcCodeGenerator::HasToGenerateBitmapOnTarget() const
{
    return m_resBitmapSupport && m_resBitmap && !HasOldControlsWithoutBitmapOnTarget();
}

bool CPlcCodeGenerator::HasOldControlsWithoutStringEnumOnTarget() const
{
    return CPageCodeEdit::GetVersion() < 3 || CPageCodeComboBox::GetVersion() < 3 ||
           CPageCodeString::GetVersion() < 2 || CPageCodeButton::GetVersion() < 5;
}

bool CPlcCodeGenerator::HasToGenerateStringEnumOnTarget() const
{
    return m_resLanguageSupport && m_resLanguage && !HasOldControlsWithoutStringEnumOnTarget();
}

// The project store writes a source that holds characters outside code page 1252 as UTF-8 with a mark: the
// file is read as every text file is (a mark decides, then valid UTF-8, else code page 1252), so that such a
// source keeps its strings. A file that cannot be read leaves the text as it was and answers false: the
// program would lack what the source declares.
bool CPlcCodeGenerator::IncludeAuxPlcSourceCode(std::wstring& out, const std::wstring& path)
{
    std::wstring text;
    if (!CFileManager::ReadFullFile(path, text))
        return false;
    out = std::move(text);
    return true;
}
