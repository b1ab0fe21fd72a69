#pragma once
// Printers of graphic POU bodies. CFBDPrintManager prints the networks of an editing engine on the page frame of
// CPrintManager: the POU's heading and listing text first, then the networks one below the other, each with its
// number in a column at the left, all scaled so that the tallest and the widest network fit the body. The view
// lends its own engine (SetEngine); the project printer lets the printer make and own one (CreateEngine) and
// loads each body into it (SetSource / LoadBody). The LD printer differs in its engine and is that engine's scale
// provider while it prints; the SFC printer lives with the SFC engine.
//
// Networks are drawn in the engine's own pixels; the printer maps them onto the page (the isotropic mapping
// mode), so the objects draw themselves as on screen, in vector form where they have a print drawing.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/languages/LDManager.h"
#include "Dravonix/projectui/core/PrintManager.h"
#include "os/RecordingDC.h"

class CGraphBlock;
class CGraphManager;
class CNetworkWnd;

// The view side of a printer's own engine: no windows; objects measure their texts on a recording context.
class CPrintViewIntf : public CGraphManagerViewIntf {
public:
    qe::CDC* GetViewDC() override { return &m_dc; }

private:
    qe::CRecordingDC m_dc;
};

class CFBDPrintManager : public CPrintManager {
public:
    // One printed page: its first text line (-1: none), its first network (-1: none) and the height of its text.
    struct PageRecord {
        int firstLine = -1;
        int firstNetwork = -1;
        int textHeight = 0;
    };
    static constexpr int kTabSize = 4;

    CFBDPrintManager();
    ~CFBDPrintManager() override;

    // ---- CPrintManager
    bool SetSource(const std::wstring& text) override { return LoadBody(text, nullptr); }
    int CountPages(qe::CDC& dc) override { return Paginate(dc); }
    void PrintPage(qe::CDC& dc, int page) override;

    // ---- the engine
    // Drops an owned engine, then prints the given one without owning it (null: none).
    void SetEngine(CGraphManager* engine);
    CGraphManager* GetEngine() const { return m_engine; }
    bool OwnsEngine() const { return m_owned; }
    // A new FBD engine of the printer's own (the previous owned one deleted) with the interfaces given, or the
    // printer's plain ones for null. False when none could be made.
    virtual bool CreateEngine(CGraphManagerViewIntf* view = nullptr, CGraphManagerDocIntf* doc = nullptr);
    // The body parsed into the engine (its networks replaced); numbered from 1 without a parent. False without
    // an engine or for a body the engine cannot read.
    virtual bool LoadBody(const std::wstring& text, void* parent);
    const std::wstring& GetBody() const { return m_body; }

    // ---- pages
    // The page table of the engine's networks and the text for the context; 0 without an engine.
    virtual int Paginate(qe::CDC& dc);
    const std::vector<PageRecord>& Pages() const { return m_pages; }
    int PageCount() const { return int(m_pages.size()); }
    // The text lines as placed (heading lines first).
    const std::vector<std::wstring>& TextLines() const { return m_lines; }
    int HeadingLineCount() const { return m_headingLines; }
    int CharsPerLine() const { return m_charsPerLine; }
    // Appends a line, cut into pieces of at most CharsPerLine columns (a tab counts 4); rows counts the pieces.
    void WrapLine(const std::wstring& line, int& rows);
    void SetCharsPerLine(int chars) { m_charsPerLine = std::max(1, chars); }

    // ---- scale
    void SetFitToPage(bool on) { m_fitToPage = on; }
    bool GetFitToPage() const { return m_fitToPage; }
    // The scale for the engine's networks on the body (the device cell given): 0.9 of the smaller quotient of
    // body height by the tallest network and body width (less the number column and 100 units) by the widest.
    virtual double ComputeFitScale();
    // The same from numbers: no networks gives 1.0, no used column the height quotient alone, no rows the width
    // quotient alone; never infinite, zero or negative.
    static double FitScale(bool fitToPage, int networks, int rows, int columns, qe::CSize cell, int bodyWidth,
                           int bodyHeight, int reserve);
    // The fit scale kept where the diagram's text reads on paper: never above the scale that prints the drawing
    // font (tenths of a point) at 9.5 points (a small diagram fitted to the page printed 22-point names); raised
    // towards the one that prints it at 6.5 points as far as `room` (the scale at which the diagram just fits the
    // body) allows.
    static double ReadableScale(double fit, double room, int drawTenths);
    // The number of decimal digits of a count (at least 1).
    static int Digits(int count);
    // The cell of the networks on the device (engine cell times the device's resolution over the screen's,
    // times the scale).
    qe::CSize GetCellSize() const { return m_cell; }
    // Device units per engine pixel while printing (resolution and scale).
    double DeviceFactor() const { return m_factor * m_scale; }

    // The drawing font: face and size in tenths of a point (the engine's diagram font when one is taken).
    void SetDrawFont(const std::wstring& face, int tenths);
    void TakeEngineFont();
    const std::wstring& GetDrawFontFace() const { return m_drawFace; }
    int GetDrawFontTenths() const { return m_drawTenths; }

protected:
    // How one block prints: its own print drawing where it has one, else its screen drawing.
    virtual void DrawBlock(qe::CDC& dc, CGraphBlock& block);
    // The engine's networks drawn at the origin (device units).
    void DrawNetwork(qe::CDC& dc, CNetworkWnd& network, qe::CPoint origin);
    // The engine made for CreateEngine.
    virtual std::unique_ptr<CGraphManager> NewEngine();
    // Before an owned engine is deleted.
    virtual void ReleaseEngine() {}
    int NetworkRows(CNetworkWnd& network) const;

    CGraphManager* m_engine = nullptr;
    std::unique_ptr<CGraphManager> m_ownedEngine;
    bool m_owned = false;
    CPrintViewIntf m_plainView;

private:
    std::wstring m_body;
    std::vector<PageRecord> m_pages;
    std::vector<std::wstring> m_lines;
    int m_headingLines = 1;
    int m_charsPerLine = 80;
    qe::CSize m_char{1, 1};        // "A" in the main font (the heading's rows)
    qe::CSize m_listingChar{1, 1}; // "A" in the second font (the listing's rows)
    int m_headingGap = 1, m_listingGap = 1;
    qe::CSize m_cell{1, 1};
    double m_factor = 1.0;
    bool m_fitToPage = true;
    std::wstring m_drawFace = L"Courier New";
    int m_drawTenths = 48;
};

// The LD printer: a ladder engine, the cell size and zoom it asks while printing come from the printer.
class CLDPrintManager : public CFBDPrintManager, public CLDScaleProvider {
public:
    CLDPrintManager() = default;
    ~CLDPrintManager() override;
    // A ladder engine of its own, with the clipboard formats "ClpLDObj" and "ClpFBDObj".
    bool CreateManager(CGraphManagerViewIntf* view = nullptr, CGraphManagerDocIntf* doc = nullptr)
    {
        return CreateEngine(view, doc);
    }
    // The engine (owned or lent) asks the printer for its cell while a page is laid out and drawn.
    int Paginate(qe::CDC& dc) override;
    void PrintPage(qe::CDC& dc, int page) override;

    // ---- CLDScaleProvider: the screen cell the engine had, zoom 1 (the page mapping scales)
    qe::CSize GetCellSize() const override { return m_screenCell; }
    double GetZoom() const override { return 1.0; }
    void PrintNotify(int fontHeight) override { m_notifiedHeight = fontHeight; }
    bool IsProviding() const { return m_providing; }

protected:
    void DrawBlock(qe::CDC& dc, CGraphBlock& block) override;
    std::unique_ptr<CGraphManager> NewEngine() override;
    void ReleaseEngine() override;

private:
    // Attaches the printer as the engine's scale provider for the scope.
    class Providing;
    qe::CSize m_screenCell{1, 1};
    int m_notifiedHeight = 0;
    bool m_providing = false;
};

class CPrjManager;
class CPlcProgram;

// The LD2 printer: a structured ladder engine (CLD2Manager) measuring on the printer's recording context, with
// the project for the call boxes' pins and icons and the POU whose body it prints.
class CLD2PrintManager : public CFBDPrintManager {
public:
    CLD2PrintManager() = default;
    ~CLD2PrintManager() override;
    void SetProject(CPrjManager* project) { m_project = project; }
    // The POU of the next bodies (its local instances give the call boxes their pins); may be null.
    void SetProgram(CPlcProgram* program);
    // An LD2 engine of its own (the previous owned one deleted); false when none could be made.
    bool CreateManager(CGraphManagerViewIntf* view = nullptr, CGraphManagerDocIntf* doc = nullptr);
    bool CreateEngine(CGraphManagerViewIntf* view = nullptr, CGraphManagerDocIntf* doc = nullptr) override;

protected:
    std::unique_ptr<CGraphManager> NewEngine() override;
    void DrawBlock(qe::CDC& dc, CGraphBlock& block) override;

private:
    CPrjManager* m_project = nullptr;
    CPlcProgram* m_program = nullptr;
};

// Call boxes of structured ladder: function block (2), function (3), operator (10) and method call (24).
bool IsCallBlockType(int type);
