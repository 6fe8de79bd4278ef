/*
 * Runs whole start-ups with a scripted identity prompt and checks when the prompt is asked, what
 * reaches the identity file in the start folder, and which identifiers checkAdminId() then
 * accepts. The prompt counts its questions, so a test can tell an identity read from the file from
 * one that was typed. The last test checks hashing by itself, without a start-up.
 */
#include "shell/identity.h"

#include "shell/tests/startup_fixture.h"

namespace zep::testing {
namespace {

// Only the first line, the identifier and the office flag vary; the fixed address lines carry
// Polish letters, so the storing of those is exercised too.
IdentityAnswer answer(const QString& line1, const QString& id, bool office = false)
{
    return {line1, QStringLiteral("ul. Żytnia 7"), QStringLiteral("01-234 Gdańsk"), office, id};
}

QByteArray identityBytes(const QString& folder)
{
    QFile f(folder + u'/' + QLatin1String(kIdentityFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An absent file and an empty one both give an empty array here.
    return f.readAll();
}

TEST_F(StartupTest, AFreshInstallationIsAskedForItsIdentityOnce)
{
    ScriptedIdentityPrompt prompt;
    prompt.answers.push_back(answer(QStringLiteral("Zakład Usług Ślusarskich"),
                                    QStringLiteral("Ab1ł"), true));
    {
        // The first start has a scope of its own, so its shell and scripted dialogs are gone
        // before the second start makes new ones.
        RecordingShell shell;
        ScopedScriptedDialogs port;
        port.folders.push_back(dataFolder);
        ASSERT_TRUE(runStart(shell, port, &prompt));
    }
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(pub().text(QStringLiteral("line_adr1")), QStringLiteral("Zakład Usług Ślusarskich"));
    EXPECT_EQ(pub().text(QStringLiteral("line_adr3")), QStringLiteral("01-234 Gdańsk"));
    EXPECT_EQ(pub().text(QStringLiteral("line_biuro")), QStringLiteral("1"));

    // Stored in the start folder, the letters in code page 852 (ł 136, Ś 151, ń 228), the
    // identifier only as its hash.
    const QByteArray bytes = identityBytes(startFolder);
    // The literal is split after \x88 because the letters "ad" are hexadecimal digits and would be
    // taken into the escape.
    EXPECT_TRUE(bytes.contains(QByteArray("ADR1=Zak\x88" "ad Us\x88ug \x97lusarskich\r\n")));
    EXPECT_TRUE(bytes.contains(QByteArray("ADR3=01-234 Gda\xe4sk\r\n")));
    EXPECT_TRUE(bytes.contains("HASLO=$argon2id$"));
    EXPECT_FALSE(bytes.toUpper().contains("AB1"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + u'/' + QLatin1String(kIdentityFile)));

    struct Case {
        QString typed;
        bool granted;
    };
    // The identifier was given as "Ab1ł". Letter case does not matter, for "ł" either, but blanks
    // count on both sides, "L" does not pass for "Ł", and a missing character refuses.
    const Case cases[] = {
        {QStringLiteral("AB1Ł"), true}, {QStringLiteral("ab1ł"), true},
        {QStringLiteral("AB1"), false}, {QStringLiteral("AB1Ł "), false},
        {QStringLiteral(" AB1Ł"), false}, {QString(), false}, {QStringLiteral("AB1L"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkAdminId(c.typed), c.granted) << c.typed.toStdString();

    // The next start reads it and asks nothing.
    RecordingShell shell;
    ScopedScriptedDialogs port;
    ASSERT_TRUE(runStart(shell, port, &prompt));
    // The prompt is the same object as in the first start, so a count still at 1 proves that
    // nothing was asked.
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(pub().text(QStringLiteral("line_adr1")), QStringLiteral("Zakład Usług Ślusarskich"));
    // This time the hash checked against came from the file, not from a typed answer.
    EXPECT_TRUE(checkAdminId(QStringLiteral("ab1ł")));
}

TEST_F(StartupTest, RefusedIdentityAnswersAreAskedAgain)
{
    knownDataFolder(dataFolder);
    ScriptedIdentityPrompt prompt;
    // Three characters are too few, and a leading blank does not make up the fourth in the next
    // answer. The two answers after that have a good identifier, so it is their first line that is
    // refused.
    prompt.answers.push_back(answer(QStringLiteral("Firma"), QStringLiteral("ABC")));
    prompt.answers.push_back(answer(QStringLiteral("Firma"), QStringLiteral(" ABC")));
    // "©" is byte 169 in code page 1250, which code page 852 reads as "ę".
    prompt.answers.push_back(answer(QStringLiteral("Firma ©"), QStringLiteral("ABCD")));
    // "Ж" exists in neither of the two code pages.
    prompt.answers.push_back(answer(QStringLiteral("Firma Ж"), QStringLiteral("ABCD")));
    prompt.answers.push_back(answer(QStringLiteral("Firma"), QStringLiteral("WXYZ")));
    RecordingShell shell;
    ScopedScriptedDialogs port;
    ASSERT_TRUE(runStart(shell, port, &prompt));

    EXPECT_EQ(prompt.asked, 5);
    EXPECT_EQ(port.messages().size(), 4 + 1); // four refusals, then the container warning
    EXPECT_EQ(pub().text(QStringLiteral("line_adr1")), QStringLiteral("Firma"));
    // The identifier of the accepted fifth answer counts, not the "ABCD" of the refused ones.
    EXPECT_TRUE(checkAdminId(QStringLiteral("wxyz")));
}

TEST_F(StartupTest, AnIdentityThatIsNotGivenLocksTheAdministrator)
{
    knownDataFolder(dataFolder);
    ScriptedIdentityPrompt prompt; // gives up
    RecordingShell shell;
    ScopedScriptedDialogs port;
    // Giving up does not stop the start; the program runs on with no identity stored.
    ASSERT_TRUE(runStart(shell, port, &prompt));

    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(identityBytes(startFolder).isEmpty());
    EXPECT_EQ(pub().text(QStringLiteral("line_haslo")), QString());
    EXPECT_EQ(pub().text(QStringLiteral("line_biuro")), QStringLiteral("0"));
    // The stored hash is empty here, and an empty typed text must not match it.
    EXPECT_FALSE(checkAdminId(QString()));
    EXPECT_FALSE(checkAdminId(QStringLiteral("    ")));
}

TEST_F(StartupTest, ADamagedIdentityFileIsReportedAndKept)
{
    struct Case {
        QByteArray content;
    };
    // A file of another form, one without its HASLO line, and one whose HASLO is no hash.
    const Case cases[] = {
        {"garbage"},
        {"ZEP-IDENT 1\r\nADR1=a\r\nADR2=b\r\nADR3=c\r\nBIURO=0\r\n"},
        // An identifier in the clear is never taken.
        {"ZEP-IDENT 1\r\nADR1=a\r\nADR2=b\r\nADR3=c\r\nBIURO=0\r\nHASLO=ABCD\r\n"},
    };
    knownDataFolder(dataFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        {
            QFile f(startFolder + u'/' + QLatin1String(kIdentityFile));
            // WriteOnly truncates, so nothing of the previous case remains in the file.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ScriptedIdentityPrompt prompt;
        // An answer is ready although none should be taken: were the prompt asked, the start would
        // replace the file and the checks below would fail.
        prompt.answers.push_back(answer(QStringLiteral("Firma"), QStringLiteral("ABCD")));
        RecordingShell shell;
        ScopedScriptedDialogs port;
        ASSERT_TRUE(runStart(shell, port, &prompt));
        EXPECT_EQ(prompt.asked, 0);
        EXPECT_EQ(port.messages().size(), 2); // the damage, then the container warning
        // The file must stay byte for byte as it was, so its content can still be looked at after
        // the start.
        EXPECT_EQ(identityBytes(startFolder), c.content);
        // In the last case this is the very text in the file, and it is still refused.
        EXPECT_FALSE(checkAdminId(QStringLiteral("ABCD")));
    }
}

TEST(AdminId, HashesAreSaltedAndVerify)
{
    const QString a = hashAdminId(QStringLiteral("qwer"));
    const QString b = hashAdminId(QStringLiteral("QWER"));
    ASSERT_FALSE(a.isEmpty());
    // The two identifiers are equal but for case, which the checks ignore, yet their hashes differ
    // through the salt. Hashes therefore cannot be compared as texts; checkAdminId() has to verify
    // them.
    EXPECT_NE(a, b);
    EXPECT_TRUE(checkAdminId(QStringLiteral("QWER"), a));
    EXPECT_TRUE(checkAdminId(QStringLiteral("qwer"), b));
    EXPECT_FALSE(checkAdminId(QStringLiteral("QWE"), a));
    // A stored text that is not a hash is refused even when it equals what was typed.
    EXPECT_FALSE(checkAdminId(QStringLiteral("QWER"), QStringLiteral("QWER")));
}

} // namespace
} // namespace zep::testing
