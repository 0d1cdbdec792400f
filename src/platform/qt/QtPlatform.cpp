#include "platform/qt/QtPlatform.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace vx {

void QtMessageBox::show(const std::string& text, const std::string& title, MessageIcon icon)
{
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None: qtIcon = QMessageBox::NoIcon; break;
    case MessageIcon::Information: qtIcon = QMessageBox::Information; break;
    case MessageIcon::Warning: qtIcon = QMessageBox::Warning; break;
    case MessageIcon::Critical: qtIcon = QMessageBox::Critical; break;
    }
    QMessageBox box(qtIcon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.exec();
}

void QtShell::open(const std::string& file, const std::string& /*directory*/, int /*showCommand*/)
{
    // The result is of no interest: when no handler opens the address, nothing visible happens.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(file)));
}

}  // namespace vx
