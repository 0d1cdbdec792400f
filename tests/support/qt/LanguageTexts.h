/*
 * `TextsOf` hands the window and then each descendant to `AddWidget`. `AddWidget` records every
 * non-empty text of the Qt types it knows, under a label made of the widget's name and the kind of
 * text. It then passes the widget's actions to `AddActions`, which follows submenus and builds
 * slash-separated paths. `HasChinese` is then applied to the collected `ShownText` entries to sort
 * out which texts are Chinese.
 */
#pragma once
// Every text a window shows, for the language tests: its title, each control's caption, tooltip,
// entries and cells, its menus' actions, its charts' titles and legend; and which texts are Chinese.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractSeries>
#include <vector>

namespace vx::test {

// Han characters, CJK punctuation (、。「」) and the full-width forms (，：（）).
inline bool HasChinese(const QString& text)
{
    // `toUcs4` joins surrogate pairs into single code points, so characters above 0xFFFF can match
    // the last range.
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
            (c >= 0x20000 && c <= 0x3FFFF))
            return true;
    }
    return false;
}
inline bool HasChinese(const std::string& text) { return HasChinese(QString::fromStdString(text)); }

struct ShownText {
    QString where;  // "Command8 text", "languageMenu/中文" ...
    QString text;
};

namespace detail {

inline void AddActions(const QString& where, const QList<QAction*>& actions, std::vector<ShownText>& out)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        // A top-level action of `languageMenu` with text 中文 is recorded as "languageMenu/中文".
        out.push_back({where + QLatin1Char('/') + action->text(), action->text()});
        // By default a `QAction`'s tooltip is its text, so a tooltip is recorded only when it says
        // something more.
        if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
            out.push_back({where + QLatin1Char('/') + action->text() + QStringLiteral(" tooltip"), action->toolTip()});
        // A submenu's path part is its object name, or its title when it has none, and its actions
        // are walked recursively under that path.
        if (QMenu* menu = action->menu())
            AddActions(where + QLatin1Char('/') + (menu->objectName().isEmpty() ? menu->title() : menu->objectName()),
                       menu->actions(), out);
    }
}

inline void AddWidget(QWidget* w, std::vector<ShownText>& out)
{
    // Unnamed widgets are labelled by class name, so several of them can share the same label.
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    // Empty texts are skipped, so unset tooltips, placeholders and item tooltips add nothing.
    const auto add = [&](const char* what, const QString& text) {
        if (!text.isEmpty())
            out.push_back({name + QLatin1Char(' ') + QLatin1String(what), text});
    };
    if (w->isWindow())
        add("window title", w->windowTitle());
    add("tooltip", w->toolTip());
    // The casts are independent checks, not an else-if chain, so a widget matching several types
    // has each matching kind of text recorded.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        add("text", b->text());
    if (auto* l = qobject_cast<QLabel*>(w))
        add("text", l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        add("title", g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        add("text", e->text());
        add("placeholder", e->placeholderText());
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        add("text", p->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        add("text", c->currentText());
        for (int i = 0; i < c->count(); ++i) {
            add("entry", c->itemText(i));
            // Item tooltips come from the item's `ToolTipRole` data, which converts to an empty
            // string when unset.
            add("entry tooltip", c->itemData(i, Qt::ToolTipRole).toString());
        }
    }
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        add("prefix", s->prefix());
        add("suffix", s->suffix());
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        add("prefix", s->prefix());
        add("suffix", s->suffix());
    }
    // Both spin box kinds also reach this cast, so their special value text is recorded as well as
    // their prefix and suffix.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        add("special value", s->specialValueText());
    // Only horizontal headers are read, and cells without an item are skipped.
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
        for (int c = 0; c < t->columnCount(); ++c) {
            if (QTableWidgetItem* header = t->horizontalHeaderItem(c))
                add("header", header->text());
        }
        for (int r = 0; r < t->rowCount(); ++r) {
            for (int c = 0; c < t->columnCount(); ++c) {
                if (QTableWidgetItem* item = t->item(r, c))
                    add("cell", item->text());
            }
        }
    }
    // A chart view without a chart contributes nothing here.
    if (auto* view = qobject_cast<QChartView*>(w); view && view->chart()) {
        add("chart title", view->chart()->title());
        for (QAbstractAxis* axis : view->chart()->axes())
            add("axis title", axis->titleText());
        for (QAbstractSeries* series : view->chart()->series())
            add("series", series->name());
    }
    if (auto* menu = qobject_cast<QMenu*>(w))
        AddActions(name, menu->actions(), out);
    else
        AddActions(name, w->actions(), out);
}

}  // namespace detail

// `window` and every widget inside it, its menus included.
inline std::vector<ShownText> TextsOf(QWidget* window)
{
    // The window comes first, then `findChildren` gives every descendant at any depth, hidden ones
    // included, since visibility is never checked.
    std::vector<ShownText> out;
    detail::AddWidget(window, out);
    for (QWidget* w : window->findChildren<QWidget*>())
        detail::AddWidget(w, out);
    return out;
}

}  // namespace vx::test
