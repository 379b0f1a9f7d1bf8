// No password typed into the program is kept in clear: users created and
// given passwords, a password changed by its user, the supervisor's secrets,
// then a backup and its log; every file of the installation is then searched
// for every typed password, as UTF-8, UTF-16LE and Latin-1 bytes.
#include "AppState.h"
#include "Backup.h"
#include "Clock.h"
#include "Credentials.h"
#include "FbQuery.h"
#include "IniFile.h"
#include "Passwords.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "Startup.h"
#include "UAwalProto.h"
#include "UChangePassWord.h"
#include "UHelpers.h"
#include "UPassWord.h"
#include "UUsers.h"
#include "YearFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTabWidget>
#include <QtTest>

namespace {

struct Encoding
{
    const char *name;
    // The secret's bytes, or nothing when the encoding cannot hold it.
    std::optional<QByteArray> (*encode)(const QString &);
};

const std::vector<Encoding> &encodings()
{
    static const std::vector<Encoding> e{
        {"UTF-8", [](const QString &s) -> std::optional<QByteArray> { return s.toUtf8(); }},
        {"UTF-16LE",
         [](const QString &s) -> std::optional<QByteArray> {
             QStringEncoder encoder(QStringConverter::Utf16LE);
             return QByteArray(encoder(s));
         }},
        {"Latin-1",
         [](const QString &s) -> std::optional<QByteArray> {
             for (const QChar c : s)
                 if (c.unicode() > 0xFF)
                     return std::nullopt;
             return s.toLatin1();
         }},
    };
    return e;
}

struct Hit
{
    QString file;     // relative to the folder searched
    QString encoding;
    QString secret;
};

// Every file under the folder, hidden ones and those of sub-folders included,
// searched for every secret in every encoding; the files read are listed.
std::vector<Hit> search(const QString &folder, const QStringList &secrets, QStringList *files = nullptr)
{
    std::vector<Hit> hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QString name = QDir(folder).relativeFilePath(path);
        if (!f.open(QIODevice::ReadOnly)) {
            // A file the search cannot read could hold anything.
            hits.push_back({name, QStringLiteral("unreadable"), QString()});
            continue;
        }
        const QByteArray bytes = f.readAll();
        if (files)
            *files << name;
        for (const QString &secret : secrets)
            for (const Encoding &e : encodings())
                if (const auto needle = e.encode(secret); needle && bytes.contains(*needle))
                    hits.push_back({name, QLatin1String(e.name), secret});
    }
    return hits;
}

// Typed key by key, as the clerk would; the accented letters too (QTest's
// own typing knows ASCII only).
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

QString listed(const std::vector<Hit> &hits)
{
    QStringList out;
    for (const Hit &h : hits)
        out << QStringLiteral("%1 in %2 (%3)").arg(h.secret, h.file, h.encoding);
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    // The search finds a password where it is: written in one encoding into
    // a copy of a real year file, it is found there, in that encoding only.
    void theSearchFindsAPasswordWhereItIs_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<qint64>("offset"); // where it is written: at the start, inside, at the very end
        for (const Encoding &e : encodings()) {
            QTest::addRow("%s at the start", e.name) << QString::fromLatin1(e.name) << qint64(0);
            QTest::addRow("%s inside", e.name) << QString::fromLatin1(e.name) << qint64(123457);
            QTest::addRow("%s at the end", e.name) << QString::fromLatin1(e.name) << qint64(-1);
        }
    }

    void theSearchFindsAPasswordWhereItIs()
    {
        QFETCH(QString, encoding);
        QFETCH(qint64, offset);
        const QString secret = QStringLiteral("Zq7#secret-Ü1");
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Data/sous-dossier")));
        const QString clean = folder + QStringLiteral("Data/ORN_DB_2019.FDB");
        const QString marked = folder + QStringLiteral("Data/sous-dossier/.copie");
        QVERIFY(QFile::copy(YearFixture::templatePath(), clean));
        QVERIFY(QFile::copy(YearFixture::templatePath(), marked));
        QVERIFY(search(folder, {secret}).empty());

        const auto e = std::find_if(encodings().begin(), encodings().end(), [&](const Encoding &x) { return encoding == QLatin1String(x.name); });
        const QByteArray bytes = *e->encode(secret);
        QFile f(marked);
        QFile::setPermissions(marked, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 123457 + bytes.size());
        QVERIFY(f.seek(offset < 0 ? f.size() - bytes.size() : offset));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();

        QStringList files;
        const std::vector<Hit> hits = search(folder, {QStringLiteral("another one"), secret}, &files);
        QCOMPARE(files.size(), 2);
        QCOMPARE(int(hits.size()), 1);
        QCOMPARE(hits[0].file, QStringLiteral("Data/sous-dossier/.copie"));
        QCOMPARE(hits[0].encoding, encoding);
        QCOMPARE(hits[0].secret, secret);
    }

    void noPasswordInClear()
    {
        Clock::setFixed(QDateTime(QDate(2019, 3, 7), QTime(10, 0)));
        ScriptedUi ui;
        ui.menuNames = [] { return QStringList{"mnUsers", "mnChangePW", "mnSaveRestore"}; };
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // The installation as the program makes it at its first start; the
        // windows keep their placement in the program's own state.
        AppState &st = appState();
        st = AppState();
        QCOMPARE(RunStartup(st, folder, folder + QStringLiteral("gestion-detenus")).status, StartupOutcome::Ready);
        QCOMPARE(st.FiscalYear, 2019);
        QVERIFY(QFile::copy(YearFixture::templatePath(), st.DatabasePath));
        QFile::setPermissions(st.DatabasePath, QFile::ReadOwner | QFile::WriteOwner);
        auto dm = std::make_unique<TDM>(st, true);
        const auto hashOf = [&](int id) {
            return dm->MAIN_DB.selectValue(QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE ID_USER=:I"), {{"I", id}}).toString().trimmed();
        };

        // What is typed, and what the upper-case fields hand on.
        const QString karimFirst = QStringLiteral("kä9@zqw-77"), karimSecond = QStringLiteral("öz4!qxv-31");
        const QString karimOwn = QStringLiteral("zq5$été-88"), helper = QStringLiteral("Zq7#secret-Ü1");
        const QString supervisor = QStringLiteral("süp#zq7-k9");
        QStringList secrets{karimFirst, karimSecond, karimOwn, helper, supervisor};
        for (const QString &s : QStringList(secrets))
            if (s.toUpper() != s)
                secrets << s.toUpper();
        // The supervisor's built-in secrets, typed at the login and in the password change.
        secrets << QLatin1String(Config::DefaultSupervisorLogin) << QLatin1String(Config::DefaultSupervisorChange);

        // The first administrator logs in (empty password).
        {
            TfrmPassWord w(*dm, st);
            w.show();
            w.btnOk->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QVERIFY(st.IsAdministrator);
        }
        // A user created with a password, then given another one.
        int karim = -1;
        {
            TfrmUsers w(*dm, st);
            w.shownId = st.CurrentUserId;
            w.show();
            w.Add();
            QTest::keyClicks(w.edNom, QStringLiteral("benali"));
            QTest::keyClicks(w.edUserId, QStringLiteral("karim"));
            w.cmbType->setCurrentIndex(1);
            type(w.edPW, karimFirst);
            QCOMPARE(w.edPW->text(), karimFirst.toUpper());
            QVERIFY(w.Save());
            karim = w.shownId;
            QVERIFY(VerifyPassword(hashOf(karim), karimFirst.toUpper()));
            w.Edit();
            type(w.edPW, karimSecond);
            QVERIFY(w.Save());
            QVERIFY(VerifyPassword(hashOf(karim), karimSecond.toUpper()));
            // The window settings file, where the windows that remember their place write it.
            SaveFormPlacement(&w);
            w.btnClose->click();
        }
        QVERIFY(QFile::exists(st.WindowSettingsFile));
        // He logs in and changes his own password.
        {
            TfrmPassWord w(*dm, st);
            w.show();
            w.edUserId->clear();
            QTest::keyClicks(w.edUserId, QStringLiteral("karim"));
            type(w.edPassword, karimSecond);
            w.btnOk->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(st.CurrentUserId, karim);
        }
        {
            TfrmChangePassWord w(*dm, st);
            w.show();
            type(w.edOldPW, karimSecond);
            type(w.edNewPW, karimOwn);
            type(w.edNewPW1, karimOwn);
            w.btnOk->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QVERIFY(VerifyPassword(hashOf(karim), karimOwn.toUpper()));
        }
        // The helper of the windows, with a password no field would let through.
        Credentials::SetPassword(*dm, karim, helper);
        QVERIFY(Credentials::CheckCredentials(*dm, st, QStringLiteral("KARIM"), helper));
        QVERIFY(!Credentials::CheckCredentials(*dm, st, QStringLiteral("KARIM"), karimOwn.toUpper()));

        // The supervisor's secrets: the built-in ones in use, and a supervisor password set in its window.
        QVERIFY(Credentials::CheckCredentials(*dm, st, QStringLiteral("MANAGER"), QLatin1String(Config::DefaultSupervisorLogin)));
        QVERIFY(st.IsSupervisor);
        QVERIFY(Credentials::CheckOldPassword(*dm, st, QStringLiteral("MANAGER"), QLatin1String(Config::DefaultSupervisorChange)));
        {
            TfrmAwalProto w(st);
            w.show();
            QVERIFY(w.changeTabVisible());
            w.PageControl1->setCurrentIndex(1);
            type(w.edNewPW, supervisor);
            type(w.edNewPW1, supervisor);
            ui.expectMessage(Msg::Confirmation, QStringLiteral("Confirmer le changement du mot de passe ?"), Msg::mrYes);
            ui.expectMessage(Msg::Information, QStringLiteral("Le mot de passe sera effectif au prochain démarrage !"));
            w.btnChange->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        {
            IniFile settings(st.MainSettingsFile, IniFile::Access::OwnerOnly);
            Config::load(settings, st);
        }
        QVERIFY(Credentials::IsSupervisorPassword(st, supervisor.toUpper()));
        {
            TfrmAwalProto w(st);
            w.setCheckOnly(true);
            w.show();
            type(w.edPassword, supervisor);
            w.btnOk->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }

        // A backup, and the tools' log it writes.
        const QString backups = folder + QStringLiteral("Sauvegardes/");
        QVERIFY(QDir().mkpath(backups));
        const QString backup = Backup::manualFile(backups, Clock::today());
        const Backup::Outcome out = Backup::backup(*dm, backup);
        QVERIFY2(out.ok, qPrintable(out.message));
        dm.reset();
        VERIFY_UI(ui);

        // Every file of the installation, the places a secret could go among them.
        QStringList files;
        const std::vector<Hit> hits = search(folder, secrets, &files);
        const QString yearFile = QDir(folder).relativeFilePath(st.DatabasePath);
        for (const QString &expected : {yearFile, QStringLiteral("gestion-detenus.INI"), QStringLiteral("Data/gestion-detenus.INI"),
                                        QStringLiteral("Temp/IBGBAK.TXT"), QStringLiteral("Sauvegardes/TAVREL_20190307.fbk"), QStringLiteral("firebird.conf")})
            QVERIFY2(files.contains(expected), qPrintable(expected + QStringLiteral(" not searched; searched: ") + files.join(QStringLiteral(", "))));
        QVERIFY2(hits.empty(), qPrintable(listed(hits)));
        Clock::setFixed(QDateTime());
        st = AppState();
    }
};

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
