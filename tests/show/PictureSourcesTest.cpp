/*
 * Checks how a user's sources become a playable list: reading path lists from a stream, expanding
 * files and folders into pictures, and writing a list file for one run. The natural name order has
 * its own test, and the folder tests expect the same order in their results. What counts as a
 * picture is passed in as a function, so no real image data is needed. Many names hold line breaks
 * or bytes that are not valid UTF-8.
 */
#include "show/PictureSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "show/NaturalOrder.h"
#include "show/RunList.h"
#include "show/SlideShowFormat.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(NaturalOrder, SortsAsPeopleRead)
{
    // Digit runs compare by value and letters without case, so IMG_2 comes before IMG_10, and
    // img_010b falls between IMG_10 and IMG_100. Where names are otherwise equal, more leading
    // zeros go first: 01 before 1. The x names hold numbers too large for a 64-bit integer, so a
    // comparison that converted the digits would fail here.
    const Paths sorted = { "", "01.jpg", "1.jpg", "2.jpg", "10.jpg", "a.jpg", "B.jpg", "c.jpg", "IMG_2.jpg",
        "img_2a.jpg", "IMG_10.jpg", "img_010b.jpg", "IMG_100.jpg", "photo 2.png", "photo 2b.png",
        "photo2.png", "x99999999999999999999999.jpg", "x100000000000000000000000.jpg",
        "\xc3\xa9t\xc3\xa9.jpg", "\xff.jpg" };
    // Comparing every pair both ways also covers a name against itself, where a < b is false: a
    // sort needs a strict order.
    for (std::size_t a = 0; a < sorted.size(); ++a) {
        for (std::size_t b = 0; b < sorted.size(); ++b)
            EXPECT_EQ(naturalLess(sorted[a], sorted[b]), a < b)
                << "'" << sorted[a] << "' < '" << sorted[b] << "'";
    }
    // Equal but for letter case or leading zeros: still a total order.
    EXPECT_TRUE(naturalLess("A.jpg", "a.jpg") != naturalLess("a.jpg", "A.jpg"));
}

// A picture here is a file whose content starts "PIC"; the names prove the
// content decides.
bool startsPic(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char head[3] = {};
    // A file shorter than three bytes is no picture, because fread then returns less than 3.
    const bool picture = file && std::fread(head, 1, 3, file) == 3 && std::string(head, 3) == "PIC";
    if (file)
        std::fclose(file);
    return picture;
}

class Sources : public testing::Test {
protected:
    std::string picture(const std::string& name) { return folder.write(name, "PIC"); }
    std::string root() const { return folder.path().string(); }
    PictureListing list(const Paths& sources, bool recursive = false)
    {
        return listPictures(sources, recursive, startsPic);
    }
    TempFolder folder;
};

TEST_F(Sources, FoldersInNaturalOrderPicturesInTheOrderGiven)
{
    // Byte order would put Sub10 before sub2, since capitals come first in ASCII; the recursive
    // result below needs sub2 first.
    fs::create_directories(folder.path() / "d" / "sub2");
    fs::create_directories(folder.path() / "d" / "Sub10");
    picture("d/IMG_10.jpg");
    picture("d/img_2.jpg");
    picture("d/sub2/b.jpg");
    picture("d/Sub10/a.jpg");
    picture("d/not-a-jpeg.txt"); // content decides: this is a picture
    folder.write("d/notes.jpg", "hello"); // and this is not
    const std::string loose = picture("loose.png");
    const std::string spaced = picture("with space.png");

    EXPECT_EQ(list({ root() + "/d" }).pictures,
        (Paths { root() + "/d/img_2.jpg", root() + "/d/IMG_10.jpg", root() + "/d/not-a-jpeg.txt" }));
    EXPECT_EQ(list({ root() + "/d" }, true).pictures,
        (Paths { root() + "/d/img_2.jpg", root() + "/d/IMG_10.jpg", root() + "/d/not-a-jpeg.txt",
            root() + "/d/sub2/b.jpg", root() + "/d/Sub10/a.jpg" }));
    // Sources keep the order given and are not merged: spaced is named twice and appears twice.
    const PictureListing mixed = list({ spaced, root() + "/d/sub2", loose, spaced });
    EXPECT_EQ(mixed.pictures, (Paths { spaced, root() + "/d/sub2/b.jpg", loose, spaced }));
    EXPECT_TRUE(mixed.problems.empty());
}

TEST_F(Sources, WhatCannotBeUsedIsNamedAndPassedOver)
{
    const std::string good = picture("good.png");
    const std::string text = folder.write("list.txt", "not a picture");
    fs::create_directories(folder.path() / "locked");
    picture("locked/hidden.png");
    const std::string odd = picture("\xff\xfe.png");
    const PictureListing listing = list({ root() + "/missing.png", text, "/dev/null", good, odd });
    EXPECT_EQ(listing.pictures, (Paths { good, odd }));
    // A fatal check, since the lines after it index the vector. The problems follow the order of
    // the sources, and the usable sources leave no entry.
    ASSERT_EQ(listing.problems.size(), 3U);
    EXPECT_EQ(listing.problems[0], root() + "/missing.png: no such file or folder");
    EXPECT_EQ(listing.problems[1], text + ": not a picture this program reads");
    EXPECT_EQ(listing.problems[2], "/dev/null: neither a folder nor a regular file");
}

TEST_F(Sources, AnUnreadableFolderIsToldAndALinkLoopEnds)
{
    fs::create_directories(folder.path() / "tree" / "deep");
    picture("tree/deep/a.png");
    // The link leads from tree/deep back up to tree, so following it would find the same a.png
    // again as tree/deep/up/deep/a.png. The single result shows that the walk does not go round.
    fs::create_directory_symlink(folder.path() / "tree", folder.path() / "tree" / "deep" / "up");
    EXPECT_EQ(list({ root() + "/tree" }, true).pictures, (Paths { root() + "/tree/deep/a.png" }));

    fs::create_directories(folder.path() / "locked");
    picture("locked/a.png");
    // Another user needs execute permission on the outer folder to reach locked inside it;
    // otherwise the refusal could come from the parent.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(folder.path() / "locked", fs::perms::none);
    const std::string locked = root() + "/locked";
    // As root every folder reads: the refusal is checked as another user.
    runUnprivileged([&] {
        const PictureListing listing = listPictures({ locked }, false, startsPic);
        EXPECT_TRUE(listing.pictures.empty());
        ASSERT_EQ(listing.problems.size(), 1U);
        EXPECT_TRUE(listing.problems[0].starts_with(locked + ": ")) << listing.problems[0];
    });
    // Without these permissions back, an owner who is not root could not delete the picture inside
    // locked when the test is over.
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
}

TEST(PathList, LinesOrNulSeparatedEntries)
{
    struct Case {
        const char* name;
        std::string input;
        bool nul;
        Paths paths;
    };
    for (const Case& c : {
             // Blank lines are skipped, and the last line counts even without a newline at its
             // end. With NUL separators a newline is part of the name: 15 is the length of the
             // literal with its inner and trailing NULs, given because the string constructor
             // would otherwise stop at the first one.
             Case { "Lines", "a.png\nb c.png\n\n/x/\xff.png", false, { "a.png", "b c.png", "/x/\xff.png" } },
             Case { "CrStaysInTheName", "a.png\r\n", false, { "a.png\r" } },
             Case { "Nul", std::string("a\nb.png\0c.png\0\0", 15), true, { "a\nb.png", "c.png" } },
             Case { "Empty", "", false, {} },
         }) {
        std::FILE* stream = std::tmpfile();
        std::fwrite(c.input.data(), 1, c.input.size(), stream);
        // The stream has just been written, and C requires a reposition before reading from it.
        std::rewind(stream);
        Paths problems;
        EXPECT_EQ(readPathList(stream, c.nul, problems), c.paths) << c.name;
        EXPECT_TRUE(problems.empty()) << c.name;
        std::fclose(stream);
    }
    std::FILE* stream = std::tmpfile();
    const std::string huge(10000, 'x');
    std::fputs((huge + "\nok.png\n").c_str(), stream);
    std::rewind(stream);
    Paths problems;
    EXPECT_EQ(readPathList(stream, false, problems), (Paths { "ok.png" }));
    EXPECT_EQ(problems.size(), 1U);
    std::fclose(stream);
}

// Every picture comes back from the list as one picture line that opens it,
// names a show file could not carry as they are among them.
TEST(RunListFile, EveryPictureIsOneLineThatOpensIt)
{
    TempFolder pictures;
    // The bracketed name resembles a section header, and the long one is 254 bytes, just under the
    // 255 that common Linux file systems allow.
    const Paths names = { "plain.png", "with space.png", "line\nbreak.png", "cr\r.png", "[ImageFiles].png",
        std::string(250, 'l') + ".png", "\xff\xfe.png" };
    Paths paths;
    for (const std::string& name : names)
        paths.push_back(pictures.write(name, "PIC " + name));
    std::string error;
    std::string folder;
    {
        const auto list = RunList::create(error);
        ASSERT_TRUE(list) << error;
        folder = list->folder();
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        ASSERT_TRUE(list->write(paths));
        EXPECT_EQ(showformat::classify(list->path()), showformat::FileKind::List);
        platform::LineReader reader = platform::LineReader::open(list->path());
        platform::LineReader::Buffer buffer;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            const std::size_t count = reader.read(buffer);
            ASSERT_EQ(showformat::pictureLineKind(count), showformat::PictureLineKind::Picture) << index;
            const std::string line(showformat::picturePath(std::string_view(buffer.data(), count)));
            std::ifstream in(line, std::ios::binary);
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Each file's content holds its own name, so this shows that the line opens the right
            // file and not just some picture.
            EXPECT_EQ(content, "PIC " + names[index]) << index;
        }
        EXPECT_EQ(reader.read(buffer), 0U);
        ASSERT_TRUE(list->write({ paths[0] }));
        // The second write replaces a list of seven with one picture, so nothing numbered 3 may
        // remain in the folder.
        EXPECT_FALSE(fs::exists(folder + "/3")) << "links of the last list stay";
    }
    EXPECT_FALSE(fs::exists(folder)) << "the run's folder outlives it";
}

} // namespace
