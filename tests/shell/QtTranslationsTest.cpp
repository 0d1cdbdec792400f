// Qt's own dialogs in the session's language: Chinese (保存, 取消, 文件名, 确定) with the Chinese
// window, English (Save, Cancel, File name, OK) with the English one; Qt's Chinese catalogue is
// loaded only for Chinese. The pictures of both are kept for looking at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/qt/WindowFont.h"
#include "shell/LanguageChoice.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

struct DialogWords {
    QStringList labels;
    QStringList buttons;
    QString all() const { return labels.join(QLatin1Char('|')) + QLatin1Char('|') + buttons.join(QLatin1Char('|')); }
};

// A save dialog as the console opens one (Qt's own, not the desktop's), with its picture.
DialogWords ShowSaveDialog(const QString& title, const QString& file, const char* picture)
{
    QTemporaryDir dir;
    QFileDialog dialog(nullptr, title, dir.path(), QStringLiteral("PDF (*.pdf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(file);
    dialog.resize(720, 420);
    dialog.show();
    DialogWords words;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        words.labels << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        words.buttons << button->text();
    EXPECT_FALSE(test::SavePicture(dialog, picture).isNull());
    dialog.hide();
    return words;
}

TEST(QtTranslationsTest, QtsDialogsSpeakChineseInAChineseSession)
{
    const std::unique_ptr<QtTranslation> chinese = InstallLanguage(Language::Chinese, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
    ASSERT_FALSE(chinese->qtFile().isEmpty())
        << "qtbase_zh_CN.qm is not in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
        << ": install qt6-translations-l10n (scripts/install-deps)";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));

    const DialogWords words =
        ShowSaveDialog(QStringLiteral("保存调试记录…"), QStringLiteral("VX36-M_调试记录_20240305-140709.pdf"), "file_dialog_chinese");
    EXPECT_TRUE(words.labels.join(QLatin1Char('|')).contains(QStringLiteral("文件名"))) << words.all().toStdString();
    EXPECT_TRUE(words.buttons.contains(QStringLiteral("保存(&S)")) || words.buttons.contains(QStringLiteral("保存")))
        << words.all().toStdString();
    EXPECT_TRUE(words.buttons.contains(QStringLiteral("取消"))) << words.all().toStdString();
    EXPECT_FALSE(LatinFirstWindowFont());
}

TEST(QtTranslationsTest, QtsDialogsSpeakEnglishInAnEnglishSession)
{
    const std::unique_ptr<QtTranslation> english = InstallLanguage(Language::English, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
    ASSERT_FALSE(english->programFile().isEmpty());
    EXPECT_FALSE(english->qtFile().contains(QStringLiteral("zh"))) << english->qtFile().toStdString();

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

    // The application's font as the console sets it for an English session.
    const QFont before = QApplication::font();
    UseWindowFontForQtDialogs();
    EXPECT_NE(QApplication::font().families().value(0), QStringLiteral("宋体"));
    const DialogWords words = ShowSaveDialog(QStringLiteral("Save commissioning record…"),
                                             QStringLiteral("VX36-M_record_20240305-140709.pdf"), "file_dialog_english");
    // No Chinese anywhere in Qt's words: 查找范围, 文件名称, 取消 were there with the Chinese catalogue.
    for (const QString& word : words.labels + words.buttons) {
        for (const QChar c : word)
            EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF) << word.toStdString();
    }
    EXPECT_TRUE(words.labels.join(QLatin1Char('|')).remove(QLatin1Char('&')).contains(QStringLiteral("File name")))
        << words.all().toStdString();
    EXPECT_TRUE(words.buttons.join(QLatin1Char('|')).contains(QStringLiteral("Cancel"))) << words.all().toStdString();
    EXPECT_TRUE(LatinFirstWindowFont());
    QApplication::setFont(before);
}

}  // namespace
}  // namespace vx
