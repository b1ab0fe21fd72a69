/*
 * Overrides class-wide version numbers for the length of a scope. Each public setter names a model
 * class to the Set template, which records that class's current version together with a pointer to
 * its SetVersion and then writes the new one. The destructor walks the record and writes the saved
 * values back, so the guard has to stay alive while the code that depends on the versions runs.
 */
#pragma once
// Sets the class-wide control versions of the HMI model's control classes (and the document's file
// version) for one test and puts back what they were when it ends. Each setter returns the guard, so a
// test writes `ControlVersions versions; versions.Static(1).Edit(0);`.
#include <vector>

#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"

class ControlVersions {
public:
    ControlVersions() = default;
    ~ControlVersions()
    {
        for (const Saved& s : m_saved)
            s.set(s.value);
    }
    // A copy would hold the same record and write it back a second time from its own destructor.
    ControlVersions(const ControlVersions&) = delete;
    ControlVersions& operator=(const ControlVersions&) = delete;

    ControlVersions& File(int v) { return Set<CPageCode>(v); }
    ControlVersions& Static(int v) { return Set<CPageCodeString>(v); }
    ControlVersions& Line(int v) { return Set<CPageCodeLine>(v); }
    ControlVersions& Rect(int v) { return Set<CPageCodeRect>(v); }
    ControlVersions& TextBox(int v) { return Set<CPageCodeTextBox>(v); }
    ControlVersions& Edit(int v) { return Set<CPageCodeEdit>(v); }
    ControlVersions& ComboBox(int v) { return Set<CPageCodeComboBox>(v); }
    ControlVersions& CheckBox(int v) { return Set<CPageCodeCheckBox>(v); }
    ControlVersions& Button(int v) { return Set<CPageCodeButton>(v); }
    ControlVersions& Image(int v) { return Set<CPageCodeImage>(v); }
    ControlVersions& Animation(int v) { return Set<CPageCodeAnimation>(v); }
    ControlVersions& Progress(int v) { return Set<CPageCodeProgress>(v); }
    ControlVersions& Custom(int v) { return Set<CPageCodeCustomCtrl>(v); }
    ControlVersions& Chart(int v) { return Set<CPageCodeChart>(v); }
    ControlVersions& Trend(int v) { return Set<CPageCodeTrend>(v); }

private:
    // A plain function pointer lets unrelated classes share one vector; it requires T::SetVersion
    // to be a static function taking an int.
    struct Saved {
        void (*set)(int);
        int value;
    };
    template <class T> ControlVersions& Set(int v)
    {
        // GetVersion must be read before SetVersion overwrites it: with 2 in place, Static(1)
        // saves 2 and then sets 1.
        m_saved.push_back({&T::SetVersion, T::GetVersion()});
        T::SetVersion(v);
        return *this;
    }
    std::vector<Saved> m_saved;
};
