// Where the project's bitmaps and fonts are used, their import, renaming and removal, and the sub-font of a
// font: the characters the project can show with it.
#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/ControlFonts.h"
#include "QeHmiModel/PageCodeButton04.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageSet.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"

namespace {
// Finds where the project's bitmaps and fonts are referenced, changes those references and the
// resource tables, and builds a reduced font from the texts the project can display. The searches
// share one walk over the frameset and the window pages. Imports write or copy the file first,
// then create the record, extend the file list, set the modified flag and send an event. The
// sub-font path gathers characters from the pages, writes them as a font file and reads that file
// back.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

// Visits the frameset first, then the pages in list order. The kind test filters out pages that
// are not windows and is also what makes the static_cast valid; null slots are passed over.
template <class Visit> void CPageManager::ForEachPage(Visit visit)
{
    visit(static_cast<CPageCodeWnd&>(m_pageCode.m_frameset));
    for (CPageCodeObj* page : m_pageCode.m_pages)
        if (page && page->m_kind == PAGEOBJ_WND)
            visit(*static_cast<CPageCodeWnd*>(page));
}

// ---- bitmaps

bool CPageManager::IsBitmapUsed(const std::wstring& name)
{
    bool used = false;
    ForEachPage([&](CPageCodeWnd& page) {
        for (CPageCodeObj* object : page.m_staticList)
            if (object && object->m_kind == PAGEOBJ_IMAGE) {
                const auto* image = static_cast<CPageCodeImage*>(object);
                // A match must stay set, because the walk cannot stop early and later objects
                // would otherwise overwrite it.
                used = used || image->m_bitmap == name || image->m_backImage == name;
            }
        for (CPageCodeObj* object : page.m_buttonList)
            if (auto* button = dynamic_cast<CPageCodeButton04*>(object))
                used = used || button->m_bitmap == name || button->m_selBitmap == name;
    });
    for (std::size_t l = 0; !used && l < m_pageCode.m_imageLists.GetListNum(); ++l)
        if (const CPageImgList* list = m_pageCode.m_imageLists[static_cast<std::uint16_t>(l)])
            for (std::size_t e = 0; e < list->GetElemNum(); ++e)
                if (const CPageImgListElem* element = list->GetAt(e); element && element->m_bitmap == name)
                    used = true;
    return used;
}

bool CPageManager::SetBitmapOnTarget(const std::wstring& name, bool onTarget)
{
    CPageObjBitmap* bitmap = GetBitmap(name);
    if (!bitmap || bitmap->GetBitmapTarget() == onTarget)
        return false;
    bitmap->SetBitmapTarget(onTarget);
    // LoadBitmaps takes the flag from the file entry, so the entry must follow the record or the
    // next load would bring the old value back.
    for (CBmpFileInfo& entry : m_bitmapFiles)
        if (Lower(entry.m_fileName) == Lower(name + L".plk"))
            entry.m_onTarget = onTarget;
    SetModifiedFlag(true);
    return true;
}

// Expects width, height, transparency and depth, then the pixels. The file is written first
// because that yields the CRC and may convert the buffer in place, and AddBitmap needs both
// results.
bool CPageManager::ImportBitmap(const std::wstring& name, std::vector<std::uint32_t>& buffer)
{
    SetWorkingDir(m_workingDir);
    // Names that differ only in case would share one file where the file system ignores case, so
    // "Logo" is refused when "logo" exists.
    for (const auto& [existing, record] : m_bitmaps)
        if (Lower(existing) == Lower(name))
            return false;
    const std::wstring file = name + L".plk";
    std::int32_t crc = 0;
    if (!CreateBINBmp(buffer, CFileManager::GetFullFilename(file, m_workingDir), crc))
        return false;
    if (!AddBitmap(name, buffer, false, false, false, crc))
        return false;
    AddBmpFileName(file, false);
    SetModifiedFlag(true);
    SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
    return true;
}

// Works in three steps: find the object, announce it, remove it. An unknown kind or name ends the
// call before the event is sent.
bool CPageManager::DeleteRes(const std::wstring& name, int kind)
{
    void* object = nullptr;
    switch (kind) {
    case RESKIND_BITMAP:
        object = GetBitmap(name);
        break;
    case RESKIND_ENUM:
        object = m_pageCode.m_enums.FindPagesEnum(name);
        break;
    case RESKIND_IMAGELIST:
        object = m_pageCode.m_imageLists.FindList(name);
        break;
    case RESKIND_SET:
        object = m_pageCode.m_sets.GetSet(name);
        break;
    default:
        return false;
    }
    if (!object)
        return false;
    // The designer reads the pair during the call, before anything goes.
    CResourceDeleted deleted{kind, object};
    SendMessageW(PGMEVT_RESOURCE_DELETED, reinterpret_cast<long>(&deleted));
    bool removed = false;
    switch (kind) {
    case RESKIND_BITMAP:
        m_bitmaps.erase(name);
        removed = RemoveBmpFileName(name + L".plk");
        break;
    case RESKIND_ENUM:
        removed = m_pageCode.m_enums.RemoveEnum(name);
        break;
    case RESKIND_IMAGELIST:
        removed = m_pageCode.m_imageLists.DeleteList(name);
        break;
    // Unknown kinds already returned in the first switch, so this can only be RESKIND_SET.
    default:
        removed = m_pageCode.m_sets.DeleteSet(name);
        break;
    }
    if (removed)
        SetModifiedFlag(true);
    return removed;
}

// ---- fonts

bool CPageManager::isUsedFont(const std::wstring& name)
{
    bool used = GetTitleBarFont() == name;
    ForEachPage([&](CPageCodeWnd& page) {
        qe::hmi::ForEachControlFont(page, [&](CPageCodeObj&, std::wstring& font) { used = used || font == name; });
    });
    return used;
}

// Returns the number of places changed: the title bar and three controls give 4. The new name is
// stored without checking that such a font is loaded.
int CPageManager::ReplaceFont(const std::wstring& oldName, const std::wstring& newName)
{
    int replaced = 0;
    if (GetTitleBarFont() == oldName) {
        SetTitleBarFont(newName);
        ++replaced;
    }
    ForEachPage([&](CPageCodeWnd& page) {
        qe::hmi::ForEachControlFont(page, [&](CPageCodeObj&, std::wstring& font) {
            if (font == oldName) {
                font = newName;
                ++replaced;
            }
        });
    });
    if (replaced > 0)
        SetModifiedFlag(true);
    return replaced;
}

bool CPageManager::ImportFont(const std::wstring& path)
{
    const std::filesystem::path source = CFileManager::ToNativePath(path);
    if (Lower(source.extension().wstring()) != L".plf")
        return false;
    // The file is copied to m_prjPath, while LoadPLFFont resolves the bare name against
    // m_workingDir, so both must mean the same directory before the load.
    SetWorkingDir(m_prjPath);
    const std::wstring file = source.filename().wstring();
    const std::wstring plk = source.stem().wstring() + L".plk";
    // Both names are checked because the import may end up listed under either: "Text.plf" clashes
    // with "Text.plk" too.
    if (ExistsFontFile(file) || ExistsFontFile(plk)) {
        OutputMessage(LoadTranslatedString(IDS_PM_FONT_EXISTS));
        return false;
    }
    const std::wstring destination = CFileManager::GetFullFilename(file, m_prjPath);
    // A source that already lies in the project must not be copied onto itself. The text
    // comparison catches the plain case, equivalent() a different spelling of the same path; if
    // the destination does not exist yet, equivalent() gives false and the copy goes ahead.
    if (Lower(destination) != Lower(path)) {
        std::error_code ec;
        if (!std::filesystem::equivalent(source, CFileManager::ToNativePath(destination), ec) &&
            !std::filesystem::copy_file(source, CFileManager::ToNativePath(destination),
                                        std::filesystem::copy_options::overwrite_existing, ec)) {
            OutputMessage(FormatTranslatedString(IDS_PM_COPY_FILE_ERROR, path));
            return false;
        }
    }
    bool converted = false;
    bool duplicate = false;
    int loaded = 0;
    // LoadPLFFont also succeeds when it skipped every font as a duplicate, so the count decides
    // whether anything was imported.
    if (!LoadPLFFont(file, plk, converted, loaded, duplicate) || loaded == 0)
        return false;
    // A source with one font is normally listed as its converted ".plk"; one with several fonts
    // stays listed as the ".plf".
    AddFontFile(converted ? plk : file);
    SetModifiedFlag(true);
    SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
    return true;
}

// ---- sub-fonts

std::unique_ptr<CPageObjFont> CPageManager::CreateSubFont(const CPageObjFont& font)
{
    std::set<std::uint16_t> characters;
    // Keeps characters that fit in 16 bits and have a glyph in the font. SaveSubFontPLK fails on a
    // code without a glyph, so this filter keeps one unsupported character from spoiling the whole
    // sub-font.
    auto addText = [&](const std::wstring& text) {
        for (wchar_t c : text)
            if (c <= 0xFFFF && font.GetCodingBytes(static_cast<std::uint16_t>(c)))
                characters.insert(static_cast<std::uint16_t>(c));
    };
    std::vector<std::int32_t> languages;
    m_pageCode.m_stringTable.GetLanguages(languages);
    // A string id stands for its texts in every language.
    auto takeText = [&](const std::wstring& text) {
        if (text.empty())
            return;
        if (m_pageCode.m_stringTable.ContainsResString(text)) {
            for (std::int32_t language : languages)
                addText(m_pageCode.m_stringTable.GetStringContent(text.c_str(), language));
            return;
        }
        addText(text);
    };
    // Returns whether the name is an enumeration, not whether it had texts; the edit controls
    // below choose their character source by that.
    auto takeEnum = [&](const std::wstring& name) {
        const CPageEnum* enumeration = m_pageCode.m_enums.FindPagesEnum(name);
        if (!enumeration)
            return false;
        for (std::int32_t language : enumeration->GetLangTable())
            for (std::size_t i = 0; i < enumeration->GetElemsNum(); ++i) {
                std::int32_t value = 0;
                std::wstring text;
                if (enumeration->GetElem(i, language, value, text))
                    addText(text);
            }
        return true;
    };
    // A control's font field may hold a font name or the name of a style, so a style that uses
    // this font counts as well.
    auto counts = [&](const std::wstring& place) {
        if (place == font.GetName())
            return true;
        const CFontStyle* style = m_pageCode.m_fontStyles.GetItem(place);
        return style && style->IsFontUsed(font.GetName());
    };
    const wchar_t* editable = nullptr;
    // editable points into charset, which therefore has to live until the page walk is over.
    const std::wstring charset = m_targetDef.GetEditableCharset();
    editable = charset.c_str();
    ForEachPage([&](CPageCodeWnd& page) {
        for (CPageCodeObj* object : page.m_editList) {
            auto* edit = static_cast<CPageCodeEdit*>(object);
            // The order of the tests matters, since takeEnum also adds characters. An edit whose
            // format names an enumeration shows just those texts; another one can take what the
            // target lets the user type, so the editable character set is added.
            if (edit && counts(edit->m_font) && !takeEnum(edit->m_format))
                addText(editable);
        }
        if (counts(page.m_font))
            takeText(page.m_caption);
        for (CPageCodeObj* object : page.m_staticList) {
            if (!object || object->m_kind != PAGEOBJ_STRING)
                continue;
            auto* text = static_cast<CPageCodeString*>(object);
            if (!counts(text->m_font))
                continue;
            CPageSetRef reference;
            // The text is either a string id or literal, or a reference to a set. Of the sets,
            // those of type STRINGS contribute their element names, each again resolved as id or
            // literal.
            if (!CPageSet::FindSetReference(text->m_text, reference)) {
                takeText(text->m_text);
            } else if (const CPageSet* set = m_pageCode.m_sets.GetSet(reference.setName);
                       set && set->GetType() == L"STRINGS") {
                for (std::size_t i = 0; i < set->GetElemNum(); ++i)
                    takeText(set->GetElement(i)->GetName());
            }
        }
        for (CPageCodeObj* object : page.m_buttonList) {
            auto* button = static_cast<CPageCodeButton*>(object);
            if (button && counts(button->m_font)) {
                takeText(button->m_text);
                takeText(button->m_selText);
            }
        }
        for (CPageCodeObj* object : page.m_comboBoxList) {
            auto* combo = static_cast<CPageCodeComboBox*>(object);
            if (combo && counts(combo->m_font))
                takeEnum(combo->m_format);
        }
    });
    const std::wstring file = font.GetSubFontFileName();
    if (!SaveSubFontPLK(font, file, characters))
        return nullptr;
    // The file carries the name of the original font, which would be refused as a duplicate if the
    // table were checked. Passing false skips that check and leaves the caller as owner of the
    // sub-font.
    std::unique_ptr<CPageObjFont> sub = ReadFontBinary(file, false);
    if (!sub)
        Print(LoadTranslatedString(IDS_PM_ABORTED));
    return sub;
}

// Writes a six-byte head, the codes in ascending order, an optional offset map and then the glyphs
// in the same order as the codes. Counts, codes and offsets go high byte first: 300 characters are
// stored as 1, 44.
bool CPageManager::SaveSubFontPLK(const CPageObjFont& font, const std::wstring& file,
                                  const std::set<std::uint16_t>& characters)
{
    const std::vector<std::uint16_t> codes(characters.begin(), characters.end()); // ascending
    const auto [width, height] = font.GetCharDim();
    std::vector<std::uint8_t> data{font.GetUnicodeType(),
                                   static_cast<std::uint8_t>(width),
                                   static_cast<std::uint8_t>(height),
                                   static_cast<std::uint8_t>(codes.size() >> 8),
                                   static_cast<std::uint8_t>(codes.size()),
                                   font.GetFrameSize_Unicode()};
    std::vector<std::vector<std::uint8_t>> glyphs;
    for (std::uint16_t code : codes) {
        data.push_back(static_cast<std::uint8_t>(code >> 8));
        data.push_back(static_cast<std::uint8_t>(code));
        std::optional<std::vector<std::uint8_t>> glyph = font.GetCodingBytes(code);
        if (!glyph)
            return false;
        glyphs.push_back(std::move(*glyph));
    }
    // Offsets count from the start of the glyph data, not of the file: glyphs of 16, 16 and 24
    // bytes get 0, 16 and 32. The map is written just when the original font has one, so both keep
    // the same structure.
    if (font.HasEmbeddedMap()) {
        std::uint32_t offset = 0;
        for (const auto& glyph : glyphs) {
            for (int shift = 24; shift >= 0; shift -= 8)
                data.push_back(static_cast<std::uint8_t>(offset >> shift));
            offset += static_cast<std::uint32_t>(glyph.size());
        }
    }
    for (const auto& glyph : glyphs)
        data.insert(data.end(), glyph.begin(), glyph.end());
    Print(fmt::sprintf(L"Creating subfont file %s ...", file));
    std::int32_t crc = 0;
    if (!CreateBINFnt(font.GetName(), data, CFileManager::GetFullFilename(file, m_workingDir), crc))
        return false;
    Print(LoadTranslatedString(IDS_PM_COMPLETED));
    return true;
}
