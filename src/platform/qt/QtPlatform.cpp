#include "platform/qt/QtPlatform.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace vx {

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessageBox::show(const std::string& text, const std::string& title, MessageIcon icon)
{
    QMessageBox box(QtIcon(icon), QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.exec();
}

std::unique_ptr<QMessageBox> QtMessageBox::question(const std::string& text, const std::string& title, MessageIcon icon,
                                                    QWidget* parent)
{
    // The buttons' words are Qt's own: 确定 and 取消 with Qt's Chinese catalogue, OK and Cancel
    // with its English one.
    auto box = std::make_unique<QMessageBox>(QtIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                                             QMessageBox::Ok | QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("question"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

bool QtMessageBox::ask(const std::string& text, const std::string& title, MessageIcon icon)
{
    return question(text, title, icon, m_parent)->exec() == QMessageBox::Ok;
}

void QtShell::open(const std::string& file, const std::string& /*directory*/, int /*showCommand*/)
{
    // The result is of no interest: when no handler opens the address, nothing visible happens.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(file)));
}

}  // namespace vx
