// The window, the monitor and the commissioning record in the language the console starts in: all
// English under an English system language; the documented Chinese under a Chinese one and under C.
// Each fixture starts as the console does: the language chosen from a locale, then installed, then
// the window built. Pictures of both languages go to pictures/ beside this program.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <memory>

#include "console/window/LanguageSetting.h"
#include "console/MainLayout.h"
#include "console/Texts.h"
#include "monitor/window/ReportForm.h"
#include "platform/qt/QtPlatform.h"
#include "shell/LanguageChoice.h"
#include "shell/frmSplash.h"
#include "sim/SimLine.h"
#include "support/qt/ConsoleHarness.h"
#include "support/qt/LanguageTexts.h"
#include "support/qt/Pictures.h"

namespace vx {
namespace {

using test::ConsoleHarness;
using test::HasChinese;
using test::ShownText;

// Builds the console window under a chosen system locale and checks the language of everything the
// user sees. start picks the language from the locale's UI languages, with no command-line or
// saved choice, and installs the translations. It then attaches a simulated module with CH6
// open-circuit and loads the window through the ConsoleHarness, whose virtual clock and whose
// message, file-dialog and settings recorders the tests read. work drives a full session.
// everythingShown gathers every text from the windows, messages, dialogs, log, written files and
// the record's PDF. English tests search that list for Chinese and inspect drawn fonts; Chinese
// tests compare the documented captions one by one.
class WindowLanguage : public ::testing::Test {
protected:
    // Starts under a system locale ("en_US.UTF-8", "C"), with no --lang and nothing saved.
    void start(const char* systemLocale)
    {
        // No --lang value and no saved choice, so only the locale decides; the tests expect "C" to
        // give Chinese and "en_US.UTF-8" to give English.
        language = ChooseLanguage(std::nullopt, std::nullopt, QLocale(QString::fromLatin1(systemLocale)).uiLanguages());
        translation = InstallLanguage(language, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
        sim::ModuleConfig config;
        config.realistic = false;
        // Index 5 is the sixth channel, which the English test then expects to read "Error".
        config.openCircuit[5] = true;  // CH6, as the console's own simulated module has it
        // The module answers at station address 1 on the simulated line.
        module = &line.attachModule(1, config);
        h.load(line);
    }
    void TearDown() override
    {
        h.unload();
        // The window is unloaded before the installed translation is removed.
        translation.reset();
    }

    QString scratch(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    void clickAndSettle(const std::string& button)
    {
        h.click(button);
        // 1500 virtual ms after each click lets a request finish, with its reply or its wait for
        // none, before the next click.
        h.clock.advance(1500);
    }

    // A working session: reads, writes and a refused write, a port that gives no reply, the monitor
    // with a calibration, its CSV log, its picture and the commissioning record.
    void work()
    {
        ASSERT_TRUE(h.openPort("COM1", "9600"));
        // The module stays silent for this one read, so the log gains a no-reply line; it then
        // answers again.
        module->faults().silent = true;
        clickAndSettle("Command8");
        module->faults().silent = false;
        for (const char* read : {"Command12", "Command22", "Command20", "Command7", "Command54", "Command25"})
            clickAndSettle(read);
        h.setText("just2", "0.5");
        clickAndSettle("Command13");
        // "x" is not a number, so the write is refused before anything is sent.
        h.setText("just3", "x");
        clickAndSettle("Command15");  // out of range: refused before sending
        // Entry 9 of the rate list is 56000, which the console cannot follow, so the write is
        // refused with the "56000* cannot be set" message.
        ASSERT_TRUE(h.select("bt", h.combo("bt")->itemText(9).toStdString()));
        clickAndSettle("Command6");  // a rate the console could not follow: refused

        h.click("cmdMonitor");
        monitor = h.monitorWindow();
        ASSERT_NE(monitor, nullptr);
        // A 500 ms interval over 8 s gives about 16 readings before the reference value is
        // entered.
        monitor->setIntervalMs(500);
        h.clock.advance(8000);
        monitor->control<QLineEdit>("reference")->setText(QStringLiteral("25.0"));
        monitor->control<QPushButton>("propose")->click();
        h.clock.advance(1000);
        monitor->control<QPushButton>("confirm")->click();
        h.clock.advance(10000);
        // The harness's file dialog returns this path to the next save it is asked for.
        h.files.answer = scratch("readings.csv").toStdString();
        // Toggled twice with 3 s between, so a CSV log is started, fed and stopped.
        monitor->toggleCsvLog();
        h.clock.advance(3000);
        monitor->toggleCsvLog();
        h.files.answer = scratch("trend.png").toStdString();
        monitor->savePicture();
        h.files.answer = scratch("record.pdf").toStdString();
        monitor->saveRecord();
        // The record's form, filled in as a customer's file needs, is shown too.
        ReportForm* form = monitor->recordForm();
        ASSERT_NE(form, nullptr);
        // The form's texts are captured before it is filled in and accepted, while it still shows
        // its own wording.
        formTexts = test::TextsOf(form);
        form->field("tag")->setText(QStringLiteral("TT-104 boiler house"));
        form->field("instrument")->setText(QStringLiteral("Fluke 9142"));
        form->field("certificate")->setText(QStringLiteral("JZ-2024-0815"));
        form->field("person")->setText(QStringLiteral("J. Smith"));
        form->accept();
        h.clock.advance(3000);
        // By now the record must be written; otherwise the PDF and CSV checks that follow would
        // have nothing to read.
        ASSERT_FALSE(monitor->recordPending());
        monitor->refresh();
    }

    // Everything the user was shown or given: the windows and their menus, the messages, the save
    // dialogs, the log, the files written, and the record's PDF as text.
    std::vector<ShownText> everythingShown()
    {
        // Each entry pairs the place a text came from with the text itself, so a failure names
        // where the text was shown.
        std::vector<ShownText> shown = test::TextsOf(&h.window());
        if (monitor) {
            for (ShownText& t : test::TextsOf(monitor))
                shown.push_back({QStringLiteral("monitor: ") + t.where, t.text});
        }
        for (ShownText& t : formTexts)
            shown.push_back({QStringLiteral("record form: ") + t.where, t.text});
        for (const auto& m : h.messages.shown) {
            shown.push_back({QStringLiteral("message"), QString::fromStdString(m.text)});
            shown.push_back({QStringLiteral("message title"), QString::fromStdString(m.title)});
        }
        for (const auto& asked : h.files.asked) {
            shown.push_back({QStringLiteral("save dialog title"), QString::fromStdString(asked.title)});
            shown.push_back({QStringLiteral("save dialog name"), QString::fromStdString(asked.suggestedName)});
            shown.push_back({QStringLiteral("save dialog filter"), QString::fromStdString(asked.filter)});
        }
        shown.push_back({QStringLiteral("log"), QString::fromStdString(h.window().monitorText())});
        // record.csv is never named to the dialog, yet it must exist in the folder beside
        // record.pdf.
        for (const char* file : {"readings.csv", "record.csv"}) {
            QFile f(scratch(file));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
            shown.push_back({QString::fromLatin1(file), QString::fromUtf8(f.readAll())});
        }
        // The PDF is turned into text so its words are checked like everything else.
        shown.push_back({QStringLiteral("record.pdf"), pdfText(scratch("record.pdf"))});
        return shown;
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess pdftotext;
        // "-" as the output sends the text to standard output, encoded as UTF-8.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // On failure it adds a test failure and returns an empty string, so a caller's search of
        // the text also finds nothing.
        if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext (Debian's poppler-utils) could not read " << pdf.toStdString() << ": "
                          << pdftotext.errorString().toStdString() << pdftotext.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

    void expectDocumentedTexts(const char* locale);

    // The documented captions and tooltips, by control.
    struct Documented {
        const char* control;
        const char* caption;
        const char* tooltip;
    };

    Language language = Language::Chinese;
    std::unique_ptr<QtTranslation> translation;
    ConsoleHarness h;
    // Declared after h because it takes h.clock; members are constructed in declaration order.
    sim::SimLine line{h.clock};
    sim::SimModule* module = nullptr;
    frmMonitor* monitor = nullptr;
    std::vector<ShownText> formTexts;
    QTemporaryDir folder;
};

TEST_F(WindowLanguage, UnderAnEnglishLocaleNothingShownIsChinese)
{
    start("en_US.UTF-8");
    ASSERT_EQ(language, Language::English);
    work();
    const std::vector<ShownText> shown = everythingShown();

    int chinese = 0;
    for (const ShownText& t : shown) {
        // Each language is named in its own words, so that a user finds theirs: 中文 stays.
        if (t.where.contains(QStringLiteral("languageMenu/")) && t.text == QString::fromUtf8(text::kLanguageNameChinese))
            continue;
        if (HasChinese(t.text)) {
            ++chinese;
            ADD_FAILURE() << t.where.toStdString() << ": " << t.text.toStdString();
        }
    }
    EXPECT_EQ(chinese, 0);
    // More than 300 texts shows the collection reached far; a sparse list would pass the Chinese
    // check without proving anything.
    EXPECT_GT(shown.size(), 300u);

    // And it is English, the session's work included.
    EXPECT_EQ(h.window().windowTitle(), QStringLiteral("VX36-M RTD Transmitter Console WWW.QARVELLO.COM"));
    EXPECT_EQ(h.text("Command8"), "Read CH1");
    EXPECT_EQ(h.text("CH6"), "Error");
    const std::string log = h.window().monitorText();
    for (const char* said : {"Sent: ", "Received: ", "Read: CH1=", "No reply (waited", "Calibration: CH1: calibrated."})
        EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
    std::string messages;
    for (const auto& m : h.messages.shown)
        messages += m.title + ": " + m.text + "\n";
    for (const char* said : {"VX36-M Console V1.0: Offset \"x\" of channel 3 cannot be set",
                             "VX36-M Console V1.0: Module baud rate 56000* cannot be set"})
        EXPECT_NE(messages.find(said), std::string::npos) << said << "\n" << messages;
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Live monitor - VX36-M Console V1.0"));
    EXPECT_NE(h.messages.lastText().find("Commissioning record saved"), std::string::npos) << h.messages.lastText();
    EXPECT_TRUE(pdfText(scratch("record.pdf")).contains(QStringLiteral("Commissioning record")));

    // The pictures without the refused entries.
    h.setText("just3", "0");
    // The refused entries are reset first, so the pictures show a window in its normal state.
    ASSERT_TRUE(h.select("bt", "9600"));
    test::SavePicture(h.window(), "main-window-en");
    monitor->resize(1100, 760);
    test::SavePicture(*monitor, "monitor-en");
    // The record's page as the PDF has it.
    const QString pictures = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    QProcess pdftoppm;
    // At 100 dpi, -singlefile writes a single record-en.png with no page-number suffix.
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                QStringLiteral("-singlefile"), scratch("record.pdf"),
                                                pictures + QStringLiteral("/record-en")});
    EXPECT_TRUE(pdftoppm.waitForFinished(30000) && pdftoppm.exitCode() == 0)
        << "pdftoppm (Debian's poppler-utils): " << pdftoppm.errorString().toStdString();
}

// The family a widget's font is drawn in, as the font system resolved it.
std::string DrawnFamily(const QWidget& widget) { return QFontInfo(widget.font()).family().toStdString(); }

// The fonts a PDF embeds, as pdffonts (Debian's poppler-utils) lists them.
std::string PdfFonts(const QString& pdf)
{
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {pdf});
    // Handled like pdfText: the test fails, and the empty result makes the caller's font checks
    // fail or pass on nothing.
    if (!pdffonts.waitForFinished(30000) || pdffonts.exitCode() != 0) {
        ADD_FAILURE() << "pdffonts (Debian's poppler-utils) could not read " << pdf.toStdString();
        return {};
    }
    return QString::fromUtf8(pdffonts.readAllStandardOutput()).toStdString();
}

// English is drawn in a Latin-first face ("Read all", not "Read a11" in a Ming face): the main
// window, the monitor, the record's form and its PDF. The Chinese window keeps its Song face.
TEST_F(WindowLanguage, EnglishIsDrawnInALatinFirstFaceAndChineseKeepsItsOwn)
{
    start("en_US.UTF-8");
    work();
    // Both the requested family and the family actually resolved are checked; the second catches a
    // fallback to a Ming face.
    for (const char* control : {"Command12", "Command8", "Label5", "txtMonitor", "ComboPort"}) {
        const QWidget* widget = h.window().control(control);
        ASSERT_NE(widget, nullptr) << control;
        EXPECT_NE(widget->font().families().value(0), QStringLiteral("宋体")) << control;
        EXPECT_EQ(DrawnFamily(*widget).find("UMing"), std::string::npos) << control << ": " << DrawnFamily(*widget);
    }
    EXPECT_EQ(DrawnFamily(h.window()).find("UMing"), std::string::npos) << DrawnFamily(h.window());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(DrawnFamily(*monitor).find("UMing"), std::string::npos) << DrawnFamily(*monitor);
    EXPECT_EQ(DrawnFamily(*monitor->control<QPushButton>("saveRecord")).find("UMing"), std::string::npos);
    const std::string fonts = PdfFonts(scratch("record.pdf"));
    // The PDF must embed a DejaVu face and no UMing face.
    EXPECT_NE(fonts.find("DejaVu"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("UMing"), std::string::npos) << fonts;
}

TEST_F(WindowLanguage, TheChineseWindowKeepsItsSongFace)
{
    start("zh_CN.UTF-8");
    work();
    for (const char* control : {"Command12", "Label5", "txtMonitor"}) {
        const QWidget* widget = h.window().control(control);
        ASSERT_NE(widget, nullptr) << control;
        // Here the requested family must be exactly the Song face, and the resolved family must be
        // a UMing one.
        EXPECT_EQ(widget->font().family(), QStringLiteral("宋体")) << control;
        EXPECT_NE(DrawnFamily(*widget).find("UMing"), std::string::npos) << control << ": " << DrawnFamily(*widget);
    }
    EXPECT_NE(PdfFonts(scratch("record.pdf")).find("UMing"), std::string::npos);
}

// The question before writing a rate the module's maker does not support, as the window shows it:
// 取消 (Cancel) is the default button and what Escape answers; in each language, with its picture.
void ExpectUnsupportedRateQuestion(ConsoleHarness& h, const char* ok, const char* cancel, const char* picture)
{
    ASSERT_TRUE(h.openPort("COM1", "9600"));
    // Entry 0 is 300, which is marked unsupported, so the write asks a question instead of
    // refusing.
    ASSERT_TRUE(h.select("bt", h.combo("bt")->itemText(0).toStdString()));
    h.click("Command6");
    ASSERT_EQ(h.messages.asked.size(), 1u);
    const test::RecordingMessageBox::Shown& asked = h.messages.asked[0];
    // The harness only records the question, so it is rebuilt as a real QMessageBox to inspect its
    // buttons.
    const std::unique_ptr<QMessageBox> box = QtMessageBox::question(asked.text, asked.title, asked.icon, &h.window());
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->button(QMessageBox::Ok)->text().toStdString(), ok);
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text().toStdString(), cancel);
    box->show();
    EXPECT_FALSE(test::SavePicture(*box, picture).isNull());
    box->hide();
}

TEST_F(WindowLanguage, TheUnsupportedRateQuestionInChinese)
{
    start("zh_CN.UTF-8");
    ExpectUnsupportedRateQuestion(h, "确定", "取消", "question-unsupported-rate-zh");
    EXPECT_EQ(h.messages.asked[0].title, "设置不支持的波特率");
}

TEST_F(WindowLanguage, TheUnsupportedRateQuestionInEnglish)
{
    start("en_US.UTF-8");
    const QFont before = QApplication::font();
    UseWindowFontForQtDialogs();
    ExpectUnsupportedRateQuestion(h, "OK", "Cancel", "question-unsupported-rate-en");
    EXPECT_EQ(h.messages.asked[0].title, "Set an unsupported baud rate");
    EXPECT_FALSE(HasChinese(QString::fromStdString(h.messages.asked[0].text))) << h.messages.asked[0].text;
    // UseWindowFontForQtDialogs changes a font for the whole process, so it is restored for later
    // tests.
    QApplication::setFont(before);
}

struct NoShell : Shell {
    void open(const std::string&, const std::string&, int) override {}
};

TEST_F(WindowLanguage, UnderAnEnglishLocaleTheSplashIsEnglish)
{
    start("en_US.UTF-8");
    NoShell shell;
    // The empty callback means no main window follows the splash.
    frmSplash splash(h.clock, shell, {});
    QStringList texts;
    for (const ShownText& t : test::TextsOf(&splash)) {
        if (t.where != QStringLiteral("frmSplash window title"))  // "Form1", never shown
            texts << t.text;
        EXPECT_FALSE(HasChinese(t.text)) << t.where.toStdString() << ": " << t.text.toStdString();
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(),
              "Copyright|VX36-M Temperature Transmitter Console Qarvello V1.0|https://www.qarvello.com");
    test::SavePicture(splash, "splash-en");
}

TEST_F(WindowLanguage, EnglishCaptionsFitTheirControlsAtTheDocumentedSizes)
{
    start("en_US.UTF-8");
    ASSERT_EQ(language, Language::English);
    QWidget& window = h.window();
    int checked = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // The casts are tried in order, so each widget is checked and counted at most once.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The caption inside the button's frame, with the style's margin on each side.
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            // For example, a 70 px caption plus a 6 px margin needs a button at least 76 px wide.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + margin, b->width())
                << name.toStdString() << " \"" << b->text().toStdString() << "\"";
            ++checked;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // 16 px are allowed for the group box's inset around its title.
            EXPECT_LE(g->fontMetrics().horizontalAdvance(g->title()) + 16, g->width()) << name.toStdString();
            ++checked;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << name.toStdString();
            ++checked;
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
            // Every entry in the list's closed field, beside its arrow.
            QStyleOptionComboBox option;
            option.initFrom(c);
            // The edit field's rectangle leaves out the arrow, so each entry must fit in what
            // remains.
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
            for (int i = 0; i < c->count(); ++i) {
                EXPECT_LE(c->fontMetrics().horizontalAdvance(c->itemText(i)), field.width())
                    << name.toStdString() << " \"" << c->itemText(i).toStdString() << "\"";
            }
            ++checked;
        }
    }
    // More than 60 checked controls shows the walk covered the window, not just a few widgets.
    EXPECT_GT(checked, 60);
    // Where a caption is shortened, its tooltip says it in full.
    EXPECT_EQ(h.text("Command1"), "Detect");
    EXPECT_TRUE(h.button("Command1")->toolTip().startsWith(QStringLiteral("Auto detect")));
}

// The documented captions and tooltips of the main window, its list of module rates and its log's
// first lines, and the monitor's title and buttons, under `locale`.
void WindowLanguage::expectDocumentedTexts(const char* locale)
{
    // Each entry gives a control name, its expected caption and its expected tooltip; an empty
    // string means the control has none.
    const Documented documented[] = {
        {"Label5", "VX36-M 调试软件", ""},
        {"Frame1", "通迅口", ""},
        {"Combt", "300", "不支持43000"},
        {"Command1", "自动查找", "请先关闭串口"},
        {"cmdClosePort", "关闭", ""},
        {"cmdOpenPort", "打开", ""},
        {"Frame3", "实时温度(℃)", ""},
        {"Command8", "读取CH1", ""},
        {"Command28", "读取CH8", ""},
        {"Command12", "读取所有", ""},
        {"Frame2", "偏移值设置", "(-12.8-12.7)"},
        {"Command3", "设置", ""},
        {"just1", "0", "设置范围为(-12.8~12.7)"},
        {"Command2", "读取", ""},
        {"Command24", "Reset", ""},
        {"Command19", "设置所有", ""},
        {"Command22", "读取所有", ""},
        {"Frame5", "站地址设置", ""},
        {"Command21", "设置", ""},
        {"Command20", "读取", ""},
        {"Frame7", "波特率", ""},
        {"Command6", "设置", ""},
        {"bt", "", "不支持43000"},
        {"Command7", "读取", ""},
        {"Frame4", "传感器类型设置", ""},
        {"Command26", "设置", ""},
        {"Array_type_CH1", "请选择", ""},
        {"Command27", "读取CH1", ""},
        {"Command56", "Reset", ""},
        {"Command55", "设置所有", ""},
        {"Command54", "读取所有", ""},
        {"Frame6", "模块温度", ""},
        {"Command25", "读取", ""},
        {"Command23", "CLR", ""},
    };
    // start runs here so both locale tests share this one table.
    start(locale);
    ASSERT_EQ(language, Language::Chinese);
    EXPECT_EQ(h.window().windowTitle(), QStringLiteral("VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM"));
    for (const Documented& d : documented) {
        QWidget* w = h.window().control(d.control);
        ASSERT_NE(w, nullptr) << d.control;
        QString caption;
        // The caption is read according to the widget's kind: a group box's title, a label's text,
        // or otherwise the harness's text for the control.
        if (auto* g = qobject_cast<QGroupBox*>(w))
            caption = g->title();
        else if (auto* l = qobject_cast<QLabel*>(w))
            caption = l->text();
        else
            caption = QString::fromStdString(h.text(d.control));
        EXPECT_EQ(caption.toStdString(), d.caption) << d.control;
        EXPECT_EQ(w->toolTip().toStdString(), d.tooltip) << d.control;
    }
    QStringList entries;
    for (int i = 0; i < h.combo("bt")->count(); ++i)
        entries << h.combo("bt")->itemText(i);
    EXPECT_EQ(entries.join(QLatin1Char(',')).toStdString(),
              "300(不支持),600(不支持),1200,2400,4800,9600,19200,38400,43000(不支持),56000(不支持),57600(不支持),"
              "115200(不支持)");
    // The log begins with three notice lines, each ended by CRLF.
    EXPECT_EQ(h.window().monitorText(),
              "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n正负温测量，温度精确到一位小数点\r\n");

    ASSERT_TRUE(h.openPort("COM1", "9600"));
    clickAndSettle("Command8");
    // The sent frame appears in the log under its Chinese prefix.
    EXPECT_NE(h.window().monitorText().find("发送: \r\n00 03 00 28 00 01"), std::string::npos) << h.window().monitorText();
    h.click("cmdMonitor");
    monitor = h.monitorWindow();
    ASSERT_NE(monitor, nullptr);
    h.clock.advance(5000);
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("实时监视 - VX36-M 调试软件 V1.0"));
    EXPECT_EQ(monitor->control<QPushButton>("saveRecord")->text(), QStringLiteral("保存调试记录…"));
}

TEST_F(WindowLanguage, UnderTheCLocaleTheDocumentedTextsStay)
{
    expectDocumentedTexts("C");
    test::SavePicture(h.window(), "main-window-zh");
    ASSERT_NE(monitor, nullptr);
    monitor->resize(1100, 760);
    test::SavePicture(*monitor, "monitor-zh");
}

TEST_F(WindowLanguage, UnderAChineseLocaleTheDocumentedTextsStay) { expectDocumentedTexts("zh_CN.UTF-8"); }

TEST_F(WindowLanguage, TheLanguageChosenInTheWindowIsKeptForTheNextStart)
{
    start("zh_CN.UTF-8");
    QMenu* menu = h.window().control("txtMonitor")->findChild<QMenu*>(QStringLiteral("languageMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList choices;
    for (QAction* a : menu->actions())
        choices << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    // Following the system comes first and is checked; the two language names follow.
    EXPECT_EQ(choices.join(QLatin1Char('|')).toStdString(), "跟随系统*|中文|English");
    const auto saved = [this] {
        const auto it = h.settings.values.find({test::kTestAppName, kLanguageSection, kLanguageKey});
        return it == h.settings.values.end() ? std::string("<none>") : it->second;
    };

    // Action 2 is English; choosing it stores "en" and shows one message saying the change applies
    // at the next start.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(saved(), "en");
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.lastText(), text::kLanguageAtNextStart.source());
    // The window goes on in the language it started in.
    EXPECT_EQ(h.text("Command8"), "读取CH1");
    // Choosing the same language again stores nothing new and shows no further message.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(h.messages.shown.size(), 1u) << "the same choice again changes nothing";

    // The next start on this Chinese system: English, unless --lang says otherwise.
    const std::optional<Language> next = LanguageOfCode(saved());
    // A saved English choice outranks a Chinese system locale, and --lang outranks the saved
    // choice.
    EXPECT_EQ(ChooseLanguage(std::nullopt, next, QLocale(QStringLiteral("zh_CN")).uiLanguages()), Language::English);
    EXPECT_EQ(ChooseLanguage(Language::Chinese, next, QLocale(QStringLiteral("zh_CN")).uiLanguages()), Language::Chinese);

    // Action 0, following the system, stores an empty string, which maps to no language.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(saved(), "");
    EXPECT_EQ(LanguageOfCode(saved()), std::nullopt);
}

}  // namespace
}  // namespace vx
