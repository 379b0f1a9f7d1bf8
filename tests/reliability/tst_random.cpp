// Random work: a long sequence of the clerk's operations drawn from a seed,
// through the program's own classes, against a model of what each account
// must hold. Money is never lost nor invented, whatever the order.
//
//   RANDOM_SEED=<n>  replays a sequence (the seed is printed at each run)
//   RANDOM_OPS=<n>   the number of operations (default 300; 10000 for the long run)
#include "Admission.h"
#include "BalanceCheck.h"
#include "Backup.h"
#include "Canteen.h"
#include "CanteenFiles.h"
#include "Clock.h"
#include "Errors.h"
#include "Exits.h"
#include "FbQuery.h"
#include "FiscalYears.h"
#include "Operations.h"
#include "Pause.h"
#include "Treasury.h"
#include "UiServices.h"
#include "YearFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>

namespace {

// Questions take their default answer; every message is kept for the report.
class QuietUi : public ConsoleUi
{
public:
    // Saves the UI already installed and puts this one in its place; the destructor puts the saved
    // one back, so an instance must outlive every call that may show a message.
    QuietUi() : m_previous(installedUi()) { setUi(this); }
    ~QuietUi() override { setUi(m_previous); }
    // The kind is ignored. Yes is answered whenever it is among the buttons, and Ok otherwise.
    int showMessage(const QString &text, int kind, int buttons) override
    {
        messages << text;
        return (buttons & Msg::Yes) ? Msg::mrYes : Msg::mrOk;
    }
    QStringList messages;

private:
    UiServices *m_previous;
};

// One receipt or expense as the model sees it; type is its operation code, and its date is not
// kept because no balance depends on it.
struct Row
{
    int detainee;
    bool receipt;
    int type;
    Money amount;
};

} // namespace

class TestRandom : public QObject
{
    Q_OBJECT

    static constexpr int Year = 2019;

    // ----------------------------------------------------------- the model
    QRandomGenerator m_rng;
    std::map<int, Row> m_rows;                       // receipts and expenses by id (hand-entered and opening)
    std::map<int, std::pair<int, Money>> m_exits;    // exit id -> detainee, amount paid out
    std::map<int, int> m_exitType;                   // exit id -> TYPE_OUT
    std::map<int, std::map<int, Money>> m_canteen;   // month*100+operation -> detainee -> spent
    std::map<int, Money> m_opening;                  // detainee -> SOLDE_INIT
    std::map<int, std::tuple<int, int, Money>> m_movements; // id -> account, direction, amount
    std::map<int, std::pair<int, Money>> m_transfers;       // id -> from account, amount
    std::vector<int> m_detainees;
    // A member rather than a loop local, so the failure messages and the final summary can report
    // how far the sequence went.
    int m_operations = 0;
    // One line per operation; on failure the last eight are printed with the seed, enough to
    // replay and locate the step.
    QStringList m_log;

    // Adds the model's receipts and subtracts its expenses, exit payouts and canteen spending. The
    // opening balance counts only through its opening receipt in m_rows, not through m_opening.
    // Example: receipt 100, expense 30, canteen 20 gives 50.
    Money balance(int detainee) const
    {
        Money b;
        for (const auto &[id, r] : m_rows)
            if (r.detainee == detainee)
                b = r.receipt ? b + r.amount : b - r.amount;
        for (const auto &[id, e] : m_exits)
            if (e.first == detainee)
                b -= e.second;
        for (const auto &[key, spent] : m_canteen)
            if (const auto it = spent.find(detainee); it != spent.end())
                b -= it->second;
        return b;
    }
    // A detainee counts as present until any exit is recorded for him. Removing that exit makes
    // him present again.
    bool present(int detainee) const
    {
        for (const auto &[id, e] : m_exits)
            if (e.first == detainee)
                return false;
        return true;
    }
    std::vector<int> presentOnes() const
    {
        std::vector<int> out;
        for (int d : m_detainees)
            if (present(d))
                out.push_back(d);
        return out;
    }
    // Movements count by direction. A transfer out of this account is subtracted, and any other
    // transfer is added. That holds because transfers here always run from one of two accounts to
    // the other (from and 1 - from).
    Money accountBalance(int account) const
    {
        Money b;
        for (const auto &[id, m] : m_movements)
            if (std::get<0>(m) == account)
                b = std::get<1>(m) == Accounts::Deposit ? b + std::get<2>(m) : b - std::get<2>(m);
        for (const auto &[id, t] : m_transfers)
            b = t.first == account ? b - t.second : b + t.second;
        return b;
    }

    // ----------------------------------------------------------- drawing
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    // Walks to a uniformly drawn element, which takes linear time on a map; the container must not
    // be empty.
    template <class C> auto pickOf(C &c) { auto it = c.begin(); std::advance(it, pick(int(c.size()))); return it; }
    // Draws 1 to maxWhole*100 and multiplies by 100, so the amount is never zero. Example:
    // maxWhole 80 gives 100 to 800000 units.
    Money cents(int maxWhole) { return Money::fromUnits(qint64(m_rng.bounded(1, maxWhole * 100 + 1)) * 100); }
    // 2019 has 365 days, so addDays(0..364) always stays inside the year.
    QDate day() { return QDate(Year, 1, 1).addDays(pick(365)); }

    // ----------------------------------------------------------- operations
    void admit(TDM &dm, bool withBalance)
    {
        const int id = dm.NextId(QStringLiteral("GEN_ID_DET"));
        AdmissionEntry e;
        e.number = QStringLiteral("R%1").arg(id);
        e.arabicName = QStringLiteral("محبوس %1").arg(id);
        e.entryType = pick(2);
        e.entryDate = day();
        e.openingBalance = withBalance ? cents(500) : Money();
        fb::Transaction t(dm.MAIN_DB);
        Admission::insert(dm, id, e, QStringLiteral("TEST"), Clock::today());
        t.commit();
        m_detainees.push_back(id);
        m_opening[id] = e.openingBalance;
        // The insert just made is this detainee's only receipt so far, so the highest ID_REC for
        // him is its id.
        if (withBalance) {
            // The opening receipt is the detainee's first receipt.
            const int receipt = dm.MAIN_DB.selectValue(QStringLiteral("SELECT MAX(ID_REC) FROM F_RECETTE WHERE ID_DET=:D"), {{"D", id}}).toInt();
            m_rows[receipt] = {id, true, Admission::receiptType(e.entryType), e.openingBalance};
        }
        m_log << QStringLiteral("admit %1 %2").arg(id).arg(e.openingBalance.toPlainString());
    }

    void addOperation(TDM &dm)
    {
        const auto people = presentOnes();
        if (people.empty())
            return;
        // Codes are redrawn until one may be added by hand. This needs at least one allowed code
        // among 0..5 for receipts or 0..7 for expenses, or the loop never ends.
        const bool receipt = pick(2) == 0;
        const OperationKind &kind = receipt ? OperationKind::Receipts() : OperationKind::Expenses();
        int code;
        do
            code = pick(receipt ? 6 : 8);
        while (!kind.addAllowed(code));
        OperationEntry e{people[size_t(pick(int(people.size())))], day(), cents(receipt ? 300 : 80), QStringLiteral("hasard")};
        const int id = dm.NextId(QStringLiteral("GEN_ID_RD"));
        fb::Transaction t(dm.MAIN_DB);
        Operations::insert(dm, kind, id, code, e);
        t.commit();
        m_rows[id] = {e.detainee, receipt, code, e.amount};
        m_log << QStringLiteral("add %1 %2 %3 %4").arg(receipt ? "R" : "D").arg(id).arg(e.detainee).arg(e.amount.toPlainString());
    }

    // An edit of amount, date and detainee, or a deletion, of a hand-entered row.
    void changeOperation(TDM &dm, bool remove)
    {
        // Only rows of unprotected types whose detainee is still present may be edited or removed.
        std::vector<int> editable;
        for (const auto &[id, r] : m_rows) {
            const OperationKind &kind = r.receipt ? OperationKind::Receipts() : OperationKind::Expenses();
            if (!kind.isProtected(r.type) && present(r.detainee))
                editable.push_back(id);
        }
        const auto people = presentOnes();
        if (editable.empty() || people.empty())
            return;
        const int id = editable[size_t(pick(int(editable.size())))];
        Row &r = m_rows[id];
        const OperationKind &kind = r.receipt ? OperationKind::Receipts() : OperationKind::Expenses();
        fb::Transaction t(dm.MAIN_DB);
        if (remove) {
            Operations::remove(dm, kind, id, r.type);
            t.commit();
            m_rows.erase(id);
            m_log << QStringLiteral("remove %1").arg(id);
            return;
        }
        // The edit can move the row to another present detainee; its type stays the same.
        OperationEntry e{people[size_t(pick(int(people.size())))], day(), cents(200), QStringLiteral("modifié")};
        Operations::update(dm, kind, id, r.type, e);
        t.commit();
        // The date is changed in the database but is not modelled, since balances ignore it.
        r.detainee = e.detainee;
        r.amount = e.amount;
        m_log << QStringLiteral("edit %1 %2 %3").arg(id).arg(e.detainee).arg(e.amount.toPlainString());
    }

    void changeOpeningBalance(TDM &dm)
    {
        const auto people = presentOnes();
        if (people.empty())
            return;
        const int id = people[size_t(pick(int(people.size())))];
        // Reads back the stored admission so that the update changes nothing but the opening
        // balance.
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT NO_ECROU, NOM_AR, TYPE_ENTREE, DATE_IN, ID_ETAB FROM T_DETENU WHERE ID_DET=:D"));
        q.bind({{"D", id}});
        const auto row = q.fetchAll().rows.at(0);
        AdmissionEntry e;
        e.number = row[0].toString();
        e.arabicName = row[1].toString();
        e.entryType = row[2].toInt();
        e.entryDate = row[3].toDate();
        e.establishment = row[4].toInt();
        // Set to zero one time in four.
        e.openingBalance = pick(4) == 0 ? Money() : cents(500);
        // Both values are captured before the update for the check below. Example: opening 100
        // becomes 250 and balance 40 must become 190.
        const Money before = m_opening[id];
        const Money balanceBefore = balance(id);
        fb::Transaction t(dm.MAIN_DB);
        Admission::update(dm, id, e, QStringLiteral("TEST"), Clock::today());
        t.commit();
        // The balance moves by the change of the opening balance; re-read the opening receipt.
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = it->second.detainee == id && it->second.receipt && (it->second.type == 4 || it->second.type == 5) ? m_rows.erase(it) : std::next(it);
        fb::Query receipts(dm.MAIN_DB, QStringLiteral("SELECT ID_REC, TYPE_REC, MONTANT FROM F_RECETTE WHERE ID_DET=:D AND TYPE_REC IN (4, 5)"));
        receipts.bind({{"D", id}});
        for (const auto &r : receipts.fetchAll().rows)
            m_rows[r[0].toInt()] = {id, true, r[1].toInt(), r[2].toMoney()};
        // His balance moved by the change of the opening balance, nothing else.
        if (balance(id) != balanceBefore + e.openingBalance - before)
            QFAIL(qPrintable(QStringLiteral("opening balance of %1 from %2 to %3 moved the balance from %4 to %5")
                                 .arg(id)
                                 .arg(before.toPlainString(), e.openingBalance.toPlainString(), balanceBefore.toPlainString(), balance(id).toPlainString())));
        m_opening[id] = e.openingBalance;
        m_log << QStringLiteral("opening %1 %2 -> %3").arg(id).arg(before.toPlainString(), e.openingBalance.toPlainString());
    }

    void exitOrReturn(TDM &dm)
    {
        // One time in three, when any exit exists, an existing exit is removed or changed instead
        // of a new one being made.
        if (!m_exits.empty() && pick(3) == 0) {
            // An exit deleted, or changed (type and date): the balance is paid out again whole.
            const auto it = pickOf(m_exits);
            const int exitId = it->first;
            const int detainee = it->second.first;
            if (pick(2) == 0) {
                Exits::remove(dm, exitId);
                m_exits.erase(exitId);
                m_log << QStringLiteral("exit removed %1").arg(exitId);
            } else {
                ExitEntry e{detainee, pick(2), day(), -1};
                Exits::save(dm, exitId, e, detainee);
                // The old exit is erased before balance() is called, so the new payout is the
                // whole balance without the old payout. Example: an exit paid 70 leaves 0, and
                // erasing it brings 70 back, which is recorded again.
                m_exits.erase(exitId);
                m_exits[exitId] = {detainee, balance(detainee)};
                m_log << QStringLiteral("exit changed %1").arg(exitId);
            }
            return;
        }
        const auto people = presentOnes();
        // No exit is made while fewer than three detainees are present.
        if (people.size() < 3)
            return;
        const int detainee = people[size_t(pick(int(people.size())))];
        const int exitId = dm.NextId(QStringLiteral("GEN_ID_OUT"));
        ExitEntry e{detainee, pick(2), day(), -1};
        // Taken from the model before the exit is saved, so the payout is the whole balance,
        // whatever its sign.
        const Money paid = balance(detainee);
        Exits::saveNew(dm, exitId, e);
        m_exits[exitId] = {detainee, paid};
        m_log << QStringLiteral("exit %1 of %2 paid %3").arg(exitId).arg(detainee).arg(paid.toPlainString());
    }

    void cashOrTransfer(TDM &dm)
    {
        // One transaction serves every branch, and each branch commits it. Choice 4 with no
        // movements, or 3 with no transfers, falls through to a new movement, like choices 0 and
        // 1.
        fb::Transaction t(dm.MAIN_DB);
        const int choice = pick(5);
        if (choice == 4 && !m_movements.empty()) {
            const int id = pickOf(m_movements)->first;
            Movements::remove(dm, id);
            t.commit();
            m_movements.erase(id);
            return;
        }
        if (choice == 3 && !m_transfers.empty()) {
            const auto it = pickOf(m_transfers);
            // Keeps the source account and draws a new date and amount; only the amount is
            // modelled.
            TransferEntry e{it->second.first, 1 - it->second.first, day(), cents(100)};
            Transfers::update(dm, it->first, e);
            t.commit();
            it->second.second = e.amount;
            return;
        }
        if (choice == 2) {
            const int id = dm.NextId(QStringLiteral("GEN_ID_TABLE"));
            const int from = pick(2);
            TransferEntry e{from, 1 - from, day(), cents(100)};
            Transfers::insert(dm, id, e);
            t.commit();
            m_transfers[id] = {from, e.amount};
            return;
        }
        const int id = dm.NextId(QStringLiteral("GEN_ID_RD"));
        const int account = pick(2);
        // A withdrawal one time in three, otherwise a deposit.
        const int direction = pick(3) == 0 ? Accounts::Withdrawal : Accounts::Deposit;
        MovementEntry e{day(), cents(400), QStringLiteral("hasard")};
        Movements::insert(dm, id, account, direction, e);
        t.commit();
        m_movements[id] = {account, direction, e.amount};
    }

    void canteen(TDM &dm)
    {
        const auto people = presentOnes();
        if (people.empty())
            return;
        // A few operations of a few months, so that re-imports happen.
        const int month = 1 + pick(3);
        // Three months times two operations gives only six keys, so the same key is imported again
        // often.
        const int operation = 1 + pick(2);
        QByteArray file;
        std::map<int, Money> spent;
        // The same detainee may be drawn twice; his amounts add up in spent. Zero amounts, one in
        // six, are written to the file but left out of spent.
        for (int i = 0, n = 1 + pick(int(people.size())); i < n; ++i) {
            const int d = people[size_t(pick(int(people.size())))];
            const Money a = pick(6) == 0 ? Money() : cents(60);
            file += CanteenFiles::expenseRecord(month, operation, d, QStringLiteral("R%1").arg(d), a);
            if (a > Money())
                spent[d] += a;
        }
        const auto import = Canteen::Import::fromContent(dm, file);
        import.apply(dm, QDate(Year, month, 1 + pick(28)), true);
        // The model replaces the whole earlier import of this month and operation, so the import
        // must do the same in the database.
        m_canteen[month * 100 + operation] = spent;
        m_log << QStringLiteral("canteen %1/%2 %3 rows").arg(month).arg(operation).arg(spent.size());
    }

    void checkYear(TDM &dm)
    {
        // First the stored NEW_SOLDE against the rows. Then each admitted detainee, exited ones
        // included, against the model. Then both accounts on 1 January of the next year, after
        // every drawn date.
        const auto differences = BalanceCheck::differences(dm.MAIN_DB);
        if (!differences.empty())
            QFAIL(qPrintable(QStringLiteral("NEW_SOLDE differs from the rows for %1 detainee(s), the first %2: %3 against %4")
                                 .arg(differences.size())
                                 .arg(differences[0].id)
                                 .arg(differences[0].stored.toPlainString(), differences[0].fromRows.toPlainString())));
        for (int d : m_detainees) {
            const Money db = dm.DetaineeBalanceAt(d);
            if (db != balance(d))
                QFAIL(qPrintable(QStringLiteral("detainee %1: %2 in the year, %3 by the sequence").arg(d).arg(db.toPlainString(), balance(d).toPlainString())));
        }
        for (int account : {Accounts::CashBox, Accounts::Treasury}) {
            const Money db = dm.AccountBalanceAt(account, QDate(Year + 1, 1, 1));
            if (db != accountBalance(account))
                QFAIL(qPrintable(QStringLiteral("account %1: %2 in the year, %3 by the sequence").arg(account).arg(db.toPlainString(), accountBalance(account).toPlainString())));
        }
    }

    static void validate(const AppState &state, const QString &file)
    {
        // Full validation with the engine's gfix tool. A file passes only if the tool succeeds and
        // prints nothing.
        const Backup::ToolRun run = Backup::RunBackupTool(state, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), file});
        QVERIFY2(run.ok(), qPrintable(run.output));
        QVERIFY2(run.output.trimmed().isEmpty(), qPrintable(file + QStringLiteral(": ") + run.output));
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    void randomWork()
    {
        const QByteArray seedText = qgetenv("RANDOM_SEED");
        // Without RANDOM_SEED, the clock's milliseconds are masked to 31 bits.
        const quint32 seed = seedText.isEmpty() ? quint32(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff) : seedText.toUInt();
        const int operations = qEnvironmentVariableIsSet("RANDOM_OPS") ? qEnvironmentVariableIntValue("RANDOM_OPS") : 300;
        qInfo("RANDOM_SEED=%u RANDOM_OPS=%d", seed, operations);
        m_rng.seed(seed);
        // The fixed clock falls after every date drawn in 2019; it is reset at the end. An early
        // return leaves it set.
        Clock::setFixed(QDateTime(QDate(2020, 1, 10), QTime(9, 0)));
        // Installed before the fixture is built and removed after it is destroyed, so the
        // fixture's messages are caught too.
        QuietUi quiet;
        YearFixture fx(Year);
        TDM &dm = fx.dm();

        // Six first detainees, those at even positions with an opening balance.
        for (int i = 0; i < 6; ++i)
            admit(dm, i % 2 == 0);
        for (m_operations = 0; m_operations < operations; ++m_operations) {
            // Shares out of 100: admit 8, add 32, edit 12, remove 8, opening balance 5, exit 8,
            // cash or transfer 15, canteen 8, recomputing balances 4.
            const int draw = pick(100);
            if (draw < 8)
                admit(dm, pick(2) == 0);
            else if (draw < 40)
                addOperation(dm);
            else if (draw < 52)
                changeOperation(dm, false);
            else if (draw < 60)
                changeOperation(dm, true);
            else if (draw < 65)
                changeOpeningBalance(dm);
            else if (draw < 73)
                exitOrReturn(dm);
            else if (draw < 88)
                cashOrTransfer(dm);
            else if (draw < 96)
                canteen(dm);
            else {
                // Recomputes every stored balance; the checks that follow must still agree with
                // the model.
                fb::Transaction t(dm.MAIN_DB);
                FiscalYears::RecomputeBalances(dm.MAIN_DB);
                t.commit();
            }
            // QFAIL inside a helper returns only from that helper, so the loop must look for the
            // failure itself.
            if (QTest::currentTestFailed())
                break;
            // A full check after operations 49, 99, 149 and so on.
            if (m_operations % 50 == 49)
                checkYear(dm);
            if (QTest::currentTestFailed()) {
                qInfo("after operation %d, the last ones: %s", m_operations, qPrintable(m_log.mid(std::max<qsizetype>(0, m_log.size() - 8)).join(QStringLiteral("; "))));
                return;
            }
        }
        checkYear(dm);
        if (QTest::currentTestFailed()) {
            qInfo("the last operations: %s", qPrintable(m_log.mid(std::max<qsizetype>(0, m_log.size() - 8)).join(QStringLiteral("; "))));
            return;
        }

        // The closing into the next year: every positive balance of a present
        // detainee carried, the accounts' balances as its opening balances.
        FiscalYears::BuildNextYear(dm);
        // Reopens the current year's database after the closing.
        dm.OpenYearDatabase();
        const QString next = FiscalYears::yearPath(fx.state(), Year + 1);
        {
            // A separate connection to the next year's file; its stored balances must first agree
            // with its own rows.
            fb::Connection db;
            db.open(dm.connectParams(next));
            QVERIFY(BalanceCheck::differences(db).empty());
            Money carried;
            // Only present detainees with a positive balance are carried. Comparing the sum makes
            // sure no other detainee received a positive opening balance.
            for (int d : presentOnes())
                if (balance(d) > Money()) {
                    carried += balance(d);
                    QCOMPARE(fb::Query(db, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=") + QString::number(d)).fetchAll().rows.at(0)[0].toMoney(),
                             balance(d));
                }
            QCOMPARE(db.selectValue(QStringLiteral("SELECT COALESCE(SUM(NEW_SOLDE), 0) FROM T_DETENU WHERE NEW_SOLDE > 0")).toMoney(), carried);
            // F_SOLDE_INIT holds the accounts' opening balances of the new year.
            QCOMPARE(db.selectValue(QStringLiteral("SELECT MT_CAISSE FROM F_SOLDE_INIT")).toMoney(), accountBalance(Accounts::CashBox));
            QCOMPARE(db.selectValue(QStringLiteral("SELECT MT_TRESOR FROM F_SOLDE_INIT")).toMoney(), accountBalance(Accounts::Treasury));
            db.close();
        }
        // Building the next year must leave the closed year's balances unchanged.
        checkYear(dm);
        // Both files are disconnected before gfix validates them.
        dm.Disconnect();
        validate(fx.state(), fx.state().DatabasePath);
        validate(fx.state(), next);
        // The summary counts the model's maps, so removed rows and exits are not included.
        qInfo("%d operations, %d detainees, %d rows, %d exits, %d canteen operations; messages shown: %lld", m_operations, int(m_detainees.size()),
              int(m_rows.size()), int(m_exits.size()), int(m_canteen.size()), qlonglong(quiet.messages.size()));
        Clock::setFixed(QDateTime());
    }
};

QTEST_MAIN(TestRandom)
#include "tst_random.moc"
