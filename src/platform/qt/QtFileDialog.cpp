#include "platform/qt/QtFileDialog.h"

#include <QFileDialog>

namespace vx {

std::string QtFileDialog::saveFileName(const std::string& title, const std::string& suggestedName,
                                       const std::string& filter)
{
    return QFileDialog::getSaveFileName(m_parent, QString::fromStdString(title), QString::fromStdString(suggestedName),
                                        QString::fromStdString(filter))
        .toStdString();
}

}  // namespace vx
