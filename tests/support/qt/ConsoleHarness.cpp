/*
 * Test-side helpers that drive the main window by control name: each one looks a widget up through
 * the form's `control` or `controlAs`, casts it to the Qt type it expects and acts on it. A lookup
 * that finds nothing reports `ADD_FAILURE` and returns an empty result, so the test goes on
 * running. Saved values live in the in-memory settings store under keys made of the app name, a
 * section and a name. `load` must come first, because every other member dereferences `form`.
 */
#include "support/qt/ConsoleHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

namespace vx::test {

QMenu* LogMenuOf(const frmMain& window)
{
    // The log pane may be absent, which gives null; otherwise the menu is the first `QMenu` found
    // among the pane's children.
    QWidget* pane = window.control("txtMonitor");
    return pane ? pane->findChild<QMenu*>() : nullptr;
}

frmMonitor* MonitorWindowOf()
{
    // Returns the first `frmMonitor` among the application's top-level widgets, or null when none
    // is open.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* monitor = qobject_cast<frmMonitor*>(top))
            return monitor;
    }
    return nullptr;
}

frmMain& ConsoleHarness::load(PComm& comm)
{
    // `emplace` leaves an existing entry alone, so a Timestamps value a test stored before `load`
    // wins over the "0" put here.
    if (documentedLogText)
        settings.values.emplace(std::make_tuple(std::string(kTestAppName), std::string("Log"), std::string("Timestamps")), "0");
    // Replaces any earlier window, destroying it, and builds the new one over the harness's fakes
    // and the given port.
    form = std::make_unique<frmMain>(
        ConsoleEnvironment{clock, clock, pump, messages, settings, comm, kTestAppName, &ports, simulated},
        LogEnvironment{&wallClock, &files, {}});
    return *form;
}

void ConsoleHarness::click(const std::string& name)
{
    // Null when the name is unknown or the control is not a `QPushButton`; either case is reported
    // rather than crashing.
    QPushButton* b = button(name);
    if (!b) {
        ADD_FAILURE() << "no button " << name;
        return;
    }
    b->click();
}

std::string ConsoleHarness::text(const std::string& control) const
{
    // Tried in turn: line edit text, combo current text, button caption. Any other widget, or
    // none, gives an empty string and a failure.
    QWidget* w = form->control(control);
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentText().toStdString();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text().toStdString();
    ADD_FAILURE() << "no text control " << control;
    return {};
}

void ConsoleHarness::setText(const std::string& control, const std::string& value)
{
    QWidget* w = form->control(control);
    // A combo only takes the value when it is editable; a fixed list falls through to the failure.
    if (auto* box = qobject_cast<QLineEdit*>(w))
        box->setText(QString::fromStdString(value));
    else if (auto* list = qobject_cast<QComboBox*>(w); list && list->isEditable())
        list->setEditText(QString::fromStdString(value));
    else
        ADD_FAILURE() << "no editable control " << control;
}

void ConsoleHarness::type(const std::string& control, const std::string& value)
{
    auto* box = qobject_cast<QLineEdit*>(form->control(control));
    if (!box) {
        ADD_FAILURE() << "no text box " << control;
        return;
    }
    // With all text selected, the first key press replaces the old contents, and each character
    // arrives as a key event the box handles like typing.
    box->selectAll();
    for (const QChar c : QString::fromStdString(value)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

QComboBox* ConsoleHarness::combo(const std::string& name) const { return form->controlAs<QComboBox>(name); }
QPushButton* ConsoleHarness::button(const std::string& name) const { return form->controlAs<QPushButton>(name); }

bool ConsoleHarness::select(const std::string& list, const std::string& entry)
{
    QComboBox* c = combo(list);
    // Only an exact text match counts. A missing combo gives -1, so the result is false and no
    // failure is reported.
    const int index = c ? c->findText(QString::fromStdString(entry), Qt::MatchExactly) : -1;
    if (index < 0)
        return false;
    c->setCurrentIndex(index);
    return true;
}

std::string ConsoleHarness::saved(const std::string& key) const
{
    // "<missing>" lets a test tell a key that was never saved from one saved as empty.
    const auto it = settings.values.find({kTestAppName, "Config", key});
    return it == settings.values.end() ? std::string("<missing>") : it->second;
}

void ConsoleHarness::save(const std::string& key, const std::string& value)
{
    settings.values[{kTestAppName, "Config", key}] = value;
}

bool ConsoleHarness::openPort(const std::string& portEntry, const std::string& rate)
{
    // If the port entry cannot be selected, the rate is not tried and nothing is clicked. Success
    // is read from the engine's port state, not from the window.
    if (!select("ComboPort", portEntry) || !select("Combt", rate))
        return false;
    click("cmdOpenPort");
    return form->engine().oComm().PortOpen();
}

}  // namespace vx::test
