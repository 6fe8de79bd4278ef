#pragma once

#include "shared/lib/pubvars.h"
#include "shared/store/session.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The KEDU 1.0 declaration file of the social insurance institution's payer program: one tag
// or one positional value per line, every line ended by CR LF, texts in ISO 8859-2 as the
// file's opening declares. The writer reads the month's payroll lists, contracts, absences and
// components through its own cursors over the shared tables (PRAC, LST, LSS, A_LST, A_SKL,
// UMZ, PRW, SKL), so the records that the windows show stay where they are.

namespace zep::payroll {

class DeclarationTables;

// The declaration settings `plt_*` (PLATNIK.MEM): which salary component (POZYCJA of SKLADN)
// feeds which field, and the payer's identification.
struct KeduSettings {
    int er = 0, cw = 0, uz = 0, keu = 0, kru = 0, kuc = 0, kuz = 0, kep = 0, krp = 0, kuw = 0,
        kob = 0, iro = 0, kro = 0, kwy = 0, ipi = 0, kpi = 0, dni = 0, cho = 0, wlc = 0,
        fpr = 0, fgs = 0;
    double skw = 1.62; // accident insurance rate, percent
    int zpc = 0;       // sheltered-employment status 0..3
    int ilrn = 11;     // more counted persons than this: ZUSRCA
    QString nip, regon, pesel, dow, skrot, wnaz, wim, rodz = QStringLiteral("1");
    QDate ur;

    static KeduSettings fromVars(const PublicVars& vars = pub());
};

// Which payroll lists a run counts.
enum class KeduLists { All, Closed, Open }; // "W", "Z", "O"
KeduLists keduListsFromLetter(const QString& letter);

// What one run declares.
struct KeduContext {
    int rr = 0, mm = 0;           // report year and month
    KeduLists lists = KeduLists::All;
    QString num;                  // report identifier: nn mm yyyy
    QDate dat_rap;                // report date
    bool many_prac = false;       // ZUSRCA instead of ZUSRNA
    int dni_prac = 0;             // working days of the firm calendar month

    std::array<double, 1000> tab_kdu{}; // run totals by component number
    int sum_prac = 0;
    double sum_etat = 0;
    int sum_chorych = 0;
    double sum_zdro = 0, sum_zas = 0, do_zapl = 0;
    double skl_e_wl = 0, skl_r_wl = 0, skl_wyp_wlc = 0;
};

// A value that does not fit its positional field: the run stops and names both.
struct KeduOverflow : std::runtime_error {
    KeduOverflow(const QString& field, const QString& who);
    QString field;
    QString who; // the person, or empty for a field of the settlement declaration
};

// A letter of a line that the file's code page cannot hold: the run stops and names the
// person (empty for the payer's data).
struct KeduUnencodable : std::runtime_error {
    KeduUnencodable(QChar letter, const QString& who);
    QChar letter;
    QString who;
};

// Writes one line's bytes (CR LF included) and gives the number of bytes written.
using KeduLineOut = std::function<qint64(const QByteArray&)>;

// The line as the file holds it: ISO 8859-2 bytes followed by CR LF; nothing when a
// character of it has no place in ISO 8859-2.
std::optional<QByteArray> keduLineBytes(const QString& text);

class KeduWriter {
public:
    KeduWriter(store::Session& session, const KeduSettings& settings, KeduContext& context,
               KeduLineOut out);
    ~KeduWriter();

    // The opening of the file (empty `dok` or "MAIN") or of the document "RNA", "RCA", "RSA"
    // or "DRA", its payer element included; false when a line of it was not written whole.
    bool nagl_plik(const QString& dok = QString());
    bool stop_plik(const QString& dok = QString());
    void opis_platnika();
    bool czy_RSA();
    bool do_ZUS_RNA(int kod);
    bool do_ZUS_RSA(int kod);
    void lista_RNA();
    void lista_RCA();
    void lista_RSA();
    void tresc_DRA();

    // Lines that were not written whole, counted over the writer's life; the first one's
    // number in the file.
    int failedLines() const { return m_failed; }
    int firstFailedLine() const { return m_firstFailed; }
    int linesWritten() const { return m_lines; }

    // Called once per person walked by the person and benefit reports.
    std::function<void()> onPerson;

private:
    bool pisz_line(const QString& text);
    bool zap_line(const QString& text);
    void lista_persons(bool rca);
    void personElement(store::Cursor& prac, bool rca);
    void monthRows(int kod, const std::function<void(int component, double value)>& row);
    // The person's value rows of the month (component, value). While the person reports walk
    // the persons, the rows of the person in hand are read once for the question whether to
    // declare him and for his element.
    const std::vector<std::pair<int, double>>& personRows(int kod);
    bool hasMonthContract(int kod);
    void upd_tabs(int component, double amount);
    double personSum(int setting) const;
    double runTotal(int setting) const;
    QString amount(double zloty, int width, const char* field) const;
    QString count(double value, int width, const char* field) const;

    store::Session& m_session;
    KeduSettings m_s;
    KeduContext& m_c;
    KeduLineOut m_out;
    std::unique_ptr<DeclarationTables> m_t;
    std::array<double, 1000> m_tab_skp{};
    QString m_who; // the person being written, for overflow messages
    std::vector<std::pair<int, double>> m_rows;
    int m_rowsOf = 0;
    bool m_keepRows = false;
    bool m_blockOk = true;
    int m_lines = 0;
    int m_failed = 0;
    int m_firstFailed = 0;
};

// ---- The export run ----

struct KeduRunRequest {
    int month = 0, year = 0;             // the month of the payroll lists
    QString lists = QStringLiteral("W"); // "W", "Z" or "O"
    int idNumber = 1, idMonth = 0, idYear = 0;
    QDate reportDate;
    QString fileName; // as typed, without ".KDU"
    QString folder;   // as typed; empty: the data folder
};

// What the section proposes when it opens on `today`: this month for the lists, identifier 1
// of the next month, today as the report date, file name and folder from the settings.
KeduRunRequest keduDefaults(const QDate& today, const PublicVars& vars = pub());

struct KeduRunResult {
    bool ok = false;
    QString path;    // the file written (local path)
    QString message; // the message shown at the end
};

struct KeduRunHooks {
    std::function<void(int done, int total)> progress;
    // Writes a line's bytes into the open file; empty: the file's own write. Lets tests
    // stand in a disk that fails.
    std::function<qint64(const QByteArray& bytes, const std::function<qint64(const QByteArray&)>& write)>
        lineWrite;
};

// The run of "eksportuj": saves the file name and folder into PLATNIK.MEM of `dataFolder`,
// chooses the report of persons, checks the firm calendar, writes the file under a temporary
// name and gives it its name only when every line was written whole. Every message goes
// through the dialog port.
KeduRunResult kedu_run(store::Session& session, const KeduRunRequest& request,
                       const QString& dataFolder, PublicVars& vars = pub(),
                       const KeduRunHooks& hooks = {});

// The file's name and folder remembered, then every `plt_*` saved to PLATNIK.MEM.
bool saveKeduSettings(const QString& dataFolder, const PublicVars& vars = pub());

} // namespace zep::payroll
