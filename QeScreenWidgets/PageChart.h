#pragma once
// The plotting controls of a page: the chart (type bit 4, a CPageCodeChart, model kind 15) plots up to eight
// tracks against an X quantity, the trend (type bit 8, a CPageCodeTrend, model kind 16) against time. The
// editor paints a fixed preview (axes with arrow heads and a sine curve). Unlike the other controls, the rows
// are bound straight to the model's fields: a property change is a model change at once.
#include <string>

#include "QeScreenWidgets/PageObj.h"

class CPageCodeChart;
class CPageCodeTrend;

namespace skevora {

class CPageChart : public CPageObj {
public:
    CPageChart();
    ~CPageChart() override;

    // "XAxisMode" blanks the values of the other mode ("*").
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    // "X scale"/"X offset" only in "Scale/offset" mode, "XMin"/"XMax" only in "Min/max".
    bool CanEditProperty(const std::wstring& name) override;
    // The formats are chosen in their dialogs only.
    bool CanEditWhenBrowse(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    void Update() override;
    // The table by the chart version (47 or 55 rows), bound to this model's fields.
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CRect GetRect() override;

    // The model's BORDPTS; 0 (and a program error) without a model.
    int GetBorderSize();
    CPageCodeChart* GetCodeChart();
    CPageCodeTrend* GetCodeTrend();

protected:
    // Builds the properties from the table and binds them to the model's fields.
    void InitializeFor(long count, const OBJ_PROP* rows, CPageCodeChart& model);
    // The curve, axes and arrow heads in the colours of the kind.
    void DrawPreview(CDC* dc, bool trend);
    virtual bool AcceptsModel(const CPageCodeObj* model) const;
    virtual const OBJ_PROP* Table(long& count) const;

    int m_appearanceId = 0;
    std::wstring m_beforeUpdate, m_afterUpdate;
};

class CPageTrend : public CPageChart {
public:
    CPageTrend();
    ~CPageTrend() override;

    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    bool CanEditWhenBrowse(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;

protected:
    bool AcceptsModel(const CPageCodeObj* model) const override;
    const OBJ_PROP* Table(long& count) const override;
};

} // namespace skevora
