/*
 * Builds the window-modal form that asks for four particulars before a record is saved, prefills
 * each line edit from the remembered values, and reads them back. The constructor gives each edit
 * an object name, which is how field() finds it again through findChild. particulars() reads the
 * four stored edit pointers instead.
 */
#include "monitor/window/ReportForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/window/MonitorTexts.h"
#include "platform/qt/WindowFont.h"

namespace vx {

namespace {

namespace t = text::monitor;

QString U(const char* text) { return QString::fromUtf8(text); }

// A particular is one line of text; a customer's file has room for this much of it.
constexpr int kLongestField = 120;

}  // namespace

ReportForm::ReportForm(const RecordParticulars& remembered, QWidget* parent) : QDialog(parent)
{
    // When the window font puts Latin first, the dialog takes that face at its current point size,
    // and the edits and labels inherit it.
    if (LatinFirstWindowFont())
        setFont(WindowFont(font().pointSizeF()));
    setObjectName(QStringLiteral("recordForm"));
    setWindowTitle(U(t::kSaveRecord));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(U(t::kRecordFormNote)));
    auto* form = new QFormLayout();
    // Each edit gets an object name, is capped at kLongestField characters, and is at least 24
    // advances of the character 0x4E2D wide in its own font. It is returned so the caller can keep
    // the pointer.
    const auto add = [&](const char* name, const char* label, const std::string& value) {
        auto* edit = new QLineEdit(QString::fromStdString(value));
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(kLongestField);
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QChar(0x4E2D)) * 24);
        form->addRow(U(label) + QStringLiteral(":"), edit);
        return edit;
    };
    m_tag = add("tag", t::kRecordTag, remembered.tag);
    m_instrument = add("instrument", t::kRecordInstrument, remembered.instrument);
    m_certificate = add("certificate", t::kRecordCertificate, remembered.certificate);
    m_person = add("person", t::kRecordPerson, remembered.person);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(U(t::kRecordSave));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

RecordParticulars ReportForm::particulars() const
{
    // trimmed() drops whitespace at both ends, so a field of only blanks gives an empty string.
    const auto text = [](const QLineEdit* edit) { return edit->text().trimmed().toStdString(); };
    return RecordParticulars{text(m_tag), text(m_instrument), text(m_certificate), text(m_person)};
}

// Looks a child up by the object name given in the constructor ("tag", "instrument",
// "certificate", "person"). Any other name gives nullptr.
QLineEdit* ReportForm::field(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

}  // namespace vx
