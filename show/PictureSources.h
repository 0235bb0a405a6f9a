#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The pictures a show made for this run plays: pictures named one by one, in
// the order given, and the pictures of folders, each folder in natural order
// of its names (NaturalOrder.h), its subfolders depth-first where they stand
// in that order when asked. A picture is a regular file that recognises says
// a decoder reads, by its content; a folder's other files are passed over.
// Nothing here talks to the user: what could not be used comes back as
// messages for the caller to show.

// Whether a decoder reads the file at path (by its content, never its name).
using PictureRecogniser = std::function<bool(const std::string& path)>;

struct PictureListing {
    std::vector<std::string> pictures; // absolute paths, in playing order
    std::vector<std::string> problems; // "PATH: what is wrong", one per source not used
};

// sources: paths as given, absolute or relative to the current folder. A
// folder reached twice (a link back up the tree) is listed once.
PictureListing listPictures(
    const std::vector<std::string>& sources, bool recursive, const PictureRecogniser& recognises);

// The paths of a list read from stream: one a line (LF; a CR before it is
// part of the name) or, with nulSeparated, each ended by a NUL byte. Empty
// entries are skipped; an entry longer than a path can be (4096 bytes) is
// skipped with a message in problems. Reads to the end of the stream.
std::vector<std::string> readPathList(
    std::FILE* stream, bool nulSeparated, std::vector<std::string>& problems);
