#pragma once
// Pictures of windows for checking their look by eye: written to pictures/ beside the test program.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vx::test {

// Renders the window and saves it as <name>.png; the picture, or a null one when it was not saved.
inline QPixmap SavePicture(QWidget& window, const char* name)
{
    const QPixmap picture = window.grab();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(dir);
    if (!picture.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
        return {};
    return picture;
}

}  // namespace vx::test
