#pragma once
// CPlcCodeGenerator: turns the page model of an HMI project (pages, frame set, controls, events, actions
// and resources) into the IEC 61131-3 Structured Text that drives the controller's display. One object
// serves one generation run: the page manager's generation task constructs it, configures it, calls the
// generation operations once each in a fixed order, writes each result into the generated files, and
// destroys it (also after a failure). Every generation operation appends to a text the caller passes in;
// the generator writes no file.
//
// Run order (the task's): SetParametersManager, SetInlineDeclarationMode, SetPageNotifyEvents,
// SetPlcModule; SetPageErrors, AssignGlobTimProc, the target flags, SetInitZeroReq(false),
// SetCustomFormatsArray, SetConstantDB; CColorsetMng::EnableTranslationTable(true), AssignColorCodes,
// AssignFontInfo, AssignBmpColorMng, AssignBmpInfo (stop at the first false); AssignWndSysProps, the
// resource properties, AssignPageModel, AssignInitPage, AssignFrameset, AssignPageLst, AssignGlobActLst;
// AssignHandles, AssignPlcVars, AssignTargVars, AddLibVars; ResetBitmapList, AddBitmapName,
// AssignImgListMng; AssignProcManger, AssignResStrings, AssignEnums, AssignFontStylesMng,
// AssignExpressionsMng, AssignLanguages, ValidateExpressions, SetUseFontsOnTarget, ValidatePages,
// AssignKeyCodes, AssignKeyNames, AssignBordStyles, AssignSets, ValidateSets, InitBitmapsAndFonts,
// BuildCallTree; then the sections in the order of the code file, stopping at the first false.
//
// Errors of the pages and controls go to the page error list with class 'V'; internal inconsistencies are
// reported as program errors of "PlcCodeGenerator" and the operation answers false.
//
// The indentation prefix (a run of tabs written before every generated line) is one per process: only
// one generation runs at a time.
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeHmiCodegen/BmpCoder.h"
#include "QeHmiCodegen/FontCoder.h"
#include "QeHmiCodegen/PageTreeNode.h"
#include "QeHmiCodegen/PlcGeneratorData.h"
#include "QeSyntax/Parser.h"
#include "os/Gdi.h"

class CBitmapColorsetMng;
class CColorsetMng;
class CDeviceContainer;
class CExpressionsManager;
class CFontStyle;
class CFontStylesManager;
class CPageCodeAction;
class CPageCodeAnimation;
class CPageCodeButton;
class CPageCodeChart;
class CPageCodeCheckBox;
class CPageCodeComboBox;
class CPageCodeCustomCtrl;
class CPageCodeEdit;
class CPageCodeImage;
class CPageCodeLine;
class CPageCodeObj;
class CPageCodeObjList;
class CPageCodeProgress;
class CPageCodeRect;
class CPageCodeString;
class CPageCodeTextBox;
class CPageCodeTrend;
class CPageCodeWnd;
class CPageErrors;
class CPageImgListManager;
class CPageObjBitmap;
class CPageObjFont;
class CPageProcManager;
class CPageSet;
class CPageSetElem;
class CPageSetManager;
class CPlcModule;
class CPlcObjList;
class CPlcVar;
class CSourceRef;
class ControlRules;
class ChartRules;
struct CSimpleEnum;
struct CStringTablePair;

// The enumerations of one language, flattened for the generator; languageId is the language's id text.
struct CSimpleEnumsArray {
    std::wstring languageId;
    std::vector<CSimpleEnum> enums;
};

// Where a language's resources start: its first string in the resource string table and its first
// enumeration in the enumeration table; -1 when absent.
struct CLangResourceOffsets {
    std::int32_t firstString = -1;
    std::int32_t firstEnum = -1;
};

// Access modes of an image (WriteImage).
enum enImageAccess : int {
    kACS_INIT = 1,
    kACS_PRINT = 2,
    kACS_DELETE = 5,
    kACS_QUERY = 6,
    kACS_BCKQUERY = 7,
};

class CPlcCodeGenerator {
public:
    // Masks of FindVar.
    enum : int {
        kVarPage = 1,
        kVarProcGlobals = 2,
        kVarTarget = 4,
        kVarProject = 8,
        kVarGenerated = 16,
        kVarLibrary = 32,
        kVarAllGlobals = 62,
        kVarAll = 63,
    };

    CPlcCodeGenerator();
    ~CPlcCodeGenerator();
    CPlcCodeGenerator(const CPlcCodeGenerator&) = delete;
    CPlcCodeGenerator& operator=(const CPlcCodeGenerator&) = delete;

    // ---- A: project inputs (borrowed) ----
    void AssignPageLst(CPageCodeObjList* pages) { m_pageList = pages; }
    void AssignGlobActLst(CPageCodeObjList* actions) { m_globalActions = actions; }
    void AssignFrameset(CPageCodeObj* frameset) { m_frameset = frameset; }
    void AssignProcManger(CPageProcManager* procs) { m_procs = procs; }
    void SetPlcModule(CPlcModule* module) { m_plcModule = module; }
    void AssignPlcVars(CPlcObjList* vars) { m_projectVars = vars; }
    void AssignTargVars(CPlcObjList* vars) { m_targetVars = vars; }
    void AssignResStrings(const std::vector<std::vector<CStringTablePair>>* strings) { m_resStrings = strings; }
    void AssignEnums(const std::vector<CSimpleEnumsArray>* enums) { m_enums = enums; }
    void SetPageErrors(CPageErrors* errors) { m_errors = errors; }
    CPageErrors* GetPageErrors() const { return m_errors; }
    void AssignBordStyles(const std::map<std::wstring, int>* styles) { m_borderStyles = styles; }
    void AssignKeyCodes(const std::vector<std::uint8_t>* codes) { m_keyCodes = codes; }
    void AssignKeyNames(const std::vector<std::wstring>* names) { m_keyNames = names; }
    // Keeps the palette and converts it in place to the target's pixel codes; false (V2329) for an
    // unknown colour set.
    bool AssignColorCodes(std::vector<std::uint32_t>* palette, const std::wstring& colourSetName);
    void AssignFontStylesMng(CFontStylesManager* styles) { m_fontStyles = styles; }
    void AssignExpressionsMng(CExpressionsManager* expressions) { m_expressions = expressions; }
    void AssignLanguages(const std::map<std::wstring, int>* languages) { m_languages = languages; }
    void AssignSets(CPageSetManager* sets) { m_sets = sets; }
    void SetParametersManager(CDeviceContainer* devices) { m_devices = devices; }
    // Keeps the fonts; false (V2330) for an unknown font format.
    bool AssignFontInfo(const std::wstring& fontFormat, const std::map<std::wstring, CPageObjFont*>* fonts);
    // Chooses the bitmap colour set; false (V2329) for an unknown name.
    bool AssignBmpColorMng(const std::wstring& bitmapColourSetName);
    // Keeps the bitmaps; false without a bitmap colour set (no error of its own), false (V2331) for an
    // unknown bitmap format.
    bool AssignBmpInfo(const std::wstring& bitmapFormat, const std::map<std::wstring, CPageObjBitmap*>* bitmaps);
    void AssignInitPage(const wchar_t* pageName) { m_initPage = pageName; }
    void AssignGlobTimProc(const wchar_t* procedureName) { m_globalTimerProc = procedureName; }

    // ---- B: owned objects ----
    void AssignImgListMng(const CPageImgListManager* imageLists);
    void AddLibVars(const CPlcObjList* libraryVars);
    // Records a global the generated code declares; size > 1 makes it an array. False without the list.
    bool AddGeneratedGlobalVar(const std::wstring& name, const std::wstring& typeName, int arraySize);
    // Takes the array over.
    void SetCustomFormatsArray(std::vector<std::wstring>* formats);

    // ---- C: target capabilities and options ----
    void SetInlineDeclarationMode(bool on) { m_inlineDeclaration = on; }
    void SetInitZeroReq(bool on) { m_initZero = on; }
    void SetSaveScrSupp(bool on) { m_saveScreen = on; }
    void SetUseJoyPad(bool on) { m_joyPad = on; }
    void SetsCycle(int cycle) { m_setsCycle = cycle; }
    void SetUseUnicode(bool on) { m_unicode = on; }
    void SetHasFullBmpInCode(bool on) { m_fullBmpInCode = on; }
    void SetUseTransparency(bool on) { m_transparency = on; }
    void SetUseZorder(bool on) { m_zOrder = on; }
    void SetUseBackgroundParams(bool on) { m_backgroundParams = on; }
    void SetHasPlainBmpInCode(bool on) { m_plainBmpInCode = on; }
    void SetHasFontPlkInCode(bool on) { m_fontPlkInCode = on; }
    void SetHasFontMapEmbedded(bool on) { m_fontMapEmbedded = on; }
    bool HasFontMapEmbedded() const { return m_fontMapEmbedded; }
    void SetHasRemoteDisplay(bool on) { m_remoteDisplay = on; }
    void SetHasRemoteDisplayOnly(bool on) { m_remoteDisplayOnly = on; }
    void SetHasInitFunction(bool on) { m_initFunction = on; }
    void SetTouchScrSupp(bool on) { m_touchScreen = on; }
    void SetUseWaiting(bool on) { m_waiting = on; }
    void SetRefreshPeriod(int milliseconds) { m_refreshPeriod = milliseconds; }
    void SetPageWidth(int width) { m_pageWidth = width; }
    void SetPageHeight(int height) { m_pageHeight = height; }
    void SetRefreshMonoTask(bool on) { m_refreshMonoTask = on; }
    void SetNoBoolFunctionBlockVars(bool on) { m_noBoolFbVars = on; }
    void AssignResLanguageProperty(bool on) { m_resLanguage = on; }
    void AssignResLanguagePropertySupport(bool on) { m_resLanguageSupport = on; }
    void AssignResBitmapProperty(bool on) { m_resBitmap = on; }
    void AssignResBitmapPropertySupport(bool on) { m_resBitmapSupport = on; }
    void SetUseFontsOnTarget(bool on) { m_fontsOnTarget = on; }
    void AssignSupportBitmapsColorDepthProperty(bool on) { m_bitmapColourDepth = on; }
    void SetPageNotifyEvents(bool on) { m_pageNotify = on; }
    void AssignPageModel(enPageModel model) { m_pageModel = model; }
    void SetPageModel(enPageModel model) { m_pageModel = model; }

    // ---- D: window system attributes ----
    void AssignWndSysProps(const std::wstring& titleFont, std::uint32_t titleColour, std::uint32_t titleBackColour);

    // ---- E: constant data block names (bitmaps, fonts, strings) ----
    void SetConstantDB(const std::wstring& bitmaps, const std::wstring& fonts, const std::wstring& strings);

    // ---- F: collections filled during the run ----
    void ResetBitmapList();
    void AddBitmapName(const std::wstring& name, bool onTarget);
    void InitBitmapsAndFonts();
    void RemoveProjectSetUses() { m_projectSetUses.clear(); }
    void AddProjectSetUse(const std::wstring& setName) { m_projectSetUses[setName] = 0; }
    void AddSetUse(const std::wstring& reference, std::map<std::wstring, std::vector<int>>& uses);
    bool IsUsedSet(const std::wstring& setName) const;

    static int CompareIntValues(const void* a, const void* b);

    // ---- call tree and handles ----
    bool AssignHandles();
    bool BuildCallTree();
    CPageTreeNode* GetRootNode() const;
    bool RecursiveCallTree(CPageTreeNode* node, CPageTreeNode* root, std::list<CPageTreeNode*>& pending);
    CPageTreeNode* RecursiveFindTree(CPageTreeNode* node, const wchar_t* pageName) const;
    bool RecursiveDelTree(CPageTreeNode* node);
    static bool IsParent(const void* candidate, const void* node);
    CPageTreeNode* FindAllTrees(const wchar_t* pageName) const;
    bool existsTrend() const;
    // The node FindAllTrees gives for each page name, kept for the finished call tree, as every page's block asks
    // again (existsTrend asks it of every page). Made when BuildCallTree succeeds, dropped when the tree changes.
    void IndexCallTree();
    void DropCallTreeIndex();
    bool hasSelectControls(const CPageCodeWnd* page) const;
    int GetLastFirstSelOrderObj(const CPageCodeWnd* page, bool last) const;
    bool overlapWithPages(const CPageCodeWnd* page, const CPageCodeObj* control,
                          const std::list<CPageTreeNode*>* nodes) const;
    const std::list<CPageTreeNode*>& GetRoots() const { return m_roots; }
    const std::list<CPageTreeNode*>& GetAlarmRoots() const { return m_alarmRoots; }
    // The frame set's copy appended to the page list by AssignHandles; null without frames.
    CPageCodeWnd* GetFramesetPage() const { return m_framesetPage; }

    // ---- validation ----
    bool ValidateExpressions(std::wstring& errorText);
    // The page check: every page's controls inside the page (a warning otherwise, V2371), no key bound to two
    // actions of one page or of the project (V2376 at the second action), every control's font a font of the
    // project or a font style (V2377 at the control). False after any error; all pages are checked.
    bool ValidatePages();
    bool ValidateKeyActions(const CPageCodeObjList* actions, CPageCodeWnd* page);
    bool ValidateControlFonts(CPageCodeWnd& page);
    bool ValidateSets(std::wstring& errorText);
    // Within one place of references (edits, check boxes, progress bars, static texts) the references to a
    // set use exactly the indices 0 .. k-1, each once.
    // why (optional) receives the fault: the control, the reference and what is wrong with it.
    bool ValidateSetUses(CPageCodeWnd* page, std::wstring* why = nullptr);
    bool VerifyAndClearSetIndexUses(std::map<std::wstring, std::vector<int>>& uses);

    // ---- sections of the code file ----
    bool IncludeAuxPlcSourceCode(std::wstring& out, const std::wstring& path);
    void GenerateTaskAssociation(std::wstring& out);
    bool GeneratePrograms(std::wstring& out);
    bool GenerateProgramTrend(std::wstring& out, bool initialisation);
    bool GenerateDrawFBlocks(std::wstring& out);
    bool GenerateRefrFBlocks(std::wstring& out);
    bool GenerateParamFBlocks(std::wstring& out);
    bool GenerateGlobalVars(std::wstring& out, bool plcExported);
    bool GenerateRetainGlobVars(std::wstring& out);
    bool GeneratePLCBitmap(CPageObjBitmap* bitmap, enuBmpGenPhase phase, std::wstring& out);
    bool GeneratePLCFont(CPageObjFont* font, enuFontGenPhase phase, bool declareVariable, std::wstring& out);
    bool GeneratePLCFontStyle(CFontStyle* style, std::wstring& out);
    bool GeneratePLCFontStylesAssignments(std::wstring& out);
    bool GenerateBitmapsResourcesList(const std::vector<CPageObjBitmap*>& bitmaps, std::wstring& out);
    bool GenerateFontsResourcesList(const std::vector<CPageObjFont*>& fonts, std::wstring& out);
    bool GenerateExplicitVars(std::wstring& out);
    bool GenerateConstants(std::wstring& out);
    bool GenerateResourceIDDeclaration(std::wstring& out);
    // Steps of GenerateConstants (no other caller): the language ids, the string and enumeration arrays, the
    // parameter result codes.
    bool GenerateLanguageIDs(std::wstring& out);
    bool GenerateLanguageResources(std::wstring& out);
    bool GenerateEnumResources(std::wstring& out);
    void GenerateParameterConstants(std::wstring& out);
    // A name as it stands inside an identifier (languages, image lists): any character other than a letter,
    // a digit or "_" becomes "_", and a leading digit gets "_" before it.
    static std::wstring IdentifierForm(const std::wstring& name);
    // The identifier part of a language's constants ("kLang", "kbLangIdx", "kbEnumIdx" + it) once the language
    // ids are written: its identifier form, with the language number appended when two forms collide.
    std::wstring GetLanguageIdentifier(const std::wstring& languageName) const;
    bool GenerateAlarmWnds(std::wstring& out);
    bool GenerateGlobTimer(std::wstring& out);
    bool GenerateExpressionsResolver(std::wstring& out);

    // ---- page walks ----
    bool RecursiveCodeGen(CPageTreeNode* node, std::wstring& out);
    bool RecursiveRefrCodeGen(CPageTreeNode* node, std::wstring& out);
    bool RecursiveParamCodeGen(CPageTreeNode* node, std::wstring& out);
    // The controls a refresh block redraws on the pages below it, by kind: 0 edits and text boxes, 1 static
    // texts and root images, 2 buttons, 3 animations, 4 progress bars, 5 combo boxes, 6 check boxes.
    using BackgroundLists = std::array<std::vector<CPageCodeObj*>, 7>;
    // The background items of the node's page under the covering pages (nearest first), then those of its
    // callers further down the stack: the redraw code into code, the instances into declarations. False
    // after a reported error.
    bool RecursiveBckRefr(CPageTreeNode* node, std::list<CPageTreeNode*>& covering, BackgroundLists& lists,
                          std::wstring& code, std::vector<std::wstring>& externals, std::wstring& declarations);
    // True when every control of the page lies under a covering page, so that the page gives its background
    // refresh nothing; false also for a page whose check or combo box lists hold a null entry (reported by the
    // refresh itself). A page deep in a long call stack is mostly such a page.
    bool CoveredWhole(const CPageCodeWnd* page, const std::list<CPageTreeNode*>& covering) const;
    bool ImplementKeyAction(CPageCodeAction* action, CPageCodeWnd* page, int handle, const wchar_t* comment,
                            std::wstring& out);
    std::wstring GenerateCallPageFb(const std::wstring& pageName, const std::wstring& indent, bool refresh);
    bool GenerateRefrSwitch(CPageTreeNode* node, std::wstring& out);
    bool HasExpressionsInPage(CPageCodeWnd* page);
    // The external declarations both blocks of a page share: the frame set's and the page's controls with the
    // page's variable-index declarations between them, then the embedded fonts and bitmaps; the index
    // statements go into indexCode. False when a control lookup failed (reported).
    bool AppendPageExternals(CPageCodeWnd* page, std::vector<std::wstring>& externals, std::wstring& out,
                             std::wstring& indexCode);
    // The upper bound of guiCallStack in every declaration: 9, or more when the deepest chain of nested
    // pages (one more with alarm pages, whose handler pushes the alarm page) needs more slots.
    int GetCallStackBound() const;
    // The procedure bound to the object's event, appended as "<prefix><code>\n" with every line feed of the
    // code followed by the prefix; nothing without a procedure. False when the lookup failed (reported).
    bool AppendEventCode(const std::wstring& eventName, const CPageCodeObj* object, CPageCodeWnd* page,
                         std::wstring& out);
    // The code with every line feed followed by the prefix (its later lines indented like its first).
    static std::wstring IndentedCode(const std::wstring& code);

    // ---- control drawing ----
    bool DrawControls(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                      const std::list<CPageTreeNode*>* covering, bool staticWanted, bool dynamicWanted,
                      bool writeSwitch);
    bool DrawControls_StaticOnly(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                                 const std::list<CPageTreeNode*>* covering, bool writeSwitch);
    bool DrawControls_DynamicOnly(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                                  const std::list<CPageTreeNode*>* covering, bool writeSwitch);
    void CalcPageArea(const CPageCodeWnd* page, qe::CRect& outer, qe::CRect& client) const;
    // The page's outer rectangle on the screen (CalcPageArea's outer).
    static qe::CRect PageOuterRect(const CPageCodeWnd* page);
    void ClosePageCode(CPageCodeWnd* page, std::wstring& out);
    void DeclareExternal(const std::wstring& variable, CPageCodeWnd* page, std::vector<std::wstring>& declared,
                         std::wstring& out);
    static int CompareZOrder(const void* a, const void* b);

    // ---- control writers (one control's runtime calls) ----
    bool WriteEdit(CPageCodeWnd* page, CPageCodeEdit* edit, bool draw, bool background, std::wstring& out);
    bool WriteStatic(CPageCodeWnd* page, CPageCodeString* text, int mode, std::wstring& out);
    bool WriteButton(CPageCodeWnd* page, CPageCodeButton* button, bool draw, std::wstring& out);
    bool WriteLine(CPageCodeWnd* page, CPageCodeLine* line, int mode, std::wstring& out);
    bool WriteRect(CPageCodeWnd* page, CPageCodeRect* rect, int mode, std::wstring& out);
    bool WriteCustom(CPageCodeWnd* page, CPageCodeCustomCtrl* control, bool draw, std::wstring& out);
    bool WriteAnimation(CPageCodeWnd* page, CPageCodeAnimation* animation, bool draw, std::wstring& out);
    bool WriteChart(CPageCodeWnd* page, CPageCodeChart* chart, bool draw, std::wstring& out);
    bool WriteTextBox(CPageCodeWnd* page, CPageCodeTextBox* box, bool draw, bool background, std::wstring& out);
    bool WriteProgressBar(CPageCodeWnd* page, CPageCodeProgress* bar, bool draw, bool background, std::wstring& out);
    bool WriteCheckBox(CPageCodeWnd* page, CPageCodeCheckBox* box, bool draw, bool background, std::wstring& out);
    bool WriteComboBox(CPageCodeWnd* page, CPageCodeComboBox* box, bool draw, bool background, std::wstring& out);
    bool WriteImage(CPageCodeWnd* page, CPageCodeImage* image, int mode, std::wstring& out);
    // The refresh of a root image and its background chain, when one of them moves or changes visibility;
    // nothing for images that never change. False for a null page or image or a failed drawing.
    bool RefrBitmap(CPageCodeWnd* page, CPageCodeImage* image, std::wstring& out, bool background,
                    bool heading = false);
    // The coordinate lists (comma-separated), the refresh condition and the statements of the image's
    // chain, the deepest background first (GetAllImageCoord) or of the image alone (GetImageCoord).
    struct ImageCoords {
        std::wstring left, top, right, bottom, condition, statements;
    };
    void GetAllImageCoord(CPageCodeWnd* page, CPageCodeImage* image, ImageCoords& coords, int access);
    void GetImageCoord(CPageCodeWnd* page, CPageCodeImage* image, ImageCoords& coords, int access);
    bool GenImages(CPageCodeImage* image, CPageCodeWnd* page, int pass, std::wstring& out);
    // GenImages below the images of the chain so far (false, nothing written, for an image already in it).
    bool GenImageChain(CPageCodeImage* image, CPageCodeWnd* page, int pass, std::wstring& out,
                       std::vector<CPageCodeImage*>& chain);
    bool CheckImages(CPageCodeWnd* page);
    // The background chain from the image: V2354 for an image that is its own background, V2353 for a chain
    // that comes back to an image it passed.
    bool CheckImage(CPageCodeImage* image, CPageCodeWnd* page, std::vector<CPageCodeImage*> visited);
    CPageCodeImage* GetBckImage(CPageCodeImage* image, CPageCodeWnd* page) const;
    void GetRootImages(CPageCodeWnd* page, std::vector<CPageCodeImage*>& images) const;

    // ---- control instance declarations ----
    std::wstring AnimationDeclaration(const CPageCodeAnimation* control);
    std::wstring ButtonDeclaration(const CPageCodeButton* control);
    std::wstring ChartAndTrendDeclaration(const CPageCodeChart* control);
    std::wstring CheckBoxDeclaration(const CPageCodeCheckBox* control);
    std::wstring ComboBoxDeclaration(const CPageCodeComboBox* control);
    std::wstring CustomDeclaration(const CPageCodeCustomCtrl* control);
    std::wstring EditDeclaration(const CPageCodeEdit* control);
    std::wstring ImageDeclaration(const CPageCodeImage* control);
    std::wstring LineDeclaration(const CPageCodeLine* control);
    std::wstring ProgressDeclaration(const CPageCodeProgress* control);
    std::wstring RectDeclaration(const CPageCodeRect* control);
    std::wstring StaticDeclaration(const CPageCodeString* control);
    std::wstring TextBoxDeclaration(const CPageCodeTextBox* control);

    // ---- control instance data ----
    bool GenerateAnimationData(const std::wstring& instance, CPageCodeAnimation* control, CPageCodeWnd* page);
    bool GenerateButtonData(const std::wstring& instance, CPageCodeButton* control, CPageCodeWnd* page);
    bool GenerateChartData(const std::wstring& instance, CPageCodeChart* control, CPageCodeWnd* page);
    bool GenerateCheckBoxData(const std::wstring& instance, CPageCodeCheckBox* control, CPageCodeWnd* page);
    bool GenerateComboBoxData(const std::wstring& instance, CPageCodeComboBox* control, CPageCodeWnd* page);
    bool GenerateCustomData(const std::wstring& instance, CPageCodeCustomCtrl* control, CPageCodeWnd* page);
    bool GenerateEditData(const std::wstring& instance, CPageCodeEdit* control, CPageCodeWnd* page);
    bool GenerateImageData(const std::wstring& instance, CPageCodeImage* control, CPageCodeWnd* page);
    bool GenerateLineData(const std::wstring& instance, CPageCodeLine* control, CPageCodeWnd* page);
    bool GenerateProgressData(const std::wstring& instance, CPageCodeProgress* control, CPageCodeWnd* page);
    bool GenerateRectData(const std::wstring& instance, CPageCodeRect* control, CPageCodeWnd* page);
    bool GenerateStaticData(const std::wstring& instance, CPageCodeString* control, CPageCodeWnd* page);
    bool GenerateTextBoxData(const std::wstring& instance, CPageCodeTextBox* control, CPageCodeWnd* page);
    bool GenerateTrendData(const std::wstring& instance, CPageCodeTrend* control, CPageCodeWnd* page);
    // "<instance>.<input> := <value>;" for every input with a value, except, in inline declaration mode,
    // those the declaration's initialisation list holds; false without data.
    bool GenerateObjectInitialization(std::wstring& out, const CPlcGeneratorData* data, bool bracketedNames);
    std::wstring GenerateLocalVariables(CPageCodeWnd* page);
    bool GenerateBaseLocalVar(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>& externals);
    std::wstring GenerateInitLocalVars(CPageCodeWnd* page);
    // Keeps the object (freed with the generator).
    void AddGeneratorData(CPlcGeneratorData* data);
    // A control's instance data, named, kept and linked to the control.
    CPlcGeneratorData* NewControlData(CPageCodeObj* control, CPageCodeWnd* page, const std::wstring& instance);
    // The initialisation code of one control's instance (nothing without instance data), and of every control
    // of a kind on the page after the kind's comment line (inline declaration mode off).
    bool GenerateControlInit(std::wstring& out, const CPageCodeObj* control);
    bool GenerateControlList(std::wstring& out, CPageCodeWnd* page, PAGEObjType kind, const wchar_t* title);
    bool GenerateStatics(std::wstring& out, CPageCodeWnd* page);
    bool GenerateImages(std::wstring& out, CPageCodeWnd* page);
    bool GenerateAnimations(std::wstring& out, CPageCodeWnd* page);
    bool GenerateProgresses(std::wstring& out, CPageCodeWnd* page);
    bool GenerateCustoms(std::wstring& out, CPageCodeWnd* page);
    bool GenerateEdits(std::wstring& out, CPageCodeWnd* page);
    bool GenerateTextboxes(std::wstring& out, CPageCodeWnd* page);
    bool GenerateComboBoxes(std::wstring& out, CPageCodeWnd* page);
    bool GenerateButtons(std::wstring& out, CPageCodeWnd* page);
    bool GenerateCheckBoxes(std::wstring& out, CPageCodeWnd* page);
    // Charts and trends assign their indexed inputs in either declaration mode.
    bool GenerateChart(std::wstring& out, const CPageCodeObj* chart);
    bool GenerateCharts(std::wstring& out, CPageCodeWnd* page);
    bool GenerateTrends(std::wstring& out, CPageCodeWnd* page);
    // The declaration of a project variable: "<declaration>[ := <initial value>];".
    static std::wstring ProjectVarDeclaration(const CPlcVar& var);
    // One page's group of the globals: its block instances, its controls' instances, its own variables.
    bool GeneratePageGlobals(std::wstring& out, CPageCodeWnd* page);
    // Pieces of the programs: the page loop over the call stack (drawing or refresh blocks), the start-up of
    // the target's initialisation function, the language resources, fonts and remote resources, the image
    // list arrays.
    bool GeneratePageLoop(std::wstring& out, bool refresh);
    bool GenerateStartUp(std::wstring& out);
    void GenerateLanguageLoading(std::wstring& out);
    bool GenerateResourceDeclarations(std::wstring& out);
    void GenerateImageListSetUp(std::wstring& out);

    // ---- events and variables ----
    CPageCodeObj* ExistsEvent(const std::wstring& eventName, const CPageCodeObj* object) const;
    bool EventProcedureCode(const std::wstring& eventName, const CPageCodeObj* object, CPageCodeWnd* page,
                            std::wstring& out);
    CPlcVar* FindVar(const std::wstring& text, const CPageCodeWnd* page, int mask, bool resolveMembers);
    static void ExtractIdx(const std::wstring& text, std::wstring& name, std::wstring& index);
    bool isLocalVar(const std::wstring& text, const CPageCodeWnd* page);
    bool HasVariableIdx(const wchar_t* text);
    bool GetVariableNameAndType(const std::wstring& reference, CPageCodeWnd* page, std::wstring& name,
                                std::wstring& hmiType, bool constantsAllowed, bool* isConstant = nullptr);
    static bool GetHmiTypeFromPlcType(int plcType, std::wstring& hmiType);
    void GetProcExternals(CPageCodeWnd* page, CPlcObjList& variables);
    // The variables the procedures of the object's events name (page-local or global), added once each to the
    // list, which must not own them. False without object or page procedures, when a procedure is missing, or
    // (V2312) when the page has no procedure module.
    bool ProcedureVarsDecl(const CPageCodeObj* control, CPageCodeWnd* page, CPlcObjList& variables);
    std::wstring GetVariableIndexCode(CPageCodeWnd* page, std::vector<std::wstring>& declared, std::wstring& externals);
    // "fb<page><control>.<input> := ?<base>[<index>];" for every variable property of the control whose
    // index is a variable; the names it needs are declared external into externals.
    std::wstring UpdateVariableIdx(CPageCodeObj* control, CPageCodeWnd* page, std::vector<std::wstring>& declared,
                                   std::wstring& externals);
    // The external declarations of the page's control instances and of the variables they refresh by;
    // false (internal fault) for an object of an unexpected kind in the static list.
    bool GetCtrlExternals(CPageCodeWnd* page, std::vector<std::wstring>& declared, std::wstring& declarations);
    // The tokenizer every procedure passes through (Structured Text separators, comments dropped).
    CParser& GetTokenizer() { return m_tokenizer; }

    // ---- texts, strings, enumerations and expressions ----
    bool GenerateExplicitString(const std::wstring& text, std::wstring& name);
    // The expression that stands for a display text: "ks" + id or the position of a resource string kept in the
    // code; otherwise the text escaped (UTF-8 bytes with the Unicode setting, always for a resource string kept
    // on the target) as "?'...'" or, with explicitForm, as the name of its explicit string constant.
    std::wstring GetFinalStringToAssignInPlc(const std::wstring& text, bool& isResource, int& resourceIndex,
                                             bool explicitForm, bool indexAsNumber);
    // '"', "'" and "\\" as "$22", "$27", "$5C"; a "$" that starts no escape of the dialect ("$$", "$L", "$N",
    // "$P", "$R", "$T" in either case, "$" and two hexadecimal digits) is doubled.
    static std::wstring ReplaceInvalidChars(const std::wstring& text);
    static std::wstring GetPlcMultiByteString(const std::wstring& text);
    bool IsResourceString(const std::wstring& text, int& index) const;
    std::wstring GetLangResourceString(const std::wstring& id, int language) const;
    const CSimpleEnum* GetEnumDefinition(const std::wstring& format) const;
    std::wstring GetFinalEnumToAssignInPlc(const CSimpleEnum* enumeration, bool explicitForm);
    std::wstring GetExpressionGlobalVariable(const std::wstring& reference, std::wstring& type) const;

    // ---- device parameters ----
    std::wstring GetParameterTempVariable(const std::wstring& reference, std::wstring& type, std::wstring& device,
                                          std::wstring& address, std::wstring& subAddress);
    std::wstring GetParameterVarRefreshCode(CPageCodeWnd* page, CPageCodeObj* control, const std::wstring& reference,
                                            std::vector<std::wstring>& declared, std::wstring& externals,
                                            int readIndex);
    bool HasParameterInPage(CPageCodeWnd* page);
    // The declaration line of a parameter's temporary variable, registered as a generated global; empty for
    // a text that names no readable parameter and for a variable declared already.
    std::wstring GenerateParameterGlobalTempVar(const std::wstring& reference);
    bool GenerateParametersCode(CPageCodeWnd* page, std::wstring& out, std::vector<std::wstring>& declared,
                                std::wstring& externals, int& readIndex);
    bool GenerateParameterTempVariables(std::wstring& out);
    // The texts of the page that may name parameters, in the order they are read (combo boxes not read).
    std::vector<std::wstring> ParameterTexts(CPageCodeWnd* page);

    // ---- formats and fonts ----
    std::wstring GetChartFormatStr(const std::wstring& field, std::uint32_t baseFormat, CPageCodeObj* control,
                                   const std::wstring& format, CPageCodeWnd* page, const std::wstring& prefix,
                                   bool asStatement);
    bool GetEditFormatProp(const std::wstring& name, const std::wstring& format, const std::wstring& align,
                           const CSimpleEnum* enumeration, CPageCodeObj* control, CPageCodeWnd* page, CPlcVar* variable,
                           int typeCode, unsigned long& flags);
    static std::wstring GetDeclaringFBCodeFromType(const std::wstring& pageName, const std::wstring& prefix);
    bool IsDynamicFontVar(const std::wstring& field, const std::wstring& value) const;
    void SetFontProperty(CPlcGeneratorData& data, const std::wstring& field, const std::wstring& fontName) const;

    // ---- sets ----
    bool GenerateSetsVariables(std::wstring& out, bool local);
    bool GenerateSetsCode(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>* declared,
                          std::wstring* externals);
    bool GenerateSetsEvents(std::wstring& out);
    bool GenerateSetsConstants(std::wstring& out);
    bool GenerateSetInitCode(std::wstring& out, const std::wstring& prefix);
    // The value list of one table of a set's constants ("_pVar", "_type", ...); false for an array set, a
    // set not used and a value that cannot be known while generating.
    bool GenerateSetConstInitCode(std::wstring& out, const CPageSet* set, const std::wstring& suffix);
    bool PageUsesSet(CPageCodeWnd* page);
    void GetSetOccurrences(CPageCodeWnd* page, std::map<std::wstring, int>& counts);
    void GetSetOffset(CPageCodeWnd* page, std::map<std::wstring, int>& offsets);
    // The scroll pages the page can show of its sets (the fewest over them); -1 without references.
    int GetNumPagesOfSet(CPageCodeWnd* page);
    // The element a reference stands for on a scroll page: index = n + offset x pageNumber (an array set's
    // one element); null when the reference names no set or the index lies past the set's last item.
    CPageSetElem* GetSetElementFromName(const std::wstring& reference, const std::map<std::wstring, int>* offsets,
                                        int pageNumber, int& index);
    // The item text: "Array[offset + index]", the element's name, or a parameter's address as "16#%08X"
    // (V2350 when it does not resolve).
    std::wstring GetVariableParameterFromSet(const std::wstring& reference, const std::map<std::wstring, int>* offsets,
                                             int pageNumber, bool& isParameter);
    bool SetHasAllSelVarConstant(const CPageSet* set) const;
    bool SetHasAllVisVarConstant(const CPageSet* set) const;
    bool SetHasAllVarConstant(const CPageSet* set) const;
    bool SetHasOnlyResourceStrings(const CPageSet* set) const;

    // ---- input events of edits and buttons ----
    bool GenerateEnterEditCode(std::wstring& out, CPageCodeWnd* page, bool selectOnly);
    bool GenerateSelectionButtons(std::wstring& out, CPageCodeWnd* page);
    bool GenerateOnActionButtonEvent(std::wstring& out, CPageCodeObjList* buttons, CPageCodeWnd* page);

    // ---- bitmaps and fonts ----
    bool HasOldControlsWithoutBitmapOnTarget() const;
    bool HasToGenerateBitmapOnTarget() const;
    bool HasOldControlsWithoutStringEnumOnTarget() const;
    bool HasToGenerateStringEnumOnTarget() const;

    // ---- what the sections read ----
    const std::wstring& GetTitleFont() const { return m_titleFont; }
    int GetRefreshPeriod() const { return m_refreshPeriod; }
    // Bitmap name -> kept on the target, as AddBitmapName registered it.
    const std::map<std::wstring, bool>& GetBitmapList() const { return m_bitmapOnTarget; }
    bool UsesFontsOnTarget() const { return m_fontsOnTarget; }
    bool HasRemoteDisplay() const { return m_remoteDisplay; }
    const CPlcObjList* GetGeneratedGlobals() const { return m_generatedGlobals.get(); }
    const std::vector<std::uint32_t>* GetPalette() const { return m_palette; }
    std::vector<CPageObjFont*>& GetEmbeddedFonts() { return m_embeddedFonts; }
    std::vector<CPageObjFont*>& GetImportedFonts() { return m_importedFonts; }
    CPageObjFont* FindEmbeddedFont(const std::wstring& name) const;
    CPageObjFont* FindImportedFont(const std::wstring& name) const;

    // The process-wide indentation prefix.
    static std::wstring& Indent();
    static void IndentIn() { Indent().push_back(L'\t'); }
    static void IndentOut()
    {
        if (!Indent().empty())
            Indent().erase(0, 1);
    }

private:
    friend class CPlcGeneratorData; // reports the errors of its variable rule
    friend class ControlRules;      // the value rules of the instance data builders
    friend class ChartRules;

    // 'V' error with a source reference on the page (and the object when given).
    void AddError(int code, const CPageCodeObj* page, const CPageCodeObj* object = nullptr,
                  const std::wstring& text = {});
    void AddWarning(int code, const CPageCodeObj* page, const CPageCodeObj* object = nullptr,
                    const std::wstring& text = {});
    void AddRecord(int code, wchar_t letter, bool warning, const CPageCodeObj* page, const CPageCodeObj* object,
                   const std::wstring& text);
    void AddErrorClass(int code, wchar_t letter, const CPageCodeObj* page, const CPageCodeObj* object,
                       const std::wstring& text);
    bool IsFramesetPage(const CPageCodeObj* page) const;

    // ---- the steps of DrawControls
    // One call's drawing: the page, draw or refresh, in the background, the page's client area and what the
    // version-0 static texts set last (kept over both passes).
    struct ControlDrawing {
        CPageCodeWnd* page = nullptr;
        bool draw = true;
        bool background = false;
        qe::CRect client;
        std::uint32_t lastColour = 0, lastBackColour = 0;
        std::wstring lastFont;
    };
    // How a control takes part: its pass with transparency (0 static, 1 the others), whether a refresh writes it,
    // the texts that make it the page's own in the background; a skipped control is never written.
    struct ControlDrawRole {
        bool skipped = false;
        int pass = 1;
        bool refreshed = true;
        std::vector<const std::wstring*> locals;
    };
    // The page's controls by ZORDER, those of equal ZORDER in the order of their lists.
    static std::vector<CPageCodeObj*> ControlsInZOrder(const CPageCodeWnd& page);
    void WriteDrawPassHeader(std::wstring& out, int pass, bool writeSwitch) const;
    ControlDrawRole DrawRoleOf(CPageCodeObj& control, CPageCodeWnd* page,
                               const std::vector<CPageCodeImage*>& rootImages);
    bool IsWrittenInPass(const ControlDrawRole& role, const CPageCodeObj& control, const ControlDrawing& drawing,
                         const std::list<CPageTreeNode*>* covering, int pass);
    // The control's drawing or refresh code; false when its writer failed (reported).
    bool WriteDrawnControl(CPageCodeObj& control, ControlDrawing& drawing, std::wstring& text);
    // A version-0 static text's colours and font, written only when they change.
    void WriteStaticTextAttributes(const CPageCodeString& label, ControlDrawing& drawing, std::wstring& text) const;
    // A line or rectangle drawn directly in the client area (without ZORDER).
    static void WritePlainShape(const CPageCodeObj& control, const qe::CRect& client, std::wstring& text);
    // The event loop of a page drawing block and the end of the block (after the first drawing).
    bool WriteEventLoop(CPageTreeNode* node, std::wstring& out);
    // The CASE over the pressed key of a page's event loop.
    bool WriteKeyCases(CPageCodeWnd* page, std::wstring& out);
    // The header of a page drawing block up to its first statement.
    bool WriteDrawBlockHeader(CPageTreeNode* node, bool readsParameters, std::wstring& out);
    bool GenerateImageListConstants(std::wstring& out);
    bool GenerateTextExternals(const std::wstring& text, std::wstring& out);
    // The target's key name at a position of the edit mode; empty when the list is shorter, the name empty
    // or "kKEY_NULL".
    std::wstring EditKeyName(std::size_t position) const;
    bool GenerateOnClickOnPressButtonEvent(std::wstring& out, CPageCodeObjList* buttons, CPageCodeWnd* page,
                                           const std::wstring& eventName);
    bool GenerateOnReleaseButtonEvent(std::wstring& out, CPageCodeObjList* buttons, CPageCodeWnd* page);
    bool GenerateEventCases(std::wstring& out, CPageCodeObjList& controls, CPageCodeWnd* page,
                            const std::wstring& eventName, bool deeper, const wchar_t* continuation);
    // What an element of a VARIANT set stands for: a parameter's packed id or a variable ("[0]" for a name
    // with an index expression), and its type code.
    struct SetElementTarget {
        bool parameter = false;
        std::uint32_t id = 0;
        std::wstring name;
        CPlcVar* variable = nullptr;
        int typeCode = 0;
    };
    bool ResolveSetElement(const CPageSetElem& element, SetElementTarget& target);
    std::wstring SetAttributeVariable(const std::wstring& text);
    // The external declarations a page's paging code needs for one used set.
    void DeclareSetExternals(const CPageSet& set, CPageCodeWnd* page, std::vector<std::wstring>& declared,
                             std::wstring* externals);
    bool GenerateSetLimitInit(std::wstring& out, const std::wstring& prefix, const std::wstring& table,
                              const std::wstring& limitText, const SetElementTarget& target);
    bool GenerateSetFlagInit(std::wstring& out, const std::wstring& prefix, const std::wstring& table,
                             const std::wstring& flagText);
    void GenerateProjectConstants(std::wstring& out);
    CPageCodeWnd* FindPage(const std::wstring& name) const;

    // A
    CPageCodeObjList* m_pageList = nullptr;
    CPageCodeObjList* m_globalActions = nullptr;
    CPageCodeObj* m_frameset = nullptr;
    CPageProcManager* m_procs = nullptr;
    CPlcModule* m_plcModule = nullptr;
    CPlcObjList* m_projectVars = nullptr;
    CPlcObjList* m_targetVars = nullptr;
    const std::vector<std::vector<CStringTablePair>>* m_resStrings = nullptr;
    const std::vector<CSimpleEnumsArray>* m_enums = nullptr;
    CPageErrors* m_errors = nullptr;
    const std::map<std::wstring, int>* m_borderStyles = nullptr;
    const std::vector<std::uint8_t>* m_keyCodes = nullptr;
    const std::vector<std::wstring>* m_keyNames = nullptr;
    std::vector<std::uint32_t>* m_palette = nullptr;
    CFontStylesManager* m_fontStyles = nullptr;
    CExpressionsManager* m_expressions = nullptr;
    const std::map<std::wstring, int>* m_languages = nullptr;
    CPageSetManager* m_sets = nullptr;
    CDeviceContainer* m_devices = nullptr;
    const std::map<std::wstring, CPageObjFont*>* m_fonts = nullptr;
    const std::map<std::wstring, CPageObjBitmap*>* m_bitmaps = nullptr;
    const wchar_t* m_initPage = nullptr;
    const wchar_t* m_globalTimerProc = nullptr;

    // B
    std::unique_ptr<CPlcObjList> m_generatedGlobals;
    std::unique_ptr<CPlcObjList> m_libraryVars;
    std::unique_ptr<CPageImgListManager> m_imageLists;
    std::unique_ptr<CColorsetMng> m_colourSet;
    std::unique_ptr<CBitmapColorsetMng> m_bitmapColourSet;
    std::unique_ptr<CFontCoder> m_fontCoder;
    std::unique_ptr<CBmpCoder> m_bmpCoder;
    std::unique_ptr<std::vector<std::wstring>> m_customFormats;
    CPageCodeWnd* m_framesetPage = nullptr;
    std::list<CPageTreeNode*> m_roots;
    std::list<CPageTreeNode*> m_alarmRoots;
    // The first node of each page name in FindAllTrees' order; null while the tree is built or changed.
    std::unique_ptr<std::unordered_map<std::wstring, CPageTreeNode*>> m_callTreeIndex;
    // The handle of the first alarm page (128, or the number of other pages when they are more): the refresh
    // blocks hand every handle from it up to 16#FF to the message handler.
    int m_firstAlarmHandle = 128;
    std::vector<std::unique_ptr<CPlcGeneratorData>> m_generatorData;
    std::vector<CLangResourceOffsets> m_langOffsets;
    std::vector<std::wstring> m_langNames; // identifier parts, parallel to m_langOffsets
    std::unique_ptr<CPlcObjList> m_resolvedMembers;
    CParser m_tokenizer;

    // C
    bool m_inlineDeclaration = true;
    bool m_initZero = true;
    bool m_saveScreen = false;
    bool m_joyPad = false;
    int m_setsCycle = 0;
    bool m_unicode = false;
    bool m_fullBmpInCode = false;
    bool m_transparency = false;
    bool m_zOrder = false;
    bool m_backgroundParams = false;
    bool m_plainBmpInCode = false;
    bool m_fontPlkInCode = false;
    bool m_fontMapEmbedded = false;
    bool m_remoteDisplay = false;
    bool m_remoteDisplayOnly = false;
    bool m_initFunction = false;
    bool m_touchScreen = false;
    bool m_waiting = false;
    int m_refreshPeriod = 100;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    bool m_refreshMonoTask = false;
    bool m_noBoolFbVars = false;
    bool m_resLanguage = true;
    bool m_resLanguageSupport = true;
    bool m_resBitmap = true;
    bool m_resBitmapSupport = true;
    bool m_fontsOnTarget = false;
    bool m_bitmapColourDepth = false;
    bool m_pageNotify = false;
    enPageModel m_pageModel = kPageModelHierarchical;

    // D
    std::wstring m_titleFont;
    std::uint32_t m_titleColour = 0xFFFFFF;
    std::uint32_t m_titleBackColour = 0;

    // E
    std::wstring m_bitmapDB;
    std::wstring m_fontDB;
    std::wstring m_stringDB;

    // F
    std::vector<CPageCodeWnd*> m_pageLists[3];
    std::map<std::wstring, int> m_projectSetUses;
    std::map<std::wstring, bool> m_bitmapOnTarget;
    std::map<std::wstring, bool> m_bitmapUsed;
    std::vector<CPageObjFont*> m_embeddedFonts;
    std::vector<CPageObjFont*> m_importedFonts;
    // A font resource list (kdResListFont) was declared: the remote display's start checks the fonts.
    bool m_fontResourcesListed = false;
    std::vector<std::unique_ptr<CPlcVar>> m_fontVars;
    std::vector<CPageObjBitmap*> m_remoteBitmaps;
    std::vector<CPageObjBitmap*> m_otherBitmaps;
    std::vector<CPageObjBitmap*> m_embeddedBitmaps;
    std::vector<CFontStyle*> m_fontStyleList;
    std::map<std::wstring, std::wstring> m_explicitStrings; // text -> "?kStr00000" ...
    int m_explicitStringCount = 1; // the first constant of a run is "?kStr00001"
};
