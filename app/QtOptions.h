#pragma once

#include <string>
#include <vector>

// The command line split between Qt's own standard options (-platform NAME,
// -display DISPLAY, -style STYLE, -reverse, ...), which go to Qt as given, and
// the rest, which is the program's. Only the options Qt knows are passed on,
// so that Qt never takes an argument of ours: a path after "--" that happens
// to read like a Qt option stays a path.
struct SplitArguments {
    std::vector<std::string> qt; // each Qt option and its value, in order
    std::vector<std::string> own; // argv[1..], without Qt's options
    std::string error; // empty, or the usage error (an option without its value)
};

// Reads argv[1..argc-1]; argv[0] is not looked at. Each option may be
// written with one dash or two; one with a value takes the next argument,
// or is written -style=NAME where Qt accepts that form.
SplitArguments splitQtOptions(int argc, const char* const* argv);

// An argument vector for QApplication that lives as long as this object:
// the program's name, then the Qt options. Qt may reorder and shorten the
// vector (it removes what it consumed); argc() and argv() stay valid for it.
class QtArgumentVector {
public:
    QtArgumentVector(const char* program, const std::vector<std::string>& qtOptions);
    QtArgumentVector(const QtArgumentVector&) = delete;
    QtArgumentVector& operator=(const QtArgumentVector&) = delete;

    int& argc() { return count_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
    int count_ = 0;
};
