// The generated global variables: the page machine's call stack, the trend flag, set and parameter
// variables, the page project's globals (plain here, RETAIN in a block of their own), the expression
// variables, one group per page with its block instances, its control instances and its own variables, the
// variables the PLC project exports, the alarm and global timer handlers and the image list arrays.
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/ExpressionsManager.h"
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
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Writes the declarations of the generated globals as Structured Text, group by group.
// GenerateGlobalVars sets the order and calls GeneratePageGlobals for each page that receives
// instances; there the data of a control is built first and its declaration appended afterwards. A
// failure stops the run and leaves the text written so far in the output. Project variables go
// through DeclareProjectVars twice, once for the plain ones and once, from GenerateRetainGlobVars,
// for the retained ones. The lines share the indentation held by Indent().
constexpr const char* kSource = "PlcCodeGenerator";

// With a tab as indentation and the name Trend, this gives an empty line followed by a tab and
// {G:"Trend"}.
std::wstring GroupLine(const std::wstring& name)
{
    return L"\n" + CPlcCodeGenerator::Indent() + L"{G:\"" + name + L"\"}\n";
}

// The page project's globals of one storage class, under their "Project" group line.
void DeclareProjectVars(CPlcObjList* vars, bool retain, std::wstring& out)
{
    if (!vars)
        return;
    bool first = true;
    for (std::size_t i = 0; i < vars->GetCount(); ++i) {
        const auto* var = dynamic_cast<const CPlcVar*>((*vars)[i]);
        // Both callers pass the same list with opposite flags, so each variable lands in exactly
        // one of the two blocks.
        if (!var || var->IsRetain() != retain)
            continue;
        // The group line waits for the first matching variable, so a storage class without
        // variables leaves no empty group.
        if (first)
            out += GroupLine(L"Project");
        first = false;
        out += CPlcCodeGenerator::Indent() + CPlcCodeGenerator::ProjectVarDeclaration(*var);
    }
}

std::wstring TrimStart(const std::wstring& text)
{
    // Tabs are not in the set and stay. Text made up solely of blanks and line breaks becomes
    // empty.
    const auto start = text.find_first_not_of(L" \n\r");
    return start == std::wstring::npos ? std::wstring() : text.substr(start);
}

} // namespace

// Joins the address string, an optional initial value after ":=" and the closing semicolon. The
// caller supplies the indentation.
std::wstring CPlcCodeGenerator::ProjectVarDeclaration(const CPlcVar& var)
{
    std::wstring line = var.GetAddressString(true);
    if (var.HasInitValues()) {
        std::wstring init;
        if (var.GetTypeClass() == TYVAR_STRING) {
            init = var.GetInit().GetInitString();
            // Quotes are stripped from both ends and one pair is put back, so abc, 'abc' and
            // ''abc'' all end up as 'abc'. An empty text, or one of nothing but quotes, becomes
            // ''.
            const auto first = init.find_first_not_of(L'\'');
            const auto last = init.find_last_not_of(L'\'');
            init = first == std::wstring::npos ? std::wstring() : init.substr(first, last - first + 1);
            init = L"'" + init + L"'";
        } else {
            // Works on a copy because the variable is const. When an array of 10 elements has 3
            // initial values, the copy is extended to 10 and its text rebuilt before it is read.
            CPlcInit copy = var.GetInit();
            const int elements = var.GetNumElems();
            if (elements > 0 && std::size_t(elements) > copy.GetCount()) {
                copy.SetNumElems(std::size_t(elements));
                copy.RebuildText();
            }
            init = copy.GetInitString();
        }
        line += L" := " + init;
    }
    return line + L";\n";
}

// Returns false at the first part that fails; the output may then end in the middle of a group, so
// the caller should not use it. With plcExported set, the exported variables of the PLC project
// are declared as well.
bool CPlcCodeGenerator::GenerateGlobalVars(std::wstring& out, bool plcExported)
{
    Indent() = L"\t";
    // The indentation is given back on every way out, a failure's too.
    struct Restore {
        ~Restore() { CPlcCodeGenerator::Indent().clear(); }
    } restore;
    // A reference to the shared string, not a copy, so it follows changes made through Indent().
    const std::wstring& indent = Indent();

    // The page machine's call stack.
    out += GroupLine(L"Call stack");
    out += indent + L"giStackPtr : INT;\n";
    // The bound is inclusive: a bound of 9 declares ten entries.
    out += indent + L"guiCallStack : ARRAY[ 0.." + std::to_wstring(GetCallStackBound()) + L" ] OF UINT;\n";

    if (!m_pageList) {
        ProgramError(kSource, __LINE__, L"no page list");
        return false;
    }
    // A page gets instances when it is the frame-set page, in a call tree or an alarm page.
    auto receivesInstances = [&](CPageCodeWnd* page) {
        return page && (IsFramesetPage(page) || FindAllTrees(page->m_name.c_str()) || page->m_messageId > 0);
    };
    // The pages are scanned ahead of their own groups because the flag is declared once, however
    // many trends there are, and a trend on a page without instances must not bring it in.
    bool trend = false;
    for (CPageCodeObj* object : *m_pageList) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (receivesInstances(page))
            for (CPageCodeObj* chart : page->m_chartList)
                trend = trend || (chart && chart->m_kind == PAGEOBJ_TREND);
    }
    if (trend) {
        out += GroupLine(L"Trend");
        out += indent + L"giTrendInit : BOOL;\n";
    }

    if (!GenerateSetsVariables(out, false))
        return false;
    out += indent + L"$waitRefresh : BOOL;\n";

    // GeneratePageGlobals uses m_procs without testing it and depends on this check.
    if (!m_procs) {
        ProgramError(kSource, __LINE__, L"no page procedures");
        return false;
    }
    DeclareProjectVars(m_procs->GetGlobVarsList(), false, out);

    if (!GenerateParameterTempVariables(out))
        return false;

    if (m_expressions && m_expressions->GetCount() > 0) {
        out += GroupLine(L"Expressions");
        for (std::size_t i = 0; i < m_expressions->GetCount(); ++i) {
            const CExpression* expression = m_expressions->GetItem(i);
            if (!expression)
                continue;
            out += indent + expression->GetVariableName() + L" : " + expression->GetIECType() + L";\n";
            // Besides being written as text, the variable is recorded in the list of generated
            // globals with the same name and type.
            AddGeneratedGlobalVar(expression->GetVariableName(), expression->GetIECType(), 0);
        }
        out += indent + L"fbExpressionsResolver : ExpressionsResolver;\n";
    }

    for (CPageCodeObj* object : *m_pageList) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (!receivesInstances(page))
            continue;
        if (!GeneratePageGlobals(out, page))
            return false;
    }

    if (plcExported && m_projectVars) {
        bool first = true;
        for (std::size_t i = 0; i < m_projectVars->GetCount(); ++i) {
            // Entries that are not variables, or not exported, are passed over. With no PLC module
            // at all, every derived type counts as undeclared.
            const auto* var = dynamic_cast<const CPlcVar*>((*m_projectVars)[i]);
            if (!var || !var->IsExported())
                continue;
            // A variable of a type the PLC project does not declare could not be compiled here.
            if (var->GetTypeClass() == TYVAR_DERIVED &&
                (!m_plcModule || !m_plcModule->FindObject(var->GetTypeName())))
                continue;
            if (first)
                out += GroupLine(L"PLC exported");
            first = false;
            // Leading blanks and line breaks of the address string are cut so that the indentation
            // added here is the one that counts.
            out += indent + TrimStart(var->GetAddressString(true)) + L";\n";
        }
    }

    // The handlers are declared only when there is an alarm tree, and the refresh handler only
    // when refresh does not run as a single task.
    if (!m_alarmRoots.empty()) {
        out += GroupLine(L"Alarms handling");
        out += indent + L"fbMsgHandler : MsgHandler;\n";
        if (!m_refreshMonoTask)
            out += indent + L"fbRefrMsgHandler : RefrMsgHandler;\n";
    }
    if (m_globalTimerProc && *m_globalTimerProc) {
        out += GroupLine(L"Global timer");
        out += indent + L"fbGlobTimer : GlobTimer;\n";
    }

    if (m_imageLists) {
        bool first = true;
        for (std::size_t l = 0; l < m_imageLists->GetListNum(); ++l) {
            CPageImgList* list = (*m_imageLists)[std::uint16_t(l)];
            if (!list || list->GetElemNum() == 0)
                continue;
            // Stays at -1 when the fault concerns no particular record; the error then carries no
            // argument, otherwise a text such as "Record 3".
            int record = -1;
            // The check uses the target flags gathered by AddBitmapName, so the bitmap names must
            // be registered before this runs. Any code other than 0 ends the run.
            if (const int code = list->Validate(record, m_bitmapOnTarget); code != 0) {
                // The error list keeps a reference to the object: one that outlives the run.
                static CPageCodeObj where;
                where.m_kind = PAGEOBJ_IMGLIST;
                where.m_name = list->GetName();
                AddError(code, nullptr, &where, record == -1 ? std::wstring() : L"Record " + std::to_wstring(record));
                return false;
            }
            list->SortByVal(true);
            if (first)
                out += GroupLine(L"Image lists");
            first = false;
            // The default entry gets no place in the array: five elements including a default give
            // 5 - 1 - 1 = 3, so 0..3, and without a default 0..4. The cast keeps the subtraction
            // signed.
            const long long bound = (long long)list->GetElemNum() - 1 - (list->GetDefault() ? 1 : 0);
            out += indent + L"arrImgListBmp" + IdentifierForm(list->GetName()) + L" : ARRAY[ 0.." +
                   std::to_wstring(bound) + L" ] OF UDINT;\n";
        }
    }
    IndentOut();
    return true;
}

// Expects a page that is not null and an indentation already set by GenerateGlobalVars. The
// frame-set page declares its controls but has no block instances, no local variables and no need
// of a PLC module.
bool CPlcCodeGenerator::GeneratePageGlobals(std::wstring& out, CPageCodeWnd* page)
{
    const std::wstring& indent = Indent();
    const bool frameset = IsFramesetPage(page);
    bool grouped = false;
    // Writes the heading of the page at the first call and does nothing afterwards. A frame-set
    // page without declarations therefore gets no heading.
    auto group = [&] {
        if (!grouped)
            out += GroupLine(page->m_name + L"_vars");
        grouped = true;
    };
    if (!frameset) {
        if (!m_procs->GetPagePLCModule(page->m_name)) {
            ProgramError(kSource, __LINE__, L"page without PLC module: " + page->m_name);
            return false;
        }
        group();
        // Each ordinary page gets two instances, the plain one and the "Refr" one; a "Param"
        // instance joins them when the page has parameters.
        out += indent + GetDeclaringFBCodeFromType(page->m_name, L"");
        out += indent + GetDeclaringFBCodeFromType(page->m_name, L"Refr");
        if (HasParameterInPage(page))
            out += indent + GetDeclaringFBCodeFromType(page->m_name, L"Param");
    }
    // An empty declaration is dropped before the heading is considered, so it cannot open a group
    // by itself.
    auto declare = [&](const std::wstring& line) {
        if (line.empty())
            return;
        group();
        out += line;
    };
    const std::wstring prefix = L"fb" + page->m_name;
    for (CPageCodeObj* control : page->m_staticList) {
        if (!control)
            continue;
        // Page Main with control Title gives fbMainTitle, the name the generated statements refer
        // to.
        const std::wstring instance = prefix + control->m_name;
        switch (control->m_kind) {
        case PAGEOBJ_STRING:
            if (!GenerateStaticData(instance, static_cast<CPageCodeString*>(control), page))
                return false;
            // The builder may succeed without attaching any data; such a string is drawn without
            // an instance and must not be declared.
            if (control->GetCodeGenData())
                declare(StaticDeclaration(static_cast<CPageCodeString*>(control)));
            break;
        case PAGEOBJ_IMAGE:
            if (!GenerateImageData(instance, static_cast<CPageCodeImage*>(control), page))
                return false;
            if (control->GetCodeGenData())
                declare(ImageDeclaration(static_cast<CPageCodeImage*>(control)));
            break;
        case PAGEOBJ_LINE:
            // Lines and rectangles get instances in z-order mode only. Outside it they are
            // accepted but add nothing to the globals.
            if (m_zOrder) {
                if (!GenerateLineData(instance, static_cast<CPageCodeLine*>(control), page))
                    return false;
                declare(LineDeclaration(static_cast<CPageCodeLine*>(control)));
            }
            break;
        case PAGEOBJ_RECT:
            if (m_zOrder) {
                if (!GenerateRectData(instance, static_cast<CPageCodeRect*>(control), page))
                    return false;
                declare(RectDeclaration(static_cast<CPageCodeRect*>(control)));
            }
            break;
        default:
            ProgramError(kSource, __LINE__, L"unexpected object in the static list of page " + page->m_name);
            return false;
        }
    }
    // Each list in the order of the block's declarations; a builder's false ends the run.
    // Each list of one kind: the instance data built (a false ends the run), then the declaration.
    auto kind = [&]<typename T>(CPageCodeObjList& list,
                                bool (CPlcCodeGenerator::*build)(const std::wstring&, T*, CPageCodeWnd*),
                                std::wstring (CPlcCodeGenerator::*declaration)(const T*)) {
        // T follows from the two member pointers, so a builder and a declaration of different
        // control types do not compile together. Null entries and controls of another type fail
        // the cast and are skipped.
        for (CPageCodeObj* control : list)
            if (auto* typed = dynamic_cast<T*>(control)) {
                if (!(this->*build)(prefix + control->m_name, typed, page))
                    return false;
                declare((this->*declaration)(typed));
            }
        return true;
    };
    if (!kind(page->m_animationList, &CPlcCodeGenerator::GenerateAnimationData,
              &CPlcCodeGenerator::AnimationDeclaration))
        return false;
    // Charts and trends share one list: a chart is built as a chart, anything else as a trend.
    for (CPageCodeObj* control : page->m_chartList) {
        auto* chart = dynamic_cast<CPageCodeChart*>(control);
        if (!chart)
            continue;
        // The cast to a trend is unchecked: whatever in this list is not marked as a chart must
        // really be a CPageCodeTrend.
        const bool ok = chart->m_kind == PAGEOBJ_CHART
                            ? GenerateChartData(prefix + control->m_name, chart, page)
                            : GenerateTrendData(prefix + control->m_name, static_cast<CPageCodeTrend*>(chart), page);
        if (!ok)
            return false;
        declare(ChartAndTrendDeclaration(chart));
    }
    // The operands run from left to right and stop at the first failure, so their order here is
    // also the order of the declarations in the output.
    if (!kind(page->m_editList, &CPlcCodeGenerator::GenerateEditData, &CPlcCodeGenerator::EditDeclaration) ||
        !kind(page->m_textboxList, &CPlcCodeGenerator::GenerateTextBoxData, &CPlcCodeGenerator::TextBoxDeclaration) ||
        !kind(page->m_comboBoxList, &CPlcCodeGenerator::GenerateComboBoxData,
              &CPlcCodeGenerator::ComboBoxDeclaration) ||
        !kind(page->m_buttonList, &CPlcCodeGenerator::GenerateButtonData, &CPlcCodeGenerator::ButtonDeclaration) ||
        !kind(page->m_checkBoxList, &CPlcCodeGenerator::GenerateCheckBoxData,
              &CPlcCodeGenerator::CheckBoxDeclaration) ||
        !kind(page->m_progressList, &CPlcCodeGenerator::GenerateProgressData,
              &CPlcCodeGenerator::ProgressDeclaration) ||
        !kind(page->m_customControlList, &CPlcCodeGenerator::GenerateCustomData,
              &CPlcCodeGenerator::CustomDeclaration))
        return false;
    // Appended directly, without the helper above, because an ordinary page already has its
    // heading by now.
    if (!frameset)
        out += GenerateLocalVariables(page);
    return true;
}

bool CPlcCodeGenerator::GenerateRetainGlobVars(std::wstring& out)
{
    // Set again here because GenerateGlobalVars clears the indentation when it returns.
    Indent() = L"\t";
    // Without page procedures nothing is written, and that still counts as success.
    if (m_procs)
        DeclareProjectVars(m_procs->GetGlobVarsList(), true, out);
    return true;
}
