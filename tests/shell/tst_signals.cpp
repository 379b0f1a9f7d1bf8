// Termination requests from the system (SIGTERM) while modal windows are open,
// and a program killed while it builds its year.
#include "QuitSignals.h"
#include "ScriptedUi.h"
#include "Startup.h"
#include "UDM.h"

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

class TestSignals : public QObject
{
    Q_OBJECT

    // The program on an installation folder, headless.
    static void start(QProcess &program, const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PROGRAM_PATH), {QStringLiteral("--home"), home});
    }

private Q_SLOTS:
    void terminationDuringTheLoginEndsTheProgram()
    {
        // A first start creates the year and waits in the login window.
        QTemporaryDir home;
        QProcess program;
        start(program, home.path());
        QVERIFY(program.waitForStarted());
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });
        // The year is built, then the login window waits. The request is
        // held until the program reads it, wherever it comes.
        QElapsedTimer waited;
        waited.start();
        const QDir data(home.filePath(QStringLiteral("Data")));
        while (data.entryList({QStringLiteral("ORN_DB_*.FDB")}).isEmpty()) {
            QVERIFY2(waited.elapsed() < 60000, "the program did not build its year");
            QVERIFY(program.state() == QProcess::Running);
            QThread::msleep(50);
        }
        QThread::msleep(1000);
        QVERIFY(program.state() == QProcess::Running);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(10000), "the program is still running after SIGTERM");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QDir(home.filePath(QStringLiteral("Data"))).entryList({QStringLiteral("ORN_DB_*.FDB")}).isEmpty());
    }

    void killedWhileTheYearIsBuiltThenANormalStart()
    {
        // The program is killed at a random moment while it builds its first
        // year, several times over; the start that follows finds no year or a
        // whole one, never a half-made one, and leaves nothing unfinished.
        QTemporaryDir home;
        const QDir data(home.filePath(QStringLiteral("Data")));
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const QByteArray context = "seed " + QByteArray::number(seed);
        int killedWhileBuilding = 0;
        for (int round = 0; round < 5; ++round) {
            QProcess program;
            start(program, home.path());
            QVERIFY(program.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            // Until the building starts (or the year already stands).
            while (data.entryList({QStringLiteral("*.new"), QStringLiteral("ORN_DB_*.FDB")}).isEmpty() && waited.elapsed() < 60000)
                QThread::usleep(2000);
            QThread::msleep(random.bounded(300));
            killedWhileBuilding += !data.entryList({QStringLiteral("*.new")}).isEmpty();
            program.kill();
            QVERIFY(program.waitForFinished(10000));
            if (!data.entryList({QStringLiteral("ORN_DB_*.FDB")}).isEmpty())
                QVERIFY2(QFile::remove(data.filePath(data.entryList({QStringLiteral("ORN_DB_*.FDB")}).first())), context.constData());
        }
        qInfo("%d of 5 starts were killed while the year was being built (%s)", killedWhileBuilding, context.constData());

        // Once more, this time left to finish its start.
        ScriptedUi ui;
        AppState st;
        QCOMPARE(int(RunStartup(st, home.path() + QLatin1Char('/'), QStringLiteral("gestion-detenus")).status), int(StartupOutcome::Ready));
        TDM dm(st, true);
        QVERIFY2(st.DatabaseConnected, context.constData());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='T_USERS'")).toInt(), 1);
        QVERIFY2(data.entryList({QStringLiteral("*.new")}).isEmpty(), context.constData());
        dm.Disconnect();
        VERIFY_UI(ui);
    }

    // Last: the request stops the event loops, as in the program.
    void terminationClosesNestedModalWindowsInnermostFirst()
    {
        QStringList events;
        QWidget mainWindow;
        mainWindow.setObjectName(QStringLiteral("main"));
        QWidget calendar; // a window left open beside them: the program still ends
        mainWindow.show();
        calendar.show();
        QDialog outer(&mainWindow);
        QDialog inner(&outer);
        connect(&outer, &QDialog::rejected, this, [&] { events << QStringLiteral("outer refused"); });
        connect(&inner, &QDialog::rejected, this, [&] { events << QStringLiteral("inner refused"); });
        InstallQuitSignals(EndProgram);
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(0, this, [&] {
                QTimer::singleShot(0, this, [] { std::raise(SIGTERM); });
                events << QStringLiteral("inner returned %1").arg(inner.exec());
                // A window opened from now on does not wait.
                QDialog late(&outer);
                events << QStringLiteral("late returned %1").arg(late.exec());
            });
            events << QStringLiteral("outer returned %1").arg(outer.exec());
        });
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(99); });
        const int code = QCoreApplication::exec();
        QCOMPARE(code, 0);
        QVERIFY(QuitRequested());
        QCOMPARE(events, QStringList({"inner refused", "outer refused", "inner returned 0", "late returned 0", "outer returned 0"}));
        QVERIFY(!outer.isVisible() && !inner.isVisible());
        QVERIFY(mainWindow.isVisible()); // the entry point closes it once the loops have unwound
    }
};

QTEST_MAIN(TestSignals)
#include "tst_signals.moc"
