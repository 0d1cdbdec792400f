#pragma once
// Qt's own words in the window's language: the file dialogs' 保存, 取消 and 文件名, the message
// boxes' 确定. They come from Qt's Chinese catalogue (qtbase_zh_CN.qm, Debian's
// qt6-translations-l10n), installed beside Qt.

class QCoreApplication;
class QTranslator;

namespace vx {

// Loads Qt's Chinese catalogue into `app`; the translator (owned by `app`), or null when the
// catalogue is not installed (Qt's dialogs then speak English).
QTranslator* LoadQtChineseTranslations(QCoreApplication& app);

}  // namespace vx
