#pragma once
// The line parser of the ARM assemblers: splits one assembly line into a mnemonic, an operand mode, the
// writeback mark and up to four operand records, walking the line grammar (ARMAsmGrammar.h) with the
// table driver of QeSyntax.
#include <string>

#include "QeArmBackend/asm/ArmOperand.h"
#include "QeSyntax/CodeParser.h"
#include "QeSyntax/MsgParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/StateParser.h"

class CAssembler;

class CARMAsmParser : public CStateParser {
public:
    // The assembler, when given, replaces symbolic registers ("_ACC") before words are classified.
    explicit CARMAsmParser(CAssembler* assembler = nullptr);
    CARMAsmParser(const CARMAsmParser&) = delete;
    CARMAsmParser& operator=(const CARMAsmParser&) = delete;
    ~CARMAsmParser() override = default;

    // Parses one line; false when no line shape accepts it. The result stays readable until the next call.
    bool ParseLine(const wchar_t* line);

    const ArmParsedLine& GetParsedLine() const { return m_line; }
    const std::wstring& GetMnemonic() const { return m_line.mnemonic; }
    int GetMode() const { return m_line.mode; }
    bool IsWriteback() const { return m_line.writeback; }
    const SOPDEFARM9& GetOperand(int i) const { return m_line.opr[i]; }
    // Where a failed constant conversion or the driver left its message code (1 = none).
    const CMsgParser& GetMsgParser() const { return m_sink; }

    void InitState(const wchar_t* name) override;
    bool EndState(const wchar_t* name) override;
    void TabFailure(const wchar_t* name) override;
    void TokenMatchedEx(const wchar_t* text, bool matched, const PRS_ELLOG* extra) override;
    bool StateElem(const std::wstring& text, int element) override;

private:
    void ResetLine();
    bool RegisterElem(const std::wstring& word);
    bool ConstantElem(const std::wstring& word);
    static bool StoreConstant(SOPDEFARM9& o, std::uint32_t value);
    SOPDEFARM9* Current() { return m_oprIndex >= 0 && m_oprIndex < 4 ? &m_line.opr[m_oprIndex] : nullptr; }

    CCodeParser m_driver;
    CParser m_tokenizer;
    ArmParsedLine m_line;
    int m_oprIndex = 0;
    bool m_outsideList = true;
    bool m_shiftRetry = false;
    CAssembler* m_assembler = nullptr;
    CMsgParser m_sink;
};
