// Qt's own dialogs in Chinese: with Qt's catalogue loaded, the save dialog says 保存, 取消 and
// 文件名, and a message box's button 确定. Its picture is kept for looking at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include "shell/QtTranslations.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

TEST(QtTranslationsTest, QtsDialogsSpeakChinese)
{
    QTranslator* translator = LoadQtChineseTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm is not in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
                                   << ": install qt6-translations-l10n (scripts/install-deps)";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));

    QTemporaryDir dir;
    QFileDialog dialog(nullptr, QStringLiteral("保存调试记录…"), dir.path(), QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QStringLiteral("VX36-M_调试记录_20240305-140709.pdf"));
    dialog.resize(720, 420);
    dialog.show();
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    QStringList buttonTexts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttonTexts << button->text();
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("文件名"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("保存(&S)")) || buttonTexts.contains(QStringLiteral("保存")))
        << buttonTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("取消"))) << buttonTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(test::SavePicture(dialog, "file_dialog_chinese").isNull());
    dialog.hide();

    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace vx
