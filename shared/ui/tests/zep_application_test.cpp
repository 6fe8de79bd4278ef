/*
 * Checks that exceptions thrown during event delivery end in the error handler, and that Qt's own
 * texts can be switched to Polish. Both tests change state shared by the process (public
 * variables, handler, hooks, translators), so each one puts it back at its end.
 */
#include "shared/ui/zep_application.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"

#include "testsupport/qt_app.h"

#include <QTranslator>

#include <gtest/gtest.h>

using namespace zep;

TEST(ZepApplication, ExceptionsOfAnEventGoToTheHandler)
{
    ScopedScriptedDialogs shown;
    pub().releaseAll();
    installErrHandle();

    EXPECT_TRUE(ZepApplication::deliverGuarded([] { return true; }));
    EXPECT_FALSE(ZepApplication::deliverGuarded([]() -> bool {
        throw ZepError(1, "File 'prac.dbf' does not exist.");
    }));
    // Error 1 leaves only this flag behind: no dialog is shown and the handler stays installed for
    // the next call.
    EXPECT_TRUE(pub().logical("rep_this"));
    EXPECT_TRUE(shown.shown.empty());

    // Anything else is an error no code expects: the general message, and work ends.
    EXPECT_FALSE(ZepApplication::deliverGuarded([]() -> bool {
        // The variable was never declared, so reading it throws, which is reported as error 12.
        return pub().logical("brak_zmiennej");
    }));
    ASSERT_EQ(shown.messages().size(), 1);
    EXPECT_TRUE(shown.messages()[0].startsWith("Error number: 12\r"));
    EXPECT_EQ(shown.shown[0].title, "Uruchom program ponownie...");
    EXPECT_FALSE(errHandleInstalled());
    errHooks() = ErrHooks();
    pub().releaseAll();
}

TEST(ZepApplication, QtsOwnTextsArePolish)
{
    zep::testing::testApp();
    QTranslator* polish = ZepApplication::loadPolishTranslations();
    ASSERT_NE(polish, nullptr) << "Qt's Polish translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nie"));
    // An installed translator serves the whole process; left in place, it would change the texts
    // that later tests see.
    QCoreApplication::removeTranslator(polish);
    delete polish;
}
