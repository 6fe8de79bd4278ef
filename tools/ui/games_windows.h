#pragma once

#include "tools/ui/comm_lib.h"

#include <QDate>

#include <vector>

class QDateEdit;
class QFrame;
class QLabel;

namespace zep {

// "Biorytmy": the three biorhythm curves of a person born on `pole_data` around the day
// `pole_dzien`, drawn in the chart area `baza` as shapes named "lin" (the axis), "obf",
// "obp", "obi" (the dots) and "obd" (the day ticks) followed by the day in three digits.
class games1 final : public comm_lib::maly_form {
    Q_OBJECT
public:
    explicit games1(QWidget* parent = nullptr);

    QDateEdit* birthBox() const { return m_birth; }
    QDateEdit* dayBox() const { return m_day; }
    QWidget* chart() const { return m_chart; }

    // Removes the previous drawing and draws the chart; nothing changes when the dates do not
    // pass the check.
    void draw_bio(const QDate& birth, const QDate& day);

private:
    QDateEdit* m_birth = nullptr;
    QDateEdit* m_day = nullptr;
    QWidget* m_chart = nullptr;
    std::vector<QWidget*> lista_obj;
};

// "Powinowactwa": how far the three cycles of two persons agree today: captions `lab_fiz`,
// `lab_psy`, `lab_int` and bars `sh_fiz`, `sh_psy`, `sh_int` (936 pixels for 100 %).
class games2 final : public comm_lib::maly_form {
    Q_OBJECT
public:
    explicit games2(QWidget* parent = nullptr);

    QDateEdit* firstBox() const { return m_first; }
    QDateEdit* secondBox() const { return m_second; }

    void draw_pow(const QDate& birth1, const QDate& birth2);

private:
    QDateEdit* m_first = nullptr;
    QDateEdit* m_second = nullptr;
    QLabel* m_captions[3] = {};
    QFrame* m_bars[3] = {};
};

// The menu's "Biorytmy" and "Powinowactwa": the windows shown modally.
void game1();
void game2();

} // namespace zep
