#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

// A fresh folder that a test runs in, holding an empty list file
// "lumaro.dst": the settings load opens it without a message, and a show of
// it starts and ends at once with its read error. enter() makes it the
// current folder; when the object goes, the folder current before is current
// again and this one is removed with all it holds.
class ShowFolder {
public:
    ShowFolder() = default;
    ~ShowFolder()
    {
        if (!previous_.isEmpty())
            QDir::setCurrent(previous_);
    }
    ShowFolder(const ShowFolder&) = delete;
    ShowFolder& operator=(const ShowFolder&) = delete;

    // From SetUp, as ASSERT_NO_FATAL_FAILURE(folder_.enter()).
    void enter()
    {
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        QFile list("lumaro.dst");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    }

    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString previous_;
};
