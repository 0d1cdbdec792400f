#include "console/FormBuilder.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

// The pictures are compiled into this library; a static library's resources are registered by hand.
static void InitResourcesOutsideNamespace() { Q_INIT_RESOURCE(vx36); }

namespace vx {

void InitConsoleResources()
{
    // This function-local flag makes the resource registration run once however often
    // InitConsoleResources is called. The font substitution keeps its own flag.
    static bool done = false;
    if (!done) {
        done = true;
        InitResourcesOutsideNamespace();
    }
    InstallFontSubstitutes();
}

const char* const kSongFamily = "宋体";

void InstallFontSubstitutes()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // AR PL UMing is a free Ming (Song) face; WenQuanYi Zen Hei is a sans face, used only when no
    // Song face is installed, so that no glyph shows as a box.
    QFont::insertSubstitutions(QString::fromUtf8(kSongFamily),
                               {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL SungtiL GB"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
}

QFont SongFont(double pointSize, bool bold)
{
    QFont font(QString::fromUtf8(kSongFamily));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void CentreOnScreen(QWidget* window)
{
    // With no primary screen the window is left where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the window's title bar and border, so the whole frame is centred
        // rather than only the client area.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

namespace {

Qt::Alignment ToQt(TextAlign align)
{
    switch (align) {
    case TextAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case TextAlign::Center: return Qt::AlignCenter;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    // Reached only for a value outside the enum.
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
            // Text the user types is not added to the list, so the entries stay as the row gave
            // them.
            combo->setInsertPolicy(QComboBox::NoInsert);
        }
        // Every combo starts with nothing selected. The editable combo's text is set after this
        // reset, so that text is what the box ends up showing.
        combo->setCurrentIndex(-1);
        if (row.kind == ControlKind::EditableCombo)
            combo->setEditText(text);
        return combo;
    }
    }
    return nullptr;
}

}  // namespace

void FormBuilder::build(QWidget* window, const std::vector<ControlSpec>& specs)
{
    for (const ControlSpec& row : specs) {
        // A parent name not built yet, or unknown, falls back to the window, so a row listed
        // before its parent lands on the window itself.
        QWidget* parent = row.parent.empty() ? window : widget(row.parent);
        if (!parent)
            parent = window;
        QWidget* w = Create(row, parent);
        w->setObjectName(QString::fromStdString(row.name));
        // Each twips value is rounded to the nearest pixel: a left of 1200 twips gives (1200 + 7)
        // / 15 = 80 px.
        w->setGeometry(TwipsToPixels(row.left), TwipsToPixels(row.top), TwipsToPixels(row.width),
                       TwipsToPixels(row.height));
        // A fontPt of 0 sets no font, so the widget inherits its parent's.
        if (row.fontPt > 0)
            w->setFont(SongFont(row.fontPt, row.bold));
        if (!row.tooltip.empty())
            w->setToolTip(QString::fromStdString(row.tooltip));
        w->setVisible(row.visible);
        // Raising each new widget as it is made draws later rows over earlier siblings where they
        // overlap.
        w->raise();
        // A repeated name replaces the map entry, so lookups find the later control. The earlier
        // one still lives as its parent's child.
        m_widgets[row.name] = w;
    }
}

QWidget* FormBuilder::widget(const std::string& name) const
{
    const auto it = m_widgets.find(name);
    // An unknown name gives nullptr. get<T> also gives nullptr when the widget is not a T.
    return it == m_widgets.end() ? nullptr : it->second;
}

}  // namespace vx
