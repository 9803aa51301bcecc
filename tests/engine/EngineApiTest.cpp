// Our engine's entry points, and the start-up check against them.
#include "engine/EngineApi.h"
#include "engine/EngineCheck.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace dorvek;

namespace {

// The tests call the real entry points directly, or hand them over as a table through OurEngine()
// to the start-up check. The engine's state outlives a single test: the initialisation count, the
// current session with its passwords, and the last error. A test that initialises therefore exits
// as often as it succeeded, so that the next one finds the engine shut down. A failing ASSERT
// returns early and skips that exit, which can upset later tests in the same process.
TEST(EngineApi, ErrorRecordIs642BytesLaidOutWithoutPadding) {
    EXPECT_EQ(sizeof(EngineErrorInfo), 642u);
    EXPECT_EQ(offsetof(EngineErrorInfo, Message), 2u);
    EXPECT_EQ(offsetof(EngineErrorInfo, Context), 130u);
}

TEST(EngineApi, TheCheckPassesOnOurEngineAndLeavesItShutDown) {
    int enables = 0;
    CheckEngine(OurEngine(), [&] { ++enables; });
    EXPECT_EQ(enables, 1);
    EXPECT_TRUE(SessionPasswords().empty());
    // The error code is in the low 16 bits. Getting this one shows that the check undid its own
    // initialisation.
    EXPECT_EQ(EngineAddPassword("x") & 0xFFFF, engNotInitialised);
}

TEST(EngineApi, CallsBeforeInitialisationFailWithTheirText) {
    SessionHandle s = 0;
    EXPECT_EQ(EngineStartSession("S", &s, nullptr), engNotInitialised);
    try {
        CheckEngineResult(OurEngine(), EngineExit());
        FAIL() << "no exception";
    } catch (const Exception&) {
        // The record's code matches but our engine gives no context here:
        // the description is empty.
    }
    char text[kEngineTextSize];
    // The text lookup works without an initialised engine, so a failed start can still be
    // described.
    EXPECT_EQ(EngineGetErrorString(engNotInitialised, text), 0u);
    EXPECT_STREQ(text, "The database engine is not initialised");
}

TEST(EngineApi, InitialisationWantsVersion400AndNoEnvironment) {
    EXPECT_EQ(EngineInitialise(300, nullptr), engUnknownVersion);
    EngineErrorInfo info{};
    EngineGetErrorInfo(false, &info);
    EXPECT_EQ(info.Code, engUnknownVersion);
    EXPECT_STREQ(info.Context[0], "Requested version: 300");
    // Only the pointer counts here: one that is not null is refused, whatever it points to.
    int env = 0;
    EXPECT_EQ(EngineInitialise(400, &env), engInvalidParameter);
    EXPECT_EQ(EngineInitialise(400, nullptr), 0u);
    // info still holds the code of the refused version 300, so a 0 here must have been written by
    // this call.
    EngineGetErrorInfo(false, &info);
    EXPECT_EQ(info.Code, 0); // cleared by the success
    EXPECT_EQ(EngineExit(), 0u);
}

TEST(EngineApi, ConfigurationListAnswersTheRootAndNamesAPathItLacks) {
    ASSERT_EQ(EngineInitialise(400, nullptr), 0u);
    CursorHandle cursor = 0;
    ASSERT_EQ(EngineOpenConfigList(0, 0, 0, "\\", &cursor), 0u);
    ASSERT_NE(ConfigCursorEntries(cursor), nullptr);
    EXPECT_FALSE(ConfigCursorEntries(cursor)->empty());
    EXPECT_EQ(EngineCloseCursor(&cursor), 0u);
    EXPECT_EQ(cursor, 0u);
    // The first close set the handle to 0, and 0 is refused as a handle, so a second close does no
    // harm.
    EXPECT_EQ(EngineCloseCursor(&cursor), engInvalidHandle);

    CursorHandle other = 0;
    EngineResult r = EngineOpenConfigList(0, 0, 0, "\\NOWHERE", &other);
    EXPECT_EQ(r, engConfigPathNotFound);
    try {
        CheckEngineResult(OurEngine(), r);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // CheckEngineResult gives the bare description; the prefix is added by CheckEngine alone.
        EXPECT_EQ(std::string(e.what()), "Path: \\NOWHERE\n\r");
    }
    EXPECT_EQ(EngineOpenConfigList(7, 0, 0, "\\", &other), engInvalidHandle);
    EXPECT_EQ(EngineOpenConfigList(0, 2, 0, "\\", &other), engInvalidParameter);
    EXPECT_EQ(EngineExit(), 0u);
}

TEST(EngineApi, PasswordsBelongToTheCurrentSessionAndNeverShowInErrors) {
    ASSERT_EQ(EngineInitialise(400, nullptr), 0u);
    EXPECT_EQ(EngineAddPassword("secret1"), 0u);
    EXPECT_EQ(EngineAddPassword("secret1"), 0u); // kept once
    EXPECT_EQ(SessionPasswords(), std::vector<std::string>{"secret1"});

    SessionHandle s = 0;
    ASSERT_EQ(EngineStartSession("Other", &s, nullptr), 0u);
    // Starting a session makes it the current one, with a password list of its own that starts
    // empty.
    EXPECT_TRUE(SessionPasswords().empty());
    EXPECT_EQ(EngineAddPassword("secret2"), 0u);
    EXPECT_EQ(SessionPasswords(), std::vector<std::string>{"secret2"});
    EXPECT_EQ(EngineCloseSession(s), 0u);
    EXPECT_EQ(SessionPasswords(), std::vector<std::string>{"secret1"}); // the default session again
    EXPECT_EQ(EngineCloseSession(s), engInvalidHandle);

    EXPECT_EQ(EngineDropPassword("secret9"), engPasswordNotInSession);
    EngineErrorInfo info{};
    EngineGetErrorInfo(false, &info);
    const char* bytes = reinterpret_cast<const char*>(&info);
    // The length is given, so the search covers all 642 bytes and does not stop at the first zero.
    EXPECT_EQ(std::string(bytes, sizeof info).find("secret"), std::string::npos);

    EXPECT_EQ(EngineDropPassword("secret1"), 0u);
    EXPECT_TRUE(SessionPasswords().empty());
    EXPECT_EQ(EngineAddPassword(""), engInvalidParameter);
    EXPECT_EQ(EngineExit(), 0u);
}

TEST(EngineApi, InitialisationsNestAndTheLastExitShutsDown) {
    ASSERT_EQ(EngineInitialise(400, nullptr), 0u);
    ASSERT_EQ(EngineInitialise(400, nullptr), 0u);
    EXPECT_EQ(EngineAddPassword("kept"), 0u);
    EXPECT_EQ(EngineExit(), 0u);
    // One of two initialisations is still open, so the passwords survive; the second exit clears
    // them.
    EXPECT_EQ(SessionPasswords(), std::vector<std::string>{"kept"});
    EXPECT_EQ(EngineExit(), 0u);
    EXPECT_TRUE(SessionPasswords().empty());
    EXPECT_EQ(EngineExit(), engNotInitialised);
}

} // namespace
