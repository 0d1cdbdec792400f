#pragma once
// The small form asked before a commissioning record is saved: the module's tag or location, the
// reference instrument and its certificate number, and the person. Window-modal and opened without
// blocking (QDialog::open): accepted() goes on with the save.

#include <QDialog>

#include "core/CommissioningRecord.h"

class QLineEdit;

namespace vx {

class ReportForm : public QDialog {
    Q_OBJECT
public:
    ReportForm(const RecordParticulars& remembered, QWidget* parent);

    // What the fields hold, blanks around each removed.
    RecordParticulars particulars() const;
    QLineEdit* field(const char* name) const;

private:
    QLineEdit* m_tag = nullptr;
    QLineEdit* m_instrument = nullptr;
    QLineEdit* m_certificate = nullptr;
    QLineEdit* m_person = nullptr;
};

}  // namespace vx
