#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `action` on the next modal window of type T once it is shown and active, from inside the
// modal loop of whatever call opens it. Gives up (and fails the test) after five seconds.
template <class T = QWidget>
void WhenModal(std::function<void(T*)> action)
{
    auto* poll = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, action] {
        QPointer<T> w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            // Activation empties some dialogs' fields: act only once it has happened.
            if (!QTest::qWaitForWindowActive(w)) {
                QTest::qFail("the modal window never became active", __FILE__, __LINE__);
                if (w)
                    w->close();
                return;
            }
            action(w);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            QTest::qFail("no modal window appeared", __FILE__, __LINE__);
        }
    });
    poll->start(10);
}

// While it lives, closes every modal window that appears and counts them.
class ModalCounter {
public:
    ModalCounter()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++m_count;
                w->close();
            }
        });
        m_poll.start(10);
    }
    int count() const { return m_count; }

private:
    QTimer m_poll;
    int m_count = 0;
};
