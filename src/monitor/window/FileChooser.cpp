/*
 * Opens the platform save dialog in the remembered folder, the documents folder at first, and
 * remembers the chosen file's folder for the next save.
 */
#include "monitor/window/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace vx {

std::optional<QString> QtFileChooser::saveFile(QWidget* parent, const QString& title, const QString& suggested,
                                               const QString& filter)
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(parent, title, QDir(m_folder).filePath(suggested), filter);
    if (path.isEmpty())
        return std::nullopt;
    // Only a chosen path moves the folder; a cancel keeps the previous one.
    m_folder = QFileInfo(path).absolutePath();
    return path;
}

}  // namespace vx
