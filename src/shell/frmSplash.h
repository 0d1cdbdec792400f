#pragma once
// The splash window: the product's picture, a band with the program's name and the maker's web
// address. 1.5 s after it is first activated it shows the main window, and half a second later it
// closes itself; a click on the picture closes it at once.

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

#include "console/window/FormBuilder.h"
#include "platform/Shell.h"
#include "platform/Timer.h"

class QLabel;

namespace vx {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kShowMainAtTick = 15;
    static constexpr int kCloseAtTick = 20;

    // `showMainWindow` creates (so loads) and shows the main window.
    frmSplash(TimerFactory& timers, Shell& shell, std::function<void()> showMainWindow, QWidget* parent = nullptr);
    ~frmSplash() override;

    // Event handlers, public so that the start procedure and tests can drive them.
    void Form_Activate();
    void Form_Click();
    void labURL_Click();

    int SplashTicks() const { return m_SplashTicks; }
    Timer& Timer1() { return *m_Timer1; }
    QWidget* control(const std::string& name) const { return m_form.widget(name); }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1_Tick();

    Shell& m_shell;
    std::function<void()> m_showMainWindow;
    FormBuilder m_form;
    QPixmap m_picture;
    std::unique_ptr<Timer> m_Timer1;
    Subscription m_tickSubscription;
    QLabel* m_labURL = nullptr;
    int m_SplashTicks = 0;
    bool m_shown = false;
};

}  // namespace vx
