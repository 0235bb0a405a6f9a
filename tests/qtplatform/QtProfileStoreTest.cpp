/*
 * Checks that a profile store gives back the strings and integers written to it, both from the
 * same object and from a second one opened on the same file. Each fixture test works on an INI
 * file in its own temporary folder, which is removed with the fixture.
 */
#include "platform/QtProfileStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace platform;

namespace {

class QtProfileStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::string file() const { return folder.filePath("profile.ini").toStdString(); }
    QTemporaryDir folder;
};

// The text is both what is written and what must be read back, byte for byte.
struct Value {
    const char* section;
    const char* key;
    const char* text;
};

// Names and values that INI files and QSettings give meaning to.
constexpr Value kValues[] = {
    { "Settings", "display name", "1" },
    { "Settings", "256 color warning", "0" },
    { "Settings", "slide show", "/home/ann/My Shows/a,b;c \"q\" = [x].dst" },
    { "Settings", "a/b", "slash in a key" },
    { "Settings/a", "b", "slash in a section" },
    { "Settings", "a%2Fb", "an escape in a key" },
    { "Settings", "back\\slash", "backslash" },
    { "Settings", "=[key];", "@Variant(0) and @ at the start" },
    { "Settings", "blanks", "  leading and trailing  " },
    { "Settings", "empty", "" },
    { "Settings", "unicode", "Ça \u00e9t\u00e9 \u65e5\u672c" },
    { "Other", "display name", "another section" },
};

TEST_F(QtProfileStoreTest, StringsRoundTripAcrossStores)
{
    {
        QtProfileStore store(file());
        for (const Value& v : kValues)
            store.writeString(v.section, v.key, v.text);
        // Reading starts after all the writes, so two names that fell together in the file, such
        // as key "a/b" in Settings and key "b" in Settings/a, would show as a wrong value.
        for (const Value& v : kValues)
            EXPECT_EQ(store.readString(v.section, v.key, "default"), v.text) << v.section << " / " << v.key;
    }
    // The first store is destroyed by now, so these values can come from the file alone.
    QtProfileStore reopened(file());
    for (const Value& v : kValues)
        EXPECT_EQ(reopened.readString(v.section, v.key, "default"), v.text) << v.section << " / " << v.key;
}

TEST_F(QtProfileStoreTest, IntegersRoundTripAndUnreadableOnesAreTheirDefault)
{
    QtProfileStore store(file());
    // The lowest int is written as a subtraction because 2147483648 does not fit an int and cannot
    // simply be negated.
    for (int value : { 0, 5, 999, 1500, -1, 2147483647, -2147483647 - 1 }) {
        store.writeInt("Settings", "delay", value);
        EXPECT_EQ(store.readInt("Settings", "delay", 5), value);
    }
    // Integers are kept as decimal text, so the last one written can be read as a string too.
    EXPECT_EQ(store.readString("Settings", "delay", ""), "-2147483648");
    EXPECT_EQ(store.readInt("Settings", "missing", 5), 5);
    EXPECT_EQ(store.readString("Settings", "missing", "lumaro.dst"), "lumaro.dst");
    store.writeString("Settings", "loop", "yes");
    // Text that is not a number, and an empty one, give the caller's default of 1, not 0.
    EXPECT_EQ(store.readInt("Settings", "loop", 1), 1);
    store.writeString("Settings", "loop", "");
    EXPECT_EQ(store.readInt("Settings", "loop", 1), 1);
}

// The first store is still open while the second one reads, so the write cannot have waited for
// its destructor.
TEST_F(QtProfileStoreTest, WritesReachTheFileAtOnce)
{
    QtProfileStore store(file());
    store.writeInt("Settings", "delay", 9);
    QtProfileStore other(file());
    EXPECT_EQ(other.readInt("Settings", "delay", 5), 9);
}

TEST(QtProfileStoreLocation, PerUserStoreIsNamedAfterTheRoot)
{
    const std::string location = QtProfileStore().location();
    EXPECT_TRUE(location.ends_with("/Tessaline/Lumaro.conf")) << location;
}

} // namespace
