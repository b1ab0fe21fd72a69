#pragma once
// What the shell asks of the SFC editor's document until the SFC editor lands (header only): the documents of
// its actions' and transitions' code, and the commit of diagram changes into the object model.
#include <vector>

#include "Dravonix/shell/gui/DocumentBases.h"

class CSFCDoc : public CPOUDocument {
public:
    // The open documents of the diagram's actions and transitions; none while the editor is not there.
    virtual void CollectCodeDocuments(std::vector<wxDocument*>& documents) const { documents.clear(); }
    // True when the diagram had changes not yet in its model (the document is then marked modified once and
    // the main frame told); the stand-in has none.
    virtual bool CommitToModel() { return false; }
};
