#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

// Helpers for tests of the Qt platform services.
namespace qtplatform_test {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that records the input its widget handlers receive.
class InputRecorder : public QWidget {
public:
    InputRecorder()
    {
        setMouseTracking(true);
        resize(120, 80);
    }
    std::vector<std::pair<int, QString>> presses; // key and text
    int releases = 0;
    int moves = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { presses.emplace_back(event->key(), event->text()); }
    void keyReleaseEvent(QKeyEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

inline QKeyEvent* keyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = {}, bool autoRepeat = false)
{
    return new QKeyEvent(type, key, modifiers, text, autoRepeat);
}

inline QMouseEvent* mouseMove(QWidget& widget)
{
    const QPointF local(10, 10);
    return new QMouseEvent(
        QEvent::MouseMove, local, widget.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

// Runs an action on another thread after a delay: input that arrives while
// the main thread sleeps, without a timer of the main thread to wake it.
class Later {
public:
    Later(std::chrono::milliseconds delay, std::function<void()> action)
        : thread_([delay, action = std::move(action)] {
            std::this_thread::sleep_for(delay);
            action();
        })
    { }

private:
    std::jthread thread_;
};

// Calls handle with the first top-level widget of type T once one is up (a
// modal box or dialog running its own loop), checking every few milliseconds.
template <typename T> void whenShown(std::function<void(T*)> handle)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, handle = std::move(handle)] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<T*>(widget);
            if (found && found->isVisible()) {
                poll->stop();
                poll->deleteLater();
                handle(found);
                return;
            }
        }
    });
    poll->start();
}

} // namespace qtplatform_test
