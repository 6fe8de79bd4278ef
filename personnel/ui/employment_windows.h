#pragma once

#include "personnel/employment.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace zep::personnel {

// "Rejestracja początku zatrudnienia": the start of the employment of the employee `kod`.
// Modal; "Rejestruj" records it and closes, "Rezygnacja" closes without writing.
class zt_start final : public ZepWindow {
    Q_OBJECT
public:
    zt_start(store::Session& session, int kod, QWidget* parent = nullptr);

    Hiring hiring() const;

private:
    void pick(QLineEdit* box, bool department);
    void onRegister();

    store::Session& m_session;
    int m_kod;
    QLineEdit* m_start = nullptr;
    QRadioButton* m_fixed = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_dzial = nullptr;
    QLineEdit* m_etat1 = nullptr;
    QLineEdit* m_etat2 = nullptr;
    QRadioButton* m_hourly = nullptr;
    QLineEdit* m_stanowisko = nullptr;
    QLineEdit* m_special = nullptr;
};

// "Rejestracja zwolnienia z pracy": the end of the employment of the employee `kod`. Modal;
// "Rejestruj" records it and closes; "Rezygnacja" and "Wydruk świadectwa pracy" close without
// writing.
class zt_stop final : public ZepWindow {
    Q_OBJECT
public:
    zt_stop(store::Session& session, int kod, QWidget* parent = nullptr);

    Dismissal dismissal() const;

private:
    void onRegister();

    store::Session& m_session;
    int m_kod;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_powod = nullptr;
    QLineEdit* m_sposob = nullptr;
};

} // namespace zep::personnel
