#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

// The windows that the main window opens and that other parts of the program provide. Each
// is one replaceable function; while a function is empty its window is not in the program
// yet, and the main window says so instead of opening it. The parts that provide them set
// them once at start-up.

namespace zep {

struct MainZepTargets {
    // Modeless windows: the opened window (the main window keeps the handle of the payroll
    // lists), or nullptr.
    std::function<QWidget*()> zep_licz; // "LISTY PŁAC", handle list_obj
    std::function<QWidget*()> zep_rap;  // "Raporty", no handle
    // Modal windows: return when closed.
    std::function<void()> um_zlec;                 // contracts register, handle umz_obj
    std::function<void()> dni_wol;                 // absence register, handle rejd_obj
    std::function<void(const QDate& first, int span, const QString& kind, int person)> kalend;
    std::function<void(const QString& param)> get_dzi; // departments; "G" picks into glob_dz
    std::function<void(const QString& param)> get_urz; // tax offices; "G" picks into glob_uz
    std::function<void(const QString& param)> get_zaw; // occupations, glob_zw
    std::function<void(const QString& param)> get_stn; // positions, glob_st
    std::function<void(const QString& param)> get_gm;  // municipalities, glob_gm
    std::function<void()> zep_opc;                     // work parameters
    std::function<void(int kod)> zt_start;             // start of employment
    std::function<void(int kod)> zt_stop;              // end of employment
    std::function<void(int kod)> dni_new;              // absence entry
    std::function<void(int kod)> dni_lim;              // leave limits
    std::function<void(int type)> get_prac;            // employee picker; a pick sets glob_ktr
    std::function<void(int kod)> kart_zar;             // earnings card
    // "Koniec pracy": closes every table and ends the program at once. Empty: the start-up's
    // closeAllTables hook, then the global handler's quit hook.
    std::function<void()> quitProgram;
};

MainZepTargets& mainZepTargets();

// The notice for a window that is not in the program yet.
void notThereYet(const QString& what);

} // namespace zep
