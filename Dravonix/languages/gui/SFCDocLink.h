#pragma once
// What the main frame asks of an open SFC chart's document (header only, so that the shell needs no link to the
// editors): the documents of its actions' and transitions' code, and whether nested code was modified.
#include <vector>

class wxDocument;

// Window > "Show Step in Chart" (the main frame's menu): answered by a chart's nested action documents, which
// select the step using the action in the chart (asking which one when several do).
inline constexpr int kCmdShowActionStep = 33161;

class CSFCDocLink {
public:
    virtual ~CSFCDocLink() = default;
    // Appends the open documents of the chart's action and transition code, nested charts' code first.
    virtual void CollectCodeDocuments(std::vector<wxDocument*>& documents) const = 0;
    // True when a nested code document is modified (the chart is then marked modified, the frame told once).
    virtual bool CommitToModel() = 0;
};

// The template of a chart's nested code documents, as the shell sees it: the chart the code belongs to (whose
// variables the code's editor shows).
class CSFCCodeTemplateLink {
public:
    virtual ~CSFCCodeTemplateLink() = default;
    virtual wxDocument* GetChartDocument() const = 0;
};
