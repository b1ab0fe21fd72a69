/*
 * Turns the controls of a page model into page objects on a window. UpdatePageWnd walks the
 * model's lists, maps each model's kind to a type bit, has CreatePageObj build and add the object,
 * and then links the object to its model. Creation and linking are separate steps, so an object
 * can also be put on a window without a model. A new control kind needs an entry in MakeObject, in
 * TypeOfModel and in the table of lists.
 */
#include "QeScreenWidgets/PageObjMng.h"

#include <algorithm>
#include <vector>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenWidgets/PageButton00_03.h"
#include "QeScreenWidgets/PageButton04.h"
#include "QeScreenWidgets/PageChart.h"
#include "QeScreenWidgets/PageCheckBox.h"
#include "QeScreenWidgets/PageComboBox.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageEdit.h"
#include "QeScreenWidgets/PageImage.h"
#include "QeScreenWidgets/PageLine.h"
#include "QeScreenWidgets/PageProgress.h"
#include "QeScreenWidgets/PageRect.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeScreenWidgets/PageTextBox.h"

namespace skevora {
namespace {
// The new object belongs to nobody until CreatePageObj hands it to the window.
CPageObj* MakeObject(WORD type)
{
    switch (type) {
    case PAGEOBJ_TYPE_CHART:
        return new CPageChart;
    case PAGEOBJ_TYPE_TREND:
        return new CPageTrend;
    case PAGEOBJ_TYPE_TEXTBOX:
        return new CPageTextBox;
    case PAGEOBJ_TYPE_PROGRESS:
        return new CPageProgress;
    case PAGEOBJ_TYPE_LINE:
        return new CPageLine;
    case PAGEOBJ_TYPE_RECT:
        return new CPageRect;
    case PAGEOBJ_TYPE_IMAGE:
        return new CPageImage;
    case PAGEOBJ_TYPE_ANIMATION:
        return new CPageAnimation;
    case PAGEOBJ_TYPE_BUTTON:
        // The version is read at each creation, so buttons already made keep their class when it
        // changes later.
        if (CPageCodeButton::GetVersion() < 4)
            return new CPageButton00_03;
        return new CPageButton04;
    case PAGEOBJ_TYPE_EDIT:
        return new CPageEdit;
    case PAGEOBJ_TYPE_STATIC:
        return new CPageStatic;
    case PAGEOBJ_TYPE_CUSTOM:
        return new CPageCustomCtrl;
    case PAGEOBJ_TYPE_CHECKBOX:
        return new CPageCheckBox;
    case PAGEOBJ_TYPE_COMBOBOX:
        return new CPageComboBox;
    default:
        return nullptr;
    }
}
} // namespace

CPageObj* CPageObjMng::CreatePageObj(CPageWndCore* wnd, WORD type, CPoint position, CPropIntf* values)
{
    if (!wnd)
        return nullptr;
    // The window is checked before this and the type right after it, so a refused call neither
    // leaks an object nor touches the window.
    CPageObj* object = MakeObject(type);
    if (!object)
        return nullptr;
    object->SetPosition(position);
    object->SetPropInterface(values);
    wnd->AddObj(object);
    // Update comes last, when the position, the property interface and the window are in place.
    object->Update();
    return object;
}

// The result is what CreatePageObj takes as its type; a model kind missing here ends as 0 and gets
// no object.
WORD CPageObjMng::TypeOfModel(const CPageCodeObj& model)
{
    switch (model.m_kind) {
    case PAGEOBJ_STRING:
        return PAGEOBJ_TYPE_STATIC;
    case PAGEOBJ_IMAGE:
        return PAGEOBJ_TYPE_IMAGE;
    case PAGEOBJ_LINE:
        return PAGEOBJ_TYPE_LINE;
    case PAGEOBJ_RECT:
        return PAGEOBJ_TYPE_RECT;
    case PAGEOBJ_EDIT:
        return PAGEOBJ_TYPE_EDIT;
    case PAGEOBJ_TEXTBOX:
        return PAGEOBJ_TYPE_TEXTBOX;
    case PAGEOBJ_COMBOBOX:
        return PAGEOBJ_TYPE_COMBOBOX;
    case PAGEOBJ_BUTTON:
        return PAGEOBJ_TYPE_BUTTON;
    case PAGEOBJ_CHECKBOX:
        return PAGEOBJ_TYPE_CHECKBOX;
    case PAGEOBJ_CUSTOM:
        return PAGEOBJ_TYPE_CUSTOM;
    case PAGEOBJ_ANIMATION:
        return PAGEOBJ_TYPE_ANIMATION;
    case PAGEOBJ_CHART:
        return PAGEOBJ_TYPE_CHART;
    case PAGEOBJ_TREND:
        return PAGEOBJ_TYPE_TREND;
    case PAGEOBJ_PROGRESS:
        return PAGEOBJ_TYPE_PROGRESS;
    default:
        return 0;
    }
}

bool CPageObjMng::UpdatePageWnd(CPageWndCore* wnd, CPageCodeWnd* page, CPropIntf* values)
{
    if (!wnd || !page)
        return false;
    // The window is linked to its page and given the character cell before any control is placed
    // on it.
    wnd->SetCodeObjData(page);
    wnd->SetName(page->m_name);
    wnd->SetCharDim(page->m_charGridWidth, page->m_charGridHeight);
    // Each list holds the kinds of the table; a model of another kind in a list is skipped.
    const std::pair<CPageCodeObjList*, std::vector<PAGEObjType>> lists[] = {
        {&page->m_staticList, {PAGEOBJ_STRING, PAGEOBJ_IMAGE, PAGEOBJ_LINE, PAGEOBJ_RECT}},
        {&page->m_editList, {PAGEOBJ_EDIT}},
        {&page->m_textboxList, {PAGEOBJ_TEXTBOX}},
        {&page->m_comboBoxList, {PAGEOBJ_COMBOBOX}},
        {&page->m_buttonList, {PAGEOBJ_BUTTON}},
        {&page->m_checkBoxList, {PAGEOBJ_CHECKBOX}},
        {&page->m_customControlList, {PAGEOBJ_CUSTOM}},
        {&page->m_animationList, {PAGEOBJ_ANIMATION}},
        {&page->m_chartList, {PAGEOBJ_CHART, PAGEOBJ_TREND}},
        {&page->m_progressList, {PAGEOBJ_PROGRESS}},
    };
    // The order of the table is the order of creation: static controls first, progress bars last.
    // A skipped model does not stop the loop, and the result is still true.
    for (const auto& [list, kinds] : lists)
        for (CPageCodeObj* model : *list) {
            if (!model || std::find(kinds.begin(), kinds.end(), model->m_kind) == kinds.end())
                continue;
            CPageObj* object = CreatePageObj(wnd, TypeOfModel(*model), CPoint(model->m_x, model->m_y), values);
            if (!object)
                continue;
            wnd->NormalizeObjPos(object);
            // The object keeps working on this same model, so the model must outlive the link.
            // This comes after creation and normalizing because the object now loads its own
            // values: a progress bar, for one, takes its geometry, colours and texts from the
            // model here.
            object->SetCodeObjData(model);
        }
    return true;
}

} // namespace skevora
