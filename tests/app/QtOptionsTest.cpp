/*
 * Checks how a command line is divided between Qt and the program, and how Qt's share is laid out
 * as an argument vector. Each row of the table goes through split(), which builds an argv with the
 * program's name in front, and the test compares both lists and the error text. The last test
 * builds a vector directly and reads it back through argc() and argv().
 */
#include "app/QtOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SplitArguments split(std::vector<std::string> arguments)
{
    // The name comes first because argv[0] is the program; the expected lists leave it out. It
    // goes in before any c_str() is taken, since the insert moves the strings and would leave
    // earlier pointers dangling.
    arguments.insert(arguments.begin(), "lumaro");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return splitQtOptions(static_cast<int>(argv.size()), argv.data());
}

struct SplitCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> qt;
    std::vector<std::string> own;
    const char* errorHas; // empty: no error
};

class SplitTest : public testing::TestWithParam<SplitCase> { };

TEST_P(SplitTest, GivesQtOnlyItsOwnOptions)
{
    const SplitCase& test = GetParam();
    const SplitArguments result = split(test.arguments);
    EXPECT_EQ(result.qt, test.qt);
    EXPECT_EQ(result.own, test.own);
    // The text is only searched for, so a row need not give the whole message. The pointer is
    // dereferenced, so a row without an error gives "" and not null.
    if (*test.errorHas) {
        EXPECT_NE(result.error.find(test.errorHas), std::string::npos) << result.error;
    } else {
        EXPECT_EQ(result.error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
    testing::Values(SplitCase { "NoQtOption", { "--help", "show.lst" }, {}, { "--help", "show.lst" }, "" },
        SplitCase { "PlatformWithItsValue", { "-platform", "xcb", "show.lst" }, { "-platform", "xcb" },
            { "show.lst" }, "" },
        SplitCase {
            "TwoDashes", { "--display", ":1", "--reverse" }, { "--display", ":1", "--reverse" }, {}, "" },
        // The value is taken whatever it looks like, as Qt takes it.
        SplitCase { "ValueLikeAnOption", { "-style", "--help" }, { "-style", "--help" }, {}, "" },
        SplitCase { "JoinedValue", { "-style=fusion", "a" }, { "-style=fusion" }, { "a" }, "" },
        SplitCase {
            "FlagsKeepTheirPlace", { "a", "-widgetcount", "b" }, { "-widgetcount" }, { "a", "b" }, "" },
        // After "--" every argument is the program's, however it reads.
        SplitCase {
            "AfterDoubleDash", { "--", "-reverse", "-platform" }, {}, { "--", "-reverse", "-platform" }, "" },
        SplitCase { "LookAlikesAreOurs", { "-platforms", "-p", "-style:x", "platform" }, {},
            { "-platforms", "-p", "-style:x", "platform" }, "" },
        SplitCase {
            "MissingValue", { "show.lst", "-platform" }, {}, { "show.lst" }, "-platform needs a value" }),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(QtArgumentVectorTest, HoldsTheProgramThenTheOptions)
{
    QtArgumentVector vector("lumaro", { "-platform", "offscreen" });
    ASSERT_EQ(vector.argc(), 3);
    EXPECT_STREQ(vector.argv()[0], "lumaro");
    EXPECT_STREQ(vector.argv()[1], "-platform");
    EXPECT_STREQ(vector.argv()[2], "offscreen");
    // As with main()'s argv, a null pointer follows the last argument and argc() does not count
    // it.
    EXPECT_EQ(vector.argv()[3], nullptr);
}

} // namespace
