// Two workstations writing receipts and expenses for the same detainees at
// once, each a process of its own with its attachment through the test
// server: every write lands or is refused with the French message, and no
// update is lost.
//
//   CONCURRENT_OPS=<n>  writes per workstation (default 150)
#include "Admission.h"
#include "BalanceCheck.h"
#include "Clock.h"
#include "Errors.h"
#include "FbConnection.h"
#include "Operations.h"
#include "Pause.h"
#include "UDM.h"
#include "UiServices.h"
#include "YearFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>

namespace {

// Number of detainees the test admits; workstations draw detainees from 1 to this value, and the
// final check walks the same range.
constexpr int Detainees = 4;

// Builds the network-edition state for fiscal year 2019 in the given folder, with the password and
// server address taken from the environment. The parent test and both child processes call it, so
// all of them reach the same year database.
AppState networkState(const QString &folder)
{
    AppState st;
    st.NetworkEdition = true;
    st.FiscalYear = 2019;
    st.DatabasePassword = qEnvironmentVariable("FBTEST_PASSWORD", QStringLiteral("quillsand"));
    st.DataFolder = folder;
    st.DatabaseFolder = folder;
    st.RemoteServerAddress = qEnvironmentVariable("FBTEST_SERVER");
    // Called last, once the year, folders and server address are in place.
    st.updateDatabasePath();
    return st;
}

// One workstation: receipts and expenses for the detainees 1 to 4, sometimes
// a change or a deletion of one of its own rows. Prints, per detainee, what
// it landed, then the counts.
int workstation(const QString &folder, quint32 seed, int operations, int firstId)
{
    // The console object is installed as the UI for this child process and stays alive until the
    // function returns.
    ConsoleUi console;
    setUi(&console);
    AppState st = networkState(folder);
    // Each workstation process holds its own attachment, opened from the shared state.
    TDM dm(st, true);
    // The parent passes seed and seed+1, so the two workstations draw different sequences.
    QRandomGenerator rng(seed);
    // Net change this process committed per detainee: receipts add and expenses subtract. The
    // parent adds it to the opening balances to get the expected balance.
    QHash<int, Money> landed;
    // Only rows this process inserted and has not removed, with their current detainee and amount.
    // An update or removal can then undo its old effect on `landed`. Id ranges are disjoint, so
    // the other workstation never touches these rows.
    std::vector<std::tuple<int, int, bool, Money>> mine; // id, detainee, receipt, amount
    // The parent passes 10000 and 110000 as first ids, so the two ranges do not meet below 100000
    // operations.
    int nextId = firstId, writes = 0, refused = 0, other = 0;
    for (int i = 0; i < operations; ++i) {
        // bounded(4) yields 0 to 3, so detainee is 1 to 4.
        const int detainee = 1 + int(rng.bounded(Detainees));
        const bool receipt = rng.bounded(2) == 0;
        // bounded(1, 20000) yields 1 to 19999, scaled by 100; a draw of 250 gives 25000 units.
        const Money amount = Money::fromUnits(qint64(rng.bounded(1, 20000)) * 100);
        const OperationKind &kind = receipt ? OperationKind::Receipts() : OperationKind::Expenses();
        // Choices 0 to 6 insert, 7 and 8 update, 9 removes. With no own rows yet, any choice
        // inserts.
        const int choice = int(rng.bounded(10));
        try {
            // One transaction per operation. `mine` and `landed` change only after commit returns,
            // so an error thrown by the write or the commit leaves the bookkeeping as it was.
            fb::Transaction t(dm.MAIN_DB);
            if (choice < 7 || mine.empty()) {
                const int id = nextId++;
                // The same code (1 for receipts, 5 for expenses) is passed again on update and
                // remove for that kind.
                Operations::insert(dm, kind, id, receipt ? 1 : 5, OperationEntry{detainee, QDate(2019, 3, 1), amount, QStringLiteral("poste")});
                t.commit();
                mine.push_back({id, detainee, receipt, amount});
                landed[detainee] += receipt ? amount : -amount;
            } else {
                // The row's original kind is kept; the freshly drawn `receipt` is not used on this
                // path.
                const size_t at = size_t(rng.bounded(quint32(mine.size())));
                const auto [id, owner, wasReceipt, before] = mine[at];
                const OperationKind &k = wasReceipt ? OperationKind::Receipts() : OperationKind::Expenses();
                if (choice < 9) {
                    Operations::update(dm, k, id, wasReceipt ? 1 : 5, OperationEntry{detainee, QDate(2019, 3, 2), amount, QStringLiteral("modifié")});
                    t.commit();
                    // Undo the old effect on the old owner, then apply the new amount to the new
                    // detainee. For example, a receipt of 300 for detainee 2 changed to 500 for
                    // detainee 4 gives landed[2] -= 300 and landed[4] += 500.
                    landed[owner] -= wasReceipt ? before : -before;
                    landed[detainee] += wasReceipt ? amount : -amount;
                    // Stored so a later update or removal reverses these new values.
                    mine[at] = {id, detainee, wasReceipt, amount};
                } else {
                    Operations::remove(dm, k, id, wasReceipt ? 1 : 5);
                    t.commit();
                    landed[owner] -= wasReceipt ? before : -before;
                    // Erased so the removed id is never drawn again.
                    mine.erase(mine.begin() + qsizetype(at));
                }
            }
            // Counted only after a commit has succeeded.
            ++writes;
        } catch (const fb::Error &e) {
            // Refused: the French message, nothing of it written.
            if (e.kind() == fb::ErrorKind::Conflict && e.message().startsWith(QStringLiteral("Cet enregistrement est en cours de modification sur un autre poste.")))
                ++refused;
            else {
                // Any other error is counted and written to stderr; the parent fails on a non-zero
                // count and shows stderr.
                ++other;
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            }
        }
    }
    // Lines of the form "landed <detainee> <amount>", split on spaces by the parent. A detainee
    // this process never touched prints the default Money.
    for (int d = 1; d <= Detainees; ++d)
        std::printf("landed %d %s\n", d, qPrintable(landed.value(d).toPlainString()));
    // The parent reads the counts from words 1, 3 and 5 of this line.
    std::printf("writes %d refused %d other %d\n", writes, refused, other);
    // Failures are reported through the printed counts, not through the exit code.
    return 0;
}

} // namespace

// Starts two copies of this executable as workstations on one fresh year, then checks that their
// printed net changes plus the opening balances match the stored balances.
class TestConcurrent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("FBTEST_SERVER").isEmpty() && !qEnvironmentVariable("FBTEST_DATABASES").isEmpty(),
                 "FBTEST_SERVER and FBTEST_DATABASES must name the test server (scripts/test.sh starts it)");
        // Set here as in the child branch of main, so the test and its workstations use the same
        // client configuration.
        if (qEnvironmentVariableIsSet("FBTEST_CLIENT_CONF"))
            qputenv("FIREBIRD", qgetenv("FBTEST_CLIENT_CONF"));
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    void twoWorkstationsWriteForTheSameDetainees()
    {
        // A unique folder per run, made unique by the millisecond clock. It ends in a slash, as
        // networkState's folders do.
        const QString folder = qEnvironmentVariable("FBTEST_DATABASES") + QStringLiteral("/concurrent") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        // Opened up so the server can create and write the database in it.
        QFile(folder).setPermissions(QFileDevice::Permissions(0x7777));
        AppState st = networkState(folder);
        {
            // Scoped so the creating attachment is gone before the detainees are admitted.
            TDM creator(st, false);
            creator.CreateDatabase(st.DatabasePath);
        }
        // Starts as each detainee's opening balance; each workstation's landed amounts are added
        // to it later.
        QHash<int, Money> expected;
        {
            TDM dm(st, true);
            fb::Transaction t(dm.MAIN_DB);
            for (int d = 1; d <= Detainees; ++d) {
                AdmissionEntry e;
                e.number = QStringLiteral("P%1").arg(d);
                e.entryDate = QDate(2019, 1, 2);
                // Detainee 3, for example, starts with 300.
                e.openingBalance = Money::fromInt(100 * d);
                Admission::insert(dm, d, e, QStringLiteral("A"), QDate(2019, 1, 2));
                expected[d] = e.openingBalance;
            }
            dm.MAIN_DB.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO 1000"));
            t.commit();
        }

        // CONCURRENT_OPS replaces the default of 150 writes per workstation.
        const int operations = qEnvironmentVariableIsSet("CONCURRENT_OPS") ? qEnvironmentVariableIntValue("CONCURRENT_OPS") : 150;
        // Only the low 16 bits of the clock are kept as the seed, which is logged for the run.
        const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch() & 0xffff);
        qInfo("seed %u, %d writes per workstation", seed, operations);
        QProcess a, b;
        // Both children start before either is waited on, so their writes overlap. The five
        // arguments make argc exactly 6 in main.
        for (auto [p, n] : {std::pair{&a, 0}, std::pair{&b, 1}}) {
            // Kept apart so stdout holds only the parsed lines and stderr is available as the
            // failure text.
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--workstation"), folder, QString::number(seed + quint32(n)), QString::number(operations), QString::number(10000 + n * 100000)});
        }
        // Each child gets up to 600000 ms.
        QVERIFY(a.waitForFinished(600000) && b.waitForFinished(600000));
        int writes = 0, refused = 0;
        for (QProcess *p : {&a, &b}) {
            QCOMPARE(p->exitCode(), 0);
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            const QString err = QString::fromUtf8(p->readAllStandardError());
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList w = line.split(QLatin1Char(' '));
                // w[1] is the detainee and w[2] the net amount from that workstation.
                if (w[0] == QLatin1String("landed"))
                    expected[w[1].toInt()] += *Money::parse(w[2]);
                else if (w[0] == QLatin1String("writes")) {
                    // Word 1 is writes, word 3 refused and word 5 other.
                    writes += w[1].toInt();
                    refused += w[3].toInt();
                    // Any refusal other than the French conflict message is a fault.
                    QVERIFY2(w[5].toInt() == 0, qPrintable(err));
                }
            }
        }
        qInfo("%d writes landed, %d refused with the conflict message", writes, refused);
        // With no other errors, every attempt either landed or was refused, so the two counts
        // together make 2 × operations.
        QCOMPARE(writes + refused, 2 * operations);

        // Nothing lost, nothing invented: each balance is its rows, and what the workstations landed.
        TDM dm(st, true);
        QVERIFY(BalanceCheck::differences(dm.MAIN_DB).empty());
        // Compared as plain text, so the stored balance must equal the opening balance plus both
        // workstations' net changes.
        for (int d = 1; d <= Detainees; ++d)
            QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:D"), {{"D", d}}).toMoney().toPlainString(),
                     expected[d].toPlainString());
    }
};

// Serves both as the test runner and, when started with --workstation, as one workstation.
int main(int argc, char *argv[])
{
    // Only the exact child call takes this branch. Any other argument list runs the QtTest suite
    // with those arguments.
    if (argc == 6 && qstrcmp(argv[1], "--workstation") == 0) {
        QCoreApplication app(argc, argv);
        if (qEnvironmentVariableIsSet("FBTEST_CLIENT_CONF"))
            qputenv("FIREBIRD", qgetenv("FBTEST_CLIENT_CONF"));
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
        // The arguments are folder, seed, operation count and first id, in the order the parent
        // passes them.
        return workstation(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toUInt(), QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestConcurrent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrent.moc"
