#pragma once

#include <QDate>
#include <QLineEdit>

// A date typed as yyyy.mm.dd; an empty box, or one that spells no day, is the empty date, so
// a window checks its boxes with datesTyped (shared/ui/masked_entry.h) before it uses them.

namespace zep::contracts {

class DateBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(const QString& name, QWidget* parent = nullptr);
    QDate date() const;
    void setDate(const QDate& date);
};

} // namespace zep::contracts
