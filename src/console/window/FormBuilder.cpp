/*
 * Builds a window's controls from a table of specs. Each row becomes a Qt widget, placed by
 * converting twips to pixels, parented to an earlier named control or to the window, and recorded
 * by name for lookup. Rows are handled in table order, so a parent is only found if its row comes
 * earlier. Captions that the Latin-first face makes too wide are shrunk in small steps. Helpers
 * also register the compiled-in pictures, install font substitutes and centre a window on the
 * primary screen.
 */
#include "console/window/FormBuilder.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <optional>
#include <utility>

#include "platform/qt/WindowFont.h"

// The pictures are compiled into this library; a static library's resources are registered by hand.
static void InitResourcesOutsideNamespace() { Q_INIT_RESOURCE(vx36); }

namespace vx {

void InitConsoleResources()
{
    // The static flag limits resource registration to the first call, but the font substitutes are
    // installed again on every call.
    static bool done = false;
    if (!done) {
        done = true;
        InitResourcesOutsideNamespace();
    }
    InstallFontSubstitutes();
}

void InstallFontSubstitutes() { InstallSongSubstitutes(); }

QFont SongFont(double pointSize, bool bold) { return WindowFont(pointSize, bold); }

QPoint PlaceWithin(const QRect& frame, const QRect& area)
{
    // Centre first, then pull the top and left back inside; the bottom and right may still fall
    // outside. Example: a 900-high frame centred in a 700-high area at top 0 gets top -100, which
    // is moved to 0.
    QRect placed = frame;
    placed.moveCenter(area.center());
    // Larger than the area: its size stays, its top and left (the title bar, the close button's
    // row) on the screen.
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    return placed.topLeft();
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(PlaceWithin(window->frameGeometry(), screen->availableGeometry()));
}

namespace {

Qt::Alignment ToQt(TextAlign align)
{
    switch (align) {
    case TextAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case TextAlign::Center: return Qt::AlignCenter;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    // Reached only for a value outside the enum's three cases.
    return Qt::AlignLeft;
}

QWidget* Create(const ControlSpec& row, QWidget* parent)
{
    const QString text = QString::fromStdString(row.text);
    switch (row.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(ToQt(row.align));
        return label;
    }
    case ControlKind::Frame:
        return new QGroupBox(text, parent);
    case ControlKind::TextBox: {
        auto* box = new QLineEdit(text, parent);
        box->setAlignment(ToQt(row.align));
        return box;
    }
    case ControlKind::LogBox: {
        auto* log = new QPlainTextEdit(parent);
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return log;
    }
    case ControlKind::Button:
        return new QPushButton(text, parent);
    case ControlKind::DropDownList:
    case ControlKind::EditableCombo: {
        auto* combo = new QComboBox(parent);
        for (const std::string& item : row.items)
            combo->addItem(QString::fromStdString(item));
        if (row.kind == ControlKind::EditableCombo) {
            combo->setEditable(true);
            // NoInsert keeps text the user types from being added to the list as a new entry.
            combo->setInsertPolicy(QComboBox::NoInsert);
        }
        // No entry starts selected; an editable combo then shows the row's text in its edit field
        // instead.
        combo->setCurrentIndex(-1);
        if (row.kind == ControlKind::EditableCombo)
            combo->setEditText(text);
        return combo;
    }
    }
    return nullptr;
}

// The width a control's caption needs in `metrics`, and the width it has; none for a control
// without a caption.
std::optional<std::pair<int, int>> CaptionWidths(const QWidget* w, const QFontMetrics& metrics)
{
    // A button's needed width adds the style's button margin, and a group box's adds a fixed 16
    // pixels; a word-wrapped label gets no widths, because its width does not bound its text.
    if (const auto* b = qobject_cast<const QPushButton*>(w))
        return std::make_pair(metrics.horizontalAdvance(b->text()) + b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b),
                              b->width());
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return std::make_pair(metrics.horizontalAdvance(g->title()) + 16, g->width());
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->wordWrap())
        return std::make_pair(metrics.horizontalAdvance(l->text()), l->width());
    return std::nullopt;
}

// The window's sizes were made for its Chinese captions in the Song face. A translated caption
// that is wider than its control in the Latin-first face is drawn a little smaller (down to four
// fifths of its size), rather than cut.
void FitCaption(QWidget* w)
{
    // Only the Latin-first face is fitted; in any other face the designed sizes stand.
    if (!LatinFirstWindowFont())
        return;
    QFont font = w->font();
    const double asDesigned = font.pointSizeF();
    // Steps down a quarter point at a time. A 9-point caption tries 9, 8.75 and so on down to
    // 7.25, the last size not below 7.2. If none fits, the font stays as designed.
    for (double size = asDesigned; size >= asDesigned * 0.8; size -= 0.25) {
        font.setPointSizeF(size);
        const std::optional<std::pair<int, int>> widths = CaptionWidths(w, QFontMetrics(font));
        if (!widths)
            return;
        if (widths->first <= widths->second) {
            if (size != asDesigned)
                w->setFont(font);
            return;
        }
    }
}

}  // namespace

void FormBuilder::build(QWidget* window, const std::vector<ControlSpec>& specs)
{
    for (const ControlSpec& row : specs) {
        // A parent name that is not found falls back to the window.
        QWidget* parent = row.parent.empty() ? window : widget(row.parent);
        if (!parent)
            parent = window;
        QWidget* w = Create(row, parent);
        w->setObjectName(QString::fromStdString(row.name));
        w->setGeometry(TwipsToPixels(row.left), TwipsToPixels(row.top), TwipsToPixels(row.width),
                       TwipsToPixels(row.height));
        if (row.fontPt > 0) {
            w->setFont(SongFont(row.fontPt, row.bold));
            FitCaption(w);
        }
        if (!row.tooltip.empty())
            w->setToolTip(QString::fromStdString(row.tooltip));
        w->setVisible(row.visible);
        // Raising each widget draws later rows above earlier siblings that overlap them.
        w->raise();
        // A duplicate name replaces the earlier entry, so lookup returns the widget built last
        // under that name.
        m_widgets[row.name] = w;
    }
}

QWidget* FormBuilder::widget(const std::string& name) const
{
    const auto it = m_widgets.find(name);
    // An unknown name gives null.
    return it == m_widgets.end() ? nullptr : it->second;
}

}  // namespace vx
