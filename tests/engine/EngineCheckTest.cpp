// The start-up check against fake entry points: every way it can fail.
#include "engine/EngineCheck.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dorvek;

namespace {

// Fake entry points stand in for the engine: they log their calls in one global and answer with
// the results a test put there. The fixture resets that global, runs the check and turns its
// outcome into a string, which the tests compare along with the calls, the exits and the enabling
// of the button. The enumerators index the results and follow the order in which the check makes
// its calls. The tests rely on this: the calls expected up to a failing step are the first step +
// 1 entries of kAllCalls.
enum Step { sInit, sStart, sCloseSession, sOpenCfg, sCloseCursor, sAdd, sDrop, sStepCount };

// What the fake engine answers and what it was asked. Function pointers cannot
// carry state, so the fake's state is one global, reset by the fixture.
struct Fake {
    // Indexed by Step. Zero is success, so a fresh Fake lets the whole check pass.
    EngineResult results[sStepCount] = {};
    std::vector<std::string> calls;
    EngineErrorInfo info{};
    // When false, FakeErrorInfo leaves the caller's record as it came, with code 0.
    bool fillInfo = true;
    std::string errorText = "engine error text";
    std::vector<std::uint16_t> errorStringCodes;
    // Counted apart from the call log, so that Run can note the number at the moment it catches
    // the exception.
    int exits = 0;
    // In decimal 24149, and the cursor below 49344. kAllCalls expects these numbers, which proves
    // that the check closes the very handles it was given.
    SessionHandle session = 0x5E55;
    CursorHandle cursor = 0xC0C0;
};
Fake fake;

EngineResult FakeInit(std::uint16_t version, const void* env) {
    fake.calls.push_back("Init " + std::to_string(version) + (env ? " env" : " null"));
    return fake.results[sInit];
}
EngineResult FakeStart(const char* name, SessionHandle* session, const char* netDir) {
    fake.calls.push_back(std::string("Start ") + name + (netDir ? " netdir" : " null"));
    *session = fake.session;
    return fake.results[sStart];
}
EngineResult FakeCloseSession(SessionHandle session) {
    fake.calls.push_back("CloseSession " + std::to_string(session));
    return fake.results[sCloseSession];
}
EngineResult FakeOpenCfg(ConfigHandle cfg, std::uint32_t openMode, std::uint32_t cfgMode, const char* path,
                         CursorHandle* cursor) {
    fake.calls.push_back("OpenCfg " + std::to_string(cfg) + " " + std::to_string(openMode) + " " +
                         std::to_string(cfgMode) + " " + path);
    *cursor = fake.cursor;
    return fake.results[sOpenCfg];
}
EngineResult FakeCloseCursor(CursorHandle* cursor) {
    fake.calls.push_back("CloseCursor " + std::to_string(*cursor));
    return fake.results[sCloseCursor];
}
EngineResult FakeAdd(const char* password) {
    fake.calls.push_back(std::string("Add ") + password);
    return fake.results[sAdd];
}
EngineResult FakeDrop(const char* password) {
    fake.calls.push_back(std::string("Drop ") + password);
    return fake.results[sDrop];
}
// Checks the record before filling it: leftover bytes would fail the test even where the message
// came out right.
EngineResult FakeErrorInfo(bool full, EngineErrorInfo* info) {
    EXPECT_FALSE(full);
    // The record must come in zeroed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(info);
    for (std::size_t i = 0; i < sizeof *info; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    if (fake.fillInfo) *info = fake.info;
    return 0x1234; // never looked at
}
EngineResult FakeErrorString(std::uint16_t code, char* buffer) {
    fake.errorStringCodes.push_back(code);
    // The extra byte copies the terminating zero.
    std::memcpy(buffer, fake.errorText.c_str(), fake.errorText.size() + 1);
    return 0;
}
EngineResult FakeExit() {
    fake.calls.push_back("Exit");
    ++fake.exits;
    return 0x77; // never looked at
}

const TEngineEntryPoints kFake = {FakeInit,  FakeStart, FakeCloseSession, FakeOpenCfg,     FakeCloseCursor,
                                  FakeAdd,   FakeDrop,  FakeErrorInfo,    FakeErrorString, FakeExit};

// The first seven entries stand in Step order and Exit comes last. Enable is missing, since it is
// logged by the callback in Run and not by an entry point.
const std::vector<std::string> kAllCalls = {
    "Init 400 null",  "Start ZlklVgrjsbb null", "CloseSession 24149", "OpenCfg 0 0 0 \\",
    "CloseCursor 49344", "Add QUILT",           "Drop QUILT",         "Exit",
};

// Spelled out apart from kCheckMessagePrefix, so that a change there is noticed: 26 characters of
// text, line feed, carriage return and two blanks make 30.
const std::string kPrefix = std::string("BDE kurulumunda sorun var.") + char(10) + char(13) + "  ";

// Clears the entry first, so a shorter text ends in a zero. A text of kEngineTextSize characters
// fills the entry and leaves no room for one.
void SetContext(int index, const std::string& text) {
    std::memset(fake.info.Context[index], 0, kEngineTextSize);
    std::memcpy(fake.info.Context[index], text.data(), std::min<std::size_t>(text.size(), kEngineTextSize));
}

class CheckEngineTest : public ::testing::Test {
protected:
    // Resets the fake only. The loops below call it again for each case and set enables and
    // exitsWhenCaught back themselves.
    void SetUp() override { fake = Fake{}; }

    // Runs the check; returns the message of what it raised, or nullopt-like "<none>".
    std::string Run() {
        try {
            CheckEngine(kFake, [this] {
                fake.calls.push_back("Enable");
                ++enables;
                // Thrown after logging and counting, so a callback that fails still shows up as
                // called.
                if (enableThrows) enableThrows();
            });
        } catch (const EAbort&) {
            ADD_FAILURE() << "the check must raise the general class, not EAbort";
            return "<abort>";
        } catch (const Exception& e) {
            // Read inside the handler: 1 here means that the engine was shut down before the
            // exception reached the caller.
            exitsWhenCaught = fake.exits;
            return e.what();
        }
        return "<none>";
    }

    int enables = 0;
    // -1 means that no exception was caught, which differs from one caught before any exit (0).
    int exitsWhenCaught = -1;
    std::function<void()> enableThrows;
};

TEST_F(CheckEngineTest, AllCallsSucceedEnablesStartAndShutsDownOnce) {
    EXPECT_EQ(Run(), "<none>");
    std::vector<std::string> expected = kAllCalls;
    // Puts Enable before the final Exit: the button is enabled once the password has been dropped,
    // while the engine is still initialised.
    expected.insert(expected.end() - 1, "Enable");
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(enables, 1);
    EXPECT_EQ(fake.exits, 1);
}

TEST_F(CheckEngineTest, OnlyTheLowSixteenBitsCount) {
    for (auto& r : fake.results) r = 0xABCD0000u;
    EXPECT_EQ(Run(), "<none>");
    EXPECT_EQ(enables, 1);
}

TEST_F(CheckEngineTest, PrefixIsThirtyBytesEndingInLineFeedCarriageReturnAndTwoBlanks) {
    ASSERT_EQ(std::strlen(kCheckMessagePrefix), 30u);
    EXPECT_EQ(std::string(kCheckMessagePrefix), kPrefix);
}

// Every step after the initialisation, failing with matching error information:
// the prefix and the description, nothing after the step, the engine shut down
// before the message is out, the button left alone.
TEST_F(CheckEngineTest, EachStepAfterInitialisationFailsWithPrefixAndShutDown) {
    // Starts after sInit, whose failure has neither prefix nor exit; DescriptionOfTheFailure
    // covers it.
    for (int step = sStart; step <= sDrop; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        SetUp();
        fake.results[step] = 0x00010000u | 0x2B04u; // high bits are ignored
        fake.info.Code = 0x2B04;
        // Filled in so that the test fails if the record's Message ever gets into the description,
        // which is made from the contexts.
        std::strcpy(fake.info.Message, "not used");
        SetContext(0, "Context one");
        SetContext(1, "Context two");
        enables = 0;
        exitsWhenCaught = -1;
        EXPECT_EQ(Run(), kPrefix + "Context one\n\rContext two\n\r");
        // For sOpenCfg (3) these are the first four calls, Init to OpenCfg. The cursor is not
        // closed, because opening it failed.
        std::vector<std::string> expected(kAllCalls.begin(), kAllCalls.begin() + step + 1);
        expected.push_back("Exit");
        EXPECT_EQ(fake.calls, expected);
        EXPECT_EQ(enables, 0);
        EXPECT_EQ(fake.exits, 1);
        EXPECT_EQ(exitsWhenCaught, 1);
        // The record's code matched, so the engine was not asked for its text.
        EXPECT_TRUE(fake.errorStringCodes.empty());
    }
}

// How the description of a failed call is made: one failing step each, what
// the engine answers about it, and the message that comes out. Every step
// before the failing one ran, none after it; the engine is shut down unless
// the initialisation failed, and the button stays disabled.
TEST_F(CheckEngineTest, DescriptionOfTheFailure) {
    struct Case {
        const char* what;
        Step step;
        EngineResult result;
        std::uint16_t infoCode;
        bool fillInfo;
        std::vector<std::pair<int, std::string>> contexts; // index from 0, text
        std::string errorText;
        std::string message;
        std::vector<std::uint16_t> errorTextAskedFor;
    };
    // As long as a context entry, so its copy has no terminating zero and reading must stop at the
    // entry's size.
    const std::string x128(128, 'x');
    // In the second case the result 0x7FFF0042 has the code 0x0042 but the record says 0x0043. The
    // record's context is then ignored, and the text is asked for under 0x0042.
    const Case cases[] = {
        {"failed initialisation: no prefix", sInit, 0x2101, 0x2101, true, {{0, "Cannot start"}}, "", "Cannot start\n\r",
         {}},
        {"another code in the information: the engine's text for the code, untrimmed", sOpenCfg, 0x7FFF0042u, 0x0043,
         true, {{0, "ignored"}}, "  Config text with blanks  ", kPrefix + "  Config text with blanks  ", {0x0042}},
        // The zeroed record's code 0 never matches a failure.
        {"information left unfilled: the engine's text", sStart, 5, 5, false, {{0, "not given"}}, "Session text",
         kPrefix + "Session text", {5}},
        {"matching code, all contexts empty: the prefix alone", sAdd, 9, 9, true, {}, "unused", kPrefix, {}},
        {"contexts 1 and 3, each ending in line feed, carriage return", sDrop, 9, 9, true, {{0, "first"}, {2, "third"}},
         "unused", kPrefix + "first\n\rthird\n\r", {}},
        {"a context without its zero ends after 128 characters", sInit, 1, 1, true, {{3, x128}}, "unused",
         x128 + "\n\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        enables = 0;
        exitsWhenCaught = -1;
        fake.results[c.step] = c.result;
        fake.info.Code = c.infoCode;
        std::strcpy(fake.info.Message, "the record's own text is not used");
        for (const auto& [index, text] : c.contexts) SetContext(index, text);
        fake.fillInfo = c.fillInfo;
        fake.errorText = c.errorText;
        EXPECT_EQ(Run(), c.message);
        EXPECT_EQ(fake.errorStringCodes, c.errorTextAskedFor);
        std::vector<std::string> expected(kAllCalls.begin(), kAllCalls.begin() + c.step + 1);
        // An initialisation that failed leaves nothing to shut down, so Exit must not be called.
        const int exits = c.step == sInit ? 0 : 1;
        if (exits) expected.push_back("Exit");
        EXPECT_EQ(fake.calls, expected);
        EXPECT_EQ(fake.exits, exits);
        EXPECT_EQ(exitsWhenCaught, exits);
        EXPECT_EQ(enables, 0);
    }
}

TEST_F(CheckEngineTest, AFailureWhileEnablingTheButtonGetsThePrefix) {
    // The callback runs after the engine calls have succeeded, so this failure comes from outside
    // the engine, yet it gets the same prefix and the same single exit.
    enableThrows = [] { throw Exception("button gone"); };
    EXPECT_EQ(Run(), kPrefix + "button gone");
    EXPECT_EQ(fake.exits, 1);
    EXPECT_EQ(exitsWhenCaught, 1);

    // Brings the exit count back to 0; enableThrows keeps its value through this and is replaced
    // next.
    SetUp();
    enableThrows = [] { throw EAbort("silent"); };
    EXPECT_EQ(Run(), kPrefix + "silent"); // turned into the general class, so it is shown
}

TEST(CheckEngineResultTest, ZeroLowBitsReturnWithoutAskingTheEngine) {
    // This test does not use the fixture, so it must clear what earlier tests left in the global.
    fake = Fake{};
    fake.fillInfo = false;
    for (EngineResult code : {0u, 0x00010000u, 0xFFFF0000u}) EXPECT_NO_THROW(CheckEngineResult(kFake, code));
    EXPECT_TRUE(fake.errorStringCodes.empty());
    // The low bits are 1 and the record stays zeroed, so the codes differ and the exception
    // carries the engine's text.
    EXPECT_THROW(CheckEngineResult(kFake, 0xFFFF0001u), Exception);
}

} // namespace
