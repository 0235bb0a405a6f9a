// single_instance_probe TITLE: starts as the program does, through
// platform::SingleInstance. The running copy prints "first", then "raised"
// for each later start, and runs until it is killed (a minute at most); a
// copy that handed over ends with status 0, one that found no answer with 3.

#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include "platform/SingleInstance.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: single_instance_probe TITLE\n");
        return 2;
    }
    platform::SingleInstance instance(argv[1]);
    const auto start = instance.start({}, [](const std::string&) {
        std::printf("raised\n");
        std::fflush(stdout);
    });
    if (start == platform::SingleInstance::Start::HandedOver) {
        return 0;
    }
    if (start == platform::SingleInstance::Start::NoAnswer) {
        return 3;
    }
    std::printf("first\n");
    std::fflush(stdout);
    QTimer::singleShot(60000, &application, &QCoreApplication::quit);
    return application.exec();
}
