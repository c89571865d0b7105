// The warm-up after login: once per process, after the first login only, and nothing of it
// reaches the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include "ui/app/IdleWarmUp.h"
#include "ui/tests/QtWait.h"

namespace {

constexpr int kTimeoutMs = 30000;

// Every window the application shows or gives a native surface, whoever owns it.
class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    int windows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) ||
            event->type() == QEvent::PlatformSurface) {
            ++windows;
        }
        return false;
    }
};

// Waits until what is queued now has been handled: a zero timer posted afterwards fires.
bool Drain() {
    bool reached = false;
    QTimer::singleShot(0, qApp, [&reached] { reached = true; });
    return WaitUntil([&reached] { return reached; }, kTimeoutMs);
}

TEST(IdleWarmUpTest, RunsOnceAfterTheFirstLoginAndShowsNoWindow) {
    WindowWatch watch;
    ChatViewHooks hooks;
    hooks.view = {{}, LUMORA_SOURCE_DIR "/dist/emoticon/"};
    IdleWarmUp warmUp(hooks);
    QSignalSpy warmed(&warmUp, &IdleWarmUp::warmed);

    warmUp.PanelChanged(false);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(warmed.count(), 0) << "the login panel is no login";

    warmUp.PanelChanged(true);
    ASSERT_TRUE(WaitUntil([&warmed] { return warmed.count() == 1; }, kTimeoutMs));

    warmUp.PanelChanged(false);
    warmUp.PanelChanged(true);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(warmed.count(), 1) << "a later login of the same process warms nothing again";
    EXPECT_EQ(watch.windows, 0);
}

}  // namespace
