// Typed text never changes a statement: whatever a clerk types in a field
// that is written, searched or checked, it is refused with a French message,
// or stored as typed (folded in a column of plain letters), and no other row
// changes.
#include "Admission.h"
#include "Canteen.h"
#include "Clock.h"
#include "Credentials.h"
#include "Errors.h"
#include "FbQuery.h"
#include "Operations.h"
#include "Pause.h"
#include "ReferenceRules.h"
#include "ScriptedUi.h"
#include "TextUtil.h"
#include "Treasury.h"
#include "UListDep_Cant.h"
#include "UListDet.h"
#include "UListSortie.h"
#include "YearFixture.h"

#include <QLineEdit>
#include <QtTest>

namespace {

const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// Twelve texts, each with its own way of breaking a statement built from text: a quote, a
// condition that is always true, a statement separator, two comment forms, a named and a
// positional parameter marker, the LIKE wildcards, Arabic, accented Latin, the emoji, and 10000
// letters. Every test slot loops over all twelve.
QStringList hostileTexts()
{
    return {QStringLiteral("O'Brien"),
            QStringLiteral("x' OR '1'='1"),
            QStringLiteral("1; DELETE FROM T_DETENU"),
            QStringLiteral("a -- b"),
            QStringLiteral("/* c */"),
            QStringLiteral(":NAME"),
            QStringLiteral("?"),
            QStringLiteral("%_"),
            QStringLiteral("محمد"),
            QStringLiteral("Éloïse ça"),
            Emoji,
            QString(10000, QLatin1Char('A'))};
}

// Everything the year holds that a write could touch by mistake.
QString fingerprint(fb::Connection &db)
{
    // Each part is one value. The first is the detainees in ID_DET order, each as
    // id:number:balance. Then the count and amount total of receipts, expenses and movements, then
    // row counts of three tables. A changed balance or number, or an added or removed row, changes
    // the joined string.
    QStringList parts;
    for (const char *sql : {"SELECT LIST(ID_DET || ':' || COALESCE(NO_ECROU, '') || ':' || COALESCE(NEW_SOLDE, 0), ',') FROM (SELECT * FROM T_DETENU ORDER BY ID_DET)",
                            "SELECT COUNT(*) || '/' || COALESCE(SUM(MONTANT), 0) FROM F_RECETTE",
                            "SELECT COUNT(*) || '/' || COALESCE(SUM(MONTANT), 0) FROM F_DEPENSE",
                            "SELECT COUNT(*) || '/' || COALESCE(SUM(MONTANT), 0) FROM F_MVT",
                            "SELECT COUNT(*) FROM T_EFFET", "SELECT COUNT(*) FROM T_ETAB", "SELECT COUNT(*) FROM T_USERS"})
        parts << db.selectValue(QLatin1String(sql)).toString();
    return parts.join(QLatin1Char('|'));
}

// Only these two phrases count as the French refusal. Any other AppError message fails the calling
// check.
bool french(const QString &message)
{
    // The layer's messages for a text a column cannot hold, in French.
    return message.contains(QStringLiteral("caractère")) || message.contains(QStringLiteral("trop long"));
}

} // namespace

// The object lives across all slots, and QtTest runs them in declaration order. So m_tried adds up
// the inputs of writtenFields, checksAndLogin and searchBoxes, and searchBoxes prints the total.
class TestTypedText : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    int m_tried = 0;

    // Seeds three detainees with ids 1 to 3, numbered 121, 122 and 123, with opening balances 10,
    // 20 and 30. Each is committed in its own transaction. searchBoxes relies on these numbers:
    // its canteen record names 121, and its last search "12" matches all three.
    static void seed(TDM &dm)
    {
        for (int d = 1; d <= 3; ++d) {
            AdmissionEntry e;
            e.number = QStringLiteral("12%1").arg(d);
            e.arabicName = QStringLiteral("سجين");
            e.entryDate = QDate(2019, 1, 2);
            e.openingBalance = Money::fromInt(10 * d);
            fb::Transaction t(dm.MAIN_DB);
            Admission::insert(dm, d, e, QStringLiteral("A"), QDate(2019, 1, 2));
            t.commit();
        }
    }

    // A write: refused with a French message (nothing changed), or stored as
    // typed — folded when the column holds plain letters — with only its own row new.
    template <class Write, class Read>
    void checkWrite(TDM &dm, const QString &what, const QString &text, bool ascii, Write write, Read read)
    {
        ++m_tried;
        // Taken before the transaction opens. A refusal must leave this exact string, so the
        // uncommitted transaction has to leave no trace when write throws.
        const QString before = fingerprint(dm.MAIN_DB);
        try {
            fb::Transaction t(dm.MAIN_DB);
            // Only AppError is caught. Any other exception leaves the slot and fails it.
            write(text);
            t.commit();
        } catch (const AppError &e) {
            QVERIFY2(french(e.message()), qPrintable(what + QStringLiteral(": ") + e.message()));
            QCOMPARE(fingerprint(dm.MAIN_DB), before);
            return;
        }
        // An accepted text must come back as typed. For a plain-letter column it must come back as
        // FoldToAscii gives it, and a text FoldToAscii cannot fold fails here, because the layer
        // should have refused it.
        QString expected = text;
        if (ascii) {
            const auto folded = FoldToAscii(text);
            QVERIFY2(folded.has_value(), qPrintable(what + QStringLiteral(" stored a text a plain column cannot hold: ") + text.left(20)));
            expected = *folded;
        }
        // Read after the commit. A value cut short, re-encoded or altered differs from expected
        // and fails.
        QCOMPARE(read(), expected);
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // Each slot gets a fixed clock and a fresh ScriptedUi, so message expectations never carry
        // from one slot to the next. The menu names are those of the three list windows
        // searchBoxes opens.
        Clock::setFixed(QDateTime(QDate(2019, 6, 1), QTime(10, 0)));
        m_ui = std::make_unique<ScriptedUi>();
        m_ui->menuNames = [] { return QStringList{"mnListDet", "mnListSortie", "mnListDep_Cant"}; };
    }
    void cleanup()
    {
        // VERIFY_UI checks the slot's scripted messages before the ScriptedUi is dropped.
        Clock::setFixed(QDateTime());
        VERIFY_UI(*m_ui);
        m_ui.reset();
    }

    void writtenFields()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seed(dm);
        // Ids start at 101 and four are taken per text, so the first loop uses 101 to 148. The
        // number loop below then uses 149 to 160.
        int next = 100;
        for (const QString &text : hostileTexts()) {
            // A detainee's number, Latin name (plain letters) and Arabic name.
            const int id = ++next;
            checkWrite(dm, QStringLiteral("NOM"), text, true,
                       [&](const QString &t) {
                           AdmissionEntry e;
                           // The number is unique per row (id 101 gives "N101"), so only the name
                           // varies between attempts.
                           e.number = QStringLiteral("N%1").arg(id);
                           e.name = t;
                           e.entryDate = QDate(2019, 2, 1);
                           Admission::insert(dm, id, e, QStringLiteral("A"), QDate(2019, 2, 1));
                       },
                       [&] { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOM FROM T_DETENU WHERE ID_DET=:I"), {{"I", id}}).toString(); });
            const int arabicId = ++next;
            // The Arabic name column is not plain letters, so whatever is accepted must read back
            // unchanged, with no folding.
            checkWrite(dm, QStringLiteral("NOM_AR"), text, false,
                       [&](const QString &t) {
                           AdmissionEntry e;
                           e.number = QStringLiteral("N%1").arg(arabicId);
                           e.arabicName = t;
                           e.entryDate = QDate(2019, 2, 1);
                           Admission::insert(dm, arabicId, e, QStringLiteral("A"), QDate(2019, 2, 1));
                       },
                       [&] { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOM_AR FROM T_DETENU WHERE ID_DET=:I"), {{"I", arabicId}}).toString(); });
            // A receipt's note and a cash movement's note.
            const int rec = ++next;
            checkWrite(dm, QStringLiteral("F_RECETTE.NOTA"), text, true,
                       [&](const QString &t) {
                           Operations::insert(dm, OperationKind::Receipts(), rec, 1, OperationEntry{1, QDate(2019, 3, 1), Money::fromInt(1), t});
                       },
                       [&] { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOTA FROM F_RECETTE WHERE ID_REC=:I"), {{"I", rec}}).toString(); });
            const int mvt = ++next;
            checkWrite(dm, QStringLiteral("F_MVT.NOTA"), text, true,
                       [&](const QString &t) { Movements::insert(dm, mvt, Accounts::CashBox, Accounts::Deposit, MovementEntry{QDate(2019, 3, 1), Money::fromInt(1), t}); },
                       [&] { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOTA FROM F_MVT WHERE ID_MVT=:I"), {{"I", mvt}}).toString(); });
        }
        // The registration number is at most 10 plain characters: anything else is refused, never cut silently.
        for (const QString &text : hostileTexts()) {
            const int id = ++next;
            // The text itself is the registration number. A text longer than the column would read
            // back shorter than expected, so such texts can only pass through the refusal branch.
            checkWrite(dm, QStringLiteral("NO_ECROU"), text, true,
                       [&](const QString &t) {
                           AdmissionEntry e;
                           e.number = t;
                           e.entryDate = QDate(2019, 2, 1);
                           Admission::insert(dm, id, e, QStringLiteral("A"), QDate(2019, 2, 1));
                       },
                       [&] { return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NO_ECROU FROM T_DETENU WHERE ID_DET=:I"), {{"I", id}}).toString(); });
        }
    }

    // None of these calls may write. The fingerprint is compared once, after all twelve texts.
    void checksAndLogin()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seed(dm);
        const QString before = fingerprint(dm.MAIN_DB);
        for (const QString &text : hostileTexts()) {
            ++m_tried;
            // A label check of the reference editors, and a login: answered, never an error.
            // A French label a plain column cannot hold is refused in French before any search.
            for (const char *column : {"LIBELLE", "LIBELLE_AR"}) {
                // A French refusal is allowed here. Any other outcome is fine as long as no other
                // exception escapes.
                try {
                    ReferenceRules::LabelTaken(dm, QStringLiteral("T_ETAB"), QStringLiteral("ID_ETAB"), QLatin1String(column), text, -1);
                } catch (const AppError &e) {
                    QVERIFY2(french(e.message()), qPrintable(e.message()));
                }
            }
            ++m_tried;
            // Login failures count over the whole run. Resetting before each try keeps the failure
            // limit from being reached among the twelve texts.
            Credentials::ResetFailureCounters();
            // The hostile text serves as both login and password, and it must never be accepted.
            QVERIFY(!Credentials::CheckCredentials(dm, fx.state(), text, text));
        }
        QCOMPARE(fingerprint(dm.MAIN_DB), before);
    }

    void searchBoxes()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seed(dm);
        // The canteen record is for detainee 121 with amount 2. The fingerprint is taken after the
        // import, so only the searches are measured.
        Canteen::Import::fromContent(dm, CanteenFiles::expenseRecord(6, 1, 1, QStringLiteral("121"), Money::fromInt(2))).apply(dm, QDate(2019, 6, 2), true);
        const QString before = fingerprint(dm.MAIN_DB);
        TfrmListDet detainees(dm, fx.state());
        detainees.show();
        TfrmListSortie exits(dm, fx.state());
        exits.show();
        // The canteen list is opened under a later clock than the other two lists. Its one row is
        // counted under that date.
        Clock::setFixed(QDateTime(QDate(2019, 6, 20), QTime(10, 0)));
        TfrmListDep_Cant canteen(dm, fx.state());
        canteen.show();
        QCOMPARE(detainees.rowCount(), 3);
        QCOMPARE(canteen.rowCount(), 1);
        for (const QString &text : hostileTexts()) {
            // Three inputs per text: one for each list.
            m_tried += 3;
            // A number no row starts with lists nothing; no error, no message.
            detainees.edSearch->setText(text);
            detainees.Filter();
            QCOMPARE(detainees.rowCount(), 0);
            exits.edSearch->setText(text);
            exits.Filter();
            QCOMPARE(exits.rowCount(), 0);
            // Nothing calls a filter here. Setting the text must be enough for the canteen list to
            // drop its row.
            canteen.edNoEcrou->setText(text);
            QCOMPARE(canteen.rowCount(), 0);
        }
        // "12" starts every seeded number, so all three rows come back. This shows the filter
        // still lists rows after the hostile texts.
        detainees.edSearch->setText(QStringLiteral("12"));
        detainees.Filter();
        QCOMPARE(detainees.rowCount(), 3);
        QCOMPARE(fingerprint(dm.MAIN_DB), before);
        qInfo("%d typed inputs tried", m_tried);
    }
};

QTEST_MAIN(TestTypedText)
#include "tst_typedtext.moc"
