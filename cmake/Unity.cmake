# Sources a unity build (QE_UNITY) compiles on their own: each defines an internal name (a constant, a helper, a
# test fixture in an unnamed namespace) or a macro that another source of its batch defines too. Pairs of target
# and source; a source that a new batch neighbour clashes with joins the list (or its name is made unique).
set(_qe_unity_separate
    DravonixDebugWinCore_tests Dravonix/debugwin/core/tests/TriggerRulesTest.cpp
    DravonixDebugWinGui Dravonix/debugwin/gui/GraphicView.cpp
    DravonixDebugWinGui Dravonix/debugwin/gui/RuntimeStatusBar.cpp
    DravonixDebugWinGui Dravonix/debugwin/gui/WatchDialogs.cpp
    DravonixDebugWinGui Dravonix/debugwin/gui/WatchListView.cpp
    DravonixDebugWinGui_tests Dravonix/debugwin/gui/tests/WatchPaneTest.cpp
    DravonixDeclGui_tests Dravonix/decl/gui/tests/VarDialogsGuiTest.cpp
    DravonixGraph Dravonix/graph/Connection.cpp
    DravonixGraph Dravonix/graph/GraphBlock.cpp
    DravonixGraph Dravonix/graph/GraphHitWnd.cpp
    DravonixGraph Dravonix/graph/GraphManager.cpp
    DravonixGraph Dravonix/graph/GraphManagerModel.cpp
    DravonixGraph Dravonix/graph/GraphManagerWiring.cpp
    DravonixGraph Dravonix/graph/GraphPin.cpp
    DravonixGraph Dravonix/graph/NetworkText.cpp
    DravonixGraph Dravonix/graph/OperandBlocks.cpp
    DravonixGraphGui Dravonix/graph/gui/GraphView.cpp
    DravonixGraphGui Dravonix/graph/gui/GraphViewInsert.cpp
    DravonixGraphGui Dravonix/graph/gui/GraphViewLive.cpp
    DravonixGraphGui Dravonix/graph/gui/NetworkWindows.cpp
    DravonixLanguages Dravonix/languages/LD2GraphObjects.cpp
    DravonixLanguages Dravonix/languages/LD2Manager.cpp
    DravonixLanguages Dravonix/languages/LDRules.cpp
    DravonixLanguages Dravonix/languages/LDViewRules.cpp
    DravonixLanguagesGui Dravonix/languages/gui/FBDView.cpp
    DravonixLanguagesGui Dravonix/languages/gui/GraphOptionsPage.cpp
    DravonixLanguagesGui Dravonix/languages/gui/LD2Doc.cpp
    DravonixLanguagesGui Dravonix/languages/gui/LD2View.cpp
    DravonixLanguagesGui Dravonix/languages/gui/LDDialogs.cpp
    DravonixLanguagesGui Dravonix/languages/gui/LDDoc.cpp
    DravonixLanguagesGui Dravonix/languages/gui/LDView.cpp
    DravonixLanguagesGui Dravonix/languages/gui/SFCDialogs.cpp
    DravonixLanguagesGui Dravonix/languages/gui/SFCDoc.cpp
    DravonixLanguagesGui Dravonix/languages/gui/SFCDocManager.cpp
    DravonixLanguagesGui Dravonix/languages/gui/SFCView.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LD2ManagerTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LD2ObjectsTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LD2ViewRulesTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LDDialogRulesTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LDManagerTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LDRulesTest.cpp
    DravonixLanguages_tests Dravonix/languages/tests/LDViewRulesTest.cpp
    DravonixProjectUiCore_tests Dravonix/projectui/core/tests/TasksConfTest.cpp
    DravonixProjectUiGui Dravonix/projectui/gui/ProjectOptionsSheet.cpp
    DravonixSfc Dravonix/languages/sfc/SFCGraphBlock.cpp
    DravonixSfc Dravonix/languages/sfc/SFCGraphJump.cpp
    DravonixSfc Dravonix/languages/sfc/SFCGraphTransition.cpp
    DravonixSfc Dravonix/languages/sfc/SFCLiveDisplay.cpp
    DravonixSfc Dravonix/languages/sfc/SFCManager.cpp
    DravonixSfc_tests Dravonix/languages/sfc/tests/SfcViewRulesTest.cpp
    DravonixShellCore_tests Dravonix/shell/core/tests/ObjectInfoPageTest.cpp
    DravonixShellCore_tests Dravonix/shell/core/tests/OnlineCommandsTest.cpp
    DravonixShellCore_tests Dravonix/shell/core/tests/PrjEventHubTest.cpp
    DravonixShellCore_tests Dravonix/shell/core/tests/TargetChangeTest.cpp
    DravonixShellCore_tests Dravonix/shell/core/tests/TaskCommandsTest.cpp
    DravonixShellGui Dravonix/shell/gui/DocumentBases.cpp
    DravonixShellGui Dravonix/shell/gui/FrameObjects.cpp
    DravonixShellGui Dravonix/shell/gui/FrameOnline.cpp
    DravonixShellGui Dravonix/shell/gui/FrameProject.cpp
    DravonixShellGui Dravonix/shell/gui/ResourcesDocument.cpp
    DravonixShellGui Dravonix/shell/gui/TypeDocuments.cpp
    DravonixShellGui Dravonix/shell/gui/WindowsList.cpp
    DravonixSourceGui Dravonix/text/gui/source/SourceEditors.cpp
    DravonixSourceGui Dravonix/text/gui/source/SourceXref.cpp
    DravonixSourceGui_tests Dravonix/text/gui/source/tests/SourceEditorTest.cpp
    DravonixTreeCore Dravonix/tree/core/WorkspaceObjIntf.cpp
    DravonixTreeCore_tests Dravonix/tree/core/tests/FolderTreeTest.cpp
    DravonixTreeCore_tests Dravonix/tree/core/tests/NewObjectsTest.cpp
    DravonixTreeCore_tests Dravonix/tree/core/tests/ObjBrowserTest.cpp
    DravonixTreeCore_tests Dravonix/tree/core/tests/ObjPropertyTest.cpp
    DravonixTreeCore_tests Dravonix/tree/core/tests/WorkspaceObjTest.cpp
    DravonixTreeGui Dravonix/tree/gui/ImportDialogs.cpp
    DravonixTreeGui Dravonix/tree/gui/ObjPropertyDialogs.cpp
    DravonixTreeGui_tests Dravonix/tree/gui/tests/ObjectDialogsGuiTest.cpp
    DravonixTreeGui_tests Dravonix/tree/gui/tests/ProjectToolsGuiTest.cpp
    DravonixTreeGui_tests Dravonix/tree/gui/tests/WorkspaceObjGuiTest.cpp
    QeArmAsm QeArmBackend/asm/Thumb2Encoder.cpp
    QeArmBackend QeArmBackend/codegen/ARMConversions.cpp
    QeArmBackend QeArmBackend/codegen/ARMInitCode.cpp
    QeArmBackend QeArmBackend/codegen/ARMOperandAccess.cpp
    QeArmBackend QeArmBackend/codegen/ARMOperators.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/OperatorExecTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/OperatorLineTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/ProgramExecTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/RealDebugTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/SimTargetRunTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/StExecTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/Thumb2SweepTests.cpp
    QeArmBackend_tests QeArmBackend/codegen/tests/WalkTests.cpp
    QeCellGridGui_tests platform/QeCellGrid/gui/tests/ScreenshotTest.cpp
    QeEmitter platform/QeEmitter/symbols/VarParser.cpp
    QeEmitter_tests platform/QeEmitter/tests/InitCodeTest.cpp
    QeInspectorGui QeInspector/gui/PropertiesWnd.cpp
    QeOsGui platform/os/gui/ErrorNotice.cpp
    QeProjectCore QeProjectCore/build/BackGndParsing.cpp
    QeProjectCore QeProjectCore/debug/TriggerPatch.cpp
    QeProjectCore QeProjectCore/find/FindManager.cpp
    QeProjectCore QeProjectCore/manager/PrjConnect.cpp
    QeProjectCore QeProjectCore/manager/PrjDownload.cpp
    QeProjectCore QeProjectCore/manager/PrjLinks.cpp
    QeProjectCore QeProjectCore/manager/PrjManager.cpp
    QeProjectCore QeProjectCore/manager/PrjManagerOpen.cpp
    QeProjectCore QeProjectCore/manager/PrjUpload.cpp
    QeProjectCore QeProjectCore/manager/TargetExtLoader.cpp
    QeProjectCore QeProjectCore/refactor/Occurrence.cpp
    QeProjectCore QeProjectCore/refactor/OccurrenceFinder.cpp
    QeProjectCore QeProjectCore/refactor/OccurrenceFinderText.cpp
    QeProjectCore QeProjectCore/watch/WatchManagerValues.cpp
    QeProjectCore_tests QeProjectCore/tests/build/GeneratorsTest.cpp
    QeProjectCore_tests QeProjectCore/tests/manager/ProjectServicesTest.cpp
    QeProjectCore_tests QeProjectCore/tests/manager/TargetExtLoaderTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/CustomOptionTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/ExternalSourceCodeTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/LibraryListTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/LibraryUpdateTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/PrjXmlConversionTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/PrjXmlFileTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/SourceFileTest.cpp
    QeProjectCore_tests QeProjectCore/tests/store/WorkspaceLoadSaveTest.cpp
    QeScreenHub QeScreenHub/PagPrjFile.cpp
    QeScreenHub QeScreenHub/PageManager.cpp
    QeScreenHub QeScreenHub/PageManagerLanguages.cpp
    QeScreenHub QeScreenHub/PageManagerModules.cpp
    QeScreenHub QeScreenHub/PageManagerNewProject.cpp
    QeScreenHub QeScreenHub/PageManagerPages.cpp
    QeScreenHub QeScreenHub/PageManagerResourceUse.cpp
    QeScreenHub QeScreenHub/PageManagerResources.cpp
    QeScreenHub_tests QeScreenHub/tests/NewProjectTest.cpp
    QeScreenHub_tests QeScreenHub/tests/TargetDefTest.cpp
    QeScreenWidgets QeScreenWidgets/PageButton04.cpp
    QeScreenWidgets QeScreenWidgets/PageChart.cpp
    QeScreenWidgets QeScreenWidgets/PageCheckBox.cpp
    QeScreenWidgets QeScreenWidgets/PageComboBox.cpp
    QeScreenWidgets QeScreenWidgets/PageEdit.cpp
    QeScreenWidgets QeScreenWidgets/PageStatic.cpp
    QeScreenWidgetsGui_tests QeScreenWidgets/gui/tests/PageWndGuiTest.cpp
    QeScreenWidgetsGui_tests QeScreenWidgets/gui/tests/ShapesPixelsTest.cpp
    QeScreenWidgets_tests QeScreenWidgets/tests/FrameAndKindsTest.cpp
    QeScreenWidgets_tests QeScreenWidgets/tests/LinesRectsCustomTest.cpp
    QeScreenWidgets_tests QeScreenWidgets/tests/SelectableTest.cpp
    QeSimTarget_tests programs/simtarget/tests/SimEngineTest.cpp
    QeTranslator platform/QeTranslator/PlcType.cpp
    QeTranslator platform/QeTranslator/st/StParser.cpp
    QeTranslator_tests platform/QeTranslator/tests/PlcObjListTest.cpp
    QeTranslator_tests platform/QeTranslator/tests/XmlReadThreadsTest.cpp
    QeTranslator_tests platform/QeTranslator/tests/graph/GraphErrorsTest.cpp
    QeTranslator_tests platform/QeTranslator/tests/graph/LadderDifferentialTest.cpp
    QeTranslator_tests platform/QeTranslator/tests/st/StParserTest.cpp
    SkevoraEditorsCore SkevoraStudio/resources/editors/core/VarsDoc.cpp
    SkevoraResourcesGui SkevoraStudio/resources/gui/PagesPropertiesDlg.cpp
    SkevoraResourcesGui SkevoraStudio/resources/gui/TrackDefDlg.cpp
    SkevoraResourcesGui SkevoraStudio/resources/gui/ValueDialogs.cpp
    SkevoraShellCore SkevoraStudio/shell/core/PrjObjTree.cpp
    SkevoraStudio SkevoraStudio/shell/gui/PaneViews.cpp
    SkevoraStudio_tests SkevoraStudio/resources/commands/gui/tests/CommandWindowsTest.cpp
    SkevoraStudio_tests SkevoraStudio/shell/gui/tests/FrameDialogsTest.cpp
    SkevoraStudio_tests SkevoraStudio/shell/gui/tests/PageEditorWindowTest.cpp
    SkevoraStudio_tests SkevoraStudio/shell/gui/tests/PaneViewsTest.cpp
)
while(_qe_unity_separate)
    list(POP_FRONT _qe_unity_separate _target _source)
    if(TARGET ${_target})
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${_source} TARGET_DIRECTORY ${_target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endwhile()
# Targets whose sources share internal names (helpers, fixtures) too widely to list them one by one: compiled
# source by source.
foreach(_target DravonixLanguagesGui_tests QeHmiCodegen QeHmiCodegen_tests)
    if(TARGET ${_target})
        set_target_properties(${_target} PROPERTIES UNITY_BUILD OFF)
    endif()
endforeach()
