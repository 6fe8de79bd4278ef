/*
 * Shows one task record and, on save, writes its closing data back to that record. The constructor
 * builds the controls and copies the record's texts into read-only boxes; afterwards the window
 * remembers only the record number. save() therefore looks the cursor up again, goes to the
 * record, locks it, checks the status afresh and writes field after field. Each value first passes
 * through forField(), which fits it to the field's type in the table. A save that returns false
 * leaves the window open with what the user entered.
 */
#include "tools/ui/crm_old.h"

#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zep {
namespace {

const QString kAlias = QStringLiteral("CRM");

// The lookup is repeated on each call and may give null, so the constructor and save() both test
// the result first.
store::Cursor* crm()
{
    return workAreas().cursor("CRM");
}

QPlainTextEdit* textBox(QWidget* parent, const char* name, bool readOnly)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(readOnly);
    box->setMinimumHeight(64);
    return box;
}

// The button ids are the positions counted from 1, so checkedId() can be stored as it is: the
// second option of `opt_jak` is named opt_jak_2 and yields 2. `start` is counted the same way. The
// button group is a child of the box and dies with it; `group` only receives a plain pointer.
QGroupBox* options(QWidget* parent, const QString& caption, const char* name, const QStringList& texts, int start,
                   QButtonGroup** group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* option = new QRadioButton(texts[i], box);
        option->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i + 1));
        (*group)->addButton(option, i + 1);
        layout->addWidget(option);
        option->setChecked(i + 1 == start);
    }
    return box;
}

// `value` in the form the field of that name holds.
store::Value forField(store::Cursor& c, const char* field, const QString& text, const QDateTime& when = {})
{
    // A field the table does not have counts as type C and gets the text. T and D take `when` and
    // ignore `text`, the other types do the reverse, so a caller passing both suits either kind of
    // column.
    const int i = c.table().fieldIndex(field);
    const char type = i >= 0 ? c.table().fields()[static_cast<std::size_t>(i)].type : 'C';
    if (type == 'T')
        return store::Value(toStoreDateTime(when));
    if (type == 'D')
        return store::Value(toStoreDate(when.date()));
    if (type == 'N' || type == 'I')
        return store::Value(text.toDouble());
    return store::Value(text.toStdString());
}

} // namespace

crm_old::crm_old(std::uint32_t recno, QWidget* parent) : ZepWindow(parent), m_recno(recno)
{
    setObjectName(QStringLiteral("crm_old"));
    setWindowTitle(QStringLiteral("Zapis"));
    auto* contractor = textBox(this, "ktr_opis", true);
    auto* task = textBox(this, "tresc", true);
    m_final = textBox(this, "opis_kon", false);
    auto* ways = options(this, QStringLiteral("Sposób"), "opt_jak",
                         {QStringLiteral("telefon"), QStringLiteral("e-mail, fax"), QStringLiteral("poczta"),
                          QStringLiteral("callcenter"), QStringLiteral("osobiście")},
                         1, &m_ways);
    auto* levels = options(this, QStringLiteral("Poziom satysfakcji klienta"), "opt_poziom",
                           {QStringLiteral("1 - bardzo niezadowolony"), QStringLiteral("2 - niezadowolony"),
                            QStringLiteral("3 - obojętny / brak danych"), QStringLiteral("4 - zadowolony"),
                            QStringLiteral("5 - bardzo zadowolony")},
                           3, &m_levels);
    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("bt_save"));
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    // `this->` is needed because the local pointer `save` hides the method of that name.
    connect(save, &QPushButton::clicked, this, [this] { (void)this->save(); });
    connect(end, &QPushButton::clicked, this, &crm_old::closeNow);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Kontrahent"), this), 0, 0, Qt::AlignTop);
    grid->addWidget(contractor, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Treść zadania:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(task, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Opis końcowy"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_final, 2, 1);
    auto* choices = new QHBoxLayout;
    choices->addWidget(ways);
    choices->addWidget(levels);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    resize(720, 560);

    store::Cursor* c = crm();
    // A missing table or an unreachable record ends like record 0: the plain title and empty boxes
    // stay.
    if (m_recno == 0 || !c || !c->go(m_recno))
        return;
    setWindowTitle(QStringLiteral("Zadanie z dnia: ") + dateTimeText(dateTimeOf(*c, "TIME_REJ")));
    contractor->setPlainText(rightTrimmedOf(*c, "KTR_OPIS"));
    task->setPlainText(rightTrimmedOf(*c, "TRESC"));
}

bool crm_old::save()
{
    store::Cursor* c = crm();
    if (m_recno == 0 || !c)
        return false;
    if (!c->go(m_recno) || !c->lockRecord())
        return false;
    // Read again under the lock: another workstation may have closed the task meanwhile.
    bool closed = false;
    if (c->go(m_recno)) {
        const QString status = trimmedOf(*c, "STATUS").toUpper();
        // With another status, such as the OLD written by an earlier closing, nothing is written;
        // the lock is still released below and the result is false.
        if (status == QStringLiteral("NEW") || status == QStringLiteral("AKT")) {
            const QDateTime now = m_clock();
            // Milliseconds are dropped so that the time values and the text stamp name the same
            // second: 14:05:09.730 becomes 14:05:09 and the stamp ends in 140509.
            const QDateTime when(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
            const QString stamp = when.toString(QStringLiteral("yyyyMMddHHmmss"));
            // The chain stops at the first refused field. STATUS stays last so that the task is
            // marked OLD only after the other fields were accepted; add new fields before it.
            closed = replace(QStringLiteral("USER_KON"), forField(*c, "USER_KON", pub().text(QStringLiteral("has_user"))), kAlias)
                  && replace(QStringLiteral("TIME_KON"), forField(*c, "TIME_KON", stamp, when), kAlias)
                  && replace(QStringLiteral("TRESC_KON"), forField(*c, "TRESC_KON", m_final->toPlainText()), kAlias)
                  && replace(QStringLiteral("TIME_UPD"), forField(*c, "TIME_UPD", stamp, when), kAlias)
                  && replace(QStringLiteral("STAMP_UPD"), forField(*c, "STAMP_UPD", stamp), kAlias)
                  && replace(QStringLiteral("JAK_OUT"), forField(*c, "JAK_OUT", QString::number(m_ways->checkedId())), kAlias)
                  && replace(QStringLiteral("POZIOM"), forField(*c, "POZIOM", QString::number(m_levels->checkedId())), kAlias)
                  && replace(QStringLiteral("STATUS"), forField(*c, "STATUS", QStringLiteral("OLD")), kAlias);
            closed = closed && c->flush();
        }
    }
    (void)c->unlockRecord();
    if (closed)
        closeNow();
    return closed;
}

} // namespace zep
