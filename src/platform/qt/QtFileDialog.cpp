/*
 * Asks for a file name to save to, starting in the remembered folder, and remembers the folder of
 * the file chosen for the next call.
 */
#include "platform/qt/QtFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace vx {

std::string QtFileDialog::saveFileName(const std::string& title, const std::string& suggestedName,
                                       const std::string& filter)
{
    // Only before the first save: the start is the user's documents folder.
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(m_parent, QString::fromStdString(title),
                                     QDir(m_folder).filePath(QString::fromStdString(suggestedName)),
                                     QString::fromStdString(filter));
    // Cancelled: an empty name, and the remembered folder stays as it was.
    if (path.isEmpty())
        return {};
    m_folder = QFileInfo(path).absolutePath();
    return path.toStdString();
}

}  // namespace vx
