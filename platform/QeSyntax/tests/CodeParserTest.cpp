// The driver's walk protocol, its matching rules and its errors, on small grammars.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "QeSyntax/CodeParser.h"

// A recursive grammar: expr = "(" expr ")" | word.
extern const PRS_ELEM testParenExpr[];
// The two tables refer to each other by address, so the extern declaration has to come first. It
// also gives testParenExpr external linkage, which a const array at namespace scope would
// otherwise lack.
const PRS_ELEM testParen[] = {PrsToken(L"("), PrsSub(L"expr", testParenExpr), PrsToken(L")"), PrsEnd()};
// For "(x)" the paren row takes "(" and enters this table again for x. There paren fails on the
// word, the element row takes it, and the outer paren goes on to ")".
const PRS_ELEM testParenExpr[] = {PrsSub(L"paren", testParen, PRS_ALT), PrsElement(1, PRS_LAST), PrsEnd()};

namespace {
// Records every call as one line of text; elements are accepted unless refused.
class CRecorder : public CStateParser {
public:
    // The log is kept by reference, so recorders with different tags write into one vector and
    // their calls appear in the order they happened. The vector must outlive the recorder.
    explicit CRecorder(std::wstring tag, std::vector<std::wstring>& log) : m_tag(std::move(tag)), m_log(log) {}

    // An entry in route wins over noHandler, and a state named in neither stays with this
    // recorder.
    CStateParser* GetStateParser(const wchar_t* name) override
    {
        auto it = std::find_if(route.begin(), route.end(), [&](const auto& r) { return r.first == name; });
        if (it != route.end())
            return it->second;
        return noHandler == name ? nullptr : this;
    }
    void InitState(const wchar_t* name) override { Log(L"init", name); }
    bool EndState(const wchar_t* name) override
    {
        Log(L"end", name);
        return refuseEnd != name;
    }
    void TabFailure(const wchar_t* name) override { Log(L"fail", name); }
    void TokenMatched(const wchar_t* text, bool matched) override { Log(matched ? L"tok+" : L"tok-", text); }
    void SubStateDone(const wchar_t* name, bool ok) override { Log(ok ? L"done+" : L"done-", name); }
    // The call is logged before the switches are tested, so a refused element still leaves its
    // "elem" line. After a final error or an abort the method still returns true unless refuse
    // matches too, so the stop has to come from the driver and not from this result.
    bool StateElem(const std::wstring& text, int element) override
    {
        Log(L"elem", (text + L"/" + std::to_wstring(element)).c_str());
        if (finalErrorOn == text)
            GetCodeParser()->GetMsgParser()->Error(77, GetCodeParser()->GetCurrentRef(), L"stop here", true);
        if (abortOn == text)
            GetCodeParser()->Abort();
        // With refuse set to "bad/1" the word bad is turned down as element 1 but accepted as
        // element 2; plain "bad" refuses it for both.
        return refuse != text && refuse != text + L"/" + std::to_wstring(element);
    }

    // The handlers are not owned and must live as long as the parses that use them. For a state
    // listed twice the first entry counts.
    std::vector<std::pair<std::wstring, CStateParser*>> route;
    // "-" means switched off, here and in the fields below. It works because no state or word in
    // these tests is spelled that way.
    std::wstring noHandler = L"-";
    std::wstring refuse = L"-"; // a word, or "word/element"
    std::wstring refuseEnd = L"-";
    std::wstring finalErrorOn = L"-";
    std::wstring abortOn = L"-";

private:
    void Log(const wchar_t* what, const wchar_t* name) { m_log.push_back(m_tag + L":" + what + L" " + name); }
    std::wstring m_tag;
    std::vector<std::wstring>& m_log;
};

class CodeParser : public ::testing::Test {
protected:
    CodeParser()
    {
        tokenizer.AddTokSep(L",");
        tokenizer.AddTokSep(L"=");
        tokenizer.AddTokSep(L"(");
        tokenizer.AddTokSep(L")");
        driver.SetTokenizer(&tokenizer);
        driver.SetHandler(&main);
        driver.SetMsgParser(&sink);
    }
    bool Parse(const PRS_ELEM* root, const wchar_t* text)
    {
        // Indexes and counts in the tests refer to the latest parse. A test that calls
        // driver.ParseLine directly skips this and keeps the earlier lines.
        log.clear();
        driver.SetRootTable(root);
        return driver.ParseLine(text);
    }

    // Declared before main, which binds a reference to it, so the vector is built first and
    // destroyed last of the two.
    std::vector<std::wstring> log;
    CRecorder main{L"m", log};
    CParser tokenizer;
    CCodeParser driver;
    CMsgParser sink;
};

TEST_F(CodeParser, CallsHandlersInProtocolOrder)
{
    // The tables are static because a row names another table by its address, and a constexpr
    // initialiser accepts such an address only for an object with static storage.
    static constexpr PRS_ELEM value[] = {PrsElement(5), PrsEnd()};
    static constexpr PRS_ELEM assign[] = {PrsElement(1), PrsToken(L"="), PrsSub(L"value", value), PrsEnd()};
    static constexpr PRS_ELEM root[] = {PrsSub(L"assign", assign), PrsEnd()};
    CRecorder child(L"c", log);
    main.route = {{L"value", &child}};
    driver.SetName(L"top");
    ASSERT_TRUE(Parse(root, L"x = 1"));
    // The calls inside value go to the child, but "done+ value" goes to main: the result of a
    // sub-state is reported to the handler of the state that contains it.
    const std::vector<std::wstring> expected = {
        L"m:init top",  L"m:init assign", L"m:elem x/1",   L"m:tok+ =",       L"c:init value", L"c:elem 1/5",
        L"c:end value", L"m:done+ value", L"m:end assign", L"m:done+ assign", L"m:end top",
    };
    EXPECT_EQ(log, expected);
    // The test sets neither of these links; the driver made them when main handed out the child
    // for value.
    EXPECT_EQ(child.GetCodeParser(), &driver);
    EXPECT_EQ(child.GetLink(), &main);
    EXPECT_FALSE(driver.IsParsing());

    // A refused state fails like a table that did not match: TabFailure and a failed SubStateDone.
    child.refuseEnd = L"value";
    ASSERT_FALSE(Parse(root, L"x = 1"));
    // Entries 0 to 5 are the same as in the successful run. EndState is still called as entry 6,
    // and its refusal then adds the failure calls.
    EXPECT_EQ(log[6], L"c:end value");
    EXPECT_EQ(log[7], L"c:fail value");
    EXPECT_EQ(log[8], L"m:done- value");
    EXPECT_EQ(sink.GetCode(), PRS_ERR_ELEMENT);
}

TEST_F(CodeParser, FailedOptionalsAndAlternativesConsumeNothing)
{
    // The three tables share their first word, so a failed attempt has already taken "a" and the
    // driver must go back before it tries the next one.
    static constexpr PRS_ELEM ab[] = {PrsToken(L"a"), PrsToken(L"b"), PrsEnd()};
    static constexpr PRS_ELEM ac[] = {PrsToken(L"a"), PrsToken(L"c"), PrsEnd()};
    static constexpr PRS_ELEM ad[] = {PrsToken(L"a"), PrsToken(L"d"), PrsEnd()};
    static constexpr PRS_ELEM optional[] = {PrsSub(L"ab", ab, PRS_OPT), PrsSub(L"ac", ac), PrsEnd()};
    static constexpr PRS_ELEM choice[] = {PrsSub(L"ab", ab, PRS_ALT), PrsSub(L"ac", ac, PRS_ALT),
                                          PrsSub(L"ad", ad, PRS_LAST), PrsEnd()};
    static constexpr PRS_ELEM repeated[] = {PrsSub(L"ab", ab, PRS_REP), PrsSub(L"ac", ac), PrsEnd()};
    EXPECT_TRUE(Parse(optional, L"a c"));
    EXPECT_TRUE(Parse(optional, L"a b a c"));
    EXPECT_TRUE(Parse(choice, L"a d"));
    // Three rounds take "a b"; the fourth takes "a", fails on "c" and gives the "a" back, so that
    // ac can match.
    EXPECT_TRUE(Parse(repeated, L"a b a b a b a c"));
    EXPECT_TRUE(Parse(repeated, L"a c"));
    EXPECT_FALSE(Parse(choice, L"a e"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_INVALID_TOKEN);
    // All three alternatives accept "a" and fail on "e", which is token 1 counting from 0.
    EXPECT_EQ(driver.GetErrorTokenIndex(), 1);
}

TEST_F(CodeParser, WholeTextMustMatch)
{
    static constexpr PRS_ELEM root[] = {PrsElement(1), PrsEnd()};
    EXPECT_TRUE(Parse(root, L"one"));
    // The table is complete after "one"; the word left over makes the parse fail.
    EXPECT_FALSE(Parse(root, L"one two"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_INVALID_TOKEN);
    // "two" covers positions 4 to 6, so the end position is one past its last character.
    EXPECT_EQ(sink.GetPosition().GetStartPos(), 4);
    EXPECT_EQ(sink.GetPosition().GetEndPos(), 7);
    EXPECT_EQ(sink.GetMsgText(), L"\"two\" is unexpected here");
    EXPECT_FALSE(Parse(root, L""));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_END_OF_TEXT);
    // Elements take words, never separator tokens.
    EXPECT_FALSE(Parse(root, L","));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_INVALID_TOKEN);
}

TEST_F(CodeParser, RepetitionStopsWithoutProgress)
{
    // Every row optional: the repeated table matches empty, which must not loop.
    static constexpr PRS_ELEM maybe[] = {PrsToken(L"x", PRS_OPT), PrsEnd()};
    static constexpr PRS_ELEM root[] = {PrsSub(L"maybe", maybe, PRS_REP), PrsToken(L"y", PRS_OPT), PrsEnd()};
    // Three rounds take an x each. The fourth matches without taking anything, which ends the
    // repetition and leaves y for the next row.
    EXPECT_TRUE(Parse(root, L"x x x y"));
    EXPECT_TRUE(Parse(root, L""));
}

TEST_F(CodeParser, GuardMakesALaterFailureFinal)
{
    static constexpr PRS_ELEM keyed[] = {PrsToken(L"key", PRS_GUARD), PrsToken(L"="), PrsElement(1), PrsEnd()};
    static constexpr PRS_ELEM plain[] = {PrsToken(L"key"), PrsToken(L"="), PrsElement(1), PrsEnd()};
    static constexpr PRS_ELEM any[] = {PrsElement(2), PrsToken(L"="), PrsElement(2), PrsEnd()};
    static constexpr PRS_ELEM guarded[] = {PrsSub(L"keyed", keyed, PRS_ALT), PrsSub(L"any", any, PRS_LAST), PrsEnd()};
    static constexpr PRS_ELEM unguarded[] = {PrsSub(L"plain", plain, PRS_ALT), PrsSub(L"any", any, PRS_LAST), PrsEnd()};
    // Refusing bad just as element 1 leaves the any table able to take the same line as element 2,
    // so the two grammars differ by the guard alone.
    main.refuse = L"bad/1";
    EXPECT_TRUE(Parse(unguarded, L"key = bad")) << "the catch-all takes the line";
    // "key" has passed the guard when bad is refused, so the failure ends the whole parse instead
    // of moving on to any.
    EXPECT_FALSE(Parse(guarded, L"key = bad"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_ELEMENT);
    EXPECT_EQ(sink.GetMsgText(), L"\"bad\" is not valid here");
    // The root has no name in this test, so the line ends after the blank.
    EXPECT_EQ(log.back(), L"m:fail ") << "the root is told it failed";
    for (const std::wstring& line : log)
        EXPECT_EQ(line.find(L"any"), std::wstring::npos) << "nothing retried after the guard";
    // Before the guard matched, the alternative still falls through.
    EXPECT_TRUE(Parse(guarded, L"other = bad2"));
}

TEST_F(CodeParser, ReservedKeywordsAndCase)
{
    static constexpr PRS_ELEM root[] = {PrsToken(L"IF"), PrsElement(1), PrsEnd()};
    driver.SetKeywords({L"IF", L"THEN"});
    EXPECT_TRUE(Parse(root, L"IF cond"));
    // THEN would do as a word, but a reserved keyword cannot fill an element.
    EXPECT_FALSE(Parse(root, L"IF THEN"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_KEYWORD);
    EXPECT_FALSE(Parse(root, L"if cond"));
    driver.SetIgnoreCase(true);
    EXPECT_TRUE(Parse(root, L"if cond"));
    // The keywords were set before case was ignored, so the setting has to reach the stored list
    // as well: "then" now counts as THEN.
    EXPECT_FALSE(Parse(root, L"if then"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_KEYWORD);
}

TEST_F(CodeParser, ConfigurationErrors)
{
    static constexpr PRS_ELEM good[] = {PrsElement(1), PrsEnd()};
    // A run of PRS_ALT rows has to be closed by a PRS_LAST row; here a plain row follows.
    static constexpr PRS_ELEM openChoice[] = {PrsToken(L"a", PRS_ALT), PrsToken(L"b"), PrsEnd()};
    static constexpr PRS_ELEM badKind[] = {{nullptr, 3, 0, 1}, PrsEnd()};
    static constexpr PRS_ELEM badOption[] = {PrsToken(L"a", 5), PrsEnd()};
    static constexpr PRS_ELEM noText[] = {{nullptr, PRS_TOKEN, 0, static_cast<const wchar_t*>(nullptr)}, PrsEnd()};
    static constexpr PRS_ELEM inner[] = {PrsSub(L"lost", static_cast<const PRS_ELEM*>(nullptr)), PrsEnd()};
    // The broken row sits one level down behind an optional row. The empty log shows that nested
    // tables are checked before the first handler call.
    static constexpr PRS_ELEM deepBad[] = {PrsSub(L"inner", inner, PRS_OPT), PrsEnd()};
    for (const PRS_ELEM* table : {openChoice, badKind, badOption, noText, deepBad}) {
        EXPECT_FALSE(Parse(table, L"a"));
        EXPECT_EQ(sink.GetCode(), PRS_ERR_TABLE);
        EXPECT_TRUE(log.empty()) << "no handler call with a broken table";
    }
    // main has no root table of its own yet, so nothing can stand in for the null one.
    EXPECT_FALSE(Parse(nullptr, L"a"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_TABLE);

    driver.SetTokenizer(nullptr);
    EXPECT_FALSE(Parse(good, L"a"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_NOT_INITIALIZED);
    // The handler's own tokenizer and table serve a driver that has none.
    main.SetTokenizer(&tokenizer);
    main.SetRootTable(good);
    driver.SetRootTable(nullptr);
    EXPECT_TRUE(driver.ParseLine(L"a"));

    driver.SetHandler(nullptr);
    EXPECT_FALSE(driver.ParseLine(L"a"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_NO_HANDLER);
}

TEST_F(CodeParser, MissingHandlerForAStateStopsTheParse)
{
    static constexpr PRS_ELEM word[] = {PrsElement(1), PrsEnd()};
    // The state is optional and the next row could take "a", so an ordinary failure would let this
    // parse succeed. A missing handler must not be treated as one.
    static constexpr PRS_ELEM root[] = {PrsSub(L"orphan", word, PRS_OPT), PrsElement(2, PRS_OPT), PrsEnd()};
    main.noHandler = L"orphan";
    EXPECT_FALSE(Parse(root, L"a"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_NO_HANDLER);
    EXPECT_TRUE(sink.IsLocked());
    EXPECT_NE(sink.GetMsgText().find(L"orphan"), std::wstring::npos);
}

TEST_F(CodeParser, HandlerStopsWithAFinalErrorOrAnAbort)
{
    // The comma is optional, so "a, b, c" is three rounds of item, the last without a comma.
    static constexpr PRS_ELEM item[] = {PrsElement(1), PrsToken(L",", PRS_OPT), PrsEnd()};
    static constexpr PRS_ELEM root[] = {PrsSub(L"item", item, PRS_REP), PrsEnd()};
    main.finalErrorOn = L"b";
    EXPECT_FALSE(Parse(root, L"a, b, c"));
    EXPECT_EQ(sink.GetCode(), 77);
    // In "a, b, c" the word b starts at position 3, after "a", the comma and the blank.
    EXPECT_EQ(sink.GetPosition().GetStartPos(), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), L"m:elem c/1"), 0) << "nothing read after the stop";
    // Each started state is closed by either end or fail, even when the parse is cut short. The
    // sum works because refuseEnd is off, so no state logs both.
    EXPECT_EQ(std::count(log.begin(), log.end(), L"m:init item"),
              std::count(log.begin(), log.end(), L"m:end item") + std::count(log.begin(), log.end(), L"m:fail item"));

    main.finalErrorOn = L"-";
    main.abortOn = L"b";
    EXPECT_FALSE(Parse(root, L"a, b, c"));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_ABORTED);
    // The next parse starts afresh.
    main.abortOn = L"-";
    // The code left by the abort must be gone without the test resetting the sink or the driver.
    EXPECT_TRUE(Parse(root, L"a, b, c"));
    EXPECT_EQ(sink.GetCode(), CMsgParser::NoError);
}

TEST_F(CodeParser, AHandlerThatThrowsLeavesTheDriverUsable)
{
    class CThrowing : public CStateParser {
    public:
        bool StateElem(const std::wstring& text, int) override
        {
            if (text == L"boom")
                throw std::runtime_error("handler failed");
            return true;
        }
    } handler;
    static constexpr PRS_ELEM root[] = {PrsElement(1, PRS_REP), PrsEnd()};
    driver.SetHandler(&handler);
    driver.SetRootTable(root);
    // "a" is accepted first, so the exception leaves from the middle of a running parse and passes
    // through ParseLine to the caller.
    EXPECT_THROW(driver.ParseLine(L"a boom"), std::runtime_error);
    EXPECT_FALSE(driver.IsParsing());
    EXPECT_TRUE(driver.ParseLine(L"a b"));
}

TEST_F(CodeParser, DeepNestingFailsCleanly)
{
    EXPECT_TRUE(Parse(testParenExpr, L"((((x))))"));
    std::wstring deep(5000, L'(');
    deep += L"x" + std::wstring(5000, L')');
    // The nesting must end in an ordinary error rather than exhaust the stack.
    EXPECT_FALSE(Parse(testParenExpr, deep.c_str()));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_INVALID_TOKEN);
    // The outer levels still have their word alternative to try on the way out, and its failure
    // must not replace this message.
    EXPECT_NE(sink.GetMsgText().find(L"nested too deeply"), std::wstring::npos);
}

TEST_F(CodeParser, PositionsCarryTheOriginAndCommentErrors)
{
    static constexpr PRS_ELEM root[] = {PrsElement(1, PRS_REP), PrsToken(L"end"), PrsEnd()};
    CSourceRef origin;
    origin.SetSourceName(L"main");
    origin.SetLine(10);
    driver.SetRootTable(root);
    EXPECT_FALSE(driver.ParseLine(L"a\nb\n=", &origin));
    EXPECT_EQ(sink.GetPosition().GetSourceName(), L"main");
    // The origin line is added to the line within the text: "=" stands two line breaks in, so 10 +
    // 2 = 12.
    EXPECT_EQ(sink.GetPosition().GetLine(), 12);
    // The repetition takes a and b but not the separator "=", so the row after it, "end", is the
    // one reported.
    EXPECT_EQ(sink.GetMsgText(), L"\"=\" found where \"end\" was expected");

    tokenizer.AddComm(L"(*", L"*)");
    EXPECT_FALSE(driver.ParseLine(L"a\n(* open", &origin));
    EXPECT_EQ(sink.GetCode(), PRS_ERR_INVALID_TOKEN);
    EXPECT_EQ(sink.GetPosition().GetLine(), 11);
    // The line moves on with the break, 10 + 1 = 11, but the position counts from the start of the
    // whole text: "a" is 0, the break 1 and the comment opener 2.
    EXPECT_EQ(sink.GetPosition().GetStartPos(), 2);
}
} // namespace
