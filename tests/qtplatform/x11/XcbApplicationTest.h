#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>
#include <memory>

#include "tests/qtplatform/XvfbServer.h"

namespace qtplatform_test {

// A test on Qt's xcb platform over an Xvfb server of its own: the
// application is made for each test and gone before the server stops. A
// test derived from it that sets up more calls this SetUp first and returns
// when it skipped.
class XcbApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (server_.display().empty())
            GTEST_SKIP() << "Xvfb could not be started";
        qputenv("DISPLAY", server_.display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    XvfbServer server_;
    int argc_ = 1;
    char name_[16] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> application_;
};

} // namespace qtplatform_test
