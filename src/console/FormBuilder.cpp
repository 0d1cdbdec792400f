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
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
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
    return Qt::AlignLeft;
}

QWidget* Create(const ControlSpec& spec, QWidget* parent)
{
    const QString text = QString::fromStdString(spec.text);
    switch (spec.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(ToQt(spec.align));
        return label;
    }
    case ControlKind::Frame:
        return new QGroupBox(text, parent);
    case ControlKind::TextBox: {
        auto* box = new QLineEdit(text, parent);
        box->setAlignment(ToQt(spec.align));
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
        for (const std::string& item : spec.items)
            combo->addItem(QString::fromStdString(item));
        if (spec.kind == ControlKind::EditableCombo) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
        }
        combo->setCurrentIndex(-1);
        if (spec.kind == ControlKind::EditableCombo)
            combo->setEditText(text);
        return combo;
    }
    }
    return nullptr;
}

}  // namespace

void FormBuilder::build(QWidget* window, const std::vector<ControlSpec>& specs)
{
    for (const ControlSpec& spec : specs) {
        QWidget* parent = spec.parent.empty() ? window : widget(spec.parent);
        if (!parent)
            parent = window;
        QWidget* w = Create(spec, parent);
        w->setObjectName(QString::fromStdString(spec.name));
        w->setGeometry(TwipsToPixels(spec.left), TwipsToPixels(spec.top), TwipsToPixels(spec.width),
                       TwipsToPixels(spec.height));
        if (spec.fontPt > 0)
            w->setFont(SongFont(spec.fontPt, spec.bold));
        if (!spec.tooltip.empty())
            w->setToolTip(QString::fromStdString(spec.tooltip));
        w->setVisible(spec.visible);
        w->raise();
        m_widgets[spec.name] = w;
    }
}

QWidget* FormBuilder::widget(const std::string& name) const
{
    const auto it = m_widgets.find(name);
    return it == m_widgets.end() ? nullptr : it->second;
}

}  // namespace vx
