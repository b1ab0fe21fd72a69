#pragma once
// The editors' documents over a real page manager: a fresh copy of the HMI example (its string table in English and
// Deutsch, the enumeration Modes, the image list Lamp, the set Motors, the globals and the procedure CountUp),
// opened in command-line mode; a host that records the frame's messages, scripts the boxes and resolves pseudo
// paths through a table of its own.
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QeHmiTest/HmiExampleProject.h"
#include "SkevoraStudio/resources/editors/core/EditorHost.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"

namespace skevora::test {

class RecordingEditorHost : public CEditorHost {
public:
    CPageManager* PageManager() override { return manager; }
    qe::LRESULT SendToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        sent.push_back({message, wParam, lParam});
        return frameAnswer ? frameAnswer(message, wParam, lParam) : 0;
    }
    void PostToFrame(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        posted.push_back({message, wParam, lParam});
    }
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        boxes.emplace_back(text, flags);
        if (answers.empty())
            return kIdOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::wstring Text(unsigned id) override { return EditorText(id); }
    void* ResolvePath(const std::wstring& path, int kind) override { return paths.Resolve(path, kind); }

    // The pseudo path of a model object.
    std::wstring PathOf(const void* object, int kind) { return paths.MakeDocumentPath(folder, object, kind); }
    int Sent(qe::UINT message) const
    {
        int count = 0;
        for (const auto& m : sent)
            count += m.message == message;
        return count;
    }
    int Posted(qe::UINT message) const
    {
        int count = 0;
        for (const auto& m : posted)
            count += m.message == message;
        return count;
    }

    struct Message {
        qe::UINT message;
        qe::WPARAM wParam;
        qe::LPARAM lParam;
    };
    CPageManager* manager = nullptr;
    std::wstring folder = L"/project/";
    std::vector<Message> sent, posted;
    std::vector<std::pair<std::wstring, unsigned>> boxes;
    std::deque<int> answers;
    std::function<qe::LRESULT(qe::UINT, qe::WPARAM, qe::LPARAM)> frameAnswer;
    CDocumentPaths paths;
};

// The HMI example opened, with the host on its page manager.
class EditorTest : public HmiExampleProject {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateProject());
        pm = Open();
        host.manager = pm.get();
        host.folder = qe::WideFromPath(project) + L"/";
    }
    void TearDown() override
    {
        host.paths.DropAll();
        host.manager = nullptr;
        if (pm)
            pm->Close();
        pm.reset();
    }

    std::unique_ptr<CPageManager> pm;
    RecordingEditorHost host;
};

} // namespace skevora::test
