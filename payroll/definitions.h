#pragma once

#include "shared/store/cursor.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the definition windows do to the shared tables: salary components (SKL), the open
// algorithm and parameter sets (ALG, PAR), component and employee templates (SZ_S/SZ_SL,
// SZ_P/SZ_PL) and the employees' individual values (PSKL). Every change is written at once,
// one record at a time.

namespace zep::payroll {

// ---- Salary components ----

enum class ComponentKind { Fixed, Computed, Individual }; // "S", "O", "D"

// The edit panel of the components window.
struct ComponentPanel {
    int pozycja = 0;
    QString kod;
    QString nazwa;
    QString opis;
    ComponentKind kind = ComponentKind::Fixed;
    QString typAlg; // "A", "P" or neither (empty)
    int nrAlg = 0;
    double kwota = 0;
    bool zus = false;
    bool podatek = false;
    bool wydruk = false;
    bool wynik = false;
    bool wyplata = false;
    bool zerowany = false;
    QString kodZus;
    QString jednostka;
    QString konto;
    QString strona;
    QString znak;
    QString konto2;
};

// The panel of the component at the cursor's record.
ComponentPanel readComponent(store::Cursor& skl);

enum class SaveResult { Saved, Moved, Failed };
// "Zapisz zmiany": stores the panel into the cursor's current record when it is still the
// component the panel shows (else Moved, nothing written). Failed after a message when the
// record could not be written (held by another workstation, a failing disk).
SaveResult saveComponent(store::Cursor& skl, const ComponentPanel& panel);

// ---- Algorithm and parameter sets ----

// Writes one cell of the open set's record `recno` (`KOD`, `NAZWA`, `ALGORYTM`, `WARTOSC`).
// A formula is checked first: a faulty one is written only when the user confirms the
// question that names the fault and its column. True when written.
bool writeSetCell(store::Cursor& set, std::uint32_t recno, const QString& field, const QString& typed);

// ---- Templates ----

enum class TemplateType { Components, Employees }; // "S", "P"

// The aliases of a type's headers and items.
const char* headerAlias(TemplateType type);
const char* itemAlias(TemplateType type);

// The picker's opening: headers in symbol order; a first header with an empty symbol is
// deleted. The cursor is left on the first header.
void tidyHeaders(store::Cursor& headers);
// "Nowy": a header of that symbol (capitals) and name, unless the symbol is empty or taken.
// True when added.
bool addTemplate(store::Cursor& headers, const QString& symbol, const QString& name);
// Deletes the header at the cursor with its items, so that a later template of the same
// symbol starts empty.
bool deleteTemplate(store::Cursor& headers, store::Cursor& items);

struct TemplateItem {
    int pozycja = 0;
    int kod = 0;
    std::uint32_t recno = 0;
};
// The items of a template in tag order (position, then number).
std::vector<TemplateItem> templateItems(store::Cursor& items, const QString& symbol);
// Stores the count in the header's ILOSC.
void storeItemCount(store::Cursor& headers, const QString& symbol, int count);

enum class AddItem { Added, Ignored, Duplicate, Failed };
// "Dodaj do szablonu": number 0 is ignored, a number the template holds is refused (the
// message is the caller's), otherwise an item of position 0 is appended.
AddItem addTemplateItem(store::Cursor& items, const QString& symbol, int kod);
bool removeTemplateItem(store::Cursor& items, std::uint32_t recno);

// ---- Individual values ----

struct IndividualComponent {
    int pozycja = 0;
    QString kod;
    QString nazwa;
    QString opis;
};
struct IndividualEmployee {
    int kod = 0;
    QString imie;
    QString nazwisko;
};
// The components of kind "D" of a component template, in its order.
std::vector<IndividualComponent> individualComponents(store::Cursor& szSl, store::Cursor& skl, const QString& symbol);
// The employees of an employee template, in its order, named from PRAC.
std::vector<IndividualEmployee> templateEmployees(store::Cursor& szPl, store::Cursor& prac, const QString& symbol);
// The standing value of each employee for the component (0 without a row).
std::vector<double> individualValues(store::Cursor& pskl, const std::vector<IndividualEmployee>& employees, int component);
// Writes each employee's value (rounded to 2 decimals), appending a row of kind "S" where the
// employee has none. False after the first write that failed (already reported).
bool storeIndividualValues(store::Cursor& pskl, const std::vector<IndividualEmployee>& employees, int component,
                           const std::vector<double>& values);

} // namespace zep::payroll
