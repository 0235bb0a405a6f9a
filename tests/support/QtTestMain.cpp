/*
 * Runs the tests inside one QApplication, choosing the offscreen platform before it is built
 * unless QT_QPA_PLATFORM names another.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "res/Resources.h"

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    initLumaroResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
