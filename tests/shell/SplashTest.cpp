// The start procedure and the splash window, in virtual time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/Module1.h"
#include "shell/frmSplash.h"
#include "support/VirtualScheduler.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::VirtualScheduler;

// Drives the start procedure and its splash window through Main on a virtual clock, so timer ticks
// happen only when a test advances it. SetUp calls Main with that clock, a shell that records
// requests, and a callback that notes the virtual time at which the main window would appear. The
// tests then advance time and send synthetic mouse and activation events. They check when the main
// window came, when the splash closed, and what reached the shell. Deferred deletions are
// delivered explicitly so the QPointer turns null once the splash is gone. A derived fixture runs
// the real event loop to see the program end.
struct RecordingShell : Shell {
    // Records each request instead of opening anything, so tests can compare the exact file,
    // directory and show command.
    void open(const std::string& file, const std::string& directory, int showCommand) override
    {
        opened.push_back({file, directory, showCommand});
    }
    struct Call {
        std::string file, directory;
        int show;
    };
    std::vector<Call> opened;
};

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback records the virtual time of each call, so a delay is measured from shownAt;
        // a second call would show up as a second entry.
        splash = Main(clock, shell, [this] { mainShownAt.push_back(clock.elapsed()); });
        shownAt = clock.elapsed();
    }
    // The QPointer is null once the splash has deleted itself, and deleting a null pointer does
    // nothing, so TearDown works in both cases.
    void TearDown() override { delete splash.data(); }

    void send(QWidget* target, QEvent::Type type, QPoint at = {5, 5})
    {
        // The left button serves as both the trigger and the held button, and the global position
        // comes from the target's own mapping.
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void activate()
    {
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(splash, &event);
    }
    bool splashOpen() const { return splash && splash->isVisible(); }
    // A window removed with deleteLater is destroyed only when DeferredDelete events are
    // delivered; without this the QPointer would still hold the splash.
    void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    VirtualScheduler clock;
    RecordingShell shell;
    QPointer<frmSplash> splash;
    std::uint64_t shownAt = 0;
    std::vector<std::uint64_t> mainShownAt;
};

TEST_F(SplashTest, WindowAsBuilt)
{
    ASSERT_TRUE(splash);
    EXPECT_TRUE(StartupPending);
    EXPECT_EQ(splash->size(), QSize(801, 712));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(splash->picture().size(), QSize(800, 641));
    auto* frame = qobject_cast<QGroupBox*>(splash->control("Frame1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), QStringLiteral("版权信息"));
    EXPECT_EQ(frame->geometry(), QRect(0, 642, 802, 67));
    auto* label = qobject_cast<QLabel*>(splash->control("Label1"));
    EXPECT_EQ(label->text(), QStringLiteral("VX36-M温度变送模块调试软件 Qarvello V1.0"));
    EXPECT_EQ(label->geometry(), QRect(9, 18, 484, 19));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9);
    auto* url = qobject_cast<QLabel*>(splash->control("labURL"));
    EXPECT_EQ(url->text(), QStringLiteral("https://www.qarvello.com"));
    EXPECT_EQ(url->pos(), QPoint(346, 36));
    EXPECT_EQ(url->size(), url->sizeHint());
    EXPECT_TRUE(url->alignment() & Qt::AlignRight);
    // Timer1 ticks every 100 ms, so tick 15 falls at 1500 ms and tick 20 at 2000 ms in the timing
    // tests below.
    EXPECT_EQ(splash->Timer1().interval(), 100);
}

TEST_F(SplashTest, PictureIsAProgressiveJpegOfItsOwnSize)
{
    QFile file(QStringLiteral(":/vx36/splash.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("\xFF\xD8"));
    EXPECT_TRUE(data.contains(QByteArray("\xFF\xC2", 2)));  // start of a progressive frame
}

TEST_F(SplashTest, WithoutAClickTheMainWindowComesAt1500msAndTheSplashGoesAt2000ms)
{
    ASSERT_TRUE(splash->Timer1().enabled());  // the first showing counts as the first activation
    // 1499 ms is one millisecond short of tick 15; the next millisecond fires it.
    clock.advance(1499);
    EXPECT_TRUE(mainShownAt.empty());
    clock.advance(1);
    ASSERT_EQ(mainShownAt.size(), 1u);
    EXPECT_EQ(mainShownAt[0] - shownAt, 1500u);
    EXPECT_FALSE(StartupPending);
    // 1500 + 499 = 1999 ms, still before tick 20, so the splash must remain open.
    clock.advance(499);
    EXPECT_TRUE(splashOpen());
    clock.advance(1);
    settle();
    EXPECT_FALSE(splash);  // closed and deleted
    // The long advance shows that the main-window callback fires only once.
    clock.advance(5000);
    EXPECT_EQ(mainShownAt.size(), 1u);
}

TEST_F(SplashTest, ClickOnThePictureBeforeTick15ClosesItAndTheMainWindowNeverComes)
{
    // 700 ms is tick 7, before tick 15; a click on the picture then closes the splash, and the
    // callback is never reached.
    clock.advance(700);
    send(splash, QEvent::MouseButtonPress, {400, 300});
    settle();
    EXPECT_FALSE(splash);
    clock.advance(5000);
    EXPECT_TRUE(mainShownAt.empty());
}

TEST_F(SplashTest, ReactivationAfterTick15StopsTheTimerUntilThePictureIsClicked)
{
    // By 1600 ms, tick 15 has already shown the main window.
    clock.advance(1600);
    ASSERT_EQ(mainShownAt.size(), 1u);
    // A click on the bottom band activates the splash window; it does not close it.
    send(splash->control("Frame1"), QEvent::MouseButtonPress);
    // Activation after tick 15 stops Timer1, so the close at 2000 ms never comes and only a click
    // on the picture ends the splash.
    activate();
    EXPECT_FALSE(splash->Timer1().enabled());
    clock.advance(10000);
    EXPECT_TRUE(splashOpen());
    send(splash, QEvent::MouseButtonPress, {100, 100});
    settle();
    EXPECT_FALSE(splash);
    EXPECT_EQ(mainShownAt.size(), 1u);
}

TEST_F(SplashTest, LinkHandsExactlyItsCaptionToTheShellAndChangesColourUnderThePointer)
{
    auto* url = qobject_cast<QLabel*>(splash->control("labURL"));
    // Hovering over the link turns it blue; moving over the frame turns it black again.
    send(url, QEvent::MouseMove);
    EXPECT_EQ(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    send(splash->control("Frame1"), QEvent::MouseMove);
    EXPECT_EQ(url->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // A full press-and-release click; the shell must receive exactly one open, with the caption,
    // an empty directory and show command 4.
    send(url, QEvent::MouseButtonPress);
    send(url, QEvent::MouseButtonRelease);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].file, "https://www.qarvello.com");
    EXPECT_EQ(shell.opened[0].directory, "");
    EXPECT_EQ(shell.opened[0].show, 4);
    EXPECT_TRUE(splashOpen());  // the link is not the picture
}

// The program ends when its last window closes: the application's event loop returns.
class SplashEndsTheProgram : public SplashTest {
protected:
    // Runs the application's event loop with `steps` queued one after another; its exit code, or
    // -1 when the loop was still running 10 s after the last step.
    int exec(std::vector<std::function<void()>> steps)
    {
        // The steps and the recursive function sit in shared_ptrs that each queued lambda
        // captures; next captures itself, and the resulting cycle is broken by clearing it after
        // the loop.
        auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        auto next = std::make_shared<std::function<void(std::size_t)>>();
        *next = [queue, next](std::size_t i) {
            if (i < queue->size()) {
                (*queue)[i]();
                // Each step runs in its own event-loop pass, so events a step queues, such as
                // closes and deletions, are handled before the next step.
                QTimer::singleShot(0, [next, i] { (*next)(i + 1); });
            } else {
                // After the last step, a 10 s guard exits with -1, so a return of 0 means the
                // program ended by itself first.
                QTimer::singleShot(10000, [] { QCoreApplication::exit(-1); });
            }
        };
        QTimer::singleShot(0, [next] { (*next)(0); });
        const int code = QApplication::exec();
        *next = nullptr;
        return code;
    }
};

TEST_F(SplashEndsTheProgram, WhenThePictureIsClickedBeforeTheMainWindowCame)
{
    // This test relies on Qt leaving exec when the last window closes.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    const int code = exec({[this] { clock.advance(700); }, [this] { send(splash, QEvent::MouseButtonPress, {400, 300}); }});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(mainShownAt.empty());
}

TEST_F(SplashEndsTheProgram, WhenItClosesAfterTheUserClosedTheMainWindow)
{
    QWidget mainWindow;
    // Replaces the fixture's splash with one whose callback shows a real window, so two windows
    // are open and must both close.
    delete splash.data();
    splash = Main(clock, shell, [&] { mainWindow.show(); });
    std::vector<std::string> events;
    const auto connection =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { events.push_back("last window closed"); });
    const int code = exec({[this] { clock.advance(1600); },
                           [&] {
                               ASSERT_TRUE(mainWindow.isVisible());
                               events.push_back("main window closing");
                               mainWindow.close();
                           },
                           [&] {
                               events.push_back("splash closing");
                               // 1600 + 400 = 2000 ms, which is tick 20.
                               clock.advance(400);  // tick 20: the splash window closes itself
                           }});
    QObject::disconnect(connection);
    // The order shows that lastWindowClosed arrives only when the splash closes, not when the main
    // window closes before it.
    EXPECT_EQ(events, (std::vector<std::string>{"main window closing", "splash closing", "last window closed"}));
    EXPECT_EQ(code, 0);
}

TEST_F(SplashTest, PictureOfTheSplashWindow)
{
    const QPixmap picture = test::SavePicture(*splash, "frmSplash");
    EXPECT_EQ(picture.size(), QSize(801, 712));
}

}  // namespace
}  // namespace vx
