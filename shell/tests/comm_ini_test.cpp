/*
 * Runs comm_ini() against a recording shell and scripted dialogs, then checks the public variables
 * and arrays, the window and the files it leaves behind. The variables are shared by the whole
 * process, so prepare() rebuilds the state of the earlier start-up steps before a call. The
 * table-driven tests repeat that for each row, after putting the marker or memory file of the row
 * in place. The caption test at the end needs none of this and works on variables of its own.
 */
#include "shell/comm_ini.h"

#include "shell/declare.h"
#include "shell/tests/startup_fixture.h"

#include <QFileInfo>

namespace zep::testing {
namespace {

class CommIniTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A folder that cannot be made stops the set-up here, before prepare() makes it the
        // program's data folder.
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        prepare();
    }
    // What the start-up has done before the suite initialisation.
    void prepare()
    {
        // Values left by the previous case are dropped first; otherwise a result such as "first"
        // could come from an earlier run.
        pub().releaseAll();
        declare_version();
        declare_folders(startFolder);
        // Points the program at the folder in which the tests put SCR.MEM, LANG.GER and KONTO.MEM.
        pub().set(QStringLiteral("p_main"), dataFolder);
        declare_foa();
        declare_addresses();
    }

    RecordingShell shell;
    ScopedScriptedDialogs port;
};

TEST_F(CommIniTest, WindowPlaceFromScrMem)
{
    struct Case {
        std::vector<std::pair<QString, PubValue>> scr; // empty: no SCR.MEM
        QRect geometry;
        bool first;
    };
    // QRect takes left before top, the reverse of the scr_t, scr_l order. In the second row the
    // saved top 40 comes out as 100, while 250 in the third row stays. There the left 5 becomes
    // 20, and the missing width and height take the same 750 and 60 as without a file. "first" is
    // true just for the row without SCR.MEM.
    const Case cases[] = {
        {{}, QRect(20, 100, 750, 60), true},
        {{{"scr_t", 40.0}, {"scr_l", 300.0}, {"scr_w", 900.0}, {"scr_h", 70.0}},
         QRect(300, 100, 900, 70), false},
        {{{"scr_t", 250.0}, {"scr_l", 5.0}}, QRect(20, 250, 750, 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry.top());
        // The file of the previous row must go, or a row that stands for a missing SCR.MEM would
        // read it.
        QFile::remove(dataFolder + QStringLiteral("/SCR.MEM"));
        if (!c.scr.empty())
            writeMem(dataFolder + QStringLiteral("/SCR.MEM"), c.scr);
        prepare();
        ASSERT_TRUE(comm_ini(shell, port, nullptr, QDate(2017, 3, 20)));
        EXPECT_EQ(shell.geometry(), c.geometry);
        EXPECT_EQ(pub().logical(QStringLiteral("first")), c.first);
        EXPECT_TRUE(shell.visible);
    }
    // SCR.MEM is only read here.
    EXPECT_TRUE(shell.captions.contains(QStringLiteral("Belton-ZEP v.1.13")));
}

TEST_F(CommIniTest, VatRatesAndInvoiceTitleByDateAndMarker)
{
    struct Case {
        QDate today;
        bool marker;
        double a, b, c;
        const char* lista;
        const char* fk_naz;
    };
    // The first two rows stand on both sides of the rate change at the turn of 2010 and 2011. The
    // title loses its "VAT" somewhere between the dates of the second and third rows. With the
    // marker the rates are 19, 7 and 0 whatever the date, and the list has one entry fewer, but
    // the title still follows the date: 2010 and 2017 differ.
    const Case cases[] = {
        {QDate(2010, 12, 31), false, 22, 7, 3, "22,07,03,00,-1,-2", "Faktura VAT"},
        {QDate(2011, 1, 1), false, 23, 8, 5, "23,08,05,00,-1,-2", "Faktura VAT"},
        {QDate(2013, 1, 1), false, 23, 8, 5, "23,08,05,00,-1,-2", "Faktura"},
        {QDate(2010, 6, 1), true, 19, 7, 0, "19,07,00,-1,-2", "Faktura VAT"},
        {QDate(2017, 3, 20), true, 19, 7, 0, "19,07,00,-1,-2", "Faktura"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + (c.marker ? " LANG.GER" : ""));
        QFile::remove(dataFolder + QStringLiteral("/LANG.GER"));
        if (c.marker) {
            // Opening for writing is enough to create the marker; it stays empty, so its presence
            // alone switches the rates.
            QFile f(dataFolder + QStringLiteral("/LANG.GER"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        prepare();
        ASSERT_TRUE(comm_ini(shell, port, nullptr, c.today));
        EXPECT_EQ(pub().number(QStringLiteral("glob_vat_a")), c.a);
        EXPECT_EQ(pub().number(QStringLiteral("glob_vat_b")), c.b);
        EXPECT_EQ(pub().number(QStringLiteral("glob_vat_c")), c.c);
        EXPECT_EQ(pub().text(QStringLiteral("glob_vat_lista")), QLatin1String(c.lista));
        EXPECT_EQ(pub().text(QStringLiteral("fk_naz")), QLatin1String(c.fk_naz));
        EXPECT_EQ(pub().date(QStringLiteral("glob_dzis")), c.today);
    }
}

TEST_F(CommIniTest, DeclaresTheLibraryStateAndWritesOnlyTabKur)
{
    // A value no declaration would give, so that the check below can tell a kept version from a
    // newly set one.
    pub().set(QStringLiteral("ver_nr"), QStringLiteral("x"));
    // Holds one variable only: kk_numer must come from the file, while kk_regon, absent from it,
    // must be the default of 40 blanks.
    writeMem(dataFolder + QStringLiteral("/KONTO.MEM"),
             {{QStringLiteral("kk_numer"), QStringLiteral("1234567890123")}});
    ASSERT_TRUE(comm_ini(shell, port, nullptr, QDate(2017, 3, 20)));

    // KONTO.MEM was written by the test itself, which leaves TAB_KUR.MEM as the one file
    // comm_ini() adds.
    EXPECT_EQ(filesIn(dataFolder), (QStringList{"KONTO.MEM", "TAB_KUR.MEM"}));
    EXPECT_EQ(pub().text(QStringLiteral("kk_numer")), QStringLiteral("1234567890123"));
    EXPECT_EQ(pub().text(QStringLiteral("kk_regon")), QString(40, u' '));
    EXPECT_EQ(pub().text(QStringLiteral("glob_open")), QStringLiteral("SELECT"));
    // Without VERSION.MEM the version keeps the value it had.
    EXPECT_EQ(pub().text(QStringLiteral("ver_nr")), QStringLiteral("x"));
    EXPECT_EQ(pub().text(QStringLiteral("akt_list")), QStringLiteral("    "));
    // This list and s_npl below have 18 entries each, three digits and a closing bar, the last
    // entry included, so both are 72 characters long.
    EXPECT_EQ(pub().text(QStringLiteral("s_maz")),
              QStringLiteral("145|144|162|163|134|143|158|152|146|156|167|161|166|160|141|149|"
                             "164|165|"));
    EXPECT_EQ(pub().text(QStringLiteral("s_npl")),
              QStringLiteral("101|069|111|079|097|065|115|083|108|076|122|090|122|090|099|067|"
                             "110|078|"));
    EXPECT_EQ(pubArrays().rows(QStringLiteral("vat_stopka")), 10);
    EXPECT_EQ(pubArrays().columns(QStringLiteral("vat_stopka")), 3);
    // The trailing blank belongs to the value; the comparison does not trim it.
    EXPECT_EQ(pub().text(QStringLiteral("op_kat8")), QStringLiteral("sprzedaż "));
    EXPECT_EQ(pub().text(QStringLiteral("kt_kat15")), QStringLiteral("podziękowanie za zakup"));
    EXPECT_EQ(pub().text(QStringLiteral("letters")).size(), 62);
    EXPECT_EQ(pub().text(QStringLiteral("line_biuro")), QStringLiteral("0"));
    EXPECT_EQ(shell.caption(), QStringLiteral("(Belton-ZEP v.1.13) (  )"));
}

} // namespace
} // namespace zep::testing

TEST(WorkCaption, NamesTheProgramAndTheTrimmedFirmLines)
{
    zep::PublicVars v;
    v.declare(QStringLiteral("ap_name"), QStringLiteral("Belton-ZEP"));
    v.declare(QStringLiteral("ap_ver"), QStringLiteral("v.1.13"));
    v.declare(QStringLiteral("line_adr1"), QStringLiteral(" Firma  "));
    v.declare(QStringLiteral("line_adr2"), QStringLiteral("ul. Długa 1 "));
    v.declare(QStringLiteral("line_adr3"), QStringLiteral("Warszawa"));
    // The blanks around each line are cut and one blank is put between them: " Firma  " and "ul.
    // Długa 1 " join as "Firma ul. Długa 1".
    EXPECT_EQ(zep::work_caption(v),
              QStringLiteral("DAVOD o REZUV (Belton-ZEP v.1.13) Firma ul. Długa 1 Warszawa"));
}
