#include "platform/qt/WindowFont.h"

#include <QFontDatabase>

#include "platform/UiText.h"

namespace vx {

const char* const kSongFamily = "宋体";

namespace {

// Free Ming (Song) faces first; WenQuanYi Zen Hei is a sans face, used only when no Song face is
// installed, so that no glyph shows as a box.
QStringList SongStandIns()
{
    return {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
            QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
}

// The desktop's own sans serif, when it is made for Latin letters; empty otherwise.
QString DesktopSans()
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (family.isEmpty() || family == QString::fromUtf8(kSongFamily) || SongStandIns().contains(family))
        return {};
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    if (systems.contains(QFontDatabase::SimplifiedChinese) || systems.contains(QFontDatabase::TraditionalChinese))
        return {};
    return family;
}

}  // namespace

void InstallSongSubstitutes()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QFont::insertSubstitutions(QString::fromUtf8(kSongFamily), SongStandIns());
}

// Translated exactly when a translator is installed (platform/UiText.h): with none, every text is
// its Chinese source.
bool LatinFirstWindowFont() { return detail::translateHook.load() != nullptr; }

QStringList WindowFontFamilies()
{
    InstallSongSubstitutes();
    if (!LatinFirstWindowFont())
        return QStringList{QString::fromUtf8(kSongFamily)} + SongStandIns();
    QStringList families;
    if (const QString sans = DesktopSans(); !sans.isEmpty())
        families << sans;
    if (!families.contains(QStringLiteral("DejaVu Sans")))
        families << QStringLiteral("DejaVu Sans");
    return families + SongStandIns();
}

QFont WindowFont(double pointSize, bool bold)
{
    QFont font;
    if (LatinFirstWindowFont())
        font.setFamilies(WindowFontFamilies());
    else
        font = QFont(QString::fromUtf8(kSongFamily));  // as the console has always drawn its Chinese
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace vx
