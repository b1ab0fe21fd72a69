#pragma once
// Renaming one PLC object everywhere in the project after a preview: CRefactoringHelper drives the
// occurrence finder, the name check and the replacement, and hands the window side (the preview, the main
// frame's modified test, its event 55 and the save) to an IRefactoringFrame. Without a frame (automation) the
// project manager answers and saves itself and no preview is shown.
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "QeProjectCore/refactor/Occurrence.h"

class CPrjManager;
class CPlcObject;

namespace dravonix {
class CRefactoringHelperException : public std::exception {
public:
    explicit CRefactoringHelperException(std::string message) : m_message(std::move(message)) {}
    const std::string& GetErrorMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
} // namespace dravonix

// The record of event 55 (PRJEVT_OBJECT_REFACTORED): the renamed object and its old name.
struct CObjectRefactoredRecord {
    CPlcObject* object = nullptr;
    std::wstring oldName;
};

using OccurrenceList = std::list<prj::CPlcObjectOccurrenceBank::Handle>;

class IRefactoringFrame {
public:
    virtual ~IRefactoringFrame() = default;
    // The main frame's test: project, settings or any document modified.
    virtual bool IsPrjModified() = 0;
    // The preview: true (the new name set) when the user confirmed a valid name.
    virtual bool ShowPreview(const std::wstring& oldName, const OccurrenceList& occurrences,
                             std::wstring& newName) = 0;
    // Event 55: the frame updates the trees and documents; the record is the frame's from here on.
    virtual void ObjectRefactored(std::unique_ptr<CObjectRefactoredRecord> record,
                                  const std::vector<CPlcObject*>& changedParents) = 0;
    // Saves the project without asking.
    virtual void SaveProjectWithoutAsking() = 0;
    // A replacement stopped part way: the bodies changed so far must not look clean.
    virtual void ObjectChanged(CPlcObject* object, const std::vector<CPlcObject*>& changedParents) = 0;
};

class CRefactoringHelper {
public:
    enum Result : int { NothingDone = 0, NoOccurrence = 1, Done = 2, Unsaved = 3, NoObject = 4 };
    static constexpr const char* kPartialSuffix = ": refactoring only partially executed";

    // frame null: automation mode.
    CRefactoringHelper(CPlcObject* object, CPrjManager* manager, IRefactoringFrame* frame)
        : m_object(object), m_manager(manager), m_frame(frame)
    {}
    // Throws dravonix::CRefactoringHelperException for a failure while collecting, checking or replacing.
    int Rename(const std::wstring& newName);
    unsigned GetOccurrences() const { return m_occurrences; }

private:
    CPlcObject* m_object;
    CPrjManager* m_manager;
    IRefactoringFrame* m_frame;
    unsigned m_occurrences = 0;
};

namespace qe::shell {
class CExtensionMng;
}

namespace refactoring {
// Event 55 for the extensions: "refactoring" with the text "<object's symbol id>,<old name>,<new name>";
// the extensions' answer (0 without an object).
std::int32_t FireRefactored(qe::shell::CExtensionMng& extensions, const CObjectRefactoredRecord& record);

// The preview's check of a new name: 0 when it may be taken, else the string id shown (1646 not an
// identifier, 330 the old name in any letter case, 332 a keyword).
int CheckPreviewName(const std::wstring& newName, const std::wstring& oldName);
// The message of that string id for the name.
std::wstring PreviewMessage(int stringId, const std::wstring& newName);

// One row of the preview: a parent object and how many of its occurrences are listed.
struct SummaryRow {
    CPlcObject* parent = nullptr;
    std::wstring path, type;
    unsigned count = 0;
};
struct Summary {
    std::vector<SummaryRow> rows; // by first occurrence
    unsigned total = 0;           // the silent occurrences left out
};
Summary Summarize(const OccurrenceList& occurrences);
// The distinct parents of the occurrences, in order.
std::vector<CPlcObject*> Parents(const OccurrenceList& occurrences);
} // namespace refactoring
