/*
 * Turns a masked yyyy.MM.dd entry into a date and back; the mask requires no digit, so a box can
 * stay empty, and date() then gives an invalid date.
 */
#include "contracts/ui/date_box.h"

#include "shared/ui/masked_entry.h"

namespace zep::contracts {

DateBox::DateBox(const QString& name, QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(name);
    setInputMask(QStringLiteral("0000.00.00"));
    startAtFirstEmpty(this);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000.00.000")) + 12);
}

QDate DateBox::date() const { return QDate::fromString(text(), QStringLiteral("yyyy.MM.dd")); }

void DateBox::setDate(const QDate& date)
{
    setText(date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString());
}

} // namespace zep::contracts
