// Login, password change and supervisor password windows.
#include "Credentials.h"
#include "IniFile.h"
#include "Pause.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "UAwalProto.h"
#include "UChangePassWord.h"
#include "UPassWord.h"
#include "YearFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QLabel>
#include <QtTest>

// Each slot builds its own YearFixture and ScriptedUi. Login failures persist over the run, so
// init resets them before every slot.
class TestSecurity : public QObject
{
    Q_OBJECT

    static void addUser(TDM &dm, int id, const QString &login, const QString &password, int type, int blocked)
    {
        // Leaves PW empty and stores HashPassword of the password exactly as given, with no
        // upper-casing. NOM and PRENOM are the "NOM PRENOM" that the blocked-user message shows.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                          "VALUES (:ID, :U, '', :H, 1, :B, 'NOM', 'PRENOM', :T)"),
                           {{"ID", id}, {"U", login}, {"H", HashPassword(password)}, {"B", blocked}, {"T", type}});
        // Commits the row before any window reads the users table.
        dm.CommitOrRestore();
    }

    // Types into the login window and presses OK; returns whether it closed accepted.
    static int login(TDM &dm, AppState &st, const QString &user, const QString &password, int presses = 1)
    {
        // Returns -1 while the window is still open after the presses. Otherwise it returns the
        // dialog's result, Accepted or Rejected.
        TfrmPassWord w(dm, st);
        w.show();
        w.edUserId->clear();
        QTest::keyClicks(w.edUserId, user);
        QTest::keyClicks(w.edPassword, password);
        // Stops pressing once the window hides, so extra presses never reach a closed dialog.
        for (int i = 0; i < presses && w.isVisible(); ++i)
            w.btnOk->click();
        return w.isVisible() ? -1 : w.result();
    }

    static bool fileContains(const QString &path, const QByteArray &needle)
    {
        QFile f(path);
        // Also returns false when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(needle);
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init() { Credentials::ResetFailureCounters(); }

    // A year's first state: one MANAGER row with an empty clear password, a hash of the empty
    // string, NOM ADMIN and ACCESS 9. An empty password logs in as administrator but not as
    // supervisor.
    void firstStartOffersManagerWithAnEmptyPassword()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        fx.state().NetworkEdition = false;
        TfrmPassWord w(dm, fx.state());
        QCOMPARE(w.windowTitle(), QStringLiteral("Mot de passe - MN"));
        QCOMPARE(w.edUserId->text(), QStringLiteral("MANAGER"));
        QCOMPARE(w.btnOk->text(), QStringLiteral("OK    "));
        QCOMPARE(w.edPassword->maxLength(), 10);
        QCOMPARE(w.edPassword->echoMode(), QLineEdit::Password);
        // The status bar names the whole database path, shortened in the middle if it must be.
        w.show();
        QLabel *path = w.statusPanel(3);
        QCOMPARE(path->toolTip(), fx.state().DatabasePath);
        // The elided text is read only after layout has given the panel more than 40 pixels.
        QTRY_VERIFY(path->width() > 40);
        const QString shown = path->text();
        // Accepts the full path or a middle-elided one. For example, "C:/a…/x.FDB" passes when the
        // path starts with "C:/a" and ends with "/x.FDB".
        QVERIFY2(shown == fx.state().DatabasePath
                     || (shown.contains(QChar(0x2026)) && fx.state().DatabasePath.endsWith(shown.section(QChar(0x2026), 1))
                         && fx.state().DatabasePath.startsWith(shown.section(QChar(0x2026), 0, 0))),
                 qPrintable(shown));
        QVERIFY(shown.endsWith(QLatin1String(".FDB")));
        QVERIFY(path->fontMetrics().horizontalAdvance(shown) <= path->contentsRect().width());
        // Row columns by index: 1 is the login, 2 PW, 3 PW_HASH, 4 NOM and 6 ACCESS.
        const fb::ResultSet rs = fb::Query(dm.MAIN_DB, QStringLiteral("SELECT ID_USER, USER_ID, PW, PW_HASH, NOM, PRENOM, ACCESS, TYPE_USER FROM T_USERS")).fetchAll();
        QCOMPARE(int(rs.rows.size()), 1);
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("MANAGER"));
        QCOMPARE(rs.rows[0][2].toString(), QString());
        QVERIFY(VerifyPassword(rs.rows[0][3].toString(), QString()));
        QCOMPARE(rs.rows[0][4].toString(), QStringLiteral("ADMIN"));
        QCOMPARE(rs.rows[0][6].toInt(), 9);
        w.btnOk->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(fx.state().IsAdministrator);
        QVERIFY(!fx.state().IsSupervisor);
        QCOMPARE(fx.state().CurrentUserId, rs.rows[0][0].toInt());
        QCOMPARE(fx.state().CurrentLogin, QStringLiteral("MANAGER"));
        fx.state().NetworkEdition = true;
        QCOMPARE(TfrmPassWord(dm, fx.state()).windowTitle(), QStringLiteral("Mot de passe - NT"));
        VERIFY_UI(ui);
    }

    void blockedUsers()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        addUser(dm, 2, QStringLiteral("ALI"), QStringLiteral("SECRET"), 1, 1);
        addUser(dm, 3, QStringLiteral("CHEF"), QStringLiteral("CHEF1"), 0, 1);
        ui.expectMessage(Msg::Information, QStringLiteral("NOM PRENOM : Utilisateur bloqué par l'administrateur !"));
        // A blocked user is refused in an open window, and the refusal adds no login failure.
        QCOMPARE(login(dm, fx.state(), QStringLiteral("ALI"), QStringLiteral("SECRET")), -1); // stays open
        QCOMPARE(Credentials::LoginFailures(), 0);
        QCOMPARE(login(dm, fx.state(), QStringLiteral("CHEF"), QStringLiteral("CHEF1")), int(QDialog::Accepted));
        QVERIFY(fx.state().IsAdministrator);
        // After an administrator, a blocked non-administrator is still refused.
        ui.expectMessage(Msg::Information, QStringLiteral("NOM PRENOM : Utilisateur bloqué par l'administrateur !"));
        // IsAdministrator is now true from the previous login, yet the blocked type 1 user is
        // still refused.
        QCOMPARE(login(dm, fx.state(), QStringLiteral("ALI"), QStringLiteral("SECRET")), -1);
        VERIFY_UI(ui);
    }

    void typedLettersBecomeUpperCaseAndTheLoginMustMatchExactly()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        addUser(dm, 2, QStringLiteral("ALI"), QStringLiteral("SECRET"), 1, 0);
        addUser(dm, 4, QStringLiteral("OMAR"), QStringLiteral("lower"), 1, 0);
        // Typed in lower case, both fields hand on upper case, so they match the user stored with
        // SECRET.
        QCOMPARE(login(dm, fx.state(), QStringLiteral("ali"), QStringLiteral("secret")), int(QDialog::Accepted));
        QCOMPARE(fx.state().CurrentUserId, 2);
        // A password stored with lower-case letters can never match what is typed.
        ui.expectMessage(Msg::Information, QStringLiteral("Combinaison Utilisateur et Mot de Passe incorrecte !"));
        // The stored hash is of "lower", while the field hands on "LOWER", so the two never match.
        QCOMPARE(login(dm, fx.state(), QStringLiteral("OMAR"), QStringLiteral("lower")), -1);
        // A wrong password leaves the current user as he was.
        fx.state().CurrentUserId = 7;
        QVERIFY(!Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("ALI"), QStringLiteral("FAUX")));
        QCOMPARE(fx.state().CurrentUserId, 7);
        // CheckCredentials is called directly, without the fields. It compares the login exactly,
        // so a trailing space or a diaeresis fails.
        QVERIFY(!Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("ALI "), QStringLiteral("SECRET")));
        QVERIFY(!Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("ALÏ"), QStringLiteral("SECRET")));
        VERIFY_UI(ui);
    }

    void threeFailuresOverTheWholeRun()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        addUser(dm, 2, QStringLiteral("ALI"), QStringLiteral("SECRET"), 1, 0);
        const QString refused = QStringLiteral("Combinaison Utilisateur et Mot de Passe incorrecte !");
        // Two wrong passwords, then the right one.
        {
            TfrmPassWord w(dm, fx.state());
            w.show();
            w.edUserId->setText(QStringLiteral("ALI"));
            // All three presses go to the same window. It stays open after each refusal and closes
            // accepted on the right password.
            for (const char *pw : {"X", "Y", "SECRET"}) {
                if (QLatin1String(pw) != QLatin1String("SECRET"))
                    ui.expectMessage(Msg::Information, refused);
                w.edPassword->setText(QLatin1String(pw));
                w.btnOk->click();
            }
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        // One more try for the rest of the run: the next refusal closes as
        // cancelled, a login longer than the column's 20 characters included
        // (the field keeps 20; the refusal is the usual one).
        ui.expectMessage(Msg::Information, refused);
        // Gives a known value other than -1, so the -1 read at the end comes from the Cancel
        // button.
        fx.state().CurrentUserId = 2;
        const QString tooLong(25, QLatin1Char('A'));
        QCOMPARE(login(dm, fx.state(), tooLong, QStringLiteral("Z")), int(QDialog::Rejected));
        {
            TfrmPassWord w(dm, fx.state());
            w.edUserId->setText(tooLong);
            // setText keeps only the first 20 of the 25 letters.
            QCOMPARE(w.edUserId->text(), QString(20, QLatin1Char('A')));
        }
        QCOMPARE(Credentials::LoginFailures(), 3);
        // Annuler sets the user to -1.
        TfrmPassWord w(dm, fx.state());
        w.btnCancel->click();
        QCOMPARE(fx.state().CurrentUserId, -1);
        VERIFY_UI(ui);
    }

    // The supervisor check works from SupervisorLoginHash alone, with the users table empty. It
    // sets IsSupervisor and leaves CurrentUserId at 42. A wrong secret clears IsSupervisor again.
    void supervisorCombinationNeedsNoRow()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        fx.state().SupervisorLoginHash = HashPassword(QLatin1String(Config::DefaultSupervisorLogin));
        fx.state().CurrentUserId = 42;
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_USERS"));
        dm.CommitOrRestore();
        QVERIFY(Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("MANAGER"), QStringLiteral("/KAVIM/")));
        QVERIFY(fx.state().IsSupervisor);
        QCOMPARE(fx.state().CurrentUserId, 42);
        QVERIFY(!Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("MANAGER"), QStringLiteral("/TAKOLI/")));
        QVERIFY(!fx.state().IsSupervisor);
        VERIFY_UI(ui);
    }

    void passwordChange()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        addUser(dm, 2, QStringLiteral("ALI"), QStringLiteral("QZOLD7"), 1, 0);
        fx.state().CurrentLogin = QStringLiteral("ALI");
        fx.state().CurrentUserId = 2;
        auto hash = [&]() { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE ID_USER=2")).toString(); };
        const QString before = hash();
        // Each run builds a fresh window on the heap, types the three fields and presses OK. It
        // returns -1 if the window stays open, or the result otherwise, then deletes the window.
        auto run = [&](const char *old, const char *n1, const char *n2) {
            auto *w = new TfrmChangePassWord(dm, fx.state());
            w->show();
            QTest::keyClicks(w->edOldPW, QLatin1String(old));
            QTest::keyClicks(w->edNewPW, QLatin1String(n1));
            QTest::keyClicks(w->edNewPW1, QLatin1String(n2));
            w->btnOk->click();
            const int r = w->isVisible() ? -1 : w->result();
            delete w;
            return r;
        };
        QCOMPARE(TfrmChangePassWord(dm, fx.state()).windowTitle(), QStringLiteral("Changement du Mot de passe"));
        ui.expectMessage(Msg::Information, QStringLiteral("Vous n'avez pas saisi le même mot de passe !"));
        // The two new passwords differ, so a message is shown and the window stays open.
        QCOMPARE(run("QZOLD7", "NEW1", "NEW2"), -1);
        // Same old and new password: closes with OK, writes nothing.
        QCOMPARE(run("qzold7", "qzold7", "qzold7"), int(QDialog::Accepted));
        QCOMPARE(hash(), before);
        QVERIFY(ui.infoLog.isEmpty());
        // Stores the hash of "QZNEW9", shows the "modifié" message and records a 1000 ms pause.
        QCOMPARE(run("QZOLD7", "qznew9", "qznew9"), int(QDialog::Accepted));
        QVERIFY(hash() != before);
        QVERIFY(VerifyPassword(hash(), QStringLiteral("QZNEW9")));
        QCOMPARE(ui.infoLog.value(0), QStringLiteral("Le mot de passe a été modifié."));
        QCOMPARE(ui.pausedMs, 1000);
        // The supervisor's combination changes nobody's password.
        const QString kept = hash();
        fx.state().SupervisorChangeHash = HashPassword(QLatin1String(Config::DefaultSupervisorChange));
        fx.state().CurrentLogin = QStringLiteral("MANAGER");
        // "/takoli/" is upper-cased by the fields and matches SupervisorChangeHash. The window
        // closes accepted and sets IsSupervisor, while user 2's hash stays as it was.
        QCOMPARE(run("/takoli/", "zz", "zz"), int(QDialog::Accepted));
        QVERIFY(fx.state().IsSupervisor);
        QCOMPARE(hash(), kept);
        fx.state().CurrentLogin = QStringLiteral("ALI");
        // Wrong old password three times over the run.
        for (int i = 0; i < 3; ++i)
            ui.expectMessage(Msg::Information, QStringLiteral("Mot de Passe incorrect !"));
        // The count of wrong old passwords runs across windows: the first two refusals leave the
        // window open, and the third closes it as Rejected.
        QCOMPARE(run("BAD", "A", "A"), -1);
        QCOMPARE(run("BAD", "A", "A"), -1);
        QCOMPARE(run("BAD", "A", "A"), int(QDialog::Rejected));
        VERIFY_UI(ui);

        // No password typed here is kept in clear anywhere.
        dm.MAIN_DB.close();
        // Only the upper-cased forms are searched, since those are what the fields hand on.
        for (const QByteArray &typed : {QByteArray("QZNEW9"), QByteArray("QZOLD7")})
            QVERIFY2(!fileContains(fx.state().DatabasePath, typed), typed.constData());
    }

    void clearPasswordsAreHashedAtFirstOpening()
    {
        ScriptedUi ui;
        YearFixture fx;
        {
            // A database made by an older version, with its passwords in clear.
            fb::Connection raw;
            // A raw connection is opened with the same parameters before the data module is
            // closed. It is released when the block ends.
            raw.open(fx.dm().connectParams(fx.state().DatabasePath));
            fx.closeDm();
        }
        {
            fb::Connection raw;
            fb::ConnectParams p;
            p.path = fx.state().DatabasePath;
            p.password = fx.state().DatabasePassword;
            raw.open(p);
            // A row with a clear password padded by two spaces and no PW_HASH.
            raw.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, ACCESS, NOM, PRENOM, TYPE_USER) "
                                       "VALUES (7, 'KARIM', 'ABC  ', 1, 'N', 'P', 1)"));
            raw.commit();
        }
        // Opening the year again clears PW and stores a hash that verifies against "ABC" without
        // the spaces. The login then succeeds with "ABC".
        TDM &dm = fx.dm();
        const fb::ResultSet rs = fb::Query(dm.MAIN_DB, QStringLiteral("SELECT PW, PW_HASH FROM T_USERS WHERE ID_USER=7")).fetchAll();
        QCOMPARE(rs.rows[0][0].toString(), QString());
        QVERIFY(VerifyPassword(rs.rows[0][1].toString(), QStringLiteral("ABC")));
        QVERIFY(Credentials::CheckCredentials(dm, fx.state(), QStringLiteral("KARIM"), QStringLiteral("ABC")));
        VERIFY_UI(ui);
    }

    void supervisorWindow()
    {
        ScriptedUi ui;
        QTemporaryDir dir;
        AppState st;
        st.MainSettingsFile = dir.filePath(QStringLiteral("gestion-detenus.INI"));
        IniFile ini(st.MainSettingsFile);
        Config::load(ini, st);
        // Built-in secrets are settings, stored only as hashes.
        QVERIFY(VerifyPassword(ini.readString(QStringLiteral("CONFIG"), QLatin1String(Config::SupervisorLoginKey)), QStringLiteral("/KAVIM/")));
        QVERIFY(VerifyPassword(ini.readString(QStringLiteral("CONFIG"), QLatin1String(Config::SupervisorChangeKey)), QStringLiteral("/TAKOLI/")));
        QVERIFY(!fileContains(st.MainSettingsFile, "/KAVIM/") && !fileContains(st.MainSettingsFile, "/TAKOLI/"));

        {
            // No supervisor password configured: the change tab shows at once.
            TfrmAwalProto w(st);
            QCOMPARE(w.windowTitle(), QStringLiteral("Mot de passe"));
            // The window opens on tab 0, and the change tab is already visible because no password
            // is set.
            QCOMPARE(w.PageControl1->currentIndex(), 0);
            // Opened, the password field has the keyboard.
            w.show();
            // The window must be active before focus can land. QTRY waits until the password field
            // has it.
            QApplication::setActiveWindow(&w);
            QTRY_COMPARE(QApplication::focusWidget(), w.edPassword);
            QVERIFY(w.changeTabVisible());
            w.PageControl1->setCurrentIndex(1);
            // "qzsup7w " against "QZSUP7X" differ, so the change is refused. After the second
            // field is corrected, the first reads "QZSUP7W": upper-cased, with the trailing space
            // gone.
            QTest::keyClicks(w.edNewPW, QStringLiteral("qzsup7w "));
            QTest::keyClicks(w.edNewPW1, QStringLiteral("QZSUP7X"));
            ui.expectMessage(Msg::Information, QStringLiteral("Les mots de passe sont différents !"));
            w.btnChange->click();
            w.edNewPW1->setText(QStringLiteral("QZSUP7W"));
            QCOMPARE(w.edNewPW->text(), QStringLiteral("QZSUP7W"));
            ui.expectMessage(Msg::Confirmation, QStringLiteral("Confirmer le changement du mot de passe ?"), Msg::mrYes);
            ui.expectMessage(Msg::Information, QStringLiteral("Le mot de passe sera effectif au prochain démarrage !"));
            // Confirmed with Yes, the window closes accepted and goes back to tab 0.
            w.btnChange->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(w.PageControl1->currentIndex(), 0);
        }
        // The new hash is only in the file, not yet in the state. Loading the file again brings it
        // into SupervisorPasswordHash.
        QVERIFY(st.SupervisorPasswordHash.isEmpty()); // effective at the next start
        QVERIFY(!fileContains(st.MainSettingsFile, "QZSUP7W"));
        IniFile again(st.MainSettingsFile);
        Config::load(again, st);
        QVERIFY(VerifyPassword(st.SupervisorPasswordHash, QStringLiteral("QZSUP7W")));

        TfrmAwalProto w(st);
        w.show();
        // With a password set, the change tab stays hidden until the right password is typed.
        QVERIFY(!w.changeTabVisible());
        QTest::keyClicks(w.edPassword, QStringLiteral("qzsup7w"));
        // The comparison runs once typing pauses. Lower case "qzsup7w" reaches the field as the
        // right password.
        QTRY_VERIFY(w.changeTabVisible()); // once typing pauses
        QTest::keyClick(w.edPassword, Qt::Key_Backspace);
        // After the backspace the field holds a wrong password. compareNow compares at once
        // instead of waiting for the pause, and the tab hides.
        w.compareNow();
        QVERIFY(!w.changeTabVisible());
        // The fourth refusal closes the window.
        for (int i = 0; i < 4; ++i)
            ui.expectMessage(Msg::Information, QStringLiteral("Mot de passe Incorrect !"));
        // The first three wrong presses keep the window open. The fourth closes it as Rejected,
        // and failures() is 4.
        for (int i = 0; i < 3; ++i) {
            w.btnOk->click();
            QVERIFY(w.isVisible());
        }
        w.btnOk->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(w.failures(), 4);
        VERIFY_UI(ui);

        // Deleting the password asks first; No keeps everything.
        TfrmAwalProto del(st);
        // The window is never shown. compareNow alone unlocks the change button, which offers to
        // delete the password.
        del.edPassword->setText(QStringLiteral("QZSUP7W"));
        del.compareNow();
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer le mot de passe ?"), Msg::mrNo);
        del.btnChange->click();
        // Answering No leaves the stored hash in the settings file, still verifying "QZSUP7W".
        QVERIFY(VerifyPassword(IniFile(st.MainSettingsFile).readString(QStringLiteral("CONFIG"), QLatin1String(Config::SupervisorPasswordKey)),
                               QStringLiteral("QZSUP7W")));
        VERIFY_UI(ui);
    }
};

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
